// CapturePipeline: a capture's frames from the render thread to the disk. The render thread
// takes a free slot, reads the frame back into it and hands it over; worker threads turn the
// pixels into bytes (PNG compression, colour conversion) side by side, and one writer thread
// writes them out in frame order, so that every output is what a single thread would write.
// The render thread waits only when every slot is in flight: memory stays flat at slotCount()
// frames, each its pixels and its bytes.
// Threads: the workers and the writer touch only the slots and the FrameWriter's encode() and
// commit(), never OpenGL or the engine, which stay on the render thread (the engine is single
// threaded, one GL context on the loop's thread); they run with the stop signals blocked, so
// the render thread is the one that sees them. take(), hand(), finish() and cancel() belong to
// the render thread; the counts may be read from any thread. With 0 workers nothing is started:
// hand() encodes and writes on the render thread, as a capture did before the pipeline.
// Failure: the first frame that cannot be made or written stops the pipeline: take() returns
// null from then on, failed() is true and error() says why.
//
//     CapturePipeline pipeline(writer, 1920, 1080, CapturePipeline::coreCount());
//     for (int64_t n = first; n < end; ++n) {
//         CaptureSlot* slot = pipeline.take();
//         if (slot == nullptr)
//             break;                       // failed: pipeline.error()
//         readBack(slot->pixels);          // glReadPixels, on the render thread
//         pipeline.hand(slot, n);
//     }
//     pipeline.finish();                   // or cancel(): drops what is not written yet
#pragma once

#include "FramePixels.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FrameWriter;

// One frame on its way: the read-back pixels, then the bytes made from them.
struct CaptureSlot {
    FramePixels pixels;
    std::vector<uint8_t> bytes;
    int64_t frameNumber = 0;
    int64_t sequence = 0; // its place in the order frames were handed over
    bool encoded = false;
};

class CapturePipeline {
public:
    // Starts the workers and the writer. The writer must stay open until finish() or cancel().
    CapturePipeline(FrameWriter& writer, int width, int height, int workers);
    ~CapturePipeline(); // cancels what is still running
    CapturePipeline(const CapturePipeline&) = delete;
    CapturePipeline& operator=(const CapturePipeline&) = delete;

    // A slot for the next frame, its pixels sized to the frame; waits while all are in flight,
    // at most limit (so that the caller can answer a signal while a slow output holds every
    // slot). Null when none came free in time, and at once after a failure or cancel().
    CaptureSlot* take(std::chrono::milliseconds limit = std::chrono::milliseconds::max());
    // The slot, its pixels read back, as frame frameNumber; frames are written in this order.
    void hand(CaptureSlot* slot, int64_t frameNumber);
    // Waits until every frame handed over is written, or the pipeline failed. True when all
    // were written.
    bool finish();
    // Stops at once: the frame being written is finished, every other frame not yet written is
    // dropped. For an interrupted capture; safe to call more than once.
    void cancel();
    // Waits until another frame is written or the time is up, for a caller that shows progress
    // and answers signals while the last frames drain.
    void waitForProgress(std::chrono::milliseconds limit);

    int64_t framesHanded() const;
    int64_t framesWritten() const;
    bool allWritten() const;
    bool failed() const;
    std::string error() const;
    // How long take() has waited for a free slot in all: the time the render spent waiting for
    // the workers and the output, which shows whether they or the render set the pace.
    double secondsWaited() const;
    int workerCount() const { return workers; }
    int slotCount() const { return slotLimit; }

    // The cores this process may run on: the default number of workers.
    static int coreCount();
    // Frames in flight for a number of workers: enough that each worker and the writer have
    // one while the render thread fills another, bounded so that they take at most about
    // 1 GiB however large the frames are (but never fewer than two).
    static int slotsFor(int workers, int width, int height);

private:
    void encodeFrames();
    void writeFrames();
    void fail(const std::string& text);
    void release(CaptureSlot* slot);
    CaptureSlot* nextToWrite();
    void stopThreads();

    FrameWriter& writer;
    const int width;
    const int height;
    const int workers;
    const int slotLimit;

    mutable std::mutex lock;
    std::condition_variable slotFreed;    // take() waits on it
    std::condition_variable workWaiting;  // the workers wait on it
    std::condition_variable frameEncoded; // the writer waits on it
    std::condition_variable frameWritten; // finish() and waitForProgress() wait on it
    std::vector<std::unique_ptr<CaptureSlot>> slots;
    std::vector<CaptureSlot*> freeSlots;
    std::deque<CaptureSlot*> toEncode;
    std::vector<CaptureSlot*> toWrite; // encoded, waiting for their turn
    std::chrono::steady_clock::duration waited{};
    int64_t handed = 0;
    int64_t writtenCount = 0;
    bool finishing = false;
    bool cancelled = false;
    std::string errorText;
    std::vector<std::thread> threads;
};
