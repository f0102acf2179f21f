// TuningOverlay: the live-tuning readout over a demo, in the bitmap font (data/bitmapfont.png)
// on a dark panel at the top left: the music position and frames per second, the A-B loop when
// one is set, the sync file's current refusal ("FILE:LINE: reason", on a red band, wrapped to the
// screen's width) until the next good read, then the value of every sync track at the position.
// It shows only what fits on the screen: tracks beyond the last line are counted on it
// ("+99980 MORE TRACKS"), lines are cut at the right edge, so a file of 100 000 tracks costs no
// more a frame than one that fills the screen. Off until toggled (LiveTuning binds Tab). Owns its
// font; made with the window's GL context. Draws in one pass that sets up and restores the state
// it changes (matrices and matrix mode, enables, blending, colour); leaves texture 0 bound.
//
//     TuningOverlay overlay(640, 480);
//     if (key == SDLK_TAB) overlay.toggle();
//     TuningReadout readout;
//     readout.musicMs = musicMs;
//     readout.refusal = sync.refusal();
//     overlay.draw(readout, sync.getTracks());   // last in update: nothing when off
#pragma once

#include "MusicLoop.h"

#include <cstddef>
#include <string>
#include <vector>

class Bitmapfont;
class SyncTracks;

// What the overlay reads out besides the tracks.
struct TuningReadout {
    unsigned musicMs = 0;
    double framesPerSecond = 0; // 0: not shown
    std::string refusal;        // the sync file's refusal, "FILE:LINE: reason"; empty for none
    MusicLoop loop;             // shown once its start is set
};

class TuningOverlay {
public:
    // The screen size in pixels the overlay lays itself out on.
    TuningOverlay(int screenWidth, int screenHeight);
    ~TuningOverlay();
    TuningOverlay(const TuningOverlay&) = delete;
    TuningOverlay& operator=(const TuningOverlay&) = delete;

    // Shows or hides it; logs "Tuning overlay on" or "Tuning overlay off".
    void toggle();
    bool isVisible() const { return visible; }

    void draw(const TuningReadout& readout, const SyncTracks& tracks);
    // The music position and the tracks alone.
    void draw(unsigned musicMs, const SyncTracks& tracks);

    // The text lines it shows, top first, at most maxLines of at most maxColumns characters:
    // "MUSIC 12.345 S  59.9 FPS", "LOOP 3.000 - 5.000 S" (or "LOOP 3.000 - ? S" before the end
    // is set), the refusal over as many lines as it takes, then "NAME  VALUE" per track in
    // alphabetical order, the last line "+N MORE TRACKS" when they do not all fit.
    static std::vector<std::string> lines(const TuningReadout& readout, const SyncTracks& tracks,
                                          size_t maxLines = 1000, size_t maxColumns = 1000);
    // How many lines and columns fit on this overlay's screen.
    size_t maxLines() const;
    size_t maxColumns() const;

private:
    Bitmapfont* font;
    int screenWidth;
    int screenHeight;
    bool visible = false;
};
