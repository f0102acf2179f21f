/*
 * Keeps a registry of live instances so that find can reach one by its path, and turns each
 * settled change that poll takes into new tracks or a logged refusal. Construction registers the
 * object and does the first poll; destruction unregisters it. Between hold and release, poll does
 * nothing and value reads the held tracks.
 */
#include "SyncFile.h"

#include "Debug.h"

#include <algorithm>

namespace {
// A function-local static is built on first use, so registration works even for objects
// constructed during static initialisation.
std::vector<SyncFile*>& liveFiles() {
    static std::vector<SyncFile*> files;
    return files;
}
} // namespace

SyncFile::SyncFile(const std::string& path) : watch(path, maxBytes) {
    liveFiles().push_back(this);
    // A refusal has already logged its own line, so only a file that gave nothing is reported
    // here, and only at debug level.
    if (!poll() && lastRefusal.empty())
        rzDebug() << "Sync tracks: " << path << " not read; every track gives its default value"
                  << endl;
}

SyncFile::~SyncFile() {
    auto& files = liveFiles();
    files.erase(std::remove(files.begin(), files.end(), this), files.end());
}

SyncFile* SyncFile::find(const std::string& path) {
    for (SyncFile* file : liveFiles())
        if (file->path() == path)
            return file;
    return nullptr;
}

float SyncFile::value(const std::string& name, unsigned musicMs, float fallback) const {
    // insert reports whether the name is new, so each name enters readOrder once, at its first
    // request.
    if (readNames.insert(name).second)
        readOrder.push_back(name);
    return tracks.value(name, musicMs, fallback);
}

void SyncFile::hold(const SyncTracks& edited) {
    tracks = edited;
    holding = true;
}

void SyncFile::release() {
    holding = false;
}

bool SyncFile::poll() {
    std::string text;
    if (holding)
        return false;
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
    // This applies only while tracks are held: a first read of a file with only comments is
    // accepted and leaves zero tracks.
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
