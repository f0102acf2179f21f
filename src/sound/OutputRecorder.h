// OutputRecorder: a SoundObserver that keeps what tests and benchmarks look at: one record per
// mixed block and the mixed samples themselves. Off until asked for; recording stops silently
// when the given capacity is full. Safe to read from the caller's thread while the output's
// thread records (its own mutex).
//
//   OutputRecorder recorder;
//   recorder.captureOutput(44100);
//   sound.setObserver(&recorder);
//   ... play ...
//   std::vector<int16_t> heard = recorder.getCapturedOutput();
#pragma once

#include "SoundObserver.h"

#include <cstddef>
#include <mutex>
#include <vector>

class OutputRecorder : public SoundObserver {
public:
    struct CallbackRecord {
        uint32_t tick;
        uint64_t framesTaken;
        bool sounded;
        double startMs;
        double endMs;
    };

    void recordCallbacks(size_t capacity);
    std::vector<CallbackRecord> getCallbackRecords();
    void captureOutput(size_t frames);
    std::vector<int16_t> getCapturedOutput(); // interleaved stereo

    void onMixed(const MixedOutput& block) override;

private:
    std::mutex mutex;
    std::vector<CallbackRecord> records;
    size_t recordCapacity = 0;
    std::vector<int16_t> captured;
    size_t captureCapacity = 0; // in samples
};
