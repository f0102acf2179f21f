// RocketTrackFiles: the Rocket player's files, one per track: <base>_<name>.track, the name's
// bytes outside [A-Za-z0-9._/] written as "-" and two hex digits ("group:fade" gives
// "demo_group-3afade.track"). Each file: a 32-bit key count, then per key a 32-bit row, a 32-bit
// float and a byte of interpolation (0 step, 1 linear, 2 smooth, 3 ramp), packed, in the byte
// order of the x86 machines these players run on (little-endian, written so on any machine).
// Used by tirv-sync. A file whose size does not match its count, a negative count or row, two
// keys on one row, an interpolation over 3 or a value that is not finite within ±3e38 is refused
// with the file and the reason. Stateless; any thread.
//
//     RocketTrackFiles::write(tracks, "out/demo", error);    // out/demo_fade.track, ...
//     RocketTrackFiles::read("out/demo", tracks, error);     // every out/demo_*.track
#pragma once

#include "RocketTracks.h"

#include <string>

class RocketTrackFiles {
public:
    // The file of one track.
    static std::string path(const std::string& base, const std::string& name);
    // The track a file name (without folder) stands for, when it is "<baseName>_<...>.track".
    static bool nameOf(const std::string& fileName, const std::string& baseName, std::string& name);

    // One track's file contents, and back.
    static std::string encode(const std::map<uint32_t, RocketKey>& keys);
    static bool decode(const std::string& bytes, std::map<uint32_t, RocketKey>& keys,
                       std::string& error);

    // Every track to its file (written whole, see FileReplace).
    static bool write(const RocketTracks& tracks, const std::string& base, std::string& error);
    // Every <base>_*.track in base's folder, in the order of their names.
    static bool read(const std::string& base, RocketTracks& tracks, std::string& error);
};
