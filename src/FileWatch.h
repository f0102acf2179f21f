// FileWatch: notices when a file's contents change while a program runs, for live tuning (sync
// tracks, pictures, shaders), and hands over only whole, settled contents: never a file caught
// empty, cut or half-written by an editor or a tool that saves it.
//
// The rule: contents are taken once two reads at least settleTime (100 ms) apart give the same
// bytes with the same size and time stamp, or once one read is bracketed by a time stamp over
// three seconds old (nothing has written the file since). Two agreeing reads are chosen over
// "the time stamp stopped moving" because time stamps can be coarse (FAT's tick is 2 s) and a
// rewrite of the same size inside one tick leaves them alone; the bytes cannot lie. So an edit
// shows about 100 ms after its last write. A writer that pauses longer than that between pieces
// looks finished; only writing a new file and renaming it over the old one is safe at any pace.
//
// Cheap enough to ask every frame: one stat() a call while nothing changes. After a change, and
// while the time stamp is under three seconds old, the file is read at most once per settle
// time to catch a same-size edit inside one time-stamp tick. A time stamp in the future counts
// as old: such a file is read when its size or stamp moves, not every frame. A file that is
// missing, cannot be read or is empty is not a change: the caller keeps what it had (an empty
// file is what every save by truncating and writing passes through, cp's included, and a writer
// held up there by a loaded machine must not look finished). A file larger than the watch's
// maxBytes is never read; check reports it once it has settled.
//
// The first poll is the load: when the file is there but still being written it waits, up to
// a second, for it to settle, so that a program starts with whole contents. Later polls never
// wait. Standard C++ file system calls only (paths are UTF-8), the same on every platform.
// Owned by its user; one thread.
//
//     FileWatch watch("examples/nextdemo/nextdemo.sync");
//     std::string text;
//     if (watch.poll(text)) parse(text);     // the first poll reads the file as it is
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

class FileWatch {
public:
    static constexpr std::chrono::milliseconds settleTime{100};
    static constexpr uintmax_t unlimited = std::numeric_limits<uintmax_t>::max();

    explicit FileWatch(std::string path, uintmax_t maxBytes = unlimited);

    // True, with the whole, settled file in contents, when the contents differ from those of
    // the last poll that returned true (the first time: when the file can be read at all).
    bool poll(std::string& contents);

    enum class Change {
        None,     // nothing new to take (also: missing, unreadable, empty, or still settling)
        Taken,    // new whole contents, in contents
        TooLarge, // the file settled larger than maxBytes; reported once, nothing read
    };
    // What poll does, with a file over the size bound told apart from no change.
    Change check(std::string& contents);

    const std::string& path() const { return watched; }
    // The file's size at the last check that found it.
    uintmax_t size() const { return lastSize; }

private:
    using Moment = std::chrono::steady_clock::time_point;
    struct Stamp {
        bool exists = false;
        uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        bool operator==(const Stamp& other) const;
        bool operator!=(const Stamp& other) const { return !(*this == other); }
    };
    Stamp stampNow() const;
    bool readNow(std::string& contents) const;
    Change checkOnce(std::string& contents);
    void startSettling(const Stamp& stamp, Moment now);
    Change confirm(const Stamp& stamp, Moment now, std::string& contents);
    Change handOver(const Stamp& stamp, Moment now, std::string& read, std::string& contents);

    std::string watched;
    std::filesystem::path file;
    uintmax_t maxBytes;
    uintmax_t lastSize = 0;
    bool loaded = false; // the first poll has been made

    // What was last handed over: contents, or a refusal for size.
    bool seen = false;
    bool seenTooLarge = false;
    Stamp seenStamp;
    std::string seenContents;
    Moment lastCompared;

    // A change noticed and not yet settled.
    bool settling = false;
    Stamp settlingStamp;
    std::string settlingContents;
    Moment settlingSince;
    // The stamp of a file found empty and settled: nothing to take until it moves.
    Stamp emptyStamp;
};
