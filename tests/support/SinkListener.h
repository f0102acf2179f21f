// SinkListener: measures when sound is heard on a private server's null sink ("nullsink"). It
// records the sink's monitor and plays a reference stream of its own into the same sink: a click
// on the right channel every 100 ms, whose moments of being heard come from the reference
// stream's own playback-side timing (read index + transport latency - sink latency, with the
// snapshot's timestamp). The recording then maps each click found on the LEFT channel (the sound
// under test) to the monotonic time it was heard. The monitor recorder's own timing is not used:
// at larger sink latencies it is off by tens of milliseconds. Test and benchmark support; owns a
// libpulse event-loop thread while started.
//
//   SinkListener listener;
//   ASSERT_TRUE(listener.start()) << listener.failure();
//   ... play left-channel clicks through the layer ...
//   listener.stop();
//   for (SinkListener::Click click : listener.leftClicks(decodedClickFrames, playedFromUs)) ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

class SinkListener {
public:
    struct Click {
        long index;      // which click of the track
        int64_t heardUs; // CLOCK_MONOTONIC microseconds
    };

    SinkListener() = default;
    ~SinkListener();
    SinkListener(const SinkListener&) = delete;
    SinkListener& operator=(const SinkListener&) = delete;

    bool start();
    void stop();
    const std::string& failure() const { return why; }

    // Where a click track for leftClicks has its clicks (frames from its start, 44100 Hz): gaps
    // that grow by 3 ms from one click to the next, so each pair of clicks names itself.
    static std::vector<long> clickTrack(double seconds);
    // The clicks of such a track found on the left channel and heard at or after sinceUs (what
    // the sink still played from before is not counted); streamFrames are the positions of the
    // track's clicks as the player decodes them. Each click found is numbered by its gap to the
    // next or previous one; clicks next to a glitch in the recording or the reference are left out.
    std::vector<Click> leftClicks(const std::vector<long>& streamFrames, int64_t sinceUs) const;
    // Underruns the reference stream reported (each one may cost a few clicks).
    int referenceUnderruns() const { return underruns; }
    // Seconds of sound the monitor recorded per second over the last windowUs, while started: 1
    // while the sink plays in real time, 0 while the server stands still, far above 1 while it
    // catches up after a stall (a null sink plays the time it missed as fast as it can).
    double recordingPace(int64_t windowUs);

    static int64_t nowUs();
    // Onsets in one channel of interleaved stereo: a sample at or above threshold (absolute)
    // after at least quietFrames below it.
    static std::vector<long> onsets(const std::vector<int16_t>& stereo, int channel, int threshold,
                                    long quietFrames);

private:
    struct Snapshot {
        int64_t atUs;
        int64_t heardUs;
    };
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onRead(pa_stream* stream, size_t bytes, void* self);
    static void onWrite(pa_stream* stream, size_t bytes, void* self);
    static void onTiming(pa_stream* stream, int success, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    bool waitFor(bool (*ready)(SinkListener&), int timeoutMs);
    int64_t referenceHeardAt(long frame) const;
    // The reference frame heard at monotonic time atUs, by the snapshot nearest to it.
    double referenceFrameAt(int64_t atUs) const;
    int64_t recordedAt(long frame) const;
    std::vector<long> referenceNumbers(const std::vector<long>& right) const;

    struct Arrival {
        long framesEnd; // frames recorded once this block had arrived
        int64_t atUs;
    };
    std::vector<Arrival> arrivals;

    std::string why;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* recorder = nullptr;
    pa_stream* reference = nullptr;
    std::vector<int16_t> recording;
    long referenceFrames = 0; // frames of the reference written so far
    std::vector<Snapshot> snapshots;
    bool timingPending = false;
    int underruns = 0;
};
