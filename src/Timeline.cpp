#include "Timeline.h"

#include "Core.h"
#include "Debug.h"
#include "Music.h"

void Timeline::add(unsigned startMs, unsigned endMs, Part* part) {
    if (endMs <= startMs)
        rzError() << "Timeline: a part from " << startMs << " ms to " << endMs
                  << " ms has no length and is never drawn" << endl;
    parts.push_back({startMs, endMs, part, false});
}

void Timeline::endAt(unsigned lastMsToDraw, int status) {
    hasEnd = true;
    lastMs = lastMsToDraw;
    endStatus = status;
}

void Timeline::update() {
    drawAt(Core::getInstance()->getMusic()->getTime());
}

void Timeline::drawAt(unsigned musicMs) {
    const bool past = ended(musicMs);
    // Leaving first, newest first, so that a part entering finds the state the others left.
    for (auto placed = parts.rbegin(); placed != parts.rend(); ++placed) {
        const bool inside = !past && musicMs >= placed->startMs && musicMs < placed->endMs;
        if (placed->active && !inside) {
            placed->active = false;
            placed->part->leave();
        }
    }
    if (past) {
        Core::getInstance()->endRun(endStatus);
        return;
    }
    for (Placed& placed : parts) {
        const bool inside = musicMs >= placed.startMs && musicMs < placed.endMs;
        if (inside && !placed.active) {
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
        time.progress = static_cast<float>(time.localMs) / (placed.endMs - placed.startMs);
        placed.part->draw(time);
    }
}

std::vector<Part*> Timeline::activeParts() const {
    std::vector<Part*> active;
    for (const Placed& placed : parts)
        if (placed.active)
            active.push_back(placed.part);
    return active;
}
