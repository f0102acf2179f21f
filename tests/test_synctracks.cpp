// Sync tracks: the text format (every fault refused with its line, quoting the file's bytes
// short and inert), the three ways between keys (finite for any keys accepted), and the file that
// is read again when it changes, taking only whole contents and keeping the last good values
// after a bad edit, an empty file or one too large.
#include "LogCapture.h"
#include "SyncFile.h"
#include "SyncPolling.h"
#include "SyncTracks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace std::string_literals;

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
    // Ramp: the square of the way along, slow first; names may carry an editor's group.
    SyncTracks ramp = parsed("[cam:r]\n0 2 ramp\n4 6 step\n");
    EXPECT_EQ(ramp.value("cam:r", 1000, 0), 2.25f);
    EXPECT_EQ(ramp.value("cam:r", 2000, 0), 3.0f);
    EXPECT_EQ(ramp.value("cam:r", 3000, 0), 4.25f);
}

// Keys at the ends of the float range: their difference passes it, which gave NaN for a step
// and infinity for a line (keys of -3e38 and 3e38 were accepted). Every value must be finite
// and lie between its two keys, up to the largest floats.
TEST(SyncTracks, AnyAcceptedKeysGiveFiniteValuesBetweenThem) {
    const struct {
        const char* way;
        const char *first, *second;
    } cases[] = {
        {"step", "-3e38", "3e38"},
        {"linear", "-3e38", "3e38"},
        {"smooth", "3e38", "-3e38"},
        {"linear", "3.40282347e38", "-3.40282347e38"}, // the largest float, to 9 digits
        {"smooth", "-3.4028234e38", "3.4028234e38"},
    };
    for (const auto& c : cases) {
        const std::string text = "[t]\n0 "s + c.first + " " + c.way + "\n1 " + c.second + " step\n";
        SCOPED_TRACE(text);
        const float from = std::strtof(c.first, nullptr);
        const float to = std::strtof(c.second, nullptr);
        SyncTracks tracks = parsed(text);
        for (unsigned ms = 0; ms <= 1000; ms += 5) {
            const float value = tracks.value("t", ms, 0);
            ASSERT_TRUE(std::isfinite(value)) << ms << " ms gives " << value;
            EXPECT_GE(value, std::min(from, to)) << ms;
            EXPECT_LE(value, std::max(from, to)) << ms;
        }
        if (std::string(c.way) == "step") {
            EXPECT_EQ(tracks.value("t", 500, 0), from);
        } else {
            EXPECT_NEAR(tracks.value("t", 500, 0), 0.0f, 1e31);
        }
    }
}

TEST(SyncTracks, EveryFaultIsRefusedWithItsLineAndReason) {
    const std::string longWord(1 << 20, 'w');
    const struct {
        std::string text;
        int line;
        std::string reason;
    } cases[] = {
        {"0 1 linear\n", 1, "a key before any [track] header"},
        {"[a]\n0 1\n", 2, "a key needs three words: seconds, value, step|linear|smooth|ramp"},
        {"[a]\n0 1 linear\n1 2 fast\n", 3, "\"fast\" is not step, linear, smooth or ramp"},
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
        {"[a b]\n", 1, "a track header is [name], the name of letters, digits, '.', '_', '-', ':'"},
        {"[]\n", 1, "a track header is [name], the name of letters, digits, '.', '_', '-', ':'"},
        {"[a\n", 1, "a track header is [name], the name of letters, digits, '.', '_', '-', ':'"},
        // Past the float range: no value between it and another key could be computed.
        {"[a]\n0 1e39 linear\n", 2,
         "\"1e39\" is out of range: a value lies between -3.4e38 and 3.4e38"},
        {"[a]\n0 -3.4028236e38 linear\n", 2,
         "\"-3.4028236e38\" is out of range: a value lies between -3.4e38 and 3.4e38"},
        // strtod stops at a NUL: "5\0zzz" was read as 5.
        {"[a]\n0 5\0zzz linear\n"s, 2, "a NUL byte: a sync file is text"},
        {"[a]\n0 1 step\n# \0\n"s, 3, "a NUL byte: a sync file is text"},
        // The file's bytes reach the log short and inert: an escape sequence that retitles a
        // terminal, a bell, a backslash and a 1 MiB word.
        {"[a]\n0 1 \x1B]0;owned\x07\\\n", 2,
         "\"\\x1B]0;owned\\x07\\x5C\" is not step, linear, smooth or ramp"},
        {"[a]\n0 1 " + longWord + "\n", 2,
         "\"" + longWord.substr(0, 32) + "...\" is not step, linear, smooth or ramp"},
        {"[a]\n0 1 linear " + longWord + "\n", 2,
         "unexpected \"" + longWord.substr(0, 32) + "...\" after the key"},
        {"[" + longWord + "]\n0 1 step\n[" + longWord + "]\n", 3,
         "track \"" + longWord.substr(0, 32) + "...\" is already defined on line 1"},
    };
    for (const auto& c : cases) {
        SyncTracks tracks = parsed("[kept]\n0 4 step\n");
        int line = 0;
        std::string reason;
        const std::string shown = c.text.substr(0, 80);
        EXPECT_FALSE(SyncTracks::parse(c.text, tracks, line, reason)) << shown;
        EXPECT_EQ(line, c.line) << shown;
        EXPECT_EQ(reason, c.reason) << shown;
        EXPECT_EQ(tracks.value("kept", 0, 0), 4.0f) << "a refused text changes nothing";
    }
    // Empty text is a file with no tracks, not a fault.
    EXPECT_TRUE(parsed("# nothing yet\n\n").names().empty());
    // A UTF-8 byte order mark, as some editors write one, is not part of the first line.
    EXPECT_EQ(parsed("\xEF\xBB\xBF[a]\n0 1 step\n").value("a", 0, 0), 1.0f);
}

// An edit shows once it has settled, a frame or a few after it (even one written within the
// same time-stamp tick and at the same size); a broken edit keeps every value and names file,
// line and reason; a repaired file is taken again.
TEST(SyncFile, EditsShowOnceSettledAndBrokenEditsKeepTheLastGoodValues) {
    TempDir dir("sync");
    const std::string path = dir.path("demo.sync");
    writeFile(path, "[zoom]\n0 1 step\n");
    LogCapture log;
    SyncFile sync(path);
    EXPECT_EQ(log.text(), "Sync tracks: read 1 tracks from " + path + "\n");
    EXPECT_EQ(sync.value("zoom", 0, 0), 1.0f);
    EXPECT_FALSE(sync.poll()) << "nothing changed";

    writeFile(path, "[zoom]\n0 2 step\n");
    EXPECT_TRUE(pollUntilSettled(sync));
    EXPECT_EQ(sync.value("zoom", 0, 0), 2.0f);
    writeFile(path, "[zoom]\n0 3 step\n"); // same size, same moment
    EXPECT_TRUE(pollUntilSettled(sync));
    EXPECT_EQ(sync.value("zoom", 0, 0), 3.0f);
    EXPECT_EQ(sync.refusal(), "");

    writeFile(path, "[zoom]\n0 9 step\n[fade]\n0 1 sometimes\n");
    EXPECT_FALSE(pollUntilSettled(sync));
    EXPECT_TRUE(log.contains("Sync tracks: " + path +
                             ":4: \"sometimes\" is not step, linear, smooth or ramp; keeping the last "
                             "good values\n"));
    EXPECT_EQ(sync.refusal(), path + ":4: \"sometimes\" is not step, linear, smooth or ramp");
    EXPECT_EQ(sync.value("zoom", 0, 0), 3.0f);
    EXPECT_FALSE(sync.getTracks().has("fade"));
    const std::string logged = log.text();
    for (int frame = 0; frame < 40; ++frame) {
        EXPECT_FALSE(sync.poll());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(log.text(), logged) << "the same broken text is reported once";

    std::remove(path.c_str());
    EXPECT_FALSE(sync.poll()) << "a file gone keeps the values";
    EXPECT_EQ(sync.value("zoom", 0, 0), 3.0f);
    writeFile(path, "[zoom]\n0 5 linear\n[fade]\n0 1 step\n");
    EXPECT_TRUE(pollUntilSettled(sync));
    EXPECT_EQ(sync.value("fade", 0, 0), 1.0f);
    EXPECT_EQ(sync.loads(), 4u);
    EXPECT_EQ(sync.refusal(), "") << "a good read clears the refusal";
    EXPECT_TRUE(log.contains("Sync tracks: reloaded 2 tracks from " + path + "\n"));
}

// An empty file is what a file caught between truncation and writing looks like: it is no
// change at all (it was "reloaded 0 tracks": every value fell to its fallback). While tracks are
// held a text of comments only is refused, as is a file over the size bound, which is not even
// read (50 MB stood the demo still for seconds). A file at the bound is taken.
TEST(SyncFile, EmptyAndOversizedFilesAreRefusedWhileTracksAreHeld) {
    TempDir dir("sync");
    const std::string path = dir.path("demo.sync");
    const std::string good = "[zoom]\n0 1 step\n";
    // A valid file of exactly the bound: one track of many keys, padded by a comment.
    std::string atBound = "[many]\n";
    for (int key = 0; atBound.size() < SyncFile::maxBytes - 64; ++key)
        atBound += std::to_string(key) + " " + std::to_string(key % 7) + " linear\n";
    atBound += "#";
    atBound += std::string(SyncFile::maxBytes - atBound.size() - 1, '-') + "\n";
    ASSERT_EQ(atBound.size(), SyncFile::maxBytes);
    std::string overBound = atBound + "\n";

    const struct {
        const char* what;
        std::string text;
        std::string refusal; // empty: taken
    } cases[] = {
        {"comments only", "# all gone\n\n", path + ": no tracks in the file"},
        {"one byte over the bound", overBound,
         path + ": 1048577 bytes, more than the 1048576 (1 MiB) a sync file may hold"},
        {"at the bound", atBound, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, good);
        SyncFile sync(path);
        ASSERT_EQ(sync.value("zoom", 0, 0), 1.0f);
        LogCapture log;
        writeFile(path, c.text);
        EXPECT_EQ(pollUntilSettled(sync), c.refusal.empty());
        EXPECT_EQ(sync.refusal(), c.refusal);
        if (c.refusal.empty()) {
            EXPECT_TRUE(sync.getTracks().has("many"));
            continue;
        }
        EXPECT_EQ(log.text(), "Sync tracks: " + c.refusal + "; keeping the last good values\n");
        EXPECT_EQ(sync.value("zoom", 0, 0), 1.0f) << "the last good values stay";
    }

    writeFile(path, good);
    SyncFile sync(path);
    LogCapture log;
    writeFile(path, "");
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_FALSE(sync.poll());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(log.text(), "") << "an empty file is no change";
    EXPECT_EQ(sync.value("zoom", 0, 0), 1.0f);
    writeFile(path, "[zoom]\n0 2 step\n");
    EXPECT_TRUE(pollUntilSettled(sync));

    // Before any tracks are held, a text without tracks is simply that.
    writeFile(path, "# nothing yet\n");
    SyncFile fresh(path);
    EXPECT_EQ(fresh.loads(), 1u);
    EXPECT_EQ(fresh.refusal(), "");
}

// The number of bytes this process has read so far (Linux: /proc/self/io), or -1.
long long bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// A file stamped in the future (a clock set wrong, an archive from elsewhere) was read again
// every frame. Its stamp counts as old now: read when it moves, and an edit still shows.
TEST(SyncFile, AFileStampedInTheFutureIsNotReadEveryFrame) {
    if (bytesReadSoFar() < 0)
        GTEST_SKIP() << "no /proc/self/io to count the bytes read";
    TempDir dir("sync");
    const std::string path = dir.path("demo.sync");
    const std::string padding = "#" + std::string(64 * 1024, '.') + "\n";
    writeFile(path, padding + "[zoom]\n0 1 step\n");
    namespace fs = std::filesystem;
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::hours(24));
    SyncFile sync(path);
    ASSERT_EQ(sync.value("zoom", 0, 0), 1.0f);

    const long long before = bytesReadSoFar();
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_FALSE(sync.poll());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const long long read = bytesReadSoFar() - before;
    EXPECT_LT(read, static_cast<long long>(padding.size())) << "100 frames read " << read;

    writeFile(path, padding + "[zoom]\n0 2 step\n");
    EXPECT_TRUE(pollUntilSettled(sync));
    EXPECT_EQ(sync.value("zoom", 0, 0), 2.0f);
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
    EXPECT_TRUE(pollUntilSettled(sync));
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
    EXPECT_FALSE(pollUntilSettled(sync));
    const std::string refused = path + ":3: \"fast\" is not step, linear, smooth or ramp";
    EXPECT_EQ(sync.refusal(), refused);
    // A quarter of a second of frames with nothing new: the refusal stands.
    for (int frame = 0; frame < 50; ++frame) {
        EXPECT_FALSE(sync.poll());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(sync.refusal(), refused);

    writeFile(path, "[zoom]\n0 1 step\n[zoom]\n0 2 step\n");
    EXPECT_FALSE(pollUntilSettled(sync));
    EXPECT_EQ(sync.refusal(), path + ":3: track \"zoom\" is already defined on line 1")
        << "a newer refusal replaces the older";

    writeFile(path, "[zoom]\n0 4 step\n");
    EXPECT_TRUE(pollUntilSettled(sync));
    EXPECT_EQ(sync.refusal(), "");
    EXPECT_EQ(sync.value("zoom", 0, 0), 4.0f);
}
