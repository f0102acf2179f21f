/*
 * Streams 16-bit PCM into a WAVE file. open() writes a 44-byte header with zero sizes, write()
 * appends little-endian samples and counts frames, and close() seeks back to rewrite the header
 * with the real sizes. A failure sets the failed flag, which stays until the next open() and makes
 * later writes and close() return false.
 */
#include "WavWriter.h"

#include "OpenFile.h"

#include <limits>
#include <vector>

namespace {

const uint64_t headerBytes = 44;

// Values are little-endian, low byte first, as RIFF requires; put32 writes its low half first.
void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

WavWriter::~WavWriter() {
    close();
}

bool WavWriter::open(const std::string& path, int sampleRate, int channelCount) {
    // A file still open from before is finished first.
    close();
    if (sampleRate <= 0 || channelCount <= 0)
        return false;
    file = openFile(path, "wb");
    if (file == nullptr)
        return false;
    rate = sampleRate;
    channels = channelCount;
    framesWritten = 0;
    failed = false;
    // Written now with sizes of zero, so the data lands where close() expects it.
    return writeHeader();
}

bool WavWriter::write(const int16_t* samples, size_t frames) {
    if (file == nullptr || failed)
        return false;
    const size_t count = frames * static_cast<size_t>(channels);
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * count);
    for (size_t i = 0; i < count; ++i)
        put16(bytes, static_cast<uint16_t>(samples[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        failed = true;
    framesWritten += frames;
    // RIFF sizes are 32-bit.
    if (headerBytes + framesWritten * 2 * channels > std::numeric_limits<uint32_t>::max())
        failed = true;
    return !failed;
}

bool WavWriter::close() {
    if (file == nullptr)
        return false;
    // After a failure the header is not rewritten, so the file keeps the zero sizes from open().
    // fclose still runs either way, and a second close() returns false.
    bool ok = !failed && std::fseek(file, 0, SEEK_SET) == 0 && writeHeader();
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    return ok;
}

bool WavWriter::writeHeader() {
    const uint32_t blockAlign = 2 * static_cast<uint32_t>(channels);
    // Example: 48000 Hz stereo gives a block align of 4 and a byte rate of 192000. The RIFF size
    // is the 36 header bytes that follow it plus the data.
    const uint32_t dataBytes = failed ? 0 : static_cast<uint32_t>(framesWritten * blockAlign);
    std::vector<uint8_t> header;
    putTag(header, "RIFF");
    put32(header, 36 + dataBytes);
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    put32(header, 16);
    put16(header, 1); // integer PCM
    put16(header, static_cast<uint32_t>(channels));
    put32(header, static_cast<uint32_t>(rate));
    put32(header, static_cast<uint32_t>(rate) * blockAlign);
    put16(header, blockAlign);
    put16(header, 16);
    putTag(header, "data");
    put32(header, dataBytes);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size())
        failed = true;
    return !failed;
}
