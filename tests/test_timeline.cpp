// The timeline: parts drawn only inside their spans, with local time, entered and left as the
// music moves (seeks included), the clean end past the last position and the last frame drawn,
// open spans, a part placed twice, and parts placed while the timeline draws.
#include "Core.h"
#include "LogCapture.h"
#include "Scenehandler.h"
#include "Timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes every call into a shared journal: "name+" enter, "name-" leave, "name@local" draw.
class JournalPart : public Part {
public:
    JournalPart(std::string name, std::vector<std::string>& journal)
        : name(std::move(name)), journal(journal) {}
    void enter() override { journal.push_back(name + "+"); }
    void leave() override { journal.push_back(name + "-"); }
    void draw(const PartTime& time) override {
        journal.push_back(name + "@" + std::to_string(time.localMs));
        lastTime = time;
    }
    PartTime lastTime{};

private:
    std::string name;
    std::vector<std::string>& journal;
};

struct Step {
    unsigned musicMs;
    std::vector<std::string> expected;
};

} // namespace

// a: 0-1000, b: 1000-3000, c (a layer over both): 500-2500.
TEST(Timeline, PartsAreDrawnInTheirSpansEnteredAndLeftAsTheMusicMoves) {
    std::vector<std::string> journal;
    JournalPart a("a", journal), b("b", journal), c("c", journal);
    Timeline timeline;
    timeline.add(0, 1000, &a);
    timeline.add(1000, 3000, &b);
    timeline.add(500, 2500, &c);
    const Step steps[] = {
        {0, {"a+", "a@0"}},
        {499, {"a@499"}},
        {500, {"c+", "a@500", "c@0"}}, // added later, drawn over
        {999, {"a@999", "c@499"}},
        {1000, {"a-", "b+", "b@0", "c@500"}}, // the end is outside the span
        {2600, {"c-", "b@1600"}},
        {400, {"b-", "a+", "a@400"}},                   // a seek back: leave first, then enter
        {2000, {"a-", "b+", "c+", "b@1000", "c@1500"}}, // a seek forward over a part
        {2000, {"b@1000", "c@1500"}},                   // the same position: no enter again
        {3000, {"c-", "b-"}},                           // past every span: nothing drawn
        {1500, {"b+", "c+", "b@500", "c@1000"}},
    };
    for (const Step& step : steps) {
        journal.clear();
        timeline.drawAt(step.musicMs);
        EXPECT_EQ(journal, step.expected) << "at " << step.musicMs << " ms";
    }
    EXPECT_EQ(timeline.activeParts(), (std::vector<Part*>{&b, &c}));
    EXPECT_FLOAT_EQ(b.lastTime.seconds, 0.5f);
    EXPECT_FLOAT_EQ(b.lastTime.progress, 0.25f);
    EXPECT_EQ(b.lastTime.musicMs, 1500u);
}

// The last position is drawn; the first beyond it leaves every part and ends the run cleanly
// with the timeline's status instead of drawing.
TEST(Timeline, PastItsEndTheTimelineEndsTheRunWithItsStatus) {
    std::vector<std::string> journal;
    JournalPart a("a", journal);
    Timeline timeline;
    timeline.add(0, 10000, &a);
    timeline.endAt(5000, 3);
    Scenehandler* handler = Core::getInstance()->getSceneHandler();
    timeline.drawAt(5000);
    EXPECT_FALSE(handler->endRequested());
    EXPECT_EQ(journal, (std::vector<std::string>{"a+", "a@5000"}));
    journal.clear();
    timeline.drawAt(5001);
    EXPECT_TRUE(handler->endRequested());
    EXPECT_EQ(journal, (std::vector<std::string>{"a-"}));
    EXPECT_TRUE(timeline.activeParts().empty());
}

TEST(Timeline, ASpanWithoutLengthIsNeverDrawnAndSaysSo) {
    std::vector<std::string> journal;
    JournalPart a("a", journal);
    Timeline timeline;
    LogCapture log;
    timeline.add(2000, 2000, &a);
    EXPECT_EQ(log.text(), "Timeline: a part from 2000 ms to 2000 ms has no length and is never "
                          "drawn\n");
    timeline.drawAt(2000);
    EXPECT_TRUE(journal.empty());
}

// A span ends before its end position, except the demo's last frame: a part placed up to the
// demo's end draws it, at progress 1, without "+ 1" arithmetic.
TEST(Timeline, ASpanUpToTheDemosEndDrawsTheLastFrame) {
    std::vector<std::string> journal;
    JournalPart a("a", journal), b("b", journal), c("c", journal);
    Timeline timeline;
    timeline.add(0, 1000, &a);
    timeline.add(1000, 5000, &b);
    timeline.add(1000, 4000, &c);
    timeline.endAt(5000, 0);
    const Step steps[] = {
        {999, {"a+", "a@999"}},
        {1000, {"a-", "b+", "c+", "b@0", "c@0"}}, // a span's end is not its own
        {4000, {"c-", "b@3000"}},                 // nor for a part that ends before the demo
        {4999, {"b@3999"}},
        {5000, {"b@4000"}}, // the demo's last frame
        {5001, {"b-"}},
    };
    for (const Step& step : steps) {
        journal.clear();
        timeline.drawAt(step.musicMs);
        EXPECT_EQ(journal, step.expected) << "at " << step.musicMs << " ms";
        if (step.musicMs == 5000) {
            EXPECT_FLOAT_EQ(b.lastTime.progress, 1.0f);
        }
    }
}

// An end of -1, as an unsigned the largest, is an open span: the part stays until the timeline
// ends, with progress 0 throughout (it used to creep up from 0 over 49 days).
TEST(Timeline, AnOpenSpanLastsUntilTheTimelineEnds) {
    std::vector<std::string> journal;
    JournalPart a("a", journal);
    Timeline timeline;
    timeline.add(2000, static_cast<unsigned>(-1), &a);
    EXPECT_EQ(Timeline::untilTheEnd, static_cast<unsigned>(-1));
    timeline.endAt(9000000, 0);
    const Step steps[] = {
        {1999, {}},
        {2000, {"a+", "a@0"}},
        {8999999, {"a@8997999"}},
        {9000000, {"a@8998000"}},
        {9000001, {"a-"}},
    };
    for (const Step& step : steps) {
        journal.clear();
        timeline.drawAt(step.musicMs);
        EXPECT_EQ(journal, step.expected) << "at " << step.musicMs << " ms";
        if (!step.expected.empty() && step.expected.back() != "a-") {
            EXPECT_EQ(a.lastTime.progress, 0.0f) << "at " << step.musicMs << " ms";
        }
    }
}

// One part at several spans is a part that comes back: it enters and leaves once per span. A
// span overlapping one it already has is refused (it entered twice without leaving).
TEST(Timeline, APartPlacedTwiceEntersOncePerSpanAndNeverTwiceAtOnce) {
    std::vector<std::string> journal;
    JournalPart a("a", journal);
    Timeline timeline;
    LogCapture log;
    timeline.add(0, 1000, &a);
    timeline.add(500, 1500, &a);
    EXPECT_EQ(log.text(), "Timeline: a part from 500 ms to 1500 ms overlaps a span the same part "
                          "already has; not placed\n");
    timeline.add(1000, 2000, &a);
    timeline.add(3000, static_cast<unsigned>(-1), &a);
    timeline.add(5000, 6000, &a);
    EXPECT_EQ(log.lines().size(), 2u) << "an open span overlaps every later one";
    const Step steps[] = {
        {700, {"a+", "a@700"}},
        {1000, {"a-", "a+", "a@0"}}, // the next span: left, then entered again
        {2500, {"a-"}},
        {3500, {"a+", "a@500"}},
        {5500, {"a@2500"}},
        {700, {"a-", "a+", "a@700"}},
    };
    for (const Step& step : steps) {
        journal.clear();
        timeline.drawAt(step.musicMs);
        EXPECT_EQ(journal, step.expected) << "at " << step.musicMs << " ms";
    }
}

namespace {

// A part that places more parts from its enter and its draw, as a part that spawns followers may.
class PlacingPart : public Part {
public:
    PlacingPart(Timeline& timeline, std::vector<std::string>& journal)
        : timeline(timeline), journal(journal) {}
    void enter() override { place("entered"); }
    void draw(const PartTime& time) override {
        journal.push_back("placer@" + std::to_string(time.localMs));
        place("drawn");
    }
    std::vector<std::unique_ptr<JournalPart>> placed;

private:
    void place(const std::string& when) {
        // Enough to make the timeline's list grow and move.
        for (int i = 0; i < 32; ++i) {
            placed.push_back(std::make_unique<JournalPart>(when, journal));
            timeline.add(0, 10000, placed.back().get());
        }
    }
    Timeline& timeline;
    std::vector<std::string>& journal;
};

} // namespace

// add from a part's enter or draw grew the list drawAt was walking (a use after free). It is
// deferred now: the new parts are placed once the frame is drawn and join on the next.
TEST(Timeline, PartsPlacedWhileItDrawsJoinOnTheNextFrame) {
    std::vector<std::string> journal;
    Timeline timeline;
    PlacingPart placer(timeline, journal);
    timeline.add(0, 10000, &placer);
    timeline.drawAt(100);
    EXPECT_EQ(journal, (std::vector<std::string>{"placer@100"}));
    EXPECT_EQ(timeline.activeParts(), (std::vector<Part*>{&placer}));
    EXPECT_EQ(placer.placed.size(), 64u);

    journal.clear();
    timeline.drawAt(200);
    std::vector<std::string> expected(32, "entered+");
    expected.insert(expected.end(), 32, "drawn+");
    expected.push_back("placer@200");
    expected.insert(expected.end(), 32, "entered@200");
    expected.insert(expected.end(), 32, "drawn@200");
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(timeline.activeParts().size(), 65u);
}
