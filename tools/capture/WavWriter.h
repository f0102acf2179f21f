// WavWriter: writes 16-bit PCM to a RIFF WAVE file piece by piece; the header's sizes are filled
// in by close(). Owned by whoever writes the file (the capture tool's soundtrack). Every failure
// (cannot create, short write, a file past 4 GiB) makes the call return false; it logs nothing,
// so the caller says what went wrong in its own words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter(); // closes, so an unclosed file still gets a consistent header
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool open(const std::string& path, int rate, int channels);
    // frames frames of interleaved samples, channels samples each.
    bool write(const int16_t* samples, size_t frames);
    bool close();

    uint64_t getFramesWritten() const { return framesWritten; }

private:
    bool writeHeader();

    std::FILE* file = nullptr;
    int rate = 0;
    int channels = 0;
    uint64_t framesWritten = 0;
    bool failed = false;
};
