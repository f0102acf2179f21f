/*
 * Checks a tempo and grid, maps rows to rounded millisecond starts and searches back from a
 * millisecond to its row.
 */
#include "RowTiming.h"

#include <cmath>

bool RowTiming::set(double beatsPerMinute, unsigned rowsPerBeat, std::string& error) {
    if (!std::isfinite(beatsPerMinute) || beatsPerMinute <= 0 || rowsPerBeat == 0) {
        error = "the tempo and the rows a beat must be above 0";
        return false;
    }
    // Example: 240 bpm at 4 rows a beat gives 62.5 ms a row and is accepted; exactly 1 ms a row
    // still passes.
    if (60000.0 / (beatsPerMinute * rowsPerBeat) < 1.0) {
        error = "more than 1000 rows a second: two rows would share a millisecond";
        return false;
    }
    bpm = beatsPerMinute;
    rows = rowsPerBeat;
    return true;
}

unsigned RowTiming::msAtRow(uint32_t row) const {
    const double ms = std::round(static_cast<double>(row) * msPerRow());
    return ms > latestMs ? latestMs : static_cast<unsigned>(ms);
}

uint32_t RowTiming::rowAt(unsigned ms) const {
    const double estimate = std::floor(static_cast<double>(ms) / msPerRow());
    // Capped one below the largest row so that row + 1 below cannot wrap.
    uint32_t row = estimate > 4294967294.0 ? 4294967294u : static_cast<uint32_t>(estimate);
    // The rounding of row starts can put the estimate one row off either way.
    while (row > 0 && msAtRow(row) > ms)
        --row;
    // The second test stops at the clamp: at 125 ms a row, rows 691200 and 691201 both start at
    // 86400000, so lastRow is 691200.
    while (msAtRow(row + 1) <= ms && msAtRow(row + 1) > msAtRow(row))
        ++row;
    return row;
}

bool RowTiming::onRow(unsigned ms, uint32_t& row) const {
    row = rowAt(ms);
    return msAtRow(row) == ms;
}
