// The timeline: parts drawn only inside their spans, with local time, entered and left as the
// music moves (seeks included), and the clean end past the last position.
#include "Core.h"
#include "LogCapture.h"
#include "Scenehandler.h"
#include "Timeline.h"

#include <gtest/gtest.h>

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
