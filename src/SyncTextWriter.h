// SyncTextWriter: writes sync tracks in the text format SyncTracks::parse reads (see
// SyncTracks.h), so that what is written reads back to the same tracks: the same names, times,
// ways and bit for bit the same values. Used when the Rocket editor saves the demo's tracks and by
// tirv-sync. The text is in a fixed form: tracks in alphabetical order, one blank line between
// them, aligned columns, no comments but the first line; writing it again after parsing gives the
// same bytes. Stateless; any thread.
//
//     std::string text = SyncTextWriter::write(tracks);   // then FileReplace::write(path, text)
#pragma once

#include <string>

class SyncTracks;
enum class SyncInterpolation;

class SyncTextWriter {
public:
    static std::string write(const SyncTracks& tracks);

    // A short decimal that the format's reader (strtod, then float) turns back into exactly this
    // float: the fewest decimals from 1e-4 to 1e9 ("-30", "0.6", "-0"), else the fewest digits
    // ("1e+30", "3.4028235e+38"). Finite values only.
    static std::string formatValue(float value);
    // Milliseconds as seconds with no trailing zeros: 1500 gives "1.5", 8000 gives "8".
    static std::string formatSeconds(unsigned ms);
    // "step", "linear", "smooth" or "ramp".
    static const char* wayName(SyncInterpolation way);
};
