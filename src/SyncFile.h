// SyncFile: a demo's sync-track file (SyncTracks' format), read at construction and read again
// whenever it changes while the demo runs (poll, every frame). A bad edit is refused as a
// whole: the last good tracks stay and one line names the file, the line and the reason
//   "Sync tracks: examples/nextdemo/nextdemo.sync:7: \"fast\" is not step, linear or smooth;
//    keeping the last good values"
// A missing file, or a track the file lacks, gives the caller's fallback values. Owned by the
// demo's scene; one thread.
//
// With --rocket the Rocket editor holds the tracks (RocketClient finds the demo's file by its
// path, find): while it is connected the demo draws the editor's tracks and the file is not read;
// once it goes, the file is read again when it changes. The names the demo reads are noted, so
// that a track the file lacks still appears in the editor.
//
//     SyncFile sync("examples/nextdemo/nextdemo.sync");
//     sync.poll();                                   // in update, before drawing
//     float zoom = sync.value("zoom", musicMs, 1.0f);
#pragma once

#include "FileWatch.h"
#include "SyncTracks.h"

#include <set>
#include <string>
#include <vector>

class SyncFile {
public:
    explicit SyncFile(const std::string& path);
    ~SyncFile();
    SyncFile(const SyncFile&) = delete;
    SyncFile& operator=(const SyncFile&) = delete;

    // Takes the file's new contents if it changed and parses; true when new tracks were taken.
    // Nothing while the tracks are held.
    bool poll();
    float value(const std::string& name, unsigned musicMs, float fallback) const;
    const SyncTracks& getTracks() const { return tracks; }
    const std::string& path() const { return watch.path(); }
    // How many times good tracks were taken, the first read included.
    unsigned loads() const { return loadCount; }

    // The tracks an editor set: drawn from now on, and the file is not read until release.
    void hold(const SyncTracks& edited);
    // The file is read again from the next poll (an edit made meanwhile is taken then); the held
    // tracks stay until it is.
    void release();
    bool held() const { return holding; }
    // The names value was asked for, in the order first asked.
    const std::vector<std::string>& namesRead() const { return readOrder; }
    // The live SyncFile of that path (the first made), or nullptr.
    static SyncFile* find(const std::string& path);

private:
    FileWatch watch;
    SyncTracks tracks;
    unsigned loadCount = 0;
    bool holding = false;
    mutable std::set<std::string> readNames;
    mutable std::vector<std::string> readOrder;
};
