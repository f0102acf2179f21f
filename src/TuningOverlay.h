// TuningOverlay: the live-tuning readout over a demo: the music position and the value of every
// sync track at it, in the bitmap font (data/bitmapfont.png) on a dark panel at the top left.
// Off until toggled (a demo binds a key to toggle; the next demo uses Tab). Owns its font;
// made with the window's GL context. Draws in one pass that sets up and restores the state it
// changes (matrices and matrix mode, enables, blending, colour); leaves texture 0 bound.
//
//     TuningOverlay overlay(640, 480);
//     if (key == SDLK_TAB) overlay.toggle();
//     overlay.draw(musicMs, sync.getTracks());   // last in update: nothing when off
#pragma once

#include <string>
#include <vector>

class Bitmapfont;
class SyncTracks;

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

    void draw(unsigned musicMs, const SyncTracks& tracks);
    // The text lines it shows, top first: "MUSIC 12.345 S", then "NAME  VALUE" per track.
    static std::vector<std::string> lines(unsigned musicMs, const SyncTracks& tracks);

private:
    Bitmapfont* font;
    int screenWidth;
    int screenHeight;
    bool visible = false;
};
