// SoundStream: one open music file as the sound system plays it: the decoder, the resampler to
// the output rate, the play/pause/end state and the clock of its audible position. Made and owned
// by SoundSystem, which calls render() from the audio callback and everything else from the main
// thread, always under the audio lock. A file that cannot be opened makes open() return false; a
// stream that breaks later just ends (silence, position at the length). Each link of a chained
// file is resampled from its own rate, and the position is timed in each link's own rate. The
// position always lies within [0, length], whatever the file claims.
#pragma once

#include "AudioClock.h"
#include "VorbisDecoder.h"

#include <cstdint>
#include <vector>

struct SoundStream {
public:
    // What one render handed out: whether the stream was sounding, and its position (stream
    // milliseconds) at the start and at the end of the rendered frames.
    struct Span {
        bool sounded;
        double startMs;
        double endMs;
    };

    bool open(const char* path, int outputRate);

    // Fills frames interleaved stereo frames, with silence when the stream is not sounding.
    Span render(int16_t* out, int frames);

    void play();
    bool isPlaying() const { return playing; }
    bool isPaused() const { return paused; }
    void setPaused(bool pause, uint32_t tick);
    double positionMs(uint32_t tick);
    // Logs, once, where the stream stopped short of its claimed length, if it has. Main thread:
    // positionMs does it too, for outputs whose position comes from elsewhere.
    void reportDamage();
    void seekMs(unsigned ms);
    // Sets the reading outright, for outputs that know the audible position themselves.
    void holdClock(double ms) { clock.hold(ms); }
    // Tells the clock what the output has just taken (see AudioClock::report).
    void reportOutput(uint32_t tick, double audibleMs, double takenMs);

    int getLengthMs() const; // never negative
    // The file's size, at most INT_MAX (it is reported as an int).
    long getFileBytes() const;

private:
    bool isSounding() const { return playing && !paused && !ended; }
    double framesToMs(double frames) const;
    void restartAt(double ms, bool lap);
    void enterLink(int link);
    void endStream();
    // The decoder stopped short of the claimed length (or could not seek): logged once, by the
    // next position reading.
    void noteDamage(int64_t frame);
    // Source frames that make outputFrames at the current step, at most one refill's worth.
    int sourceFramesFor(int outputFrames) const;
    bool prime(int framesWanted);
    bool nextFrame(float* frame, int framesWanted, int64_t& index);

    VorbisDecoder decoder;
    AudioClock clock;
    int outputRate = 44100;
    double step = 1.0; // source frames per output frame, in the link being played
    int link = 0;      // the link that frame posA lies in
    int64_t linkEnd = 0;
    int fadeFrames = 0;

    bool playing = false;
    bool paused = false;
    bool ended = false;
    int fadeLeft = 0;                 // output frames still fading in (after silence, or a seek)
    float fadeFrom[2] = {0.0f, 0.0f}; // the level the fade starts from: 0, or the last heard
    float lastOut[2] = {0.0f, 0.0f};

    // Linear interpolation between source frames a (at index posA) and b, frac of the way.
    bool primed = false;
    bool haveB = false;
    float a[2] = {0.0f, 0.0f};
    float b[2] = {0.0f, 0.0f};
    int64_t posA = 0;
    double frac = 0.0;
    int64_t indexB = 0;    // chain index of frame b
    int64_t nextIndex = 0; // chain index of the next frame the decoder hands out

    std::vector<float> source; // decoded stereo frames not yet used
    int sourceCount = 0;
    int sourceIndex = 0;
    int sourceLink = 0; // the link the decoded frames come from

    bool damageNoted = false;
    bool damageToReport = false;
    double damagedAt = 0.0; // chain frame
};
