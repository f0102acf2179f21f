#include "FileWatch.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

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
    return exists == other.exists && size == other.size && modified == other.modified;
}

FileWatch::Stamp FileWatch::stampNow() const {
    Stamp stamp;
    std::error_code failed;
    const uintmax_t size = std::filesystem::file_size(watched, failed);
    if (failed)
        return stamp;
    const auto modified = std::filesystem::last_write_time(watched, failed);
    if (failed)
        return stamp;
    stamp.exists = true;
    stamp.size = size;
    stamp.modified = modified;
    return stamp;
}

// Written in the last second: another write in the same time-stamp tick would not show in the
// stamps, so the contents are compared instead.
bool FileWatch::recent(const Stamp& stamp) {
    const auto now = std::filesystem::file_time_type::clock::now();
    return now - stamp.modified < std::chrono::seconds(1);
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
