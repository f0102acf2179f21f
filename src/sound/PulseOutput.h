// PulseOutput: the music through a sound server that speaks the PulseAudio protocol (PulseAudio
// itself, PipeWire's pulse server), on libpulse. Unlike SDL audio it asks the server when each
// sample is heard: with each refill the server asks for (and at least every 40 ms) a fresh
// timing snapshot (read index, transport and sink latency, with its timestamp) goes into a
// ServerClock, which gives the audible position between them. Snapshots in step with the
// server's own cycle matter on PipeWire, whose answers depend on when in its cycle they are
// asked: off-step ones put the position 1-2 ms late.
// The server stream is made when the music starts; a pause corks it, a resume replaces it, so a
// resume starts exactly where the pause froze the clock.
//
// Threads: libpulse's own event-loop thread (pa_threaded_mainloop) calls the mixer and takes the
// snapshots; everything it shares is guarded by that loop's lock, which lock()/unlock() take.
// Failure: connect() returns null when no server answers within a moment (no server is ever
// spawned); when the server goes away later, lost() turns true and the owner replaces the output.
// Owned by SoundSystem.
#pragma once

#include "ServerClock.h"
#include "SystemOutput.h"
#include "SoundOutput.h"

#include <memory>
#include <string>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct pa_operation;

class PulseOutput : public SoundOutput {
public:
    // Why connect() found no server: the reason, and whether a server took the connection but
    // never answered (anything else that would talk to it then hangs the same way).
    using NoServer = SystemOutputFailure;

    // Connects to the server libpulse finds (PULSE_SERVER, the user's own server). Null, with
    // the reason in failure, when none answers.
    static std::unique_ptr<PulseOutput> connect(OutputMixer& mixer, int rate, NoServer& failure);
    ~PulseOutput() override;

    const char* name() const override { return driverName.c_str(); }
    int bufferFrames() const override;
    void lock() override;
    void unlock() override;

    bool audibleMs(double& ms) override;
    void started(double ms) override;
    void paused(double ms) override;
    void sought(double ms) override;
    bool lost() const override { return failed; }

    // Monotonic microseconds, the time base of the clock and of its snapshots.
    static int64_t nowUs();

private:
    PulseOutput(OutputMixer& mixer, int rate);
    bool waitUntilReady(NoServer& failure);
    void dropStream();
    void fill(pa_stream* target, size_t bytes);
    void requestTiming();
    void takeSnapshot(pa_stream* from);

    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    static void onTimer(struct pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                        void* self);
    static void onTiming(pa_stream* stream, int success, void* self);

    OutputMixer& mixer;
    int rate;
    std::string driverName;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* timer = nullptr;
    pa_operation* timingOp = nullptr; // the timing request on its way, if any
    int64_t timingAskedUs = 0;
    bool failed = false;
    bool corked = false;
    ServerClock clock;
};
