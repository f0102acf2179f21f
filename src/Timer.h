// Timer: the demo clock in milliseconds, with pause, forward and rewind. Owned by Core.
// Reads never go below 0; a pause holds the time only through readings (see getTime).
#pragma once

#include <SDL.h>

class Timer {
public:
    // The tick source is SDL's millisecond counter; tests may hand in their own counter.
    using TickSource = Uint32 (*)();
    explicit Timer(TickSource ticks = SDL_GetTicks);

    int getTime();
    void restart();
    void forward(unsigned ms);
    void rewind(unsigned ms);
    void pause();

private:
    Uint32 timeBase;
    Sint32 lastTime;
    bool paused;
    TickSource ticks;
};
