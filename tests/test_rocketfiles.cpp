// The sync tracks in files: the text writer (values bit for bit, a fixed form), whole-file
// replacement, the editor's rows against music time, the Rocket editor's document and the
// player's track files (each with the faults a damaged or hostile file carries), and tirv-sync's
// round trips through both, run as the real program.
#include "FileReplace.h"
#include "RocketTrackFiles.h"
#include "RocketTracks.h"
#include "RocketXml.h"
#include "RowTiming.h"
#include "SyncTextWriter.h"
#include "SyncTracks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace {

// The tests run the built tirv-sync binary from the build directory, so the converter is exercised
// as a user would start it, through its arguments and exit status.
const std::string syncTool = std::string(TIRV_BUILD_DIR) + "/tirv-sync";

// Reads the whole file in binary mode. A file that cannot be opened reads as an empty string, so a
// missing output shows up as a failed comparison rather than an exception.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file is truncated and written in binary mode, so the bytes land exactly as given, with no
// newline translation.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A parse failure is reported with its line and reason through EXPECT, so the test goes on with
// whatever the tracks object holds.
SyncTracks parsed(const std::string& text) {
    SyncTracks tracks;
    int line = 0;
    std::string reason;
    EXPECT_TRUE(SyncTracks::parse(text, tracks, line, reason)) << line << ": " << reason;
    return tracks;
}

// memcpy reinterprets the float's bits without breaking aliasing rules. Comparing bits tells -0
// from 0, which == treats as equal.
uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

RowTiming timingOf(double bpm, unsigned rowsPerBeat) {
    RowTiming timing;
    std::string error;
    EXPECT_TRUE(timing.set(bpm, rowsPerBeat, error)) << error;
    return timing;
}

// Every key of both, the values compared bit for bit.
void expectSameTracks(const SyncTracks& a, const SyncTracks& b) {
    // ASSERT here returns only from this helper. The caller's checks go on after a mismatch in the
    // track names.
    ASSERT_EQ(a.names(), b.names());
    for (const std::string& name : a.names()) {
        const std::vector<SyncKey>& left = *a.keys(name);
        const std::vector<SyncKey>& right = *b.keys(name);
        ASSERT_EQ(left.size(), right.size()) << name;
        for (size_t i = 0; i < left.size(); ++i) {
            EXPECT_EQ(left[i].ms, right[i].ms) << name << " key " << i;
            // Values are compared by their bits, so a writer that turned -0 into 0 or rounded a
            // value by one unit in the last place fails here.
            EXPECT_EQ(bitsOf(left[i].value), bitsOf(right[i].value)) << name << " key " << i;
            EXPECT_EQ(left[i].way, right[i].way) << name << " key " << i;
        }
    }
}

struct ToolRun {
    // Stays -1 when the shell did not exit normally, for example when it was killed by a signal,
    // so such a run never passes as status 0.
    int status = -1;
    std::string errors;
};

ToolRun runSync(const std::string& arguments, const TempDir& dir) {
    const std::string log = dir.path("stderr.txt");
    // Standard output is discarded and standard error goes to a file in the temporary folder. Each
    // run overwrites that file, so run.errors holds only this run's messages.
    const int status = std::system((syncTool + " " + arguments + " >/dev/null 2>" + log).c_str());
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = readFile(log);
    return run;
}

// The next demo's tempo and grid, 125 ms a row, with every way, values that decimals do not
// hold exactly, a negative zero, a tiny and a huge value, and a name with the editor's group.
const char* const richText = "[group:fade]\n"
                             "0      0.1          ramp\n"
                             "0.125  -0           smooth\n"
                             "1.5    0.3333333    linear\n"
                             "22.5   3e38         step\n"
                             "[z]\n"
                             "8      1e-30        smooth\n"
                             "16     -16777217    linear\n"
                             "17     2.5          step\n";

} // namespace

// A value written reads back as the very same float: the awkward ones, and a sweep of random bit
// patterns across every exponent.
TEST(SyncTextWriter, EveryValueReadsBackBitForBit) {
    // The list holds the awkward values: 16777217.0f is past float's 24-bit mantissa, FLT_TRUE_MIN
    // is subnormal, and 0.1 and 1/3 have no exact decimal form.
    std::vector<float> values = {0.1f,         -0.0f,   0.0f,     1.0f / 3.0f, FLT_MIN,
                                 FLT_TRUE_MIN, 3.0e38f, -3.0e38f, 16777217.0f, 1e-7f,
                                 123456.79f,   0.6f,    -30.0f,   1e9f,        9.99999e8f};
    // The fixed seed makes the 200000 random bit patterns the same on every run, so a failure can
    // be reproduced.
    std::mt19937 random(27);
    for (int i = 0; i < 200000; ++i) {
        const float value = floatOf(static_cast<uint32_t>(random()));
        // Infinities, NaNs and magnitudes above 3e38 are dropped, matching the ±3e38 range that
        // the readers elsewhere in this file refuse beyond.
        if (std::isfinite(value) && std::fabs(value) <= 3.0e38f)
            values.push_back(value);
    }
    for (float value : values) {
        const std::string text = SyncTextWriter::formatValue(value);
        // The text is read back through strtod and narrowed to float, the same path a reader of
        // the text would take. Equal bits mean no value is lost.
        const float back = static_cast<float>(std::strtod(text.c_str(), nullptr));
        ASSERT_EQ(bitsOf(back), bitsOf(value)) << text;
    }
    // Besides reading back exactly, the form is the shortest one. Whole values have no decimals,
    // -0 keeps its sign, and large exponents take the "e+" form.
    EXPECT_EQ(SyncTextWriter::formatValue(-30.0f), "-30");
    EXPECT_EQ(SyncTextWriter::formatValue(0.6f), "0.6");
    EXPECT_EQ(SyncTextWriter::formatValue(-0.0f), "-0");
    EXPECT_EQ(SyncTextWriter::formatValue(1e30f), "1e+30");
}

// Written text parses to the same tracks, and writing those again gives the same bytes.
TEST(SyncTextWriter, WritesTextThatReadsBackToTheSameTracks) {
    const SyncTracks tracks = parsed(richText);
    const std::string text = SyncTextWriter::write(tracks);
    const SyncTracks again = parsed(text);
    expectSameTracks(tracks, again);
    // Writing the reparsed tracks must give the same bytes, so the writer's form is a fixed point
    // and a saved file does not drift from save to save.
    EXPECT_EQ(SyncTextWriter::write(again), text);
    // The fixed columns are the time padded to 10 characters and the value to 16. Each track
    // starts after a blank line, and "3e38" comes out as "3e+38".
    EXPECT_NE(text.find("\n[group:fade]\n"
                        "0         0.1             ramp\n"
                        "0.125     -0              smooth\n"
                        "1.5       0.3333333       linear\n"
                        "22.5      3e+38           step\n"),
              std::string::npos)
        << text;
    // Empty tracks produce no section header at all, only whatever precedes the first track.
    EXPECT_EQ(SyncTextWriter::write(SyncTracks()).find("\n["), std::string::npos);
}

TEST(FileReplace, ReplacesTheWholeFileOrLeavesItAsItWas) {
    TempDir dir("replace");
    const std::string path = dir.path("demo.sync");
    writeFile(path, "old contents\n");
    // The permissions are narrowed to owner read and write, so the check below shows the replaced
    // file keeps the mode it had.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    std::string error;
    ASSERT_TRUE(FileReplace::write(path, "new\n", error)) << error;
    EXPECT_EQ(readFile(path), "new\n");
    // The new bytes go through path + ".saving", which must be gone once the replacement succeeds.
    EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "the file keeps its permissions";

    // A folder where the temporary file should go: nothing can be written, the file stays.
    std::filesystem::create_directory(path + ".saving");
    // With a folder in the way of the temporary file, the write fails before touching the target.
    // The error names the path so a user can find it.
    EXPECT_FALSE(FileReplace::write(path, "newer\n", error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(readFile(path), "new\n");
    std::filesystem::remove(path + ".saving");

    // The target is a folder: the move fails, the temporary file does not stay behind.
    std::filesystem::create_directory(dir.path("folder"));
    // When the final move fails, the temporary file must be removed, not left next to the target.
    EXPECT_FALSE(FileReplace::write(dir.path("folder"), "x", error));
    EXPECT_FALSE(std::filesystem::exists(dir.path("folder.saving")));
}

// Rows start at whole milliseconds, and every row's start maps back to that row, also where a
// row is a fraction of a millisecond longer or shorter than a whole one.
TEST(RowTiming, RowsAndMillisecondsMapBothWays) {
    // Each case is a tempo and grid with a row and its start in whole milliseconds. At 120 bpm and
    // 8 rows a beat a row lasts 60000/120/8 = 62.5 ms, so row 1 starts at 63 and row 3 at 187.5,
    // rounded to 188. At 140 bpm and 4 rows a beat, row 1 is 107.14, giving 107.
    const struct {
        double bpm;
        unsigned rowsPerBeat;
        uint32_t row;
        unsigned ms;
    } cases[] = {
        {120, 4, 12, 1500}, {120, 4, 192, 24000}, {150, 8, 3, 150},
        {120, 8, 1, 63},    {120, 8, 3, 188},     {140, 4, 1, 107},
        {140, 4, 7, 750},   {60000, 1, 5, 5},     {1, 1, 2, 120000},
    };
    for (const auto& c : cases) {
        const RowTiming timing = timingOf(c.bpm, c.rowsPerBeat);
        EXPECT_EQ(timing.msAtRow(c.row), c.ms) << c.bpm << " " << c.rowsPerBeat;
        EXPECT_EQ(timing.rowAt(c.ms), c.row) << c.bpm << " " << c.rowsPerBeat;
        // One millisecond before a row's rounded start still belongs to the row before. At 120/8,
        // 62 ms is row 0 and 63 ms is row 1.
        EXPECT_EQ(timing.rowAt(c.ms - 1), c.row - 1) << c.bpm << " " << c.rowsPerBeat;
    }
    // These tempos give rows that are not whole milliseconds: 107.14 ms, 62.5 ms, and about 74.8
    // ms at 133.7 bpm with 6 rows a beat. This is where rounding could map a start to the wrong
    // row.
    for (const RowTiming& timing : {timingOf(140, 4), timingOf(120, 8), timingOf(133.7, 6)}) {
        for (uint32_t row = 0; row < 200000; ++row)
            ASSERT_EQ(timing.rowAt(timing.msAtRow(row)), row) << timing.msPerRow();
        // lastRow is the last row whose start is still within latestMs. The next row's rounded
        // start must lie past it.
        const uint32_t last = timing.lastRow();
        EXPECT_LE(timing.msAtRow(last), RowTiming::latestMs);
        EXPECT_GT(std::round((last + 1.0) * timing.msPerRow()), RowTiming::latestMs);
    }
    RowTiming timing;
    std::string error;
    // Refused are zero or NaN bpm, zero rows a beat, and 60001 bpm with 1 row a beat, whose rows
    // would be shorter than a millisecond.
    EXPECT_FALSE(timing.set(0, 4, error));
    EXPECT_FALSE(timing.set(NAN, 4, error));
    EXPECT_FALSE(timing.set(120, 0, error));
    EXPECT_FALSE(timing.set(60001, 1, error)) << "rows under a millisecond";
    // This timing was default-constructed and every set above was refused. The 125 ms it reports
    // is therefore its starting tempo, 60000/120/4, and the refusals left it as it was.
    EXPECT_EQ(timing.msPerRow(), 125.0) << "a refused set keeps the last tempo";
}

TEST(RocketTracks, KeysBetweenRowsAreRefusedOrSnapped) {
    // At 120 bpm and 4 rows a beat, a row is 125 ms. A key at 0.2 s is at row 1.6, between rows 1
    // and 2.
    const RowTiming timing = timingOf(120, 4);
    RocketTracks rocket;
    std::string error;
    EXPECT_FALSE(RocketTracks::fromSyncTracks(parsed("[a]\n0 1 step\n0.2 2 step\n"), timing, false,
                                              rocket, error));
    EXPECT_EQ(error, "the key at 0.2 s of [a] lies between rows 1 and 2 (--snap moves keys to the "
                     "nearest row)");
    ASSERT_TRUE(RocketTracks::fromSyncTracks(parsed("[a]\n0 1 step\n0.2 2 step\n0.4 3 ramp\n"),
                                             timing, true, rocket, error))
        << error;
    ASSERT_EQ(rocket.count(), 1u);
    std::vector<uint32_t> rows;
    for (const auto& key : rocket.keys(0))
        rows.push_back(key.first);
    // With snapping, 200/125 = 1.6 goes to row 2 and 400/125 = 3.2 goes to row 3. The keys are
    // kept in row order in the track's map.
    EXPECT_EQ(rows, (std::vector<uint32_t>{0, 2, 3})) << "0.2 s is nearer row 2, 0.4 s row 3";
    EXPECT_EQ(rocket.keys(0).at(3).way, SyncInterpolation::Ramp);
    // Snapped onto the row of the key before: two keys cannot share a row.
    EXPECT_FALSE(RocketTracks::fromSyncTracks(parsed("[a]\n0.2 1 step\n0.3 2 step\n"), timing, true,
                                              rocket, error));
    EXPECT_EQ(error, "the key at 0.3 s of [a] lands on row 2 with the key before it");
}

// What an editor writes, with what the reader must skip: the declaration, comments, attributes
// it does not know, bookmarks, references in a name.
TEST(RocketXml, ReadsAnEditorsDocumentAndSkipsWhatItDoesNotUse) {
    // The document carries a byte order mark, an XML declaration, a comment, single-quoted rows,
    // &amp; and &#x21; in a name, unknown attributes, keys out of row order and bookmarks. All of
    // these must be skipped or decoded.
    const std::string document =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- saved by an editor -->\n"
        "<sync rows='10000'>\n"
        "  <tracks>\n"
        "    <track name=\"cam:x &amp; y&#x21;\" folded=\"1\" color=\"ff0000\">\n"
        "      <key row=\"8\" value=\"2.000000\" interpolation=\"3\"/>\n"
        "      <key row=\"0\" value=\"-1.5\" interpolation=\"1\" />\n"
        "    </track>\n"
        "    <track name=\"empty\"></track>\n"
        "  </tracks>\n"
        "  <bookmarks><bookmark row=\"64\"/></bookmarks>\n"
        "</sync>\n";
    RocketTracks tracks;
    uint32_t rows = 0;
    std::string error;
    ASSERT_TRUE(RocketXml::read(document, tracks, rows, error)) << error;
    EXPECT_EQ(rows, 10000u);
    ASSERT_EQ(tracks.count(), 2u);
    EXPECT_EQ(tracks.name(0), "cam:x & y!");
    ASSERT_EQ(tracks.keyCount(0), 2u);
    EXPECT_EQ(tracks.keys(0).at(0).value, -1.5f);
    // The interpolation numbers map as 1 to Linear and 3 to Ramp.
    EXPECT_EQ(tracks.keys(0).at(0).way, SyncInterpolation::Linear);
    EXPECT_EQ(tracks.keys(0).at(8).way, SyncInterpolation::Ramp);
    EXPECT_EQ(tracks.keyCount(1), 0u);

    // What the writer makes reads back the same, names escaped.
    RocketTracks again;
    // The rows count passed to write comes back from read, and the & in the name survives escaping
    // and unescaping.
    ASSERT_TRUE(RocketXml::read(RocketXml::write(tracks, 77), again, rows, error)) << error;
    EXPECT_EQ(rows, 77u);
    EXPECT_EQ(again.name(0), "cam:x & y!");
    EXPECT_EQ(again.keys(0).at(8).value, 2.0f);
}

TEST(RocketXml, EveryFaultIsRefusedWithItsLineAndReason) {
    // 256 bytes is one over the 255-byte limit on track names.
    const std::string longName(256, 'n');
    std::string deep;
    // 40 nested <a> elements under <sync> exceed the depth limit of 32.
    for (int i = 0; i < 40; ++i)
        deep += "<a>";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "line 1: no <sync> element"},
        {"<!DOCTYPE sync><sync/>",
         "line 1: a DOCTYPE or CDATA section, which the editor's documents do not have"},
        {"<sync><tracks>\n<track name=\"a\">\n<key row=\"1\" value=\"nan\" interpolation=\"0\"/>",
         "line 3: the value \"nan\" is not a finite number within ±3e38"},
        {"<sync><tracks><track name=\"a\"><key row=\"1\" value=\"4e38\" interpolation=\"0\"/>",
         "line 1: the value \"4e38\" is not a finite number within ±3e38"},
        {"<sync><tracks><track name=\"a\"><key row=\"-1\" value=\"1\" interpolation=\"0\"/>",
         "line 1: the row \"-1\" is not a whole number from 0 to 4294967295"},
        {"<sync><tracks><track name=\"a\"><key row=\"4294967296\" value=\"1\" "
         "interpolation=\"0\"/>",
         "line 1: the row \"4294967296\" is not a whole number from 0 to 4294967295"},
        {"<sync><tracks><track name=\"a\"><key row=\"1\" value=\"1\" interpolation=\"4\"/>",
         "line 1: the interpolation \"4\" is not 0, 1, 2 or 3"},
        {"<sync><tracks><track name=\"a\"><key row=\"1\" value=\"1\"/>",
         "line 1: a <key> needs row, value and interpolation"},
        {"<sync><tracks><track name=\"a\"><key row=\"1\" value=\"1\" interpolation=\"0\"/>"
         "<key row=\"1\" value=\"2\" interpolation=\"0\"/>",
         "line 1: two keys on row 1 of \"a\""},
        {"<sync><tracks><track name=\"a\"/><track name=\"a\"/>",
         "line 1: a second track named \"a\""},
        {"<sync><tracks><track name=\"" + longName + "\"/>",
         "line 1: a track name of 256 bytes (255 at most)"},
        {"<sync><tracks><track/>", "line 1: a <track> without a name"},
        {"<sync>" + deep, "line 1: elements nested deeper than 32"},
        {"<sync><tracks></sync>", "line 1: </sync> closes nothing open"},
        {"<sync><tracks>", "line 1: <tracks> is not closed"},
        {"<sync rows=\"x\"/>", "line 1: rows=\"x\" is not a whole number"},
        {"<sync/><sync/>", "line 1: the document is not one <sync> element"},
        {"<sync><track name=\"a&bogus;\"/>", "line 1: the unknown entity &bogus;"},
        {"<sync><track name=\"&#0;\"/>", "line 1: the character reference &#0; is not a character"},
        {"<sync><track name=\"a\" name=\"b\"/>", "line 1: <track> has two \"name\" attributes"},
        {"<sync><track name=a/>", "line 1: an attribute's value must be in quotes"},
        {"<sync><!-- never closed", "line 1: an unclosed comment"},
    };
    // Each case starts with one track named "kept" and rows set to 5, so the checks show that a
    // refused document leaves both outputs untouched.
    for (const auto& c : cases) {
        RocketTracks tracks;
        tracks.add("kept");
        uint32_t rows = 5;
        std::string error;
        EXPECT_FALSE(RocketXml::read(c.text, tracks, rows, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(tracks.count(), 1u) << "a refused document changes nothing";
        EXPECT_EQ(rows, 5u);
    }
    std::string error;
    RocketTracks tracks;
    uint32_t rows = 0;
    // One byte over largestDocument is refused before any parsing, with the size named in the
    // error.
    EXPECT_FALSE(
        RocketXml::read(std::string(RocketXml::largestDocument + 1, ' '), tracks, rows, error));
    EXPECT_EQ(error, "line 1: the document is over 64 MiB");
}

// The bytes of a track file, field by field, and the names of the files.
TEST(RocketTrackFiles, WritesTheLayoutThePlayerReads) {
    std::map<uint32_t, RocketKey> keys;
    keys[2] = {2, 1.0f, SyncInterpolation::Ramp};
    keys[0x01020304] = {0x01020304, -2.0f, SyncInterpolation::Smooth};
    // The layout is a 4-byte little-endian key count, then per key a 4-byte little-endian row, the
    // float's 4 bytes little-endian and one interpolation byte. That makes 4 + 9 × 2 = 22 bytes,
    // with keys in row order. Ramp is written as 3 and Smooth as 2.
    const std::string expected("\x02\x00\x00\x00"
                               "\x02\x00\x00\x00"
                               "\x00\x00\x80\x3f"
                               "\x03"
                               "\x04\x03\x02\x01"
                               "\x00\x00\x00\xc0"
                               "\x02",
                               22);
    EXPECT_EQ(RocketTrackFiles::encode(keys), expected);
    std::map<uint32_t, RocketKey> back;
    std::string error;
    ASSERT_TRUE(RocketTrackFiles::decode(expected, back, error)) << error;
    EXPECT_EQ(back.at(0x01020304).value, -2.0f);
    EXPECT_EQ(back.at(2).way, SyncInterpolation::Ramp);

    // Bytes outside the allowed set are written as '-' and two lowercase hex digits, so ':'
    // becomes -3a, ' ' becomes -20, and '-' itself becomes -2d, keeping the mapping reversible.
    EXPECT_EQ(RocketTrackFiles::path("out/demo", "group:fade"), "out/demo_group-3afade.track");
    EXPECT_EQ(RocketTrackFiles::path("demo", "a-b c"), "demo_a-2db-20c.track");
    std::string name;
    // nameOf also accepts uppercase hex. It refuses a cut-off escape, another prefix, and an empty
    // name.
    ASSERT_TRUE(RocketTrackFiles::nameOf("demo_group-3Afade.track", "demo", name));
    EXPECT_EQ(name, "group:fade");
    EXPECT_FALSE(RocketTrackFiles::nameOf("demo_bad-3.track", "demo", name));
    EXPECT_FALSE(RocketTrackFiles::nameOf("other_fade.track", "demo", name));
    EXPECT_FALSE(RocketTrackFiles::nameOf("demo_.track", "demo", name));
}

TEST(RocketTrackFiles, EveryDamagedFileIsRefusedWithTheReason) {
    // Builds one 9-byte key: the row and the float bits little-endian, then the interpolation
    // byte.
    auto key = [](uint32_t row, uint32_t bits, char way) {
        return std::string{char(row),        char(row >> 8),   char(row >> 16),
                           char(row >> 24),  char(bits),       char(bits >> 8),
                           char(bits >> 16), char(bits >> 24), way};
    };
    const std::string one("\x01\x00\x00\x00", 4), two("\x02\x00\x00\x00", 4);
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"\x01\x00", "shorter than its key count"},
        {one, "holds 4 bytes, not the 4 + 9 × 1 its key count asks for"},
        {one + key(1, 0x3f800000, 0) + "x",
         "holds 14 bytes, not the 4 + 9 × 1 its key count asks for"},
        {std::string("\xff\xff\xff\xff", 4),
         "holds 4 bytes, not the 4 + 9 × -1 its key count asks for"},
        {one + key(0x80000000, 0x3f800000, 0), "key 1 has a negative row"},
        {one + key(3, 0x7fc00000, 0),
         "key 1 (row 3) has a value that is not a finite number within ±3e38"},
        {one + key(3, 0x7f800000, 0),
         "key 1 (row 3) has a value that is not a finite number within ±3e38"},
        {one + key(3, 0x3f800000, 4), "key 1 (row 3) has interpolation 4 (0 to 3)"},
        {two + key(3, 0, 0) + key(3, 0, 1), "two keys on row 3"},
    };
    for (const auto& c : cases) {
        std::map<uint32_t, RocketKey> keys;
        std::string error;
        EXPECT_FALSE(RocketTrackFiles::decode(c.bytes, keys, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// The converter, as a user runs it: text to the editor's document and back, and to the player's
// files and back, bit for bit and byte for byte.
TEST(SyncConverter, RoundTripsThroughBothRocketFormatsLoseNothing) {
    // The test starts from the writer's own form of richText, because richText's hand-made spacing
    // would never come back byte for byte.
    TempDir dir("syncconvert");
    const std::string canonical = SyncTextWriter::write(parsed(richText));
    writeFile(dir.path("demo.sync"), canonical);
    // At 125 ms a row every key of richText sits on a row. 0.125 s is row 1 and 22.5 s is row 180.
    const std::string tempo = " --bpm 120 --rows-per-beat 4";
    ASSERT_EQ(
        runSync("to-rocket " + dir.path("demo.sync") + " " + dir.path("demo.rocket") + tempo, dir)
            .status,
        0);
    // With 16 rows to a bar at this grid, row 180 rounds up to the bar boundary at 192.
    EXPECT_NE(readFile(dir.path("demo.rocket")).find("<sync rows=\"192\">"), std::string::npos)
        << "to the bar after the last key (row 180)";
    ASSERT_EQ(
        runSync("from-rocket " + dir.path("demo.rocket") + " " + dir.path("back.sync") + tempo, dir)
            .status,
        0);
    EXPECT_EQ(readFile(dir.path("back.sync")), canonical);
    // The round trip is also compared with the tracks parsed from richText bit for bit, so -0,
    // 3e38 and 1e-30 are shown to survive the document.
    expectSameTracks(parsed(readFile(dir.path("back.sync"))), parsed(richText));

    std::filesystem::create_directory(dir.path("player"));
    ASSERT_EQ(
        runSync("to-tracks " + dir.path("demo.sync") + " " + dir.path("player/demo") + tempo, dir)
            .status,
        0);
    EXPECT_TRUE(std::filesystem::exists(dir.path("player/demo_group-3afade.track")));
    // Track [z] has 3 keys, so its file is 4 + 27 = 31 bytes.
    EXPECT_EQ(readFile(dir.path("player/demo_z.track")).size(), 4u + 3 * 9);
    ASSERT_EQ(
        runSync("from-tracks " + dir.path("player/demo") + " " + dir.path("tracks.sync") + tempo,
                dir)
            .status,
        0);
    EXPECT_EQ(readFile(dir.path("tracks.sync")), canonical);
}

TEST(SyncConverter, RefusesWhatItCannotConvertAndWritesNothing) {
    TempDir dir("syncconvert");
    // 0.1 s is 100/125 = 0.8 of a row, between rows 0 and 1.
    writeFile(dir.path("offrow.sync"), "[a]\n0.1 1 step\n");
    writeFile(dir.path("spaced.rocket"),
              "<sync><tracks><track name=\"a b\"><key row=\"0\" value=\"1\" interpolation=\"0\"/>"
              "</track></tracks></sync>");
    // Row 900000 at 125 ms is 112,500,000 ms, over a day of music.
    writeFile(dir.path("far.rocket"),
              "<sync><tracks><track name=\"a\"><key row=\"900000\" value=\"1\" "
              "interpolation=\"0\"/></track></tracks></sync>");
    const std::string tempo = " --bpm 120 --rows-per-beat 4";
    const struct {
        std::string arguments;
        int status;
        std::string error;
    } cases[] = {
        {"to-rocket " + dir.path("offrow.sync") + " " + dir.path("out") + tempo, 1,
         "tirv-sync: the key at 0.1 s of [a] lies between rows 0 and 1 (--snap moves keys to the "
         "nearest row)\n"},
        {"from-rocket " + dir.path("spaced.rocket") + " " + dir.path("out") + tempo, 1,
         "tirv-sync: the tracks cannot be written as sync text: line 3: a track header is [name], "
         "the name of letters, digits, '.', '_', '-', ':'\n"},
        {"from-rocket " + dir.path("far.rocket") + " " + dir.path("out") + tempo, 1,
         "tirv-sync: track \"a\" has a key on row 900000, past one day of music at this tempo\n"},
        {"from-tracks " + dir.path("none") + " " + dir.path("out") + tempo, 1,
         "tirv-sync: no none_*.track files in " + dir.root() + "\n"},
        {"to-rocket " + dir.path("missing.sync") + " " + dir.path("out") + tempo, 1,
         "tirv-sync: cannot read " + dir.path("missing.sync") + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runSync(c.arguments, dir);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.errors, c.error) << c.arguments;
        // No refused case may leave an output behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(dir.path("out"))) << c.arguments;
    }
    const ToolRun noTempo = runSync("to-rocket a b", dir);
    // Missing tempo options are a usage error, exit status 2, unlike the conversion failures'
    // status 1. rfind at position 0 checks that the message begins with the given text.
    EXPECT_EQ(noTempo.status, 2);
    EXPECT_EQ(noTempo.errors.rfind("tirv-sync: --bpm and --rows-per-beat are the demo's", 0), 0u);
    // With --snap, the key at row 0.8 moves to row 1 and the conversion succeeds.
    EXPECT_EQ(
        runSync("to-rocket " + dir.path("offrow.sync") + " " + dir.path("out") + tempo + " --snap",
                dir)
            .status,
        0)
        << "snapped to row 1";
}
