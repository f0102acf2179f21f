/*
 * Turns tracks into text: a heading line, then for each track a bracketed name and one padded line
 * per key giving seconds, value and way. Each value is formatted by trying ever longer forms until
 * parsing it back, as the reader does, gives the same bits.
 */
#include "SyncTextWriter.h"

#include "SyncTracks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const heading = "# Sync tracks: [name], then per key: seconds of music, value, and "
                            "step, linear, smooth or ramp\n";

// The reader's own path: strtod to double, then to float.
bool readsBackAs(const char* text, float value) {
    const float back = static_cast<float>(std::strtod(text, nullptr));
    // Bits are compared rather than using ==, so -0 and 0 differ and -0 is written as "-0".
    return std::memcmp(&back, &value, sizeof value) == 0;
}

} // namespace

std::string SyncTextWriter::formatValue(float value) {
    char text[64];
    // Plain decimals where they stay short ("-30", "0.15"), else the shortest exponent form.
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e9)) {
        // For 0.15f, "0" and "0.2" fail to read back, and two decimals give "0.15", which is
        // taken.
        for (int decimals = 0; decimals <= 9; ++decimals) {
            std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
            if (readsBackAs(text, value))
                return text;
        }
    }
    // Outside that range, or when nine decimals were not enough, significant digits are tried
    // instead; nine suffice for any finite float.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (readsBackAs(text, value))
            return text;
    }
    // A float widened to double is exact, and 17 digits give that double back exactly.
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    return text;
}

std::string SyncTextWriter::formatSeconds(unsigned ms) {
    char text[24];
    std::snprintf(text, sizeof text, "%u.%03u", ms / 1000, ms % 1000);
    std::string seconds = text;
    // 8000 prints as "8.000"; the zeros go, then the bare point, leaving "8". 0 ms likewise
    // becomes "0".
    while (seconds.back() == '0')
        seconds.pop_back();
    if (seconds.back() == '.')
        seconds.pop_back();
    return seconds;
}

const char* SyncTextWriter::wayName(SyncInterpolation way) {
    switch (way) {
    case SyncInterpolation::Step:
        return "step";
    case SyncInterpolation::Linear:
        return "linear";
    case SyncInterpolation::Smooth:
        return "smooth";
    case SyncInterpolation::Ramp:
        return "ramp";
    }
    // Reached only for a value outside the four enumerators.
    return "step";
}

std::string SyncTextWriter::write(const SyncTracks& tracks) {
    std::string text = heading;
    for (const std::string& name : tracks.names()) {
        text += "\n[" + name + "]\n";
        for (const SyncKey& key : *tracks.keys(name)) {
            char line[96];
            // Padding aligns the columns; a field longer than its width is not cut and pushes the
            // rest of the line right.
            std::snprintf(line, sizeof line, "%-9s %-15s %s\n", formatSeconds(key.ms).c_str(),
                          formatValue(key.value).c_str(), wayName(key.way));
            text += line;
        }
    }
    return text;
}
