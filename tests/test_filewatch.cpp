// FileWatch under the ways editors and tools save a file while a demo polls it every frame: in
// place (truncated, then written in pieces with pauses), by the real cp, by a rename over it,
// and by a slow writer whose whole edit takes longer than the settle time. Over a few hundred
// edits every text taken must be one of the whole versions written, never an empty, cut or
// mixed one, and the last version must be taken once the writing stops. Also: the first poll
// waits for a file being written, a file over the size bound is reported once and never read,
// and a missing file is no change.
#include "FileWatch.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Version n of a sync-like text: its number at both ends and a length of its own, so a cut or a
// mix of two versions is never equal to any version.
std::string version(int n) {
    std::string text = "# version " + std::to_string(n) + " begins\n[zoom]\n";
    for (int key = 0; key < 40 + (n * 37) % 160; ++key)
        text += std::to_string(key) + "  " + std::to_string(n + key) + "  linear\n";
    return text + "# version " + std::to_string(n) + " ends\n";
}

void writeWhole(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A write to the watched file: the length of the file after it, and clock readings taken just
// before and just after it.
struct Write {
    size_t length;
    Clock::time_point before, after;
};

// Truncates, then writes the text in pieces, flushing each and pausing up to maxPauseMs after it;
// returns the writes.
std::vector<Write> writeInPieces(const std::string& path, const std::string& text, int pieces,
                                 int maxPauseMs, std::mt19937& random) {
    std::vector<Write> writes;
    Clock::time_point before = Clock::now();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.flush();
    writes.push_back({0, before, Clock::now()});
    const size_t step = text.size() / pieces + 1;
    for (size_t at = 0; at < text.size(); at += step) {
        std::this_thread::sleep_for(milliseconds(random() % (maxPauseMs + 1)));
        before = Clock::now();
        out << text.substr(at, step);
        out.flush();
        writes.push_back({std::min(text.size(), at + step), before, Clock::now()});
    }
    return writes;
}

// The real cp, as a person or a script restores a file.
void copyWithCp(const std::string& from, const std::string& to) {
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawnp(&child, "cp", nullptr, nullptr, const_cast<char* const*>(argv), environ),
              0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

enum class Save { InPlaceInPieces, Cp, RenameOver, SlowWriter };

struct SaveCase {
    const char* name;
    Save save;
    int edits;
};

void PrintTo(const SaveCase& how, std::ostream* out) {
    *out << how.name;
}

// Edits the file again and again from a thread of its own while the test polls it as a demo's
// frames do; every tenth edit is followed by a pause long enough for it to be taken.
//
// It also notes which cut texts the watch may rightly take. A pause between two writes shorter
// than the settle time can still turn into a longer one when the machine is loaded and the
// writer waits for a processor; then the file did sit still long enough to look finished, by the
// watch's rule. The editor cannot see its own stalls exactly, so it counts a cut as possibly
// still for settleTime when the span from just before one write to just after the next reaches
// it. Without load none are.
class Editor {
public:
    Editor(const TempDir& dir, const std::string& path, const SaveCase& how)
        : dir(dir), path(path), how(how) {
        for (int n = 0; n <= how.edits; ++n)
            versions.insert(version(n));
    }

    void run() {
        std::mt19937 random(1234);
        for (int n = 1; n <= how.edits; ++n) {
            edit(n, random);
            const int pause = n % 10 == 0 ? 250 : static_cast<int>(random() % 15);
            std::this_thread::sleep_for(milliseconds(pause));
        }
    }

    bool isWholeVersion(const std::string& text) const { return versions.count(text) != 0; }

    // A cut of one version that sat still long enough to look finished. Never an empty one.
    bool mayLookFinished(const std::string& text) const {
        if (text.empty())
            return false;
        for (const auto& [n, length] : stillCuts)
            if (length == text.size() && version(n).compare(0, length, text) == 0)
                return true;
        return false;
    }
    size_t stalls() const { return stillCuts.size(); }

private:
    void edit(int n, std::mt19937& random) {
        const std::string text = version(n);
        std::vector<Write> writes;
        switch (how.save) {
        case Save::InPlaceInPieces:
            writes = writeInPieces(path, text, 1 + static_cast<int>(random() % 4), 5, random);
            break;
        case Save::Cp: {
            const std::string source = dir.path("source-" + std::to_string(n));
            writeWhole(source, text);
            // cp truncates, then writes: between the two the file is empty.
            const Clock::time_point before = Clock::now();
            copyWithCp(source, path);
            writes = {{0, before, before}, {text.size(), Clock::now(), Clock::now()}};
            std::remove(source.c_str());
            break;
        }
        case Save::RenameOver: {
            const std::string fresh = dir.path("fresh");
            writeWhole(fresh, text);
            std::filesystem::rename(fresh, path);
            break;
        }
        case Save::SlowWriter:
            // Pieces up to 4 ms apart: the whole edit takes longer than the settle time.
            writes = writeInPieces(path, text, 40, 4, random);
            break;
        }
        for (size_t i = 0; i + 1 < writes.size(); ++i)
            if (writes[i + 1].after - writes[i].before >= FileWatch::settleTime)
                stillCuts.emplace_back(n, writes[i].length);
    }

    const TempDir& dir;
    std::string path;
    SaveCase how;
    std::set<std::string> versions;
    std::vector<std::pair<int, size_t>> stillCuts;
};

class SavedWhile : public testing::TestWithParam<SaveCase> {};

} // namespace

TEST_P(SavedWhile, PolledEveryFrameOnlyWholeVersionsAreTaken) {
    const SaveCase& how = GetParam();
    TempDir dir("watch");
    const std::string path = dir.path("demo.sync");
    writeWhole(path, version(0));
    FileWatch watch(path);
    std::string text;
    ASSERT_TRUE(watch.poll(text));
    ASSERT_EQ(text, version(0));

    Editor editor(dir, path, how);
    std::atomic<bool> editing{true};
    std::thread editorThread([&] {
        editor.run();
        editing = false;
    });
    std::vector<std::string> taken;
    auto poll = [&] {
        std::string contents;
        if (watch.poll(contents))
            taken.push_back(contents);
        std::this_thread::sleep_for(milliseconds(1));
    };
    while (editing)
        poll();
    editorThread.join();
    // The last edit settles soon after the editor's end.
    const auto giveUp = Clock::now() + std::chrono::seconds(5);
    while ((taken.empty() || taken.back() != version(how.edits)) && Clock::now() < giveUp)
        poll();

    int partial = 0;
    int excused = 0;
    for (const std::string& contents : taken) {
        if (editor.isWholeVersion(contents))
            continue;
        if (editor.mayLookFinished(contents)) {
            ++excused;
            continue;
        }
        if (++partial <= 3)
            ADD_FAILURE() << "took a partial text of " << contents.size() << " bytes: \""
                          << contents.substr(0, 60) << "...\"";
    }
    EXPECT_EQ(partial, 0) << "of " << taken.size() << " texts taken";
    if (editor.stalls() > 0)
        std::printf("the loaded machine stalled the editor %zu times for the settle time or "
                    "longer; %d cut texts taken then, as the rule allows\n",
                    editor.stalls(), excused);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back(), version(how.edits)) << "the last version is taken";
    // Each pause after a tenth edit is long enough for that edit to show.
    EXPECT_GE(taken.size(), static_cast<size_t>(how.edits / 10));
}

INSTANTIATE_TEST_SUITE_P(FileWatch, SavedWhile,
                         testing::Values(SaveCase{"InPlaceInPieces", Save::InPlaceInPieces, 100},
                                         SaveCase{"Cp", Save::Cp, 100},
                                         SaveCase{"RenameOver", Save::RenameOver, 100},
                                         SaveCase{"SlowWriter", Save::SlowWriter, 30}),
                         [](const testing::TestParamInfo<SaveCase>& info) {
                             return std::string(info.param.name);
                         });

// A program that starts while its file is being written starts with the whole file: the first
// poll waits for it to settle (it used to take what was there, often nothing).
TEST(FileWatch, TheFirstPollWaitsForAFileBeingWritten) {
    TempDir dir("watch");
    const std::string path = dir.path("demo.sync");
    const std::string text = version(7);
    writeWhole(path, "");
    std::vector<Write> writes;
    std::thread writer([&] {
        std::mt19937 random(99);
        writes = writeInPieces(path, text, 10, 20, random);
    });
    // Started after the first writes: there is a file, and it is not whole yet.
    std::this_thread::sleep_for(milliseconds(10));
    FileWatch watch(path);
    std::string taken;
    const bool read = watch.poll(taken);
    writer.join();
    if (read && taken == text)
        return;
    // Only a writer stalled by a loaded machine for the settle time may leave a cut looking done
    // (and an empty file, still empty after that time, is not read at all).
    EXPECT_FALSE(read && taken.empty()) << "an empty file is never taken";
    const size_t length = read ? taken.size() : 0;
    bool stalledThere = false;
    for (size_t i = 0; i + 1 < writes.size(); ++i)
        stalledThere =
            stalledThere || (writes[i].length == length &&
                             writes[i + 1].after - writes[i].before >= FileWatch::settleTime);
    EXPECT_TRUE(stalledThere) << "took " << length << " of " << text.size() << " bytes";
}

// A file over the bound is reported once it has settled, once, and never read; back under the
// bound it is taken. A missing or empty file is no change; the file is taken once it is there.
TEST(FileWatch, AFileOverItsBoundIsReportedOnceAMissingOrEmptyOneIsNoChange) {
    TempDir dir("watch");
    const std::string path = dir.path("picture.png");
    FileWatch watch(path, 1000);
    std::string contents = "kept";
    EXPECT_EQ(watch.check(contents), FileWatch::Change::None) << "missing";
    EXPECT_EQ(contents, "kept");

    auto settled = [&](FileWatch::Change expected) {
        const auto giveUp = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < giveUp) {
            const FileWatch::Change change = watch.check(contents);
            if (change != FileWatch::Change::None)
                return change == expected;
            std::this_thread::sleep_for(milliseconds(2));
        }
        return false;
    };
    writeWhole(path, std::string(1001, 'x'));
    EXPECT_TRUE(settled(FileWatch::Change::TooLarge));
    EXPECT_EQ(watch.size(), 1001u);
    EXPECT_EQ(contents, "kept") << "nothing read";
    for (int frame = 0; frame < 50; ++frame) {
        EXPECT_EQ(watch.check(contents), FileWatch::Change::None) << "reported once";
        std::this_thread::sleep_for(milliseconds(5));
    }
    writeWhole(path, std::string(1000, 'y'));
    EXPECT_TRUE(settled(FileWatch::Change::Taken));
    EXPECT_EQ(contents, std::string(1000, 'y'));

    std::remove(path.c_str());
    EXPECT_EQ(watch.check(contents), FileWatch::Change::None) << "gone";
    writeWhole(path, "back");
    EXPECT_TRUE(settled(FileWatch::Change::Taken));
    EXPECT_EQ(contents, "back");

    // Empty, however long, is a save between truncating and writing: no change.
    writeWhole(path, "");
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_EQ(watch.check(contents), FileWatch::Change::None) << "empty";
        std::this_thread::sleep_for(milliseconds(5));
    }
    writeWhole(path, "again");
    EXPECT_TRUE(settled(FileWatch::Change::Taken));
    EXPECT_EQ(contents, "again");
}
