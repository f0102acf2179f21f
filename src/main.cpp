// The demo's entry point: plays the TIRV demo as DemoSetup describes it, with compiled-in
// settings (DemoDefinition.h). Arguments are ignored.
// Exit status: 0 Escape or window closed, 1 the demo's end (or no scenes), 3 no window could be
// opened (no display), 4 the display was lost during the run (XConnection), 128 + n after
// signal n (SIGINT, SIGTERM or SIGHUP; StopSignals).
#include "DemoSetup.h"

#include <SDL.h> // on Windows it renames main to SDL_main, which SDL's own entry calls

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    return playDemo(tirvDemo());
}
