// Writes the sound fuzz target's seed corpus into the directory given: small Ogg Vorbis files of
// assorted rates, channel counts, lengths and signals, one chained file whose links differ, each
// followed by a script tail (see fuzz_sound.cpp) of fixed pseudo-random bytes.
#include "OggWriter.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads the whole file; a file that cannot be opened gives an empty vector.
std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Ogg's CRC (polynomial 0x04c11db7, unreflected, starting at 0), computed bit by bit with no
// table.
uint32_t oggCrc(const char* bytes, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The encoder gives every file serial number 1; links of one chain need their own.
void setSerial(std::vector<char>& pages, uint32_t serial) {
    size_t at = 0;
    while (at + 27 <= pages.size()) {
        size_t segments = static_cast<uint8_t>(pages[at + 26]);
        size_t length = 27 + segments;
        // The bound stops the read at the end of the buffer when a segment table is cut off; the
        // check below then drops that page.
        for (size_t i = 0; i < segments && at + 27 + i < pages.size(); ++i)
            length += static_cast<uint8_t>(pages[at + 27 + i]);
        if (at + length > pages.size())
            return;
        // The serial number sits at bytes 14 to 17, least significant first. The checksum field at
        // 22 to 25 is zeroed before the CRC is taken over the whole page.
        for (int i = 0; i < 4; ++i) {
            pages[at + 14 + i] = static_cast<char>(serial >> (8 * i));
            pages[at + 22 + i] = 0;
        }
        uint32_t crc = oggCrc(&pages[at], length);
        for (int i = 0; i < 4; ++i)
            pages[at + 22 + i] = static_cast<char>(crc >> (8 * i));
        at += length;
    }
}

bool appendScript(const std::string& path, uint32_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    // 132 bytes cover the longest script fuzz_sound reads: one byte for up to 16 steps, then two
    // 4-byte words per step, 129 bytes in all.
    for (int i = 0; i < 132; ++i) {
        // A linear congruential step; the top byte is used because the low bits of such a
        // generator repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        out.put(static_cast<char>(seed >> 24));
    }
    // False if the file could not be opened or written.
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus-dir>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Seed {
        const char* name;
        int rate;
        int channels;
        double seconds;
        bool noise;
    };
    const Seed seeds[] = {
        {"mono-8000", 8000, 1, 1.0, false},    {"stereo-44100", 44100, 2, 1.5, false},
        {"stereo-22050", 22050, 2, 0.4, true}, {"surround-48000", 48000, 6, 0.3, false},
        {"mono-short", 44100, 1, 0.05, false}, {"quad-32000", 32000, 4, 0.5, true},
    };
    bool ok = true;
    uint32_t scriptSeed = 1;
    for (const Seed& seed : seeds) {
        std::string path = dir + "/" + seed.name + ".ogg";
        OggWriter writer(seed.rate, seed.channels);
        if (seed.noise)
            writer.noise(0.3f);
        else
            writer.tone(440.0);
        // Keeping ok last lets every later seed still be written after a failure.
        ok = writer.quality(-0.1f).write(path, seed.seconds) && appendScript(path, scriptSeed++) &&
             ok;
    }
    // A chained stream: a stereo 44100 Hz link, then a mono 11025 Hz one.
    std::string first = dir + "/link-a.tmp";
    std::string second = dir + "/link-b.tmp";
    ok = OggWriter(44100, 2).quality(-0.1f).write(first, 0.3) && ok;
    ok = OggWriter(11025, 1).tone(220.0).quality(-0.1f).write(second, 0.3) && ok;
    std::vector<char> chained = readAll(first);
    std::vector<char> tail = readAll(second);
    // Serial 2 sets the second link apart from the first, which keeps the encoder's serial 1.
    setSerial(tail, 2);
    chained.insert(chained.end(), tail.begin(), tail.end());
    std::string chainedPath = dir + "/chained.ogg";
    // The temporary stream closes at the end of this statement, before appendScript opens the file
    // again to append.
    std::ofstream(chainedPath, std::ios::binary).write(chained.data(), chained.size());
    ok = appendScript(chainedPath, scriptSeed++) && ok;
    std::remove(first.c_str());
    std::remove(second.c_str());
    if (!ok)
        std::fprintf(stderr, "make_ogg_seeds: could not write every seed\n");
    return ok ? 0 : 1;
}
