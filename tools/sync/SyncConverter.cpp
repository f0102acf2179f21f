/*
 * Converts between the engine's sync text and the Rocket editor's document or per-track files.
 * Each direction reads the whole input first: sync text through SyncTracks::parse, or the editor's
 * files, into a RocketTracks. From there it writes out either the editor's side or sync text. Sync
 * output is serialised, parsed back, and only then passed to FileReplace. Any failure stops the
 * conversion with one line in error and returns false.
 */
#include "SyncConverter.h"

#include "FileReplace.h"
#include "RocketTrackFiles.h"
#include "RocketTracks.h"
#include "RocketXml.h"
#include "SyncTextWriter.h"
#include "SyncTracks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// 64 << 20 is 67108864 bytes, matching the "64 MiB" in the message below.
const uintmax_t largestInput = 64u << 20;

bool readFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code failure;
    // The error_code overload reports a missing or unreadable path in failure instead of throwing.
    const uintmax_t size = std::filesystem::file_size(path, failure);
    if (failure) {
        error = "cannot read " + path + ": " + failure.message();
        return false;
    }
    // The size is checked before any bytes are read, so an oversized file is never loaded.
    if (size > largestInput) {
        error = path + " is over 64 MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    if (!in.is_open()) {
        error = "cannot read " + path;
        return false;
    }
    text = contents.str();
    return true;
}

bool readSync(const std::string& path, SyncTracks& tracks, std::string& error) {
    std::string text;
    if (!readFile(path, text, error))
        return false;
    int line = 0;
    std::string reason;
    if (!SyncTracks::parse(text, tracks, line, reason)) {
        // Errors are given as "path:line: reason", with line filled in by SyncTracks::parse.
        error = path + ":" + std::to_string(line) + ": " + reason;
        return false;
    }
    return true;
}

// The editor's tracks as sync text, read back before it replaces the file.
bool writeSync(const RocketTracks& tracks, const std::string& path, const RowTiming& timing,
               std::string& error) {
    for (size_t i = 0; i < tracks.count(); ++i) {
        // A key beyond timing.lastRow() could not be expressed as a time, so the whole write is
        // refused before any text is produced.
        if (!tracks.keys(i).empty() && tracks.keys(i).rbegin()->first > timing.lastRow()) {
            error = "track \"" + tracks.name(i) + "\" has a key on row " +
                    std::to_string(tracks.keys(i).rbegin()->first) +
                    ", past one day of music at this tempo";
            return false;
        }
    }
    const std::string text = SyncTextWriter::write(tracks.toSyncTracks(timing));
    SyncTracks check;
    int line = 0;
    std::string reason;
    // The produced text is parsed again; if the parser rejects its own writer's output, nothing is
    // written.
    if (!SyncTracks::parse(text, check, line, reason)) {
        error = "the tracks cannot be written as sync text: line " + std::to_string(line) + ": " +
                reason;
        return false;
    }
    return FileReplace::write(path, text, error);
}

// The row count for the editor's document, which must reach past the last key of every track.
uint32_t documentRows(const RocketTracks& tracks, const SyncConversion& how, std::string& error) {
    uint32_t last = 0;
    bool any = false;
    for (size_t i = 0; i < tracks.count(); ++i) {
        if (!tracks.keys(i).empty()) {
            last = std::max(last, tracks.keys(i).rbegin()->first);
            any = true;
        }
    }
    // An explicit --rows is returned even when it cuts off a key; the error text set here is what
    // stops syncToRocket.
    if (how.rows != 0) {
        // Rows run from 0 to rows - 1, so rows equal to the last key's row already leaves that key
        // out.
        if (any && how.rows <= last)
            error = "--rows " + std::to_string(how.rows) + " leaves out the key on row " +
                    std::to_string(last);
        return how.rows;
    }
    const uint32_t bar = 4 * how.timing.rowsPerBeat();
    // Rounds up to the bar after the last key: with 4 rows a beat, a bar is 16 rows; last row 20
    // gives (1 + 1) * 16 = 32, last row 15 gives 16, and no keys gives 16.
    return (last / bar + 1) * bar;
}

} // namespace

bool SyncConverter::syncToRocket(const std::string& syncPath, const std::string& rocketPath,
                                 const SyncConversion& how, std::string& error) {
    SyncTracks tracks;
    RocketTracks rocket;
    if (!readSync(syncPath, tracks, error) ||
        !RocketTracks::fromSyncTracks(tracks, how.timing, how.snap, rocket, error))
        return false;
    const uint32_t rows = documentRows(rocket, how, error);
    // documentRows reports through error rather than its return value, so error must still be
    // empty before writing.
    return error.empty() && FileReplace::write(rocketPath, RocketXml::write(rocket, rows), error);
}

bool SyncConverter::rocketToSync(const std::string& rocketPath, const std::string& syncPath,
                                 const SyncConversion& how, std::string& error) {
    std::string text;
    RocketTracks rocket;
    uint32_t rows = 0;
    if (!readFile(rocketPath, text, error))
        return false;
    if (!RocketXml::read(text, rocket, rows, error)) {
        // Errors from the XML reader are prefixed with the document's path.
        error = rocketPath + ": " + error;
        return false;
    }
    return writeSync(rocket, syncPath, how.timing, error);
}

bool SyncConverter::syncToTracks(const std::string& syncPath, const std::string& base,
                                 const SyncConversion& how, std::string& error) {
    SyncTracks tracks;
    RocketTracks rocket;
    // Each step runs only if the previous one succeeded, and the track files are written last.
    return readSync(syncPath, tracks, error) &&
           RocketTracks::fromSyncTracks(tracks, how.timing, how.snap, rocket, error) &&
           RocketTrackFiles::write(rocket, base, error);
}

bool SyncConverter::tracksToSync(const std::string& base, const std::string& syncPath,
                                 const SyncConversion& how, std::string& error) {
    RocketTracks rocket;
    // All track files are read before any sync text is written.
    return RocketTrackFiles::read(base, rocket, error) &&
           writeSync(rocket, syncPath, how.timing, error);
}
