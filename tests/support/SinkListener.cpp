/*
 * Records the null sink's monitor into one growing stereo vector and plays a reference stream into
 * the same sink with a 4-frame click on the right channel every 4410 frames (100 ms), taking a
 * timing snapshot of that stream with each refill. Every libpulse callback runs on the threaded
 * loop's thread and writes the shared vectors, so the other thread reads them only under the loop
 * lock. After stop() no callback runs, and leftClicks and its helpers read the vectors without the
 * lock. leftClicks then dates each right-channel click by the reference's own timing and each left
 * click by its recorded offset from the right clicks around it.
 */
#include "SinkListener.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {
const int rate = 44100;
const long referencePeriod = rate / 10; // frames between reference clicks
const long referenceLead = rate / 10;   // silence before the first one
const int clickFrames = 4;
const int16_t clickLevel = 26000;
const int onsetThreshold = 12000;
const pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 2};

// Wall-clock time, needed only to age the gettimeofday-style timestamp in pa_timing_info before
// moving it onto the monotonic clock.
int64_t wallUs() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}
} // namespace

int64_t SinkListener::nowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

SinkListener::~SinkListener() {
    stop();
}

// Checks ready every 10 ms under the loop lock, so no callback changes the state halfway through a
// check; 5000 ms gives about 500 checks. The lambdas passed in capture nothing, so they convert to
// this function pointer.
bool SinkListener::waitFor(bool (*ready)(SinkListener&), int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        pa_threaded_mainloop_lock(loop);
        bool done = ready(*this);
        pa_threaded_mainloop_unlock(loop);
        if (done)
            return true;
        usleep(10 * 1000);
    }
    return false;
}

bool SinkListener::start() {
    loop = pa_threaded_mainloop_new();
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "tirv-listener");
    pa_context_set_state_callback(context, onContextState, this);
    // A null server name means the default one, which PULSE_SERVER names; NOAUTOSPAWN keeps
    // libpulse from starting a server of its own.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop) < 0) {
        why = "cannot connect to the server";
        return false;
    }
    if (!waitFor(
            [](SinkListener& l) { return pa_context_get_state(l.context) == PA_CONTEXT_READY; },
            5000)) {
        why = "server not ready";
        return false;
    }
    // 120 s of stereo, so the read callback seldom reallocates while recording.
    recording.reserve(2 * rate * 120);
    pa_threaded_mainloop_lock(loop);
    recorder = pa_stream_new(context, "monitor", &spec, nullptr);
    pa_stream_set_read_callback(recorder, onRead, this);
    pa_buffer_attr recordAttr{};
    recordAttr.maxlength = static_cast<uint32_t>(-1);
    // 10 ms fragments (441 frames, 1764 bytes), so arrivals are dated finely.
    recordAttr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10000, &spec));
    pa_stream_connect_record(recorder, "nullsink.monitor", &recordAttr, PA_STREAM_ADJUST_LATENCY);
    pa_threaded_mainloop_unlock(loop);
    // The recording must be running before the first reference click sounds.
    if (!waitFor([](SinkListener& l) { return l.recording.size() > 2 * rate / 5; }, 5000)) {
        why = "the monitor records nothing";
        return false;
    }
    pa_threaded_mainloop_lock(loop);
    reference = pa_stream_new(context, "reference", &spec, nullptr);
    pa_stream_set_write_callback(reference, onWrite, this);
    pa_stream_set_underflow_callback(reference, onUnderflow, this);
    pa_buffer_attr playAttr{};
    playAttr.maxlength = static_cast<uint32_t>(-1);
    // A 50 ms target buffer (8820 bytes) keeps the reference's latency small, so its refills come
    // often.
    playAttr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(50000, &spec));
    playAttr.prebuf = static_cast<uint32_t>(-1);
    playAttr.minreq = static_cast<uint32_t>(-1);
    pa_stream_connect_playback(reference, nullptr, &playAttr, PA_STREAM_ADJUST_LATENCY, nullptr,
                               nullptr);
    pa_threaded_mainloop_unlock(loop);
    if (!waitFor([](SinkListener& l) { return l.snapshots.size() > 5; }, 5000)) {
        why = "no timing from the reference stream";
        return false;
    }
    return true;
}

// The callbacks are cleared before disconnecting, so none can reach a stream being freed.
// pa_threaded_mainloop_stop must run with the lock released, and only after it may the context and
// loop be freed.
void SinkListener::stop() {
    if (loop == nullptr)
        return;
    pa_threaded_mainloop_lock(loop);
    for (pa_stream** stream : {&recorder, &reference}) {
        if (*stream == nullptr)
            continue;
        pa_stream_set_read_callback(*stream, nullptr, nullptr);
        pa_stream_set_write_callback(*stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(*stream, nullptr, nullptr);
        pa_stream_disconnect(*stream);
        pa_stream_unref(*stream);
        *stream = nullptr;
    }
    pa_context_disconnect(context);
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_context_unref(context);
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
    context = nullptr;
}

// Walks arrivals from newest to oldest and stops at the first one older than the window. Example:
// 44100 frames between those two marks over a 1 s window gives 1.0. With no arrivals, both marks
// are 0 and the result is 0.
double SinkListener::recordingPace(int64_t windowUs) {
    const int64_t fromUs = nowUs() - windowUs;
    pa_threaded_mainloop_lock(loop);
    long now = arrivals.empty() ? 0 : arrivals.back().framesEnd;
    long before = now;
    for (auto arrival = arrivals.rbegin(); arrival != arrivals.rend(); ++arrival) {
        before = arrival->framesEnd;
        if (arrival->atUs < fromUs)
            break;
    }
    pa_threaded_mainloop_unlock(loop);
    return double(now - before) / rate / (double(windowUs) / 1e6);
}

void SinkListener::onContextState(pa_context*, void*) {}

void SinkListener::onStreamState(pa_stream*, void*) {}

void SinkListener::onUnderflow(pa_stream*, void* self) {
    ++static_cast<SinkListener*>(self)->underruns;
}

// A null pointer with nonzero bytes is a hole in the stream; zeros of its length keep every later
// frame at its place in time. Each peek is matched by a drop.
void SinkListener::onRead(pa_stream* stream, size_t, void* self) {
    SinkListener* listener = static_cast<SinkListener*>(self);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0) {
        if (bytes == 0)
            break;
        const int16_t* samples = static_cast<const int16_t*>(data);
        size_t count = bytes / sizeof(int16_t);
        if (samples == nullptr)
            listener->recording.insert(listener->recording.end(), count, int16_t(0));
        else
            listener->recording.insert(listener->recording.end(), samples, samples + count);
        pa_stream_drop(stream);
    }
    // One arrival per callback: the total frames so far (samples / 2) and when they came. The
    // frame totals never decrease, which recordedAt's binary search relies on.
    listener->arrivals.push_back({static_cast<long>(listener->recording.size() / 2), nowUs()});
}

void SinkListener::onWrite(pa_stream* stream, size_t bytes, void* self) {
    SinkListener* listener = static_cast<SinkListener*>(self);
    // Rounded down to whole stereo frames: 8822 bytes give 4410 samples, which is 2205 frames.
    std::vector<int16_t> block(bytes / sizeof(int16_t) / 2 * 2, 0);
    for (size_t i = 0; i < block.size() / 2; ++i) {
        long frame = listener->referenceFrames + static_cast<long>(i) - referenceLead;
        // The written frame counted from the lead: clicks start at frames 4410, 8820, ... and last
        // 4 frames each. The odd sample is the right channel.
        if (frame >= 0 && frame % referencePeriod < clickFrames)
            block[2 * i + 1] = clickLevel;
    }
    listener->referenceFrames += static_cast<long>(block.size() / 2);
    pa_stream_write(stream, block.data(), block.size() * sizeof(int16_t), nullptr, 0,
                    PA_SEEK_RELATIVE);
    // A fresh timing snapshot with each refill (every ~10-25 ms), one at a time.
    if (!listener->timingPending) {
        // Only one timing request is in flight at a time; the flag clears in onTiming.
        pa_operation* op = pa_stream_update_timing_info(stream, onTiming, self);
        if (op != nullptr) {
            listener->timingPending = true;
            pa_operation_unref(op);
        }
    }
}

void SinkListener::onTiming(pa_stream* stream, int success, void* self) {
    SinkListener* listener = static_cast<SinkListener*>(self);
    listener->timingPending = false;
    const pa_timing_info* info = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (info == nullptr || info->read_index_corrupt || !info->playing)
        return;
    // The frame being heard: read index less the transport-to-sink lag. Example: 88200 bytes is
    // 500000 µs; plus 2000 transport, minus 30000 sink latency gives 472000 µs.
    int64_t readUs = static_cast<int64_t>(
        pa_bytes_to_usec(static_cast<uint64_t>(std::max<int64_t>(info->read_index, 0)), &spec));
    int64_t heardUs =
        readUs + static_cast<int64_t>(info->transport_usec) - static_cast<int64_t>(info->sink_usec);
    int64_t stampUs =
        static_cast<int64_t>(info->timestamp.tv_sec) * 1000000 + info->timestamp.tv_usec;
    // Moves the snapshot's wall timestamp onto the monotonic clock by subtracting its age.
    int64_t atUs = nowUs() - (wallUs() - stampUs);
    listener->snapshots.push_back({atUs, heardUs});
}

int64_t SinkListener::referenceHeardAt(long frame) const {
    // The snapshot nearest in time to the moment itself: an underrun between them would shift it.
    int64_t frameUs = frame * 1000000LL / rate;
    int64_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (const Snapshot& snapshot : snapshots) {
        int64_t heardAt = snapshot.atUs + (frameUs - snapshot.heardUs);
        int64_t distance = std::llabs(heardAt - snapshot.atUs);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = heardAt;
        }
    }
    return best;
}

double SinkListener::referenceFrameAt(int64_t atUs) const {
    // Needs at least one snapshot (start waits for six). Example: nearest atUs 10000000, heardUs
    // 500000, atUs 10100000 gives 600000 µs, frame 26460.
    const Snapshot* nearest = &snapshots.front();
    for (const Snapshot& snapshot : snapshots) {
        if (std::llabs(snapshot.atUs - atUs) < std::llabs(nearest->atUs - atUs))
            nearest = &snapshot;
    }
    return double(nearest->heardUs + (atUs - nearest->atUs)) * rate / 1e6;
}

std::vector<long> SinkListener::onsets(const std::vector<int16_t>& stereo, int channel,
                                       int threshold, long quietFrames) {
    std::vector<long> found;
    // Starting quiet at quietFrames lets a loud first frame count as an onset. Example: the
    // reference's 4-frame click with quietFrames 2205 yields one onset per click.
    long quiet = quietFrames;
    long frames = static_cast<long>(stereo.size() / 2);
    for (long frame = 0; frame < frames; ++frame) {
        bool loud = std::abs(static_cast<int>(stereo[2 * frame + channel])) >= threshold;
        if (loud && quiet >= quietFrames)
            found.push_back(frame);
        quiet = loud ? 0 : quiet + 1;
    }
    return found;
}

int64_t SinkListener::recordedAt(long frame) const {
    // The recorder's own account, good to some tens of milliseconds: when the block holding the
    // frame arrived, less what came after it in that block.
    auto arrival = std::lower_bound(arrivals.begin(), arrivals.end(), frame,
                                    [](const Arrival& a, long f) { return a.framesEnd <= f; });
    if (arrival == arrivals.end())
        return arrivals.empty() ? 0 : arrivals.back().atUs;
    return arrival->atUs - (arrival->framesEnd - frame) * 1000000LL / rate;
}

std::vector<long> SinkListener::referenceNumbers(const std::vector<long>& right) const {
    // Which reference click each recorded one is: the one due nearest to when the recorder says
    // it came. Counting would go wrong at an underrun of the reference (a gap, not a lost click)
    // or at a hole in the recording (a lost click, not a gap). -1 where none is due near it.
    std::vector<long> numbers(right.size(), -1);
    if (snapshots.empty())
        return numbers;
    const int64_t periodUs = referencePeriod * 1000000LL / rate;
    for (size_t i = 0; i < right.size(); ++i) {
        int64_t cameUs = recordedAt(right[i]);
        // From the reference's own account near that moment, so that a stall of the server (the
        // reference then stops too) does not shift the count.
        long guess = static_cast<long>(
            std::llround(double(referenceFrameAt(cameUs) - referenceLead) / referencePeriod));
        // A click counts only if due within half a period (50000 µs) of its arrival.
        int64_t bestDistance = periodUs / 2;
        for (long k = std::max(0L, guess - 2); k <= guess + 2; ++k) {
            int64_t due = referenceHeardAt(referenceLead + k * referencePeriod);
            if (std::llabs(due - cameUs) < bestDistance) {
                bestDistance = std::llabs(due - cameUs);
                numbers[i] = k;
            }
        }
    }
    return numbers;
}

std::vector<long> SinkListener::clickTrack(double seconds) {
    // Gaps of 60, 63, 66 ... ms: each gap is different, so any two clicks in a row say which
    // clicks they are, whatever was lost before them.
    std::vector<long> frames;
    double ms = 100.0;
    // Clicks at 100, 160, 223, 289, ... ms. For 1 s the last is at 748 ms, since 835 passes 800:
    // 10 clicks.
    for (int k = 0; ms < seconds * 1000.0 - 200.0; ++k) {
        frames.push_back(std::lround(ms * rate / 1000.0));
        ms += 60.0 + 3.0 * k;
    }
    return frames;
}

std::vector<SinkListener::Click> SinkListener::leftClicks(const std::vector<long>& streamFrames,
                                                          int64_t sinceUs) const {
    // 50 ms of quiet for the 100 ms reference, 25 ms (1102 frames) for the track, whose gaps are
    // at least 60 ms.
    std::vector<long> right = onsets(recording, 1, onsetThreshold, referencePeriod / 2);
    std::vector<long> left = onsets(recording, 0, onsetThreshold, rate / 40);
    std::vector<Click> clicks;
    if (right.size() < 3 || left.size() < 2 || streamFrames.size() < 2)
        return clicks;
    std::vector<long> rightIndex = referenceNumbers(right);
    // Each recorded gap names its pair of clicks (within 1.2 ms; the gaps differ by 3 ms).
    const long tolerance = rate * 12 / 10000;
    std::vector<long> index(left.size(), -1);
    std::vector<bool> conflict(left.size(), false);
    auto assign = [&](size_t i, long k) {
        if (index[i] >= 0 && index[i] != k)
            conflict[i] = true;
        index[i] = k;
    };
    for (size_t i = 0; i + 1 < left.size(); ++i) {
        long gap = left[i + 1] - left[i];
        for (size_t k = 0; k + 1 < streamFrames.size(); ++k) {
            if (std::labs(streamFrames[k + 1] - streamFrames[k] - gap) <= tolerance) {
                assign(i, static_cast<long>(k));
                assign(i + 1, static_cast<long>(k + 1));
                break;
            }
        }
    }
    for (size_t i = 0; i < left.size(); ++i) {
        if (index[i] < 0 || conflict[i])
            continue;
        auto after = std::lower_bound(right.begin(), right.end(), left[i]);
        if (after == right.begin() || after == right.end())
            continue;
        size_t j = static_cast<size_t>(after - right.begin()) - 1;
        // Only where both reference clicks are known and the recording ran evenly between them.
        if (rightIndex[j] < 0 || rightIndex[j + 1] != rightIndex[j] + 1 ||
            std::labs(right[j + 1] - right[j] - referencePeriod) > 2)
            continue;
        long referenceFrame = referenceLead + rightIndex[j] * referencePeriod;
        // The right click's heard time plus the left click's recorded offset from it.
        int64_t heard = referenceHeardAt(referenceFrame) + (left[i] - right[j]) * 1000000LL / rate;
        // What the sink still played from before is not the sound under test.
        if (heard >= sinceUs)
            clicks.push_back({index[i], heard});
    }
    return clicks;
}
