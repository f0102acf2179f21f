// SoundOutput: where the sound layer's mixed samples go, behind one small interface: SDL audio,
// the sound server (PulseAudio protocol), the silent stand-in that keeps time without a device,
// and the offline mode of capture. Internal to the sound layer: SoundSystem picks one, owns it
// and is its only caller. An output pulls 44100 Hz 16-bit stereo from the OutputMixer it was
// given, on its own thread (SDL's or libpulse's) or on the caller's; what that thread shares with
// the caller is guarded by lock()/unlock(), which the mixer relies on too.
#pragma once

#include <cstdint>

// What one mix handed out: whether the music was sounding, and its position (stream
// milliseconds) at the first frame and after the last. The position runs at real time through a
// block; a sounded block that ends further on than it lasts holds the last audio of a stream that
// cannot be decoded to its claimed end, whose rest then passes in silence, at real time, up to
// endMs (the blocks after it are silence standing at that end).
struct MixedBlock {
    bool sounded;
    double startMs;
    double endMs;
};

class OutputMixer {
public:
    virtual ~OutputMixer() = default;
    // Fills frames of interleaved stereo (silence while nothing plays). Called with the output's
    // lock held (or from the thread that holds it).
    virtual MixedBlock mix(int16_t* out, int frames, uint32_t tick) = 0;
    // For outputs that keep no clock of their own: at tick the music is audible at audibleMs and
    // the output has taken it up to takenMs. Same locking as mix.
    virtual void reportAudible(uint32_t tick, double audibleMs, double takenMs) = 0;
};

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // The name the start-up log shows as the driver; never null.
    virtual const char* name() const = 0;
    virtual int bufferFrames() const = 0;

    // Keeps the output's thread out while held; no-ops where there is no such thread.
    virtual void lock() {}
    virtual void unlock() {}

    // Outputs without a thread mix what real time has used up since the last call. Unlocked.
    virtual void catchUp() {}

    // Outputs that know from the device when each sample is heard keep the audible position
    // themselves; the others return false and the stream's own clock is read instead.
    // Called under lock(), like the notices below.
    virtual bool audibleMs(double& ms) {
        (void)ms;
        return false;
    }
    // The music starts (or resumes) sounding from ms.
    virtual void started(double ms) { (void)ms; }
    // The music pauses at ms (the reading the caller shows from now on).
    virtual void paused(double ms) { (void)ms; }
    // The music jumps to ms: shown at once, heard once what was already handed out has played.
    virtual void sought(double ms) { (void)ms; }

    // True once the output can no longer play (the sound server went away). Under lock().
    virtual bool lost() const { return false; }
    // The offline mode: no clock at all, the caller sets the position and pulls the samples.
    virtual bool isOffline() const { return false; }
};
