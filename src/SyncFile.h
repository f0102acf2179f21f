// SyncFile: a demo's sync-track file (SyncTracks' format), read at construction and read again
// whenever it changes while the demo runs (poll, every frame). A bad edit is refused as a
// whole: the last good tracks stay and one line names the file, the line and the reason
//   "Sync tracks: examples/nextdemo/nextdemo.sync:7: \"fast\" is not step, linear or smooth;
//    keeping the last good values"
// A missing file, or a track the file lacks, gives the caller's fallback values. Owned by the
// demo's scene; one thread.
//
//     SyncFile sync("examples/nextdemo/nextdemo.sync");
//     sync.poll();                                   // in update, before drawing
//     float zoom = sync.value("zoom", musicMs, 1.0f);
#pragma once

#include "FileWatch.h"
#include "SyncTracks.h"

#include <string>

class SyncFile {
public:
    explicit SyncFile(const std::string& path);

    // Takes the file's new contents if it changed and parses; true when new tracks were taken.
    bool poll();
    float value(const std::string& name, unsigned musicMs, float fallback) const {
        return tracks.value(name, musicMs, fallback);
    }
    const SyncTracks& getTracks() const { return tracks; }
    const std::string& path() const { return watch.path(); }
    // How many times good tracks were taken, the first read included.
    unsigned loads() const { return loadCount; }
    // The last refusal as "FILE:LINE: reason" (the log line's middle), empty after a good read:
    // what the tuning overlay shows until the file is mended.
    const std::string& refusal() const { return lastRefusal; }

private:
    FileWatch watch;
    SyncTracks tracks;
    unsigned loadCount = 0;
    std::string lastRefusal;
};
