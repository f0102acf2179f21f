#include "SoundStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Source frames decoded per refill at most; refills ask for no more than the render needs, so a
// seek finds almost nothing decoded-but-unplayed and its crosslap joins what was heard.
const int sourceCapacity = 4096;
// Audio that starts from silence (start, resume, seek while stopped) fades in this long.
const int fadeInMs = 5;
// A seek target this large is a negative target that wrapped around in unsigned arithmetic.
const unsigned wrappedNegative = 0x80000000u;

int16_t toSample(float value) {
    float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    return static_cast<int16_t>(std::lrint(scaled));
}
} // namespace

bool SoundStream::open(const char* path, int rate) {
    if (!decoder.open(path))
        return false;
    outputRate = rate;
    step = static_cast<double>(decoder.getRate()) / outputRate;
    fadeFrames = std::max(1, outputRate * fadeInMs / 1000);
    source.assign(2 * sourceCapacity, 0.0f);
    restartAt(0.0, false);
    return true;
}

void SoundStream::play() {
    if (playing)
        return;
    playing = true;
    fadeLeft = fadeFrames;
}

void SoundStream::setPaused(bool pause, uint32_t tick) {
    if (pause == paused)
        return;
    paused = pause;
    if (pause) {
        clock.hold(clock.read(tick));
        return;
    }
    // What was buffered but not yet heard when the pause came is played again, from exactly the
    // position the clock froze at; that may be before the end even when decoding had reached it.
    double frozenMs = clock.read(tick);
    if (frozenMs < framesToMs(static_cast<double>(decoder.getTotalFrames()))) {
        ended = false;
        restartAt(frozenMs, false);
    }
}

void SoundStream::seekMs(unsigned ms) {
    if (ms >= wrappedNegative)
        ms = 0;
    if (ms >= static_cast<unsigned>(getLengthMs())) {
        endStream();
        clock.hold(framesToMs(static_cast<double>(decoder.getTotalFrames())));
        return;
    }
    bool wasSounding = isSounding();
    ended = false;
    restartAt(ms, wasSounding);
}

void SoundStream::reportOutput(uint32_t tick, double audibleMs, double takenMs) {
    clock.report(tick, audibleMs, takenMs);
}

int SoundStream::getLengthMs() const {
    return static_cast<int>(decoder.getTotalFrames() * 1000 / decoder.getRate());
}

double SoundStream::framesToMs(double frames) const {
    return frames * 1000.0 / decoder.getRate();
}

void SoundStream::restartAt(double ms, bool lap) {
    int64_t frame = static_cast<int64_t>(ms * decoder.getRate() / 1000.0);
    frame = std::clamp<int64_t>(frame, 0, decoder.getTotalFrames());
    clock.hold(ms);
    if (!decoder.seek(frame, lap)) {
        endStream();
        return;
    }
    posA = frame;
    nextIndex = frame;
    frac = 0.0;
    primed = false;
    sourceCount = sourceIndex = 0;
    if (!lap)
        fadeLeft = fadeFrames;
}

void SoundStream::endStream() {
    ended = true;
    primed = false;
    posA = decoder.getTotalFrames();
    frac = 0.0;
}

bool SoundStream::nextFrame(float* frame, int framesWanted) {
    // Past the length a damaged stream may still decode; its length is what it said it was.
    if (nextIndex >= decoder.getTotalFrames())
        return false;
    if (sourceIndex == sourceCount) {
        sourceCount = decoder.read(source.data(), std::clamp(framesWanted, 1, sourceCapacity));
        sourceIndex = 0;
        if (sourceCount == 0)
            return false;
    }
    frame[0] = source[2 * sourceIndex];
    frame[1] = source[2 * sourceIndex + 1];
    ++sourceIndex;
    ++nextIndex;
    return true;
}

bool SoundStream::prime(int framesWanted) {
    if (!nextFrame(a, framesWanted))
        return false;
    haveB = nextFrame(b, framesWanted);
    primed = true;
    return true;
}

SoundStream::Span SoundStream::render(int16_t* out, int frames) {
    Span span{isSounding(), framesToMs(posA + frac), 0.0};
    int written = 0;
    if (span.sounded && !primed && !prime(static_cast<int>(frames * step) + 2))
        endStream();
    while (span.sounded && !ended && written < frames) {
        int framesWanted = static_cast<int>((frames - written) * step) + 2;
        while (frac >= 1.0 && haveB) {
            a[0] = b[0];
            a[1] = b[1];
            ++posA;
            frac -= 1.0;
            haveB = nextFrame(b, framesWanted);
        }
        if (frac >= 1.0) {
            endStream();
            break;
        }
        float gain = 1.0f;
        if (fadeLeft > 0)
            gain = 1.0f - static_cast<float>(fadeLeft--) / fadeFrames;
        float weight = static_cast<float>(frac);
        float left = haveB ? a[0] + (b[0] - a[0]) * weight : a[0];
        float right = haveB ? a[1] + (b[1] - a[1]) * weight : a[1];
        out[2 * written] = toSample(left * gain);
        out[2 * written + 1] = toSample(right * gain);
        ++written;
        frac += step;
    }
    std::memset(out + 2 * written, 0, sizeof(int16_t) * 2 * (frames - written));
    span.endMs = framesToMs(posA + frac);
    return span;
}
