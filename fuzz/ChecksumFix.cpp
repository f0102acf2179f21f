/*
 * Both fixers rewrite checksums in place while walking the buffer. Ogg pages are found by scanning
 * for "OggS" and are sized from their segment tables. PNG chunks are found by following each
 * length field on from the signature. The Ogg CRC uses a table built once at static
 * initialisation, and the PNG CRC comes from zlib's crc32.
 */
#include "ChecksumFix.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace {

// Ogg's CRC: polynomial 0x04c11db7, not reflected, initial value 0.
const std::array<uint32_t, 256> oggTable = [] {
    // Entry i is the CRC of byte i alone, shifted through the polynomial bit by bit.
    std::array<uint32_t, 256> table{};
    for (uint32_t index = 0; index < 256; ++index) {
        uint32_t crc = index << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        table[index] = crc;
    }
    return table;
}();

uint32_t oggCrc(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ oggTable[((crc >> 24) ^ bytes[i]) & 0xff];
    return crc;
}

const size_t oggHeaderBytes = 27;
const size_t pngSignatureBytes = 8;

} // namespace

void fixOggPageChecksums(uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + oggHeaderBytes <= size) {
        if (std::memcmp(data + at, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        // Byte 26 counts the lacing values that follow the 27-byte header, and their sum is the
        // body size: 2 segments of 255 and 10 make a 294-byte page.
        size_t segments = data[at + 26];
        size_t length = oggHeaderBytes + segments;
        if (at + length > size) {
            ++at;
            continue;
        }
        for (size_t i = 0; i < segments; ++i)
            length += data[at + oggHeaderBytes + i];
        // A page that runs past the end is skipped by resuming the scan one byte further on.
        if (at + length > size) {
            ++at;
            continue;
        }
        std::memset(data + at + 22, 0, 4);
        uint32_t crc = oggCrc(data + at, length);
        for (int i = 0; i < 4; ++i)
            data[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += length;
    }
}

void fixPngChunkChecksums(uint8_t* data, size_t size) {
    size_t at = pngSignatureBytes;
    while (at + 12 <= size) {
        size_t length = (size_t(data[at]) << 24) | (size_t(data[at + 1]) << 16) |
                        (size_t(data[at + 2]) << 8) | size_t(data[at + 3]);
        // Compared this way so that a huge length cannot overflow at + 12 + length.
        if (length > size - at - 12)
            return;
        uLong crc = crc32(0L, data + at + 4, static_cast<uInt>(length + 4));
        uint8_t* field = data + at + 8 + length;
        for (int i = 0; i < 4; ++i)
            field[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}
