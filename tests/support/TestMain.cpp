// The test programs' main. Engine objects are released at exit (Core registers that), which
// stops SDL's audio thread and Mesa's render threads; under LeakSanitizer the leak check that
// follows must not meet threads that are still exiting, or its tracer can crash. So in sanitized
// builds the threads get a moment to finish first.
#include "OneProcessPerCase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace {

bool oneProcessPerCase = false;
std::string programName = "test";

// Refuses a run of several cases in one process when the program needs one process per case.
// Runs once the filter has chosen the cases (and never for --gtest_list_tests).
class OneProcessPerCaseGuard : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest& unit) override {
        if (!oneProcessPerCase || unit.test_to_run_count() <= 1)
            return;
        std::set<std::string> suites;
        std::string example;
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const ::testing::TestSuite* suite = unit.GetTestSuite(i);
            for (int j = 0; j < suite->total_test_count(); ++j) {
                if (!suite->GetTestInfo(j)->should_run())
                    continue;
                suites.insert(suite->name());
                if (example.empty())
                    example = std::string(suite->name()) + "." + suite->GetTestInfo(j)->name();
            }
        }
        std::string pattern;
        for (const std::string& suite : suites)
            pattern += (pattern.empty() ? "" : "|") + suite;
        std::fprintf(stderr,
                     "%s: each case needs a process of its own (the engine is made once per "
                     "process), so %d cases cannot run together here. Run them with ctest:\n"
                     "    ctest --test-dir %s -R '^(%s)\\.'\n"
                     "or one case:\n"
                     "    %s --gtest_filter=%s\n",
                     programName.c_str(), unit.test_to_run_count(), TIRV_BUILD_DIR, pattern.c_str(),
                     programName.c_str(), example.c_str());
        std::fflush(stderr);
        std::exit(2);
    }
};

#if defined(__SANITIZE_ADDRESS__)
void letExitingThreadsFinish() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
#endif

} // namespace

namespace testsupport {
bool requireOneProcessPerCase() {
    oneProcessPerCase = true;
    return true;
}
} // namespace testsupport

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
    // Registered before anything else, so it runs after every other exit handler but the
    // sanitizer's own leak check.
    std::atexit(letExitingThreadsFinish);
#endif
    if (argc > 0)
        programName = argv[0];
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new OneProcessPerCaseGuard);
    return RUN_ALL_TESTS();
}
