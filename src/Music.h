// Music: the demo's one music stream, whose play position is the clock the timeline follows.
// Owned by Core. A file that cannot be opened is logged ("Failed to load ...") and the music
// then does nothing: start, pause and seek change nothing and getTime returns 0. Offline music
// (for frame-exact capture) opens no audio device: its position is exactly what seek set last.
//
// A music shorter than the timeline does not stop the demo's clock at its end: once the music has
// ended (or a seek goes past its end), getTime runs on from there in silence, on the millisecond
// tick, paused and moved by pause and seek like the music itself; the first time this happens it
// is logged once ("Music ended at N ms; the demo goes on in silence"). A seek back inside the
// music plays the music again. Music that lasts past the timeline never gets there.
//
// No music at all (an empty file name: a shader played without a soundtrack) is silence from 0
// on: the same clock on the millisecond tick from start on, paused and moved by pause and seek;
// offline it is exactly what seek set last. Only a file that fails to open keeps the clock at 0.
#pragma once

#include <cstdint>

class SoundSystem;
struct SoundStream;

// Live music plays on the sound device on its own clock; offline music opens no device and stays
// at the position seek set last (frame-exact capture).
enum class MusicMode { Live, Offline };

class Music {
public:
    explicit Music(const char* fileName, MusicMode mode = MusicMode::Live);
    ~Music();

    void start();
    // Toggles between paused and playing.
    void pause();
    // Play position in milliseconds.
    unsigned getTime();
    void seek(unsigned ms);
    // Offline music: a capture, whose frames must all be right (a part that cannot draw fails it).
    bool isOffline() const { return offline; }

private:
    // The clock past the music's end.
    unsigned overrunTime();
    void startOverrun(unsigned fromMs, bool paused);

    SoundStream* stream = nullptr;
    int channel = -1;
    SoundSystem* sound = nullptr;
    bool offline = false;
    unsigned lengthMs = 0;

    bool silence = false; // no music was asked for: the clock alone
    bool overrunning = false;
    bool overrunPaused = false;
    bool overrunLogged = false;
    unsigned overrunBaseMs = 0; // the reading when the clock last started or stopped
    uint32_t overrunTick = 0;   // the tick it last started at
};
