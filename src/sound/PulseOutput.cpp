#include "PulseOutput.h"

#include "SystemOutput.h"

#include <SDL.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <sys/time.h>
#include <time.h>

namespace {
const int frameBytes = 2 * sizeof(int16_t);
// How long a server may take to answer at start before the next output is tried.
const pa_usec_t connectTimeoutUs = 1500 * 1000;
const pa_usec_t timingPeriodUs = 10 * 1000;
// Snapshots are asked for with each refill, in step with the server's own cycle; the timer asks
// only when refills are further apart than this.
const int64_t timerTimingUs = 40 * 1000;
// The server buffer asked for (PULSE_LATENCY_MSEC overrides it): deep enough for a busy machine,
// short enough that a seek is heard soon. The clock does not depend on it.
const pa_usec_t targetLatencyUs = 50 * 1000;

int64_t wallUs() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}
} // namespace

int64_t PulseOutput::nowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

PulseOutput::PulseOutput(OutputMixer& mixer, int rate) : mixer(mixer), rate(rate), clock(rate) {}

std::unique_ptr<PulseOutput> PulseOutput::connect(OutputMixer& mixer, int rate, NoServer& failure) {
    std::unique_ptr<PulseOutput> output(new PulseOutput(mixer, rate));
    output->loop = pa_threaded_mainloop_new();
    if (output->loop == nullptr) {
        failure.why = "no event loop";
        return nullptr;
    }
    output->context = pa_context_new(pa_threaded_mainloop_get_api(output->loop), "TIRV");
    if (output->context == nullptr) {
        failure.why = "no context";
        return nullptr;
    }
    pa_context_set_state_callback(output->context, onContextState, output.get());
    // No autospawn: on a machine without a server the attempt fails at once.
    if (pa_context_connect(output->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        failure.why = pa_strerror(pa_context_errno(output->context));
        return nullptr;
    }
    if (pa_threaded_mainloop_start(output->loop) < 0) {
        failure.why = "event loop did not start";
        return nullptr;
    }
    pa_threaded_mainloop_lock(output->loop);
    bool ready = output->waitUntilReady(failure);
    pa_threaded_mainloop_unlock(output->loop);
    if (!ready)
        return nullptr;
    return output;
}

bool PulseOutput::waitUntilReady(NoServer& failure) {
    struct Deadline {
        pa_threaded_mainloop* loop;
        bool passed = false;
    } deadline{loop};
    auto onDeadline = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
        Deadline* d = static_cast<Deadline*>(data);
        d->passed = true;
        pa_threaded_mainloop_signal(d->loop, 0);
    };
    pa_time_event* event =
        pa_context_rttime_new(context, pa_rtclock_now() + connectTimeoutUs, onDeadline, &deadline);
    pa_context_state_t state = pa_context_get_state(context);
    while (!deadline.passed && state != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state)) {
        pa_threaded_mainloop_wait(loop);
        state = pa_context_get_state(context);
    }
    if (state != PA_CONTEXT_READY) {
        if (event != nullptr)
            pa_threaded_mainloop_get_api(loop)->time_free(event);
        failure.why = deadline.passed ? "no answer" : pa_strerror(pa_context_errno(context));
        failure.unresponsive = deadline.passed;
        return false;
    }
    // The server's name and version name the output in the start-up log.
    struct Info {
        pa_threaded_mainloop* loop;
        std::string name;
        bool done = false;
    } info{loop, "", false};
    auto onInfo = [](pa_context*, const pa_server_info* server, void* data) {
        Info* i = static_cast<Info*>(data);
        if (server != nullptr)
            i->name = std::string(server->server_name) + " " + server->server_version;
        i->done = true;
        pa_threaded_mainloop_signal(i->loop, 0);
    };
    pa_operation* query = pa_context_get_server_info(context, onInfo, &info);
    while (query != nullptr && !info.done && !deadline.passed &&
           pa_operation_get_state(query) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop);
    if (query != nullptr) {
        pa_operation_cancel(query);
        pa_operation_unref(query);
    }
    if (event != nullptr)
        pa_threaded_mainloop_get_api(loop)->time_free(event);
    driverName = "sound server (" + (info.name.empty() ? std::string("unnamed") : info.name) + ")";
    timer = pa_context_rttime_new(context, pa_rtclock_now() + timingPeriodUs, onTimer, this);
    return true;
}

PulseOutput::~PulseOutput() {
    if (loop != nullptr) {
        pa_threaded_mainloop_lock(loop);
        dropStream();
        if (timer != nullptr)
            pa_threaded_mainloop_get_api(loop)->time_free(timer);
        timer = nullptr;
        if (context != nullptr)
            pa_context_disconnect(context);
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
    }
    if (context != nullptr)
        pa_context_unref(context);
    if (loop != nullptr)
        pa_threaded_mainloop_free(loop);
}

int PulseOutput::bufferFrames() const {
    return static_cast<int>(targetLatencyUs * rate / 1000000);
}

void PulseOutput::lock() {
    pa_threaded_mainloop_lock(loop);
}

void PulseOutput::unlock() {
    pa_threaded_mainloop_unlock(loop);
}

bool PulseOutput::audibleMs(double& ms) {
    ms = clock.read(nowUs());
    return true;
}

void PulseOutput::started(double ms) {
    dropStream();
    clock.restart(ms);
    if (failed)
        return;
    pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(rate), 2};
    stream = pa_stream_new(context, "music", &spec, nullptr);
    if (stream == nullptr) {
        failed = true;
        return;
    }
    pa_stream_set_state_callback(stream, onStreamState, this);
    pa_stream_set_write_callback(stream, onWrite, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(targetLatencyUs, &spec));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    if (pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr) < 0)
        failed = true;
    corked = false;
}

void PulseOutput::paused(double ms) {
    clock.freeze(ms);
    if (stream != nullptr && !corked) {
        // Corked, the server stops taking from the stream at once; the resume replaces it.
        pa_operation* op = pa_stream_cork(stream, 1, nullptr, nullptr);
        if (op != nullptr)
            pa_operation_unref(op);
        corked = true;
    }
}

void PulseOutput::sought(double ms) {
    clock.seek(ms);
}

void PulseOutput::dropStream() {
    if (stream == nullptr)
        return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    // A snapshot still on its way belongs to this stream: it must never reach the next one.
    if (timingOp != nullptr) {
        pa_operation_cancel(timingOp);
        pa_operation_unref(timingOp);
        timingOp = nullptr;
    }
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

void PulseOutput::fill(pa_stream* target, size_t bytes) {
    while (bytes >= static_cast<size_t>(frameBytes)) {
        void* data = nullptr;
        size_t room = bytes;
        if (pa_stream_begin_write(target, &data, &room) < 0 || data == nullptr)
            return;
        int frames = static_cast<int>(std::min(room, bytes) / frameBytes);
        if (frames <= 0) {
            pa_stream_cancel_write(target);
            return;
        }
        MixedBlock block = mixer.mix(static_cast<int16_t*>(data), frames, SDL_GetTicks());
        clock.written(frames, block.sounded, block.startMs, block.endMs);
        pa_stream_write(target, data, static_cast<size_t>(frames) * frameBytes, nullptr, 0,
                        PA_SEEK_RELATIVE);
        bytes -= static_cast<size_t>(frames) * frameBytes;
    }
}

void PulseOutput::requestTiming() {
    if (stream == nullptr || corked || pa_stream_get_state(stream) != PA_STREAM_READY)
        return;
    // One request at a time, and never given up: a stalled server answers it once it runs again
    // (libpulse itself ends it after 30 s), while a cancelled one would keep its place in
    // libpulse's table of requests on their way for good; 32 of them and no request is possible
    // for the rest of the stream.
    if (timingOp != nullptr)
        return;
    timingOp = pa_stream_update_timing_info(stream, onTiming, this);
    timingAskedUs = nowUs();
}

void PulseOutput::takeSnapshot(pa_stream* from) {
    const pa_timing_info* info = pa_stream_get_timing_info(from);
    if (info == nullptr || info->read_index_corrupt)
        return;
    // Heard so far: what the server has read, less what the sink still holds, plus the time the
    // answer took to come (the read index was taken that much before the timestamp).
    int64_t readUs = static_cast<int64_t>(
        pa_bytes_to_usec(static_cast<uint64_t>(std::max<int64_t>(info->read_index, 0)),
                         pa_stream_get_sample_spec(from)));
    int64_t heardUs =
        readUs + static_cast<int64_t>(info->transport_usec) - static_cast<int64_t>(info->sink_usec);
    // The timestamp is on the wall clock; its age carries it over to the monotonic clock.
    int64_t now = nowUs();
    int64_t stampUs =
        static_cast<int64_t>(info->timestamp.tv_sec) * 1000000 + info->timestamp.tv_usec;
    int64_t atUs = now - (wallUs() - stampUs);
    clock.snapshot(atUs, heardUs, info->playing != 0, now);
}

void PulseOutput::onContextState(pa_context* context, void* self) {
    PulseOutput* output = static_cast<PulseOutput*>(self);
    pa_context_state_t state = pa_context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state))
        output->failed = true;
    pa_threaded_mainloop_signal(output->loop, 0);
}

void PulseOutput::onStreamState(pa_stream* stream, void* self) {
    PulseOutput* output = static_cast<PulseOutput*>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        output->failed = true;
}

void PulseOutput::onWrite(pa_stream* stream, size_t bytes, void* self) {
    PulseOutput* output = static_cast<PulseOutput*>(self);
    if (stream != output->stream)
        return;
    output->fill(stream, bytes);
    output->requestTiming();
}

void PulseOutput::onTimer(pa_mainloop_api*, pa_time_event* event, const timeval*, void* self) {
    PulseOutput* output = static_cast<PulseOutput*>(self);
    if (nowUs() - output->timingAskedUs >= timerTimingUs)
        output->requestTiming();
    pa_context_rttime_restart(output->context, event, pa_rtclock_now() + timingPeriodUs);
}

void PulseOutput::onTiming(pa_stream* stream, int success, void* self) {
    PulseOutput* output = static_cast<PulseOutput*>(self);
    if (output->timingOp != nullptr) {
        pa_operation_unref(output->timingOp);
        output->timingOp = nullptr;
    }
    if (stream == output->stream && success)
        output->takeSnapshot(stream);
}

std::unique_ptr<SoundOutput> openSystemOutput(OutputMixer& mixer, int rate,
                                              SystemOutputFailure& failure) {
    return PulseOutput::connect(mixer, rate, failure);
}
