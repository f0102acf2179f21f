/*
 * Ties the sync file, the frame counter, the music loop and the overlay to Core's music and timer.
 * poll runs once a frame, draw runs after the frame, and keyPressed runs on each key. readout
 * gathers the music position, the frame rate, the sync file's refusal and the loop into one
 * TuningReadout. The overlay and the V key's log lines both use that readout, so they show the
 * same values.
 */
#include "LiveTuning.h"

#include "Core.h"
#include "Debug.h"
#include "Music.h"
#include "Timer.h"

#include <cstdio>

namespace {
// Milliseconds as seconds with three decimals: 3005 gives "3.005" and 42 gives "0.042".
std::string seconds(unsigned ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u", ms / 1000, ms % 1000);
    return text;
}

unsigned musicNow() {
    return Core::getInstance()->getMusic()->getTime();
}
} // namespace

LiveTuning::LiveTuning(const std::string& syncPath, int screenWidth, int screenHeight)
    : sync(syncPath), tuningOverlay(screenWidth, screenHeight) {}

void LiveTuning::poll() {
    sync.poll();
    frameRate.frameShown(SDL_GetTicks());
    const unsigned musicMs = musicNow();
    // wraps is true only when both ends are set and the music is at or past the end.
    if (!musicLoop.wraps(musicMs))
        return;
    // As the seek keys do: the timer moves with the music.
    Core::getInstance()->getTimer()->rewind(musicMs - musicLoop.startMs());
    Core::getInstance()->getMusic()->seek(musicLoop.startMs());
}

TuningReadout LiveTuning::readout() const {
    TuningReadout readout;
    readout.musicMs = musicNow();
    readout.framesPerSecond = frameRate.perSecond();
    readout.refusal = sync.refusal();
    readout.loop = musicLoop;
    return readout;
}

void LiveTuning::draw() {
    if (!tuningOverlay.isVisible())
        return;
    tuningOverlay.draw(readout(), sync.getTracks());
}

bool LiveTuning::keyPressed(SDLKey key) {
    if (key == SDLK_TAB) {
        tuningOverlay.toggle();
        return true;
    }
    // The overlay's readout into the log, to copy values from (and for scripts to read).
    if (key == SDLK_v) {
        // A fresh readout is built here, so the log holds the values of this moment.
        for (const std::string& line : TuningOverlay::lines(readout(), sync.getTracks()))
            rzDebug() << "Tuning values: " << line << endl;
        return true;
    }
    // Tab and V act with the overlay hidden; from here on, keys need it shown.
    if (!tuningOverlay.isVisible())
        return false;
    switch (key) {
    case SDLK_a:
        // Both loop ends take the music's position at the key press.
        setLoopStart(musicNow());
        return true;
    case SDLK_b:
        setLoopEnd(musicNow());
        return true;
    case SDLK_c:
        musicLoop.clear();
        rzDebug() << "Loop cleared" << endl;
        return true;
    default:
        return false;
    }
}

void LiveTuning::setLoopStart(unsigned musicMs) {
    // This is read before setStart, which drops an end that is not after the new start; a start
    // put past the old end therefore prints the hint about B.
    const bool hadEnd = musicLoop.looping();
    musicLoop.setStart(musicMs);
    if (musicLoop.looping())
        rzDebug() << "Loop " << seconds(musicLoop.startMs()) << " - " << seconds(musicLoop.endMs())
                  << " s" << endl;
    else
        rzDebug() << "Loop start " << seconds(musicMs) << " s"
                  << (hadEnd ? " (after the end: press B for a new end)" : "") << endl;
}

void LiveTuning::setLoopEnd(unsigned musicMs) {
    // A refused end leaves the loop as it was. With no start set, the start is 0, so any end after
    // 0 is taken.
    if (!musicLoop.setEnd(musicMs)) {
        rzWarning() << "Loop end " << seconds(musicMs) << " s refused: not after the start "
                    << seconds(musicLoop.startMs()) << " s" << endl;
        return;
    }
    rzDebug() << "Loop " << seconds(musicLoop.startMs()) << " - " << seconds(musicLoop.endMs())
              << " s" << endl;
}
