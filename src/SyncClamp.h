// clampedValue: a sync-track value brought into the range a part can use before it becomes a
// size, an index or an int (an int cannot hold 3e38; a negative size is a GL error). Sync tracks
// give any finite float (SyncTracks.h); a NaN from a part's own arithmetic gives lowest.
//
//     const int y = static_cast<int>(clampedValue(sync.value("title.y", ms, 300), -480, 960));
#pragma once

inline float clampedValue(float value, float lowest, float highest) {
    if (!(value >= lowest))
        return lowest;
    return value > highest ? highest : value;
}
