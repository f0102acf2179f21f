// Music: the demo's one music stream, whose play position is the clock the timeline follows.
// Owned by Core. A file that cannot be opened is logged ("Failed to load ...") and the music
// then does nothing: start, pause and seek change nothing and getTime returns 0. Offline music
// (for frame-exact capture) opens no audio device: its position is exactly what seek set last.
#pragma once

class SoundSystem;
struct SoundStream;

class Music {
public:
    explicit Music(const char* fileName, bool offline = false);
    ~Music();

    void start();
    // Toggles between paused and playing.
    void pause();
    // Play position in milliseconds.
    unsigned getTime();
    void seek(unsigned ms);

private:
    SoundStream* stream = nullptr;
    int channel = -1;
    SoundSystem* sound = nullptr;
};
