// Fuzz target: the music stream (SoundStream over VorbisDecoder) on arbitrary bytes, driven the
// way the sound system drives it but offline: a made-up millisecond tick, 1024-frame renders
// standing in for device callbacks, and seeks, wrapped-negative seeks and pauses in between.
// The input's last bytes script the session; the rest is the file. After every step the play
// position must lie within the stream: 0 <= position <= length.
#include "MemFile.h"
#include "SoundStream.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int outputRate = 44100;
const int blockFrames = 1024;
// About three seconds of output per input, spread over the script's render steps.
const int maxBlocks = 130;
const int maxSteps = 16;

void checkPosition(SoundStream& stream, uint32_t tick) {
    double position = stream.positionMs(tick);
    int length = stream.getLengthMs();
    if (std::isnan(position) || position < 0.0 || std::floor(position) > length) {
        std::fprintf(stderr, "fuzz_sound: position %f ms outside [0, %d]\n", position, length);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file;
    static std::vector<int16_t> block(2 * blockFrames);

    FuzzedDataProvider script(data, size);
    // Integers come from the end of the input, so a plain Ogg file still opens.
    int steps = script.ConsumeIntegralInRange(1, maxSteps);
    std::vector<uint32_t> words;
    for (int i = 0; i < 2 * steps; ++i)
        words.push_back(script.ConsumeIntegral<uint32_t>());
    std::vector<uint8_t> bytes = script.ConsumeRemainingBytes<uint8_t>();
    const std::string& path = file.write(bytes.data(), bytes.size());

    SoundStream stream;
    if (!stream.open(path.c_str(), outputRate))
        return 0;
    uint32_t tick = 1000;
    int blocksLeft = maxBlocks;
    stream.play();
    checkPosition(stream, tick);
    for (int i = 0; i < steps; ++i) {
        uint32_t kind = words[2 * i] % 5;
        uint32_t value = words[2 * i + 1];
        unsigned length = static_cast<unsigned>(stream.getLengthMs());
        unsigned position = static_cast<unsigned>(stream.positionMs(tick));
        switch (kind) {
        case 0:
        case 1: {
            int blocks = std::min<int>(value % 40 + 1, blocksLeft);
            blocksLeft -= blocks;
            for (int b = 0; b < blocks; ++b) {
                // As the device callback: render, then report what the device now holds.
                SoundStream::Span span = stream.render(block.data(), blockFrames);
                if (span.sounded)
                    stream.reportOutput(tick, span.startMs, span.endMs);
                tick += blockFrames * 1000 / outputRate;
                checkPosition(stream, tick);
            }
            break;
        }
        case 2: // anywhere in the stream, or a little past its end
            stream.seekMs(value % (length + 2000));
            break;
        case 3: // a step back as the main loop takes it: may wrap below zero
            stream.seekMs(position - value % 20000);
            break;
        case 4:
            stream.setPaused(!stream.isPaused(), tick);
            break;
        }
        tick += value % 50;
        checkPosition(stream, tick);
    }
    return 0;
}
