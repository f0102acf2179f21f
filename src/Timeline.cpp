/*
 * Keeps each placing of a part as a span in parts, with an active flag telling whether the part
 * has been entered and not yet left. drawAt compares every span with the music position in three
 * passes (leaves, enters, draws) and ends the run once the position is past endAt's. While drawAt
 * runs, add goes into arriving, which joins parts only after the passes, so no pass walks a vector
 * that grows.
 */
#include "Timeline.h"

#include "Core.h"
#include "Debug.h"
#include "Music.h"

void Timeline::add(unsigned startMs, unsigned endMs, Part* part) {
    // A span without length is still stored after the error line; inside never lets it be entered.
    if (endMs <= startMs)
        rzError() << "Timeline: a part from " << startMs << " ms to " << endMs
                  << " ms has no length and is never drawn" << endl;
    else if (overlapsAPlacing(startMs, endMs, part)) {
        rzError() << "Timeline: a part from " << startMs << " ms to " << endMs
                  << " ms overlaps a span the same part already has; not placed" << endl;
        return;
    }
    // The vector drawAt walks must not grow under it.
    std::vector<Placed>& into = drawing ? arriving : parts;
    into.push_back({startMs, endMs, part, false});
}

// Half-open test: [0, 8000) and [8000, 16000) do not overlap, since 8000 < 8000 fails; spans
// without length never count.
bool Timeline::overlapsAPlacing(unsigned startMs, unsigned endMs, const Part* part) const {
    for (const std::vector<Placed>* placings : {&parts, &arriving})
        for (const Placed& placed : *placings)
            if (placed.part == part && placed.startMs < placed.endMs && startMs < placed.endMs &&
                placed.startMs < endMs)
                return true;
    return false;
}

void Timeline::endAt(unsigned lastMsToDraw, int status) {
    hasEnd = true;
    lastMs = lastMsToDraw;
    endStatus = status;
}

void Timeline::update() {
    drawAt(Core::getInstance()->getMusic()->getTime());
}

bool Timeline::inside(const Placed& placed, unsigned musicMs) const {
    if (musicMs < placed.startMs || placed.endMs <= placed.startMs)
        return false;
    // Example: with endAt(16000, 0) and add(8000, 16000, p), p is still drawn at 16000, with
    // progress 1.
    const bool lastFrameOfTheDemo = hasEnd && musicMs == lastMs && placed.endMs == lastMs;
    return musicMs < placed.endMs || lastFrameOfTheDemo;
}

void Timeline::drawAt(unsigned musicMs) {
    drawing = true;
    const bool past = ended(musicMs);
    // Leaving first, newest first, so that a part entering finds the state the others left.
    for (auto placed = parts.rbegin(); placed != parts.rend(); ++placed) {
        if (placed->active && (past || !inside(*placed, musicMs))) {
            placed->active = false;
            placed->part->leave();
        }
    }
    if (past) {
        Core::getInstance()->endRun(endStatus);
    } else {
        for (Placed& placed : parts) {
            if (inside(placed, musicMs) && !placed.active) {
                placed.active = true;
                placed.part->enter();
            }
        }
        for (Placed& placed : parts) {
            if (!placed.active)
                continue;
            PartTime time;
            time.musicMs = musicMs;
            time.localMs = musicMs - placed.startMs;
            time.seconds = time.localMs / 1000.0f;
            const float length = static_cast<float>(placed.endMs - placed.startMs);
            // Example: span 8000..16000 at 12000 gives localMs 4000, seconds 4, progress 0.5. An
            // open end would give a huge length, so its progress is fixed at 0.
            time.progress = placed.endMs == untilTheEnd ? 0.0f : time.localMs / length;
            placed.part->draw(time);
        }
    }
    drawing = false;
    parts.insert(parts.end(), arriving.begin(), arriving.end());
    arriving.clear();
}

std::vector<Part*> Timeline::activeParts() const {
    std::vector<Part*> active;
    for (const Placed& placed : parts)
        if (placed.active)
            active.push_back(placed.part);
    return active;
}
