// RowTiming: rows of the Rocket editor against music time. The editor's grid counts rows:
// row = seconds × bpm / 60 × rowsPerBeat, so at 120 bpm and 4 rows a beat a row is 125 ms. The
// engine's sync keys stand at whole milliseconds, so a row's time is rounded to the nearest
// millisecond (rows of 62.5 ms start at 0, 63, 125, 188, ...); rowAt is exact against that
// rounding: rowAt(msAtRow(r)) == r for every row. Rows reach as far as the sync format's times
// (one day). A plain value; any thread.
//
//     RowTiming timing;
//     if (!timing.set(120, 4, error)) ...;   // 8 rows a second
//     timing.msAtRow(12);                     // 1500
//     timing.rowAt(1620);                     // 12 (row 13 starts at 1625)
#pragma once

#include <cstdint>
#include <string>

class RowTiming {
public:
    // The last millisecond a row may start at: the sync format's one day.
    static constexpr unsigned latestMs = 86400000;

    // 120 bpm, 4 rows a beat until set.
    RowTiming() = default;

    // Takes a tempo and a grid; refuses, with the reason, a tempo that is not a positive number or
    // rows shorter than a millisecond (more than 1000 rows a second), which would put two rows on
    // one key time.
    bool set(double beatsPerMinute, unsigned rowsPerBeat, std::string& error);

    double beatsPerMinute() const { return bpm; }
    unsigned rowsPerBeat() const { return rows; }
    double msPerRow() const { return 60000.0 / (bpm * rows); }

    // The millisecond row starts at (rows past the last are clamped to it).
    unsigned msAtRow(uint32_t row) const;
    // The row the millisecond lies in.
    uint32_t rowAt(unsigned ms) const;
    // Whether a key time falls exactly on a row's start, and which.
    bool onRow(unsigned ms, uint32_t& row) const;
    // The last row that starts no later than latestMs.
    uint32_t lastRow() const { return rowAt(latestMs); }

private:
    double bpm = 120.0;
    unsigned rows = 4;
};
