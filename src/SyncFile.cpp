#include "SyncFile.h"

#include "Debug.h"

SyncFile::SyncFile(const std::string& path) : watch(path) {
    if (!poll())
        rzDebug() << "Sync tracks: " << path << " not read; every track gives its default value"
                  << endl;
}

bool SyncFile::poll() {
    std::string text;
    if (!watch.poll(text))
        return false;
    SyncTracks parsed;
    int line = 0;
    std::string reason;
    if (!SyncTracks::parse(text, parsed, line, reason)) {
        lastRefusal = watch.path() + ":" + std::to_string(line) + ": " + reason;
        rzError() << "Sync tracks: " << lastRefusal << "; keeping the last good values" << endl;
        return false;
    }
    tracks = parsed;
    lastRefusal.clear();
    ++loadCount;
    rzDebug() << "Sync tracks: " << (loadCount == 1 ? "read " : "reloaded ")
              << tracks.names().size() << " tracks from " << watch.path() << endl;
    return true;
}
