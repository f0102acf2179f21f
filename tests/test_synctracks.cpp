// Sync tracks: the text format (every fault refused with its line), the three ways between keys,
// and the file that is read again when it changes, keeping the last good values after a bad
// edit.
#include "LogCapture.h"
#include "SyncFile.h"
#include "SyncTracks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

SyncTracks parsed(const std::string& text) {
    SyncTracks tracks;
    int line = 0;
    std::string reason;
    EXPECT_TRUE(SyncTracks::parse(text, tracks, line, reason)) << line << ": " << reason;
    return tracks;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

const char* const goodText = "# a comment\n"
                             "[zoom]   # trailing comment\n"
                             "0    1   linear\n"
                             "\n"
                             "2.5  6   step\n"
                             "[fade]\n"
                             "1    0   smooth\n"
                             "3    1   step\n";

} // namespace

TEST(SyncTracks, ValuesBetweenKeysFollowEachKeysWay) {
    SyncTracks tracks = parsed(goodText);
    EXPECT_EQ(tracks.names(), (std::vector<std::string>{"fade", "zoom"}));
    const struct {
        const char* track;
        unsigned ms;
        float value;
    } cases[] = {
        {"zoom", 0, 1.0f},        {"zoom", 500, 2.0f},      {"zoom", 2499, 5.998f},
        {"zoom", 2500, 6.0f},     {"zoom", 90000, 6.0f}, // after the last key: its value
        {"fade", 0, 0.0f},                               // before the first key: its value
        {"fade", 1500, 0.15625f},                        // smooth: 3u^2 - 2u^3 at u = 1/4
        {"fade", 2000, 0.5f},     {"fade", 2500, 0.84375f}, {"fade", 3000, 1.0f},
        {"none", 1000, -7.0f}, // a track the file lacks: the caller's fallback
    };
    for (const auto& c : cases)
        EXPECT_NEAR(tracks.value(c.track, c.ms, -7.0f), c.value, 1e-4) << c.track << " " << c.ms;
    SyncTracks step = parsed("[s]\n0 1 step\n1 5 linear\n");
    EXPECT_EQ(step.value("s", 999, 0), 1.0f);
    EXPECT_EQ(step.value("s", 1000, 0), 5.0f);
}

TEST(SyncTracks, EveryFaultIsRefusedWithItsLineAndReason) {
    const struct {
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"0 1 linear\n", 1, "a key before any [track] header"},
        {"[a]\n0 1\n", 2, "a key needs three words: seconds, value, step|linear|smooth"},
        {"[a]\n0 1 linear\n1 2 fast\n", 3, "\"fast\" is not step, linear or smooth"},
        {"[a]\n0 one linear\n", 2, "\"one\" is not a number"},
        {"[a]\n0 nan linear\n", 2, "\"nan\" is not a number"},
        {"[a]\n-1 1 linear\n", 2, "\"-1\" is not a time in seconds from 0 to 86400"},
        {"[a]\n1s 1 linear\n", 2, "\"1s\" is not a time in seconds from 0 to 86400"},
        {"[a]\n0 1 linear x\n", 2, "unexpected \"x\" after the key"},
        {"[a]\n2 1 linear\n1 2 linear\n", 3,
         "keys of a track must rise in time (1000 ms follows "
         "2000 ms)"},
        {"[a]\n2 1 linear\n2 2 linear\n", 3,
         "keys of a track must rise in time (2000 ms follows "
         "2000 ms)"},
        {"[a]\n0 1 step\n\n[a]\n", 4, "track \"a\" is already defined on line 1"},
        {"[a]\n[b]\n0 1 step\n", 1, "track \"a\" has no keys"},
        {"[a]\n0 1 step\n[b]  # nothing follows\n", 3, "track \"b\" has no keys"},
        {"[a b]\n", 1, "a track header is [name], the name of letters, digits, '.', '_', '-'"},
        {"[]\n", 1, "a track header is [name], the name of letters, digits, '.', '_', '-'"},
        {"[a\n", 1, "a track header is [name], the name of letters, digits, '.', '_', '-'"},
    };
    for (const auto& c : cases) {
        SyncTracks tracks = parsed("[kept]\n0 4 step\n");
        int line = 0;
        std::string reason;
        EXPECT_FALSE(SyncTracks::parse(c.text, tracks, line, reason)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
        EXPECT_EQ(tracks.value("kept", 0, 0), 4.0f) << "a refused text changes nothing";
    }
    // Empty text is a file with no tracks, not a fault.
    EXPECT_TRUE(parsed("# nothing yet\n\n").names().empty());
}

// An edit shows at the next poll, the first frame after it (even one written within the same
// time-stamp tick and at the same size); a broken edit keeps every value and names file, line
// and reason; a repaired file is taken again.
TEST(SyncFile, EditsShowAtTheNextPollAndBrokenEditsKeepTheLastGoodValues) {
    TempDir dir("sync");
    const std::string path = dir.path("demo.sync");
    writeFile(path, "[zoom]\n0 1 step\n");
    LogCapture log;
    SyncFile sync(path);
    EXPECT_EQ(log.text(), "Sync tracks: read 1 tracks from " + path + "\n");
    EXPECT_EQ(sync.value("zoom", 0, 0), 1.0f);
    EXPECT_FALSE(sync.poll()) << "nothing changed";

    writeFile(path, "[zoom]\n0 2 step\n");
    EXPECT_TRUE(sync.poll());
    EXPECT_EQ(sync.value("zoom", 0, 0), 2.0f);
    writeFile(path, "[zoom]\n0 3 step\n"); // same size, same moment
    EXPECT_TRUE(sync.poll());
    EXPECT_EQ(sync.value("zoom", 0, 0), 3.0f);

    writeFile(path, "[zoom]\n0 9 step\n[fade]\n0 1 sometimes\n");
    EXPECT_FALSE(sync.poll());
    EXPECT_TRUE(log.contains("Sync tracks: " + path +
                             ":4: \"sometimes\" is not step, linear or smooth; keeping the last "
                             "good values\n"));
    EXPECT_EQ(sync.value("zoom", 0, 0), 3.0f);
    EXPECT_FALSE(sync.getTracks().has("fade"));
    EXPECT_FALSE(sync.poll()) << "the same broken text is reported once";

    std::remove(path.c_str());
    EXPECT_FALSE(sync.poll()) << "a file gone keeps the values";
    EXPECT_EQ(sync.value("zoom", 0, 0), 3.0f);
    writeFile(path, "[zoom]\n0 5 linear\n[fade]\n0 1 step\n");
    EXPECT_TRUE(sync.poll());
    EXPECT_EQ(sync.value("fade", 0, 0), 1.0f);
    EXPECT_EQ(sync.loads(), 4u);
    EXPECT_TRUE(log.contains("Sync tracks: reloaded 2 tracks from " + path + "\n"));
}

TEST(SyncFile, AMissingFileGivesTheFallbacksUntilItAppears) {
    TempDir dir("sync");
    const std::string path = dir.path("later.sync");
    LogCapture log;
    SyncFile sync(path);
    EXPECT_EQ(log.text(),
              "Sync tracks: " + path + " not read; every track gives its default value\n");
    EXPECT_EQ(sync.value("zoom", 0, 1.5f), 1.5f);
    writeFile(path, "[zoom]\n0 2 step\n");
    EXPECT_TRUE(sync.poll());
    EXPECT_EQ(sync.value("zoom", 0, 1.5f), 2.0f);
}

// The refusal a person tuning sees: the log line's "FILE:LINE: reason", kept while the file stays
// broken (polls that find nothing new change nothing) and gone with the next good read.
TEST(SyncFile, TheRefusalStaysUntilTheNextGoodRead) {
    TempDir dir("sync");
    const std::string path = dir.path("demo.sync");
    writeFile(path, "[zoom]\n0 1 step\n");
    SyncFile sync(path);
    EXPECT_EQ(sync.refusal(), "");

    writeFile(path, "[zoom]\n0 1 step\n1 2 fast\n");
    EXPECT_FALSE(sync.poll());
    const std::string refused = path + ":3: \"fast\" is not step, linear or smooth";
    EXPECT_EQ(sync.refusal(), refused);
    EXPECT_FALSE(sync.poll());
    EXPECT_EQ(sync.refusal(), refused) << "nothing new: the refusal stands";

    writeFile(path, "[zoom]\n0 1 step\n[zoom]\n0 2 step\n");
    EXPECT_FALSE(sync.poll());
    EXPECT_EQ(sync.refusal(), path + ":3: track \"zoom\" is already defined on line 1")
        << "a newer refusal replaces the older";

    writeFile(path, "[zoom]\n0 4 step\n");
    EXPECT_TRUE(sync.poll());
    EXPECT_EQ(sync.refusal(), "");
    EXPECT_EQ(sync.value("zoom", 0, 0), 4.0f);
}
