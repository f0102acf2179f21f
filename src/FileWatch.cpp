#include "FileWatch.h"

#include <fstream>
#include <system_error>
#include <thread>

namespace {

// Older than this, a time stamp proves the file quiet on any file system (FAT's tick is 2 s);
// younger, an edit inside one tick may hide behind it.
constexpr std::chrono::seconds quietStamp{3};
// How long the first poll waits for a file being written to settle.
constexpr std::chrono::seconds longestLoadWait{1};

bool stampIsOld(std::filesystem::file_time_type modified) {
    const auto age = std::filesystem::file_time_type::clock::now() - modified;
    return age >= quietStamp;
}

// Written in the last few seconds (not in the future: a clock that disagrees proves nothing).
bool stampIsRecent(std::filesystem::file_time_type modified) {
    const auto age = std::filesystem::file_time_type::clock::now() - modified;
    return age >= decltype(age)::zero() && age < quietStamp;
}

} // namespace

FileWatch::FileWatch(std::string path, uintmax_t maxBytes)
    : watched(std::move(path)), file(std::filesystem::u8path(watched)), maxBytes(maxBytes) {}

bool FileWatch::Stamp::operator==(const Stamp& other) const {
    return exists == other.exists && size == other.size && modified == other.modified;
}

FileWatch::Stamp FileWatch::stampNow() const {
    Stamp stamp;
    std::error_code failed;
    const uintmax_t size = std::filesystem::file_size(file, failed);
    if (failed)
        return stamp;
    const auto modified = std::filesystem::last_write_time(file, failed);
    if (failed)
        return stamp;
    stamp.exists = true;
    stamp.size = size;
    stamp.modified = modified;
    return stamp;
}

// The whole file, or false; never more than maxBytes + 1 bytes (a file growing past its stat).
bool FileWatch::readNow(std::string& contents) const {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    contents.clear();
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        contents.append(buffer, static_cast<size_t>(in.gcount()));
        if (contents.size() > maxBytes)
            return true;
    }
    return !in.bad();
}

bool FileWatch::poll(std::string& contents) {
    return check(contents) == Change::Taken;
}

FileWatch::Change FileWatch::check(std::string& contents) {
    const bool firstPoll = !loaded;
    loaded = true;
    Change change = checkOnce(contents);
    if (!firstPoll)
        return change;
    const Moment giveUp = std::chrono::steady_clock::now() + longestLoadWait;
    while (change == Change::None && settling && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_until(std::min(settlingSince + settleTime, giveUp));
        change = checkOnce(contents);
    }
    return change;
}

FileWatch::Change FileWatch::checkOnce(std::string& contents) {
    const Moment now = std::chrono::steady_clock::now();
    const Stamp stamp = stampNow();
    if (!stamp.exists) {
        settling = false;
        return Change::None;
    }
    lastSize = stamp.size;
    if (!settling && stamp == emptyStamp)
        return Change::None;
    if (settling) {
        if (stamp != settlingStamp) {
            startSettling(stamp, now);
            return Change::None;
        }
        return confirm(stamp, now, contents);
    }
    if (seen && stamp == seenStamp) {
        // An edit of the same size inside one time-stamp tick shows only in the bytes.
        if (seenTooLarge || !stampIsRecent(stamp.modified) || now - lastCompared < settleTime)
            return Change::None;
        lastCompared = now;
        std::string read;
        if (!readNow(read) || read == seenContents)
            return Change::None;
    }
    startSettling(stamp, now);
    return confirm(stamp, now, contents);
}

void FileWatch::startSettling(const Stamp& stamp, Moment now) {
    settling = true;
    settlingStamp = stamp;
    settlingSince = now;
    if (stamp.size > maxBytes || !readNow(settlingContents))
        settlingContents.clear();
}

FileWatch::Change FileWatch::confirm(const Stamp& stamp, Moment now, std::string& contents) {
    const bool quietByStamp = stampIsOld(stamp.modified);
    if (!quietByStamp && now - settlingSince < settleTime)
        return Change::None;
    if (stamp.size > maxBytes) {
        settling = false;
        seen = true;
        seenTooLarge = true;
        seenStamp = stamp;
        seenContents.clear();
        return Change::TooLarge;
    }
    std::string read;
    if (!readNow(read) || read.size() > maxBytes) {
        startSettling(stampNow(), now);
        return Change::None;
    }
    // Written while it was read, or since the last read: still changing.
    if (stampNow() != stamp || (!quietByStamp && read != settlingContents)) {
        startSettling(stampNow(), now);
        return Change::None;
    }
    // Empty is how a save looks between truncating and writing, however long a loaded machine
    // keeps the writer from going on: never a change, until the file moves again.
    if (read.empty()) {
        settling = false;
        emptyStamp = stamp;
        return Change::None;
    }
    return handOver(stamp, now, read, contents);
}

FileWatch::Change FileWatch::handOver(const Stamp& stamp, Moment now, std::string& read,
                                      std::string& contents) {
    settling = false;
    lastCompared = now;
    const bool same = seen && !seenTooLarge && read == seenContents;
    seen = true;
    seenTooLarge = false;
    seenStamp = stamp;
    if (same)
        return Change::None;
    seenContents = read;
    contents.swap(read);
    return Change::Taken;
}
