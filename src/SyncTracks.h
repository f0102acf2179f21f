// SyncTracks: named tracks of keyframes over music time, read from a small text format, for the
// parameters of a demo that are tuned by hand while it plays. A value type: parse fills a fresh
// set or reports the first bad line, so a caller keeps its old tracks after a bad edit. No
// state beyond the keys; any thread, one at a time.
//
// The format, one track per block; blank lines and text after '#' are ignored:
//
//     [zoom]                  a track name: letters, digits, '.', '_', '-' or ':' (an editor's
//                               "group:track")
//     0      1.0   smooth     seconds of music, the value, how it goes on to the next key:
//     4.5    2.0   linear       step (holds until the next key), linear, smooth (eases in/out),
//     6      3.0   ramp         ramp (starts slowly and speeds up: the square of the way along)
//     8      1.0   step       times rise strictly within a track; the last key's way is unused
//
// Before its first key a track holds the first value, after its last key the last value.
//
// Accepted: times from 0 to 86400 s (kept to the millisecond), values of a float's finite range
// (-3.4e38 to 3.4e38); between any two accepted keys the value is finite and lies between
// theirs. A part that turns a value into a size or an index still clamps it to what it can use.
// The text is UTF-8 or ASCII; a byte order mark at its start is skipped, and a NUL byte anywhere
// refuses the text (a file being written often shows zeros). A reason quotes at most 32 bytes of
// the file, any byte outside printable ASCII as \xNN, so that a log line stays short and inert.
// SyncTextWriter writes this format back; the tracks the Rocket editor edits are set whole
// (setTrack).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// In the order the Rocket editor numbers them (0 to 3).
enum class SyncInterpolation { Step, Linear, Smooth, Ramp };

struct SyncKey {
    unsigned ms;
    float value;
    SyncInterpolation way;
};

class SyncTrack {
public:
    // Keys must rise in time; SyncTracks::parse makes sure of it.
    explicit SyncTrack(std::vector<SyncKey> keys) : keys(std::move(keys)) {}
    float valueAt(unsigned musicMs) const;
    const std::vector<SyncKey>& getKeys() const { return keys; }

private:
    std::vector<SyncKey> keys;
};

class SyncTracks {
public:
    // On success fills tracks and returns true; otherwise leaves tracks alone and sets the line
    // (counting from 1) and the reason of the first fault.
    static bool parse(const std::string& text, SyncTracks& tracks, int& line, std::string& reason);

    bool has(const std::string& name) const { return tracks.count(name) != 0; }
    // The track's value at the music position, or fallback for a track that is not there.
    float value(const std::string& name, unsigned musicMs, float fallback) const;
    // Track names in alphabetical order.
    std::vector<std::string> names() const;
    // The first limit of them, for a readout that shows only what fits.
    std::vector<std::string> names(size_t limit) const;
    size_t size() const { return tracks.size(); }
    // The track's keys, or nullptr for a track that is not there.
    const std::vector<SyncKey>* keys(const std::string& name) const;
    // Replaces a track's keys (rising in time, as parse makes them); no keys removes the track.
    void setTrack(const std::string& name, std::vector<SyncKey> keys);

private:
    std::map<std::string, SyncTrack> tracks;
};
