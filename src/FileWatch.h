// FileWatch: notices when a file's contents change while a program runs, for live tuning (sync
// tracks, pictures). Cheap enough to ask every frame: one stat() a call, and the file is read
// only when its size or time stamp moved, or while its time stamp is under a second old (an edit
// inside one time-stamp tick, or a file replaced by one of the same size, leaves them alone).
// Standard C++ file system calls only, so it is the same on every platform. A file that goes
// missing, or cannot be read, is not a change: the caller keeps what it had. Owned by its user; one
// thread.
//
//     FileWatch watch("examples/nextdemo/nextdemo.sync");
//     std::string text;
//     if (watch.poll(text)) parse(text);     // the first poll reads the file as it is
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class FileWatch {
public:
    explicit FileWatch(std::string path);

    // True, with the whole file in contents, when the contents differ from those of the last
    // poll that returned true (the first poll: when the file can be read at all).
    bool poll(std::string& contents);

    const std::string& path() const { return watched; }

private:
    struct Stamp {
        bool exists = false;
        uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        bool operator==(const Stamp& other) const;
    };
    Stamp stampNow() const;
    static bool recent(const Stamp& stamp);

    std::string watched;
    Stamp lastStamp;
    bool seen = false;
    std::string lastContents;
};
