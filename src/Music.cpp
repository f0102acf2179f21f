/*
 * Wraps one SoundSystem stream and its channel, and keeps a second clock, the overrun, on SDL's
 * millisecond tick for time past the stream's end or for no music at all. getTime reads the stream
 * while it is inside its length and switches to the overrun once it reaches the end. seek, start
 * and pause restart the overrun from a reading through startOverrun, so the clock goes on without
 * a jump. Offline, the stream is never overrun: its position is returned as it stands.
 */
#include "Music.h"

#include "Debug.h"
#include "SoundSystem.h"

#include <SDL.h>

#include <algorithm>

namespace {
const int mixingRate = 44100;
// The sound layer takes seek targets from here on as negatives that wrapped around (to 0).
const unsigned wrappedNegative = 0x80000000u;
} // namespace

Music::Music(const char* fileName, MusicMode mode) : offline(mode == MusicMode::Offline) {
    // A channel below 0 means nothing has played yet; getTime then returns the stream's position
    // as it is.
    channel = -1;
    sound = new SoundSystem();
    if (mode == MusicMode::Offline)
        sound->initOffline(mixingRate);
    else
        sound->init(mixingRate);
    // Silence is marked as logged and paused, so no end-of-music warning is written and the clock
    // holds at 0 until start or seek.
    if (fileName[0] == '\0') {
        rzDebug() << "No music: the clock runs on silence" << endl;
        silence = true;
        overrunLogged = true;
        overrunPaused = true;
        return;
    }
    rzDebug() << "Loading " << fileName << endl;
    stream = sound->openStream(fileName);
    if (stream == nullptr) {
        rzError() << "Failed to load " << fileName << endl;
        return;
    }
    lengthMs = static_cast<unsigned>(std::max(sound->getLengthMs(stream), 0));
    rzDebug() << "\"" << fileName << "\" was successfully loaded." << endl;
    rzDebug() << "\tLength (ms): " << sound->getLengthMs(stream) << endl;
    rzDebug() << "\tLength (bytes): " << sound->getLengthBytes(stream) << endl;
    rzDebug() << "\tDriver name: " << sound->getDriverName(0) << endl;
    rzDebug() << "\tOutput rate: " << sound->getOutputRate() << endl;
}

Music::~Music() {
    sound->closeStream(stream);
    sound->close();
    delete sound;
}

void Music::start() {
    rzDebug() << "Music::start()" << endl;
    // Offline silence never starts the tick; its clock moves only by seek.
    if (silence && !offline)
        startOverrun(overrunTime(), false);
    if (stream != nullptr)
        channel = sound->play(stream);
}

void Music::pause() {
    rzDebug() << "Music::pause()" << endl;
    if (silence) {
        startOverrun(overrunTime(), !overrunPaused);
        return;
    }
    // The current paused state decides which way the toggle goes.
    bool pausing = !sound->getPaused(channel);
    // A running overrun is restarted from its reading now with the new paused state, so it freezes
    // or resumes where it stands.
    if (overrunning)
        startOverrun(overrunTime(), pausing);
    sound->setPaused(channel, pausing);
}

unsigned Music::getTime() {
    if (silence)
        return overrunTime();
    if (stream == nullptr)
        return 0;
    unsigned position = sound->getTimeMs(stream);
    // Offline the position is exactly what was set, past the end too.
    if (offline || channel < 0 || position < lengthMs) {
        overrunning = false;
        return position;
    }
    // The first reading at or past the end starts the overrun from lengthMs and not from the
    // position read. With a length of 60000 and a reading of 60030, the clock goes on from 60000.
    if (!overrunning)
        startOverrun(lengthMs, sound->getPaused(channel));
    return overrunTime();
}

void Music::seek(unsigned ms) {
    if (silence) {
        // A target at or past wrappedNegative is a wrapped negative and is taken as 0: 0 minus 500
        // wraps to 4294966796, which becomes 0.
        startOverrun(ms < wrappedNegative ? ms : 0, overrunPaused);
        return;
    }
    if (stream == nullptr)
        return;
    sound->setTimeMs(stream, ms);
    overrunning = false;
    // A live seek past the end on a started channel overruns from the target. A seek inside the
    // length leaves overrunning false, so getTime reads the stream again.
    if (!offline && channel >= 0 && ms < wrappedNegative && ms >= lengthMs)
        startOverrun(ms, sound->getPaused(channel));
}

void Music::startOverrun(unsigned fromMs, bool paused) {
    if (!overrunLogged) {
        rzWarning() << "Music ended at " << lengthMs << " ms; the demo goes on in silence" << endl;
        overrunLogged = true;
    }
    overrunning = true;
    overrunPaused = paused;
    overrunBaseMs = fromMs;
    overrunTick = SDL_GetTicks();
}

unsigned Music::overrunTime() {
    if (overrunPaused)
        return overrunBaseMs;
    // The tick difference is taken in 32 bits, so it stays right when SDL_GetTicks wraps. It is
    // then added in 64 bits and capped below wrappedNegative, so seek never takes a reading as a
    // wrapped negative.
    uint64_t reading = uint64_t(overrunBaseMs) + uint32_t(SDL_GetTicks() - overrunTick);
    return static_cast<unsigned>(std::min<uint64_t>(reading, wrappedNegative - 1));
}
