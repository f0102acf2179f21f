// LiveTuning: everything a demo needs to be tuned while it plays, in one piece for any demo's
// scene: its sync file (read again when it changes), the tuning overlay and the A-B loop of the
// music. The keys, which reach it through the scene's keyPressed:
//   Tab  shows or hides the overlay: music position, frames per second, the loop, the sync
//        file's current refusal and every track's value (TuningOverlay)
//   A    (overlay shown) the loop's start at the music position now
//   B    (overlay shown) the loop's end at the music position now: from then on the music goes
//        back to the start whenever it reaches the end, the overlay shown or not
//   C    (overlay shown) clears the loop
//   V    the overlay's lines into the log, shown or not, each after "Tuning values: " (the
//        music position, then a track and its value a line): to copy values from, for scripts
// A, B and C do nothing while the overlay is hidden, so a demo as shipped plays as made and a
// capture (which presses no key) is never looped. No engine key is among them. Each change is
// logged ("Loop 3.000 - 5.000 s", "Loop cleared"). Owned by the demo's scene, made once the
// window exists (the overlay loads its font); needs Core's music and timer. One thread.
//
//     LiveTuning tuning(demo.syncPath, width, height);      // a member of the scene
//     void update() {
//         tuning.poll();                                    // first: may move the music
//         unsigned musicMs = Core::getInstance()->getMusic()->getTime();
//         float zoom = tuning.value("zoom", musicMs, 1.0f);
//         ...                                               // draw the frame
//         tuning.draw();                                    // last: over everything
//     }
//     void keyPressed(SDLKey key) { tuning.keyPressed(key); }
#pragma once

#include "FrameRate.h"
#include "MusicLoop.h"
#include "SyncFile.h"
#include "TuningOverlay.h"

#include <SDL.h>
#include <string>

class LiveTuning {
public:
    LiveTuning(const std::string& syncPath, int screenWidth, int screenHeight);

    // Once a frame, first in update: takes an edit of the sync file, counts the frame for the
    // frame rate and, at or past the loop's end, moves the music (and the timer with it) back to
    // the loop's start.
    void poll();
    // Last in update: the overlay over the frame, nothing while it is hidden.
    void draw();
    // Tab and V, and A, B, C while the overlay shows; returns whether the key was one of these.
    bool keyPressed(SDLKey key);

    float value(const std::string& name, unsigned musicMs, float fallback) const {
        return sync.value(name, musicMs, fallback);
    }
    const SyncFile& syncFile() const { return sync; }
    const MusicLoop& loop() const { return musicLoop; }
    const TuningOverlay& overlay() const { return tuningOverlay; }

private:
    TuningReadout readout() const;
    void setLoopStart(unsigned musicMs);
    void setLoopEnd(unsigned musicMs);

    SyncFile sync;
    TuningOverlay tuningOverlay;
    MusicLoop musicLoop;
    FrameRate frameRate;
};
