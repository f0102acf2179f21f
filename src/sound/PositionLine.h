// PositionLine: a device's play position that moves in steps and is stamped when it is asked for,
// read as a line. wine's WASAPI position advances in steps of its mixing period (10 ms), at the
// engine's event, and reports the time of the call as its time: a snapshot taken late (a busy
// machine wakes the output thread milliseconds after the event) shows the position of the step
// at a later time, so the sound seems to be heard later than it is. Each snapshot is therefore a
// lower bound of where the line of what is heard runs, and the line is fitted over the last two
// seconds of snapshots as their upper envelope: its slope from the least-delayed snapshot of each
// half of that span (the device's rate against the counter is not exactly 1), its height from the
// least-delayed snapshot of all. One snapshot taken promptly in a while is enough; late ones do
// not pull the line down.
// A position more than 4 ms ahead of the line, or one where no snapshot of the last second came
// within 4 ms of it, is a break (the device skipped, or fell back): the line starts again from
// the snapshots after it. A new stream, or a position that stood still (a stall), starts the fit
// afresh with reset(). Plain arithmetic that cannot fail. Not thread-safe: the output calls it
// under its lock.
//
//   PositionLine line;
//   line.add(callUs, positionUs);   // each time the position has moved
//   clock.snapshot(nowUs, line.heardAt(nowUs), true, nowUs);
#pragma once

#include <cstdint>
#include <deque>

class PositionLine {
public:
    // Forgets every snapshot: the next one starts a new line.
    void reset() { points.clear(); }
    // The position read was heardUs (microseconds of the stream) at the call's time atUs.
    void add(int64_t atUs, int64_t heardUs);
    bool empty() const { return points.empty(); }
    // The position heard at nowUs by the line; with a single snapshot, that one run on at real
    // time. Undefined while empty.
    int64_t heardAt(int64_t nowUs) const;

private:
    struct Point {
        int64_t atUs;
        int64_t heardUs;
    };
    void fit();

    std::deque<Point> points;
    // The line: heard = anchorHeardUs + slope * (now - anchorAtUs).
    int64_t anchorAtUs = 0;
    double anchorHeardUs = 0.0;
    double slope = 1.0;
};
