#include "SyncFile.h"

#include "Debug.h"

SyncFile::SyncFile(const std::string& path) : watch(path, maxBytes) {
    if (!poll() && lastRefusal.empty())
        rzDebug() << "Sync tracks: " << path << " not read; every track gives its default value"
                  << endl;
}

bool SyncFile::poll() {
    std::string text;
    const FileWatch::Change change = watch.check(text);
    if (change == FileWatch::Change::TooLarge)
        return refuse(watch.path(), std::to_string(watch.size()) + " bytes, more than the " +
                                        std::to_string(maxBytes) + " (1 MiB) a sync file may hold");
    if (change != FileWatch::Change::Taken)
        return false;
    SyncTracks parsed;
    int line = 0;
    std::string reason;
    if (!SyncTracks::parse(text, parsed, line, reason))
        return refuse(watch.path() + ":" + std::to_string(line), reason);
    if (parsed.names().empty() && !tracks.names().empty())
        return refuse(watch.path(), "no tracks in the file");
    tracks = parsed;
    lastRefusal.clear();
    ++loadCount;
    rzDebug() << "Sync tracks: " << (loadCount == 1 ? "read " : "reloaded ")
              << tracks.names().size() << " tracks from " << watch.path() << endl;
    return true;
}

bool SyncFile::refuse(const std::string& where, const std::string& reason) {
    lastRefusal = where + ": " + reason;
    rzError() << "Sync tracks: " << lastRefusal << "; keeping the last good values" << endl;
    return false;
}
