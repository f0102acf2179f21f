// WasapiOutput: the music through Windows' audio engine (WASAPI, shared mode, event-driven), the
// first output tried on Windows. Like the sound-server output on Linux it asks the system when
// each sample is heard: after every wake-up of the engine's period, the stream's IAudioClock
// position with its performance-counter time is taken, and a ServerClock gives the audible
// position between snapshots. The position moves in steps of the engine's period (under wine)
// and carries the time of the call, not of the step, so a wake-up delayed by a busy machine would
// make the sound seem heard later than it is: the positions go through a PositionLine (a line
// fitted over the last snapshots, as their upper envelope), and the clock is given the line. A
// position is taken only when it has moved since the last one. A position that stands still
// past two periods while playing is reported as not advancing (a stall), so the clock holds
// instead of running on, and the line starts afresh when it moves again.
// The stream starts when the music starts; a pause stops it, a resume drops what was queued and
// starts it again, so a resume starts exactly where the pause froze the clock.
//
// Threads: one render thread of its own owns every COM object (the multithreaded apartment),
// waits on the engine's event, calls the mixer and takes the snapshots; what it shares with the
// caller is guarded by one mutex, which lock()/unlock() take. Failure: open() returns null when
// there is no device or it refuses the format; a device that goes away during play (unplugged,
// AUDCLNT_E_DEVICE_INVALIDATED) turns lost() true and the owner replaces the output.
// Owned by SoundSystem. Windows build only, in place of PulseOutput.
#pragma once

#include "PositionLine.h"
#include "ServerClock.h"
#include "SoundOutput.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class WasapiOutput : public SoundOutput {
public:
    // Null, with the reason in whyNot, when no device can play 44100 Hz 16-bit stereo.
    static std::unique_ptr<WasapiOutput> open(OutputMixer& mixer, int rate, std::string& whyNot);
    ~WasapiOutput() override;

    const char* name() const override { return "WASAPI (shared mode)"; }
    int bufferFrames() const override { return deviceFrames; }
    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }

    bool audibleMs(double& ms) override;
    void started(double ms) override;
    void paused(double ms) override;
    void sought(double ms) override;
    bool lost() const override { return failed; }

    // Microseconds on the performance counter, the time base of the clock and of its snapshots.
    static int64_t nowUs();

private:
    struct Device;
    WasapiOutput(OutputMixer& mixer, int rate);
    void run();
    bool setUp(std::string& whyNot);
    void restartStream();
    void fill();
    void takeSnapshot();
    void check(long result);

    OutputMixer& mixer;
    int rate;
    std::unique_ptr<Device> device;
    int deviceFrames = 0;
    std::thread thread;
    std::mutex mutex;

    // Set up once by the thread, read by open().
    std::condition_variable setUpDone;
    bool setUpFinished = false;
    std::string setUpError;

    // Asked by the caller, done by the thread (under the mutex).
    bool quit = false;
    bool restartAsked = false;
    bool stopAsked = false;
    bool running = false;
    bool failed = false;

    uint64_t lastPosition = 0;
    int64_t lastMoveUs = 0;
    PositionLine line;
    ServerClock clock;
};
