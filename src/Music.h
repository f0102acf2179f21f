// Music: the demo's one music stream, whose play position is the clock the timeline follows.
// Owned by Core. A file that cannot be opened is logged ("Failed to load ...") and the music
// then does nothing: start, pause and seek change nothing and getTime returns 0. Offline music
// (for frame-exact capture) opens no audio device: its position is exactly what seek set last.
#pragma once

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

private:
    SoundStream* stream = nullptr;
    int channel = -1;
    SoundSystem* sound = nullptr;
};
