// RocketTracks: tracks as the Rocket editor holds them: named, numbered in the order they were
// added, each a set of keys on whole rows. The demo's link to the editor keeps the editor's keys
// here (a track per GET_TRACK, set and deleted as the editor says), and tirv-sync reads and
// writes the editor's files through it. Converts to and from the engine's SyncTracks with a
// RowTiming; that is where rows become milliseconds. A plain value; one thread.
//
//     RocketTracks tracks;
//     size_t fade = tracks.add("fade");
//     tracks.setKey(fade, {12, 1.0f, SyncInterpolation::Smooth});
//     SyncTracks forTheDemo = tracks.toSyncTracks(timing);
#pragma once

#include "RowTiming.h"
#include "SyncTracks.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct RocketKey {
    uint32_t row;
    float value;
    SyncInterpolation way;
};

class RocketTracks {
public:
    // The index of the named track; a new name is added at the end with no keys.
    size_t add(const std::string& name);
    size_t count() const { return tracks.size(); }
    const std::string& name(size_t track) const { return tracks[track].name; }
    // Whether a track of that name was added; its index in found.
    bool find(const std::string& name, size_t& found) const;

    // A key on its row, replacing one that was there; deleting a row with no key does nothing.
    void setKey(size_t track, const RocketKey& key);
    void deleteKey(size_t track, uint32_t row);
    // Every track keeps its place and loses its keys.
    void clearKeys();
    // The keys of a track, by row.
    const std::map<uint32_t, RocketKey>& keys(size_t track) const { return tracks[track].keys; }
    size_t keyCount(size_t track) const { return tracks[track].keys.size(); }

    // The track's keys for the engine, rows turned into milliseconds (rising, as SyncTracks
    // wants).
    std::vector<SyncKey> syncKeys(size_t track, const RowTiming& timing) const;
    // Every track with keys; tracks with none are left out (the demo's fallback then holds).
    SyncTracks toSyncTracks(const RowTiming& timing) const;
    // The engine's tracks in the editor's rows, in alphabetical order. Keys between two rows are
    // refused with the reason naming the first of them, or with snap moved to the nearest row
    // (two keys on one row then: refused).
    static bool fromSyncTracks(const SyncTracks& from, const RowTiming& timing, bool snap,
                               RocketTracks& result, std::string& error);

private:
    struct Track {
        std::string name;
        std::map<uint32_t, RocketKey> keys;
    };
    std::vector<Track> tracks;
};
