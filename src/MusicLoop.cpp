/*
 * Keeps the end after the start whenever ended is set; each setter changes only what that rule
 * allows.
 */
#include "MusicLoop.h"

void MusicLoop::setStart(unsigned ms) {
    start = ms;
    started = true;
    if (ended && end <= start)
        ended = false;
}

bool MusicLoop::setEnd(unsigned ms) {
    if (ms <= start)
        return false;
    started = true;
    end = ms;
    ended = true;
    return true;
}

void MusicLoop::clear() {
    *this = MusicLoop();
}
