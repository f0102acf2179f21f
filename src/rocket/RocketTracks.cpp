/*
 * Keeps the editor's tracks as a vector of named maps keyed by row, found by a linear search on
 * name, and converts them to and from the engine's millisecond keys through RowTiming.
 * fromSyncTracks builds into a local RocketTracks and copies it out only when every key has found
 * a row of its own, so a refused conversion leaves result as it was.
 */
#include "RocketTracks.h"

#include "SyncTextWriter.h"

// Adding a name that is already there gives its existing index, so a repeated name never makes a
// second track.
size_t RocketTracks::add(const std::string& name) {
    size_t found = 0;
    if (find(name, found))
        return found;
    tracks.push_back({name, {}});
    return tracks.size() - 1;
}

bool RocketTracks::find(const std::string& name, size_t& found) const {
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].name == name) {
            found = i;
            return true;
        }
    }
    return false;
}

// track must be an index add returned, below count(). Keying the map by row is what makes a second
// key on a row replace the first.
void RocketTracks::setKey(size_t track, const RocketKey& key) {
    tracks[track].keys[key.row] = key;
}

void RocketTracks::deleteKey(size_t track, uint32_t row) {
    tracks[track].keys.erase(row);
}

void RocketTracks::clearKeys() {
    for (Track& track : tracks)
        track.keys.clear();
}

std::vector<SyncKey> RocketTracks::syncKeys(size_t track, const RowTiming& timing) const {
    std::vector<SyncKey> keys;
    keys.reserve(tracks[track].keys.size());
    // The map walks rows upward, so the times come out in row order.
    for (const auto& placed : tracks[track].keys)
        keys.push_back({timing.msAtRow(placed.first), placed.second.value, placed.second.way});
    return keys;
}

SyncTracks RocketTracks::toSyncTracks(const RowTiming& timing) const {
    SyncTracks result;
    for (size_t i = 0; i < tracks.size(); ++i)
        result.setTrack(tracks[i].name, syncKeys(i, timing));
    return result;
}

bool RocketTracks::fromSyncTracks(const SyncTracks& from, const RowTiming& timing, bool snap,
                                  RocketTracks& result, std::string& error) {
    RocketTracks made;
    for (const std::string& name : from.names()) {
        const size_t track = made.add(name);
        for (const SyncKey& key : *from.keys(name)) {
            uint32_t row = 0;
            const bool exact = timing.onRow(key.ms, row);
            const std::string where =
                "the key at " + SyncTextWriter::formatSeconds(key.ms) + " s of [" + name + "]";
            if (!exact && !snap) {
                error = where + " lies between rows " + std::to_string(row) + " and " +
                        std::to_string(row + 1) + " (--snap moves keys to the nearest row)";
                return false;
            }
            // Snapped: the nearer of the row it lies in and the next.
            if (!exact && key.ms - timing.msAtRow(row) > timing.msAtRow(row + 1) - key.ms)
                ++row;
            if (made.tracks[track].keys.count(row) != 0) {
                error = where + " lands on row " + std::to_string(row) + " with the key before it";
                return false;
            }
            made.setKey(track, {row, key.value, key.way});
        }
    }
    result = made;
    return true;
}
