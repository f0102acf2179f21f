// The test programs' main. Engine objects are released at exit (Core registers that), which
// stops SDL's audio thread and Mesa's render threads; under LeakSanitizer the leak check that
// follows must not meet threads that are still exiting, or its tracer can crash. So in sanitized
// builds the threads get a moment to finish first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
namespace {
void letExitingThreadsFinish() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
} // namespace
#endif

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
    // Registered before anything else, so it runs after every other exit handler but the
    // sanitizer's own leak check.
    std::atexit(letExitingThreadsFinish);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
