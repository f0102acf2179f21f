/*
 * Demo time is ticks minus timeBase; forward and rewind shift the base, or the held time while
 * paused, and then read once.
 */
#include "Timer.h"

#include "Debug.h"

Timer::Timer(TickSource ticks) : timeBase(0), lastTime(0), paused(false), ticks(ticks) {}

int Timer::getTime() {
    Uint32 now = ticks();
    // Unsigned subtraction wraps, so a base past now reads as negative: ticks 5000 after the base
    // was rewound to 6000 gives -1000.
    Sint32 t = static_cast<Sint32>(now - timeBase);
    if (t < 0) {
        // The base lies in the future (rewound past 0): demo time restarts from 0 now.
        timeBase = now;
        lastTime = 0;
        t = 0;
    }
    if (paused) {
        // Moves the base along with the ticks so that, once unpaused, time resumes from lastTime.
        timeBase = ticks() - static_cast<Uint32>(lastTime);
        t = lastTime;
    } else {
        lastTime = t;
    }
    return t < 0 ? 0 : t;
}

void Timer::restart() {
    timeBase = ticks();
    rzDebug() << "timeBase set to " << timeBase << endl;
}

void Timer::forward(unsigned ms) {
    if (paused)
        lastTime = static_cast<Sint32>(static_cast<Uint32>(lastTime) + ms);
    else
        timeBase -= ms;
    int now = getTime();
    rzDebug() << "Forwarded to: " << now << endl;
}

void Timer::rewind(unsigned ms) {
    if (paused)
        lastTime = static_cast<Sint32>(static_cast<Uint32>(lastTime) - ms);
    else
        timeBase += ms;
    int now = getTime();
    rzDebug() << "Rewinded to: " << now << endl;
}

void Timer::pause() {
    paused = !paused;
}
