// The demo clock's arithmetic, driven by a hand-set tick counter.
#include "LogCapture.h"
#include "Timer.h"

#include <gtest/gtest.h>

namespace {
Uint32 fakeTicks = 0;
Uint32 readFakeTicks() {
    return fakeTicks;
}

Timer startedAt(Uint32 ticks) {
    fakeTicks = ticks;
    Timer timer(readFakeTicks);
    timer.restart();
    return timer;
}
} // namespace

TEST(Timer, CountsFromRestartAndLogsBase) {
    LogCapture log;
    Timer timer = startedAt(1000);
    EXPECT_EQ(log.text(), "timeBase set to 1000\n");
    fakeTicks = 1250;
    EXPECT_EQ(timer.getTime(), 250);
}

TEST(Timer, TickCounterWrapAroundIsHarmless) {
    Timer timer = startedAt(0xFFFFFF00u);
    fakeTicks = 0x100;
    EXPECT_EQ(timer.getTime(), 0x200);
}

TEST(Timer, RewindPastZeroRestartsFromZero) {
    Timer timer = startedAt(5000);
    fakeTicks = 5300;
    LogCapture log;
    timer.rewind(1000);
    EXPECT_EQ(log.text(), "Rewinded to: 0\n");
    fakeTicks = 5400;
    EXPECT_EQ(timer.getTime(), 100);
}

TEST(Timer, ForwardAndRewindWhileRunning) {
    Timer timer = startedAt(0);
    fakeTicks = 500;
    LogCapture log;
    timer.forward(10000);
    timer.rewind(100);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Forwarded to: 10500", "Rewinded to: 10400"}));
    fakeTicks = 600;
    EXPECT_EQ(timer.getTime(), 10500);
}

TEST(Timer, PauseHoldsOnlyThroughReadings) {
    Timer timer = startedAt(0);
    fakeTicks = 700;
    EXPECT_EQ(timer.getTime(), 700);
    timer.pause();
    // Read regularly while paused: the held time stays and none of the pause counts later.
    for (fakeTicks = 800; fakeTicks <= 2000; fakeTicks += 100)
        EXPECT_EQ(timer.getTime(), 700);
    timer.pause();
    fakeTicks = 2100;
    EXPECT_EQ(timer.getTime(), 800);

    // Time between the last reading of a pause and the resume counts as elapsed.
    timer.pause();
    EXPECT_EQ(timer.getTime(), 800);
    fakeTicks = 5100;
    timer.pause();
    EXPECT_EQ(timer.getTime(), 3800);
}

TEST(Timer, PauseHoldsLastRunningReadingPlusSteps) {
    Timer timer = startedAt(0);
    fakeTicks = 300;
    EXPECT_EQ(timer.getTime(), 300);
    fakeTicks = 400; // no reading at 400: the pause holds 300
    timer.pause();
    LogCapture log;
    timer.forward(100);
    timer.forward(1000);
    timer.rewind(10);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Forwarded to: 400", "Forwarded to: 1400",
                                                     "Rewinded to: 1390"}));
    fakeTicks = 9000;
    EXPECT_EQ(timer.getTime(), 1390);
}

TEST(Timer, PausedRewindBelowZeroReadsZero) {
    Timer timer = startedAt(0);
    fakeTicks = 200;
    EXPECT_EQ(timer.getTime(), 200);
    timer.pause();
    LogCapture log;
    timer.rewind(1000);
    EXPECT_EQ(log.text(), "Rewinded to: 0\n");
    fakeTicks = 400;
    EXPECT_EQ(timer.getTime(), 0);
    // That reading found the base in the future and restarted demo time from 0 at tick 400.
    timer.pause();
    fakeTicks = 1400;
    EXPECT_EQ(timer.getTime(), 1000);
}
