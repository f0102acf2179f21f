/*
 * Collects one record per mixed block and the interleaved stereo samples under one mutex.
 * recordCallbacks and captureOutput each clear and size a buffer, onMixed fills them until full,
 * and the getters return copies.
 */
#include "OutputRecorder.h"

#include <algorithm>

void OutputRecorder::recordCallbacks(size_t capacity) {
    std::lock_guard<std::mutex> guard(mutex);
    records.clear();
    records.reserve(capacity);
    recordCapacity = capacity;
}

std::vector<OutputRecorder::CallbackRecord> OutputRecorder::getCallbackRecords() {
    std::lock_guard<std::mutex> guard(mutex);
    return records;
}

void OutputRecorder::captureOutput(size_t frames) {
    std::lock_guard<std::mutex> guard(mutex);
    captured.clear();
    captured.reserve(2 * frames);
    captureCapacity = 2 * frames;
}

std::vector<int16_t> OutputRecorder::getCapturedOutput() {
    std::lock_guard<std::mutex> guard(mutex);
    return captured;
}

void OutputRecorder::onMixed(const MixedOutput& block) {
    std::lock_guard<std::mutex> guard(mutex);
    if (records.size() < recordCapacity)
        records.push_back(
            {block.tick, block.framesTaken, block.sounded, block.startMs, block.endMs});
    // captured never grows past captureCapacity, so room cannot wrap. With 4 samples of room and a
    // 3-frame block, 6 samples shrink to 4.
    size_t room = captureCapacity - captured.size();
    size_t samples = std::min(room, 2 * static_cast<size_t>(block.frames));
    captured.insert(captured.end(), block.samples, block.samples + samples);
}
