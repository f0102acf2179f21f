// SyncFile: a demo's sync-track file (SyncTracks' format), read at construction and read again
// whenever it changes while the demo runs (poll, every frame). The file is taken only whole and
// settled (FileWatch): an edit shows about 100 ms after its last write. A bad edit is refused as
// a whole: the last good tracks stay and one line names the file, the line and the reason
//   "Sync tracks: examples/nextdemo/nextdemo.sync:7: \"fast\" is not step, linear, smooth or ramp;
//    keeping the last good values"
// Refused the same way, without a line: a file over maxBytes (1 MiB, some 70,000 keys, parsed
// in about 20 ms; the bound keeps a stray huge file from standing the demo still), and a text
// without tracks while tracks are held (blanks and comments only: as likely a slip as a wish; to
// drop every track, keep one the demo does not read). An empty file is no change at all
// (FileWatch). A missing file, or a track the file lacks, gives the caller's fallback values.
// Owned by the demo's scene; one thread.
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
    static constexpr uintmax_t maxBytes = uintmax_t(1) << 20;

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
    // The last refusal as "FILE:LINE: reason" ("FILE: reason" for the file as a whole), the
    // text of its log line; empty after a good read. The tuning overlay shows it until then.
    const std::string& refusal() const { return lastRefusal; }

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
    bool refuse(const std::string& where, const std::string& reason);

    FileWatch watch;
    SyncTracks tracks;
    unsigned loadCount = 0;
    std::string lastRefusal;
    bool holding = false;
    mutable std::set<std::string> readNames;
    mutable std::vector<std::string> readOrder;
};
