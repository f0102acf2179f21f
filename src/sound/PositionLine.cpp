#include "PositionLine.h"

#include <algorithm>

namespace {
// How far back the snapshots count: long enough that a promptly taken one is always among them
// on a busy machine, short enough that the rate's error cannot add up.
const int64_t spanUs = 2000 * 1000;
// The rate is fitted only over at least this long; a shorter span keeps real time.
const int64_t rateSpanUs = 500 * 1000;
// A device clock and the counter differ by well under this (wine: 0.03 to 0.14 %).
const double maxRateError = 0.005;
// A position this far off the line is a break in it (the device skipped or fell back): ahead of
// the line at once, behind it when no snapshot of the last breakAfterUs came near the line.
const double breakUs = 4000.0;
const int64_t breakAfterUs = 1000 * 1000;
} // namespace

void PositionLine::add(int64_t atUs, int64_t heardUs) {
    if (!points.empty() && double(heardUs) - double(heardAt(atUs)) > breakUs)
        points.clear();
    points.push_back({atUs, heardUs});
    while (points.size() > 1 && points.front().atUs < atUs - spanUs)
        points.pop_front();
    fit();
    // Behind the line for a while: the points before that belong to a line that has ended.
    const int64_t recentFromUs = atUs - breakAfterUs;
    if (points.front().atUs >= recentFromUs)
        return;
    double recentBest = -1e18;
    for (const Point& point : points) {
        if (point.atUs >= recentFromUs)
            recentBest = std::max(recentBest, double(point.heardUs) - double(heardAt(point.atUs)));
    }
    if (recentBest < -breakUs) {
        while (points.front().atUs < recentFromUs)
            points.pop_front();
        fit();
    }
}

void PositionLine::fit() {
    // Offsets from the newest snapshot keep the products small.
    const Point newest = points.back();
    auto offsetOf = [&](const Point& p, double rate) {
        return double(p.heardUs - newest.heardUs) - rate * double(p.atUs - newest.atUs);
    };
    // The least-delayed snapshot of a stretch is the one furthest ahead of the line's rate.
    auto leastDelayed = [&](auto from, auto to, double rate) {
        auto best = from;
        for (auto at = from; at != to; ++at) {
            if (offsetOf(*at, rate) > offsetOf(*best, rate))
                best = at;
        }
        return best;
    };

    slope = 1.0;
    if (newest.atUs - points.front().atUs >= rateSpanUs) {
        const int64_t middleUs = points.front().atUs + (newest.atUs - points.front().atUs) / 2;
        auto split = std::find_if(points.begin(), points.end(),
                                  [&](const Point& p) { return p.atUs >= middleUs; });
        auto older = leastDelayed(points.begin(), split, 1.0);
        auto newer = leastDelayed(split, points.end(), 1.0);
        const double apart = double(newer->atUs - older->atUs);
        if (apart >= rateSpanUs / 2) {
            double fitted = double(newer->heardUs - older->heardUs) / apart;
            slope = std::clamp(fitted, 1.0 - maxRateError, 1.0 + maxRateError);
        }
    }
    anchorAtUs = newest.atUs;
    anchorHeardUs = double(newest.heardUs) +
                    offsetOf(*leastDelayed(points.begin(), points.end(), slope), slope);
}

int64_t PositionLine::heardAt(int64_t nowUs) const {
    return static_cast<int64_t>(anchorHeardUs + slope * double(nowUs - anchorAtUs));
}
