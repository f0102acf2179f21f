#include "SoundStream.h"

#include "Debug.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
// Source frames decoded per refill at most; refills ask for no more than the render needs, so a
// seek finds almost nothing decoded-but-unplayed.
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
    fadeFrames = std::max(1, outputRate * fadeInMs / 1000);
    source.assign(2 * sourceCapacity, 0.0f);
    restartAt(0.0, false);
    return true;
}

void SoundStream::play() {
    if (playing)
        return;
    playing = true;
    fadeFrom[0] = fadeFrom[1] = 0.0f;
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
    if (frozenMs < decoder.getLengthMs()) {
        ended = false;
        restartAt(frozenMs, false);
    }
}

void SoundStream::seekMs(unsigned ms) {
    if (ms >= wrappedNegative)
        ms = 0;
    if (ms >= static_cast<unsigned>(getLengthMs())) {
        endStream();
        clock.hold(decoder.getLengthMs());
        return;
    }
    bool wasSounding = isSounding();
    ended = false;
    restartAt(ms, wasSounding);
}

void SoundStream::reportOutput(uint32_t tick, double audibleMs, double takenMs) {
    clock.report(tick, audibleMs, takenMs);
}

void SoundStream::reportDamage() {
    // Said here, on the main thread, rather than in the audio callback that found it.
    if (!damageToReport)
        return;
    damageToReport = false;
    rzWarning() << "Music stopped at " << static_cast<int>(framesToMs(damagedAt)) << " ms of "
                << getLengthMs() << ": the rest of the stream cannot be decoded" << endl;
}

double SoundStream::positionMs(uint32_t tick) {
    reportDamage();
    return std::clamp(clock.read(tick), 0.0, decoder.getLengthMs());
}

int SoundStream::getLengthMs() const {
    // The decoder refuses chains of 2^31 ms or more; the clamp keeps the cast defined anyway.
    double length = std::clamp(std::floor(decoder.getLengthMs()), 0.0, double(INT_MAX));
    return static_cast<int>(length);
}

long SoundStream::getFileBytes() const {
    return std::min<long>(decoder.getFileBytes(), INT_MAX);
}

double SoundStream::framesToMs(double frames) const {
    return decoder.framesToMs(frames);
}

void SoundStream::restartAt(double ms, bool lap) {
    int64_t frame = decoder.msToFrame(ms);
    clock.hold(ms);
    if (!decoder.seek(frame)) {
        noteDamage(frame);
        endStream();
        return;
    }
    posA = frame;
    nextIndex = frame;
    frac = 0.0;
    primed = false;
    sourceCount = sourceIndex = 0;
    enterLink(decoder.linkAt(frame));
    sourceLink = link;
    // libvorbisfile's own crosslap (ov_pcm_seek_lap) is not used: on some damaged streams its
    // _ov_getlap copies a negative size. Instead the new audio fades in from the last sample
    // heard, which joins without a step.
    fadeFrom[0] = lap ? lastOut[0] : 0.0f;
    fadeFrom[1] = lap ? lastOut[1] : 0.0f;
    fadeLeft = fadeFrames;
}

void SoundStream::enterLink(int index) {
    link = index;
    step = static_cast<double>(decoder.rateOf(index)) / outputRate;
    linkEnd = decoder.linkEndFrame(index);
}

void SoundStream::noteDamage(int64_t frame) {
    if (damageNoted)
        return;
    damageNoted = true;
    damageToReport = true;
    damagedAt = static_cast<double>(frame);
}

void SoundStream::endStream() {
    ended = true;
    primed = false;
    posA = decoder.getTotalFrames();
    frac = 0.0;
}

bool SoundStream::nextFrame(float* frame, int framesWanted, int64_t& index) {
    for (;;) {
        // Past the length a damaged stream may still decode; its length is what it said it was.
        if (nextIndex >= decoder.getTotalFrames())
            return false;
        if (sourceIndex == sourceCount) {
            int readLink = sourceLink;
            sourceCount =
                decoder.read(source.data(), std::clamp(framesWanted, 1, sourceCapacity), readLink);
            sourceIndex = 0;
            if (sourceCount == 0) {
                noteDamage(nextIndex);
                return false;
            }
            // A new link starts where the chain says it does, even when the one before decoded
            // short of what it claimed (the position then skips, as over a hole).
            if (readLink != sourceLink) {
                sourceLink = readLink;
                nextIndex = decoder.linkStartFrame(readLink);
            }
        }
        // What a link decodes beyond its claimed length would be timed as the next link's.
        if (nextIndex >= decoder.linkEndFrame(sourceLink)) {
            sourceIndex = sourceCount;
            continue;
        }
        frame[0] = source[2 * sourceIndex];
        frame[1] = source[2 * sourceIndex + 1];
        index = nextIndex;
        ++sourceIndex;
        ++nextIndex;
        return true;
    }
}

int SoundStream::sourceFramesFor(int outputFrames) const {
    // In double: a high link rate over a low output rate must not overflow an int.
    double wanted = outputFrames * step + 2.0;
    return static_cast<int>(std::min(wanted, static_cast<double>(sourceCapacity)));
}

bool SoundStream::prime(int framesWanted) {
    if (!nextFrame(a, framesWanted, posA))
        return false;
    enterLink(decoder.linkAt(posA));
    haveB = nextFrame(b, framesWanted, indexB);
    primed = true;
    return true;
}

SoundStream::Span SoundStream::render(int16_t* out, int frames) {
    Span span{isSounding(), framesToMs(posA + frac), 0.0};
    int written = 0;
    if (span.sounded && !primed && !prime(sourceFramesFor(frames)))
        endStream();
    while (span.sounded && !ended && written < frames) {
        int framesWanted = sourceFramesFor(frames - written);
        while (frac >= 1.0 && haveB) {
            a[0] = b[0];
            a[1] = b[1];
            posA = indexB;
            frac -= 1.0;
            // Across a link boundary the step follows the new link's rate.
            if (posA >= linkEnd)
                enterLink(decoder.linkAt(posA));
            haveB = nextFrame(b, framesWanted, indexB);
        }
        if (frac >= 1.0) {
            endStream();
            break;
        }
        float weight = static_cast<float>(frac);
        float left = haveB ? a[0] + (b[0] - a[0]) * weight : a[0];
        float right = haveB ? a[1] + (b[1] - a[1]) * weight : a[1];
        if (fadeLeft > 0) {
            // From what was last heard (0 after silence) to the new audio.
            float gain = 1.0f - static_cast<float>(fadeLeft--) / fadeFrames;
            left = left * gain + fadeFrom[0] * (1.0f - gain);
            right = right * gain + fadeFrom[1] * (1.0f - gain);
        }
        lastOut[0] = left;
        lastOut[1] = right;
        out[2 * written] = toSample(left);
        out[2 * written + 1] = toSample(right);
        ++written;
        frac += step;
    }
    std::memset(out + 2 * written, 0, sizeof(int16_t) * 2 * (frames - written));
    span.endMs = framesToMs(posA + frac);
    return span;
}
