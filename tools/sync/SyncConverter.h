// SyncConverter: tirv-sync's conversions between the engine's sync text and the Rocket
// editor's files, each way, losing nothing of the four key types: the editor's document
// (RocketXml) and the player's per-track files (RocketTrackFiles). Rows and seconds meet
// through the demo's tempo and rows a beat (RowTiming). Every conversion reads all its input
// and checks it before it writes anything; the written text is read back and compared before it
// replaces a file (FileReplace). Failures give one line of reason. Stateless; any thread.
#pragma once

#include "RowTiming.h"

#include <cstdint>
#include <string>

struct SyncConversion {
    RowTiming timing;
    bool snap = false; // move keys between rows to the nearest row instead of refusing
    uint32_t rows = 0; // the editor document's rows; 0: to the bar after the last key
};

class SyncConverter {
public:
    static bool syncToRocket(const std::string& syncPath, const std::string& rocketPath,
                             const SyncConversion& how, std::string& error);
    static bool rocketToSync(const std::string& rocketPath, const std::string& syncPath,
                             const SyncConversion& how, std::string& error);
    static bool syncToTracks(const std::string& syncPath, const std::string& base,
                             const SyncConversion& how, std::string& error);
    static bool tracksToSync(const std::string& base, const std::string& syncPath,
                             const SyncConversion& how, std::string& error);
};
