/*
 * Moves captured frames through a bounded pool of slots. A slot goes from take() on the render
 * thread, through hand() into the toEncode queue, through the encoder threads into toWrite, and
 * back to the free list once the writer thread has committed it. One mutex guards every queue and
 * counter, and four condition variables wake each kind of waiter; fail() and cancel() wake all of
 * them so that every loop re-checks its exit condition. Frames are written strictly in hand order,
 * because the writer only takes the slot whose sequence equals writtenCount. With no workers,
 * hand() does the whole job inline and no thread exists.
 */
#include "CapturePipeline.h"

#include "FrameWriter.h"

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <sched.h>

namespace {

// What the frames in flight may take together, pixels and bytes.
const double slotMemoryBudget = 1024.0 * 1024 * 1024;

// The stop signals stay with the render thread, which answers them between frames.
class StopSignalsBlocked {
public:
    // Blocks SIGINT, SIGTERM and SIGHUP on the calling thread for the object's lifetime, saving
    // the old mask so the destructor restores it exactly.
    StopSignalsBlocked() {
        sigset_t stops;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigaddset(&stops, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &stops, &previous);
    }
    ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

private:
    sigset_t previous;
};

} // namespace

// The affinity mask counts only the cores this process may use. hardware_concurrency() is the
// fallback and may return 0, hence the floor of 1.
int CapturePipeline::coreCount() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return std::max(1, CPU_COUNT(&cores));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// With no workers, the render thread encodes each frame before taking the next, so one slot
// suffices. Otherwise the count is two per worker plus two, capped by memory: 1920x1080 with 8
// workers gives min(18, 73) = 18 slots, while 8192x8192 gives min(18, 2) = 2.
int CapturePipeline::slotsFor(int workers, int width, int height) {
    if (workers <= 0)
        return 1;
    const double frameBytes = 7.0 * width * height; // BGRA pixels, and about as many bytes
    const int byMemory = static_cast<int>(slotMemoryBudget / frameBytes);
    return std::max(2, std::min(2 * workers + 2, byMemory));
}

// slotLimit is computed from the clamped workers member, which works only because workers is
// declared before slotLimit. The constructor starts one encoder thread per worker plus a single
// writer thread.
CapturePipeline::CapturePipeline(FrameWriter& output, int frameWidth, int frameHeight,
                                 int workerCount)
    : writer(output), width(frameWidth), height(frameHeight), workers(std::max(0, workerCount)),
      slotLimit(slotsFor(workers, frameWidth, frameHeight)) {
    if (workers == 0)
        return;
    StopSignalsBlocked blocked; // the threads inherit the mask
    for (int i = 0; i < workers; ++i)
        threads.emplace_back(&CapturePipeline::encodeFrames, this);
    threads.emplace_back(&CapturePipeline::writeFrames, this);
}

CapturePipeline::~CapturePipeline() {
    cancel();
}

// Waits only when no slot is free and the pool has reached slotLimit. Slots are created lazily up
// to that limit, and only time actually spent waiting is added to waited.
CaptureSlot* CapturePipeline::take(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(lock);
    const auto ready = [&] {
        return cancelled || !errorText.empty() || !freeSlots.empty() ||
               static_cast<int>(slots.size()) < slotLimit;
    };
    if (!ready()) {
        const auto start = std::chrono::steady_clock::now();
        // The maximum limit means an untimed wait. Otherwise wait_for returns false on timeout,
        // and the caller gets null while the pipeline is still running.
        const bool came = limit == std::chrono::milliseconds::max()
                              ? (slotFreed.wait(guard, ready), true)
                              : slotFreed.wait_for(guard, limit, ready);
        waited += std::chrono::steady_clock::now() - start;
        if (!came)
            return nullptr;
    }
    // Checked again after the wait, because a failure or cancel wakes the waiter with no slot to
    // give.
    if (cancelled || !errorText.empty())
        return nullptr;
    if (!freeSlots.empty()) {
        CaptureSlot* slot = freeSlots.back();
        freeSlots.pop_back();
        return slot;
    }
    // A new slot's pixels are sized once here; reused slots keep their buffers.
    slots.push_back(std::make_unique<CaptureSlot>());
    slots.back()->pixels = FramePixels(width, height);
    return slots.back().get();
}

// sequence is taken from handed under the lock, so it follows the order of hand() calls even when
// encodes finish out of order.
void CapturePipeline::hand(CaptureSlot* slot, int64_t frameNumber) {
    slot->frameNumber = frameNumber;
    slot->encoded = false;
    // Without workers, encode and commit run unlocked on the render thread, then the counters and
    // error are updated under the lock as the threads would. The slot goes back to the free list
    // whether or not the frame succeeded.
    if (workers == 0) {
        std::string problem;
        const bool made = writer.encode(slot->pixels, slot->bytes, problem);
        const bool written = made && writer.commit(frameNumber, slot->bytes);
        std::lock_guard<std::mutex> guard(lock);
        slot->sequence = handed++;
        if (!made)
            fail("cannot make frame " + std::to_string(frameNumber) + ": " + problem);
        else if (!written)
            fail(writer.error());
        else
            ++writtenCount;
        release(slot);
        frameWritten.notify_all();
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    slot->sequence = handed++;
    toEncode.push_back(slot);
    // Waking one worker is enough, since each worker takes one slot per pass.
    workWaiting.notify_one();
}

// Each encoder exits when cancelled, on any error, or when finishing with an empty queue; queued
// work is still drained while finishing.
void CapturePipeline::encodeFrames() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        workWaiting.wait(guard, [&] {
            return cancelled || !errorText.empty() || !toEncode.empty() || finishing;
        });
        if (cancelled || !errorText.empty() || toEncode.empty())
            return;
        CaptureSlot* slot = toEncode.front();
        toEncode.pop_front();
        // The encode runs unlocked so that workers compress in parallel and take() and hand() are
        // not held up.
        guard.unlock();
        std::string problem;
        const bool made = writer.encode(slot->pixels, slot->bytes, problem);
        guard.lock();
        // A failed encode ends this worker and, through fail(), stops every other thread.
        if (!made) {
            fail("cannot make frame " + std::to_string(slot->frameNumber) + ": " + problem);
            return;
        }
        slot->encoded = true;
        toWrite.push_back(slot);
        frameEncoded.notify_one();
    }
}

// Called with the lock held. With sequences 5 and 3 waiting and 3 frames written, 3 goes next and
// 5 waits for 4.
CaptureSlot* CapturePipeline::nextToWrite() {
    for (size_t i = 0; i < toWrite.size(); ++i) {
        if (toWrite[i]->sequence != writtenCount)
            continue;
        CaptureSlot* slot = toWrite[i];
        toWrite.erase(toWrite.begin() + static_cast<std::ptrdiff_t>(i));
        return slot;
    }
    return nullptr;
}

void CapturePipeline::writeFrames() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        CaptureSlot* slot = nullptr;
        // Leaves with a slot to write, or with none when cancelled, failed, or finishing with
        // every handed frame written; a null slot ends the thread.
        while (!cancelled && errorText.empty() && (slot = nextToWrite()) == nullptr &&
               !(finishing && writtenCount == handed))
            frameEncoded.wait(guard);
        if (slot == nullptr)
            return;
        guard.unlock();
        // Committed unlocked because the output may block. Only this thread commits, which keeps
        // the frame order.
        const bool written = writer.commit(slot->frameNumber, slot->bytes);
        guard.lock();
        if (!written) {
            // After cancel() a write may fail on purpose (ffmpeg killed): not the capture's fault.
            if (!cancelled)
                fail(writer.error());
            return;
        }
        // writtenCount advances only after a whole commit, and it is also the sequence
        // nextToWrite() looks for next.
        ++writtenCount;
        release(slot);
        frameWritten.notify_all();
    }
}

// Keeps only the first error and wakes every waiter, so each loop sees it and returns.
void CapturePipeline::fail(const std::string& text) {
    if (errorText.empty())
        errorText = text;
    slotFreed.notify_all();
    workWaiting.notify_all();
    frameEncoded.notify_all();
    frameWritten.notify_all();
}

// Called with the lock held; one waiting take() can then use the slot.
void CapturePipeline::release(CaptureSlot* slot) {
    freeSlots.push_back(slot);
    slotFreed.notify_one();
}

// finishing lets the encoders and the writer exit once their queues run dry. If the wait ends on a
// failure or cancel, cancel() interrupts the writer and joins the threads, which leaves the list
// empty, so the join that follows does nothing.
bool CapturePipeline::finish() {
    std::unique_lock<std::mutex> guard(lock);
    finishing = true;
    workWaiting.notify_all();
    frameEncoded.notify_all();
    frameWritten.wait(guard,
                      [&] { return cancelled || !errorText.empty() || writtenCount == handed; });
    const bool whole = errorText.empty() && !cancelled && writtenCount == handed;
    guard.unlock();
    if (!whole)
        cancel();
    stopThreads();
    return whole;
}

void CapturePipeline::cancel() {
    {
        std::lock_guard<std::mutex> guard(lock);
        // An empty thread list with workers means finish() or an earlier cancel() already joined
        // them. With no workers this test never passes, so each call just sets cancelled.
        if (threads.empty() && workers > 0)
            return; // already stopped
        cancelled = true;
        slotFreed.notify_all();
        workWaiting.notify_all();
        frameEncoded.notify_all();
        frameWritten.notify_all();
    }
    // Called after the lock is released: the writer thread relocks once its commit returns, and
    // the join below waits for it.
    if (workers > 0)
        writer.interrupt();
    stopThreads();
}

void CapturePipeline::stopThreads() {
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
}

// before is the count on entry, so any write since then, a cancel, a failure or the timeout ends
// the wait.
void CapturePipeline::waitForProgress(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(lock);
    const int64_t before = writtenCount;
    frameWritten.wait_for(
        guard, limit, [&] { return writtenCount != before || cancelled || !errorText.empty(); });
}

// waited is summed in take() under the same lock and converted to seconds here.
double CapturePipeline::secondsWaited() const {
    std::lock_guard<std::mutex> guard(lock);
    return std::chrono::duration<double>(waited).count();
}

int64_t CapturePipeline::framesHanded() const {
    std::lock_guard<std::mutex> guard(lock);
    return handed;
}

int64_t CapturePipeline::framesWritten() const {
    std::lock_guard<std::mutex> guard(lock);
    return writtenCount;
}

bool CapturePipeline::allWritten() const {
    std::lock_guard<std::mutex> guard(lock);
    return writtenCount == handed;
}

bool CapturePipeline::failed() const {
    std::lock_guard<std::mutex> guard(lock);
    return !errorText.empty();
}

std::string CapturePipeline::error() const {
    std::lock_guard<std::mutex> guard(lock);
    return errorText;
}
