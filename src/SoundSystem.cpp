// Interim: silent clock only, until the device-backed stream lands.
#include "SoundSystem.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

struct SoundStream {
    OggVorbis_File file;
    Uint32 baseTick = 0;
    unsigned heldMs = 0;
    bool playing = false;
    bool paused = false;
};

SoundSystem::SoundSystem() {}
SoundSystem::~SoundSystem() {}
bool SoundSystem::init(int) { return SDL_InitSubSystem(SDL_INIT_TIMER) == 0; }
void SoundSystem::close() {}

SoundStream* SoundSystem::openStream(const char* path) {
    SoundStream* s = new SoundStream();
    if (ov_fopen(path, &s->file) != 0) {
        delete s;
        return nullptr;
    }
    return s;
}

void SoundSystem::closeStream(SoundStream* s) {
    if (!s)
        return;
    ov_clear(&s->file);
    delete s;
}

static SoundStream* current = nullptr;

int SoundSystem::play(SoundStream* s) {
    s->playing = true;
    s->baseTick = SDL_GetTicks();
    current = s;
    return 0;
}
bool SoundSystem::getPaused(int) { return current && current->paused; }
void SoundSystem::setPaused(int, bool p) {
    if (!current)
        return;
    if (p && !current->paused)
        current->heldMs = getTimeMs(current);
    if (!p && current->paused)
        current->baseTick = SDL_GetTicks() - current->heldMs;
    current->paused = p;
}
unsigned SoundSystem::getTimeMs(SoundStream* s) {
    if (!s->playing || s->paused)
        return s->heldMs;
    return SDL_GetTicks() - s->baseTick;
}
void SoundSystem::setTimeMs(SoundStream* s, unsigned ms) {
    if (ms >= 0x80000000u)
        ms = 0;
    s->heldMs = ms;
    s->baseTick = SDL_GetTicks() - ms;
}
int SoundSystem::getLengthMs(SoundStream* s) { return (int)(ov_time_total(&s->file, -1) * 1000); }
int SoundSystem::getLengthBytes(SoundStream*) { return 0; }
const char* SoundSystem::getDriverName(int) { return "silent"; }
int SoundSystem::getOutputRate() { return 44100; }
