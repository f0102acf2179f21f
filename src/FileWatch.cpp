#include "FileWatch.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <time.h>

namespace {

const int64_t nsPerSecond = 1000000000;

int64_t toNs(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * nsPerSecond + time.tv_nsec;
}

bool readWhole(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    contents.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

} // namespace

FileWatch::FileWatch(std::string path) : watched(std::move(path)) {}

bool FileWatch::Stamp::operator==(const Stamp& other) const {
    return exists == other.exists && size == other.size && inode == other.inode &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

FileWatch::Stamp FileWatch::stampNow() const {
    Stamp stamp;
    struct stat info;
    if (stat(watched.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<uint64_t>(info.st_size);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.modifiedNs = toNs(info.st_mtim);
    stamp.changedNs = toNs(info.st_ctim);
    return stamp;
}

// Written in the last second: another write in the same time-stamp tick would not show in the
// stamps, so the contents are compared instead.
bool FileWatch::recent(const Stamp& stamp) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return toNs(now) - stamp.modifiedNs < nsPerSecond;
}

bool FileWatch::poll(std::string& contents) {
    const Stamp stamp = stampNow();
    if (!stamp.exists)
        return false;
    if (seen && stamp == lastStamp && !recent(stamp))
        return false;
    std::string read;
    if (!readWhole(watched, read))
        return false;
    lastStamp = stamp;
    if (seen && read == lastContents)
        return false;
    seen = true;
    lastContents = read;
    contents = read;
    return true;
}
