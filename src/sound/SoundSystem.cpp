#include "SoundSystem.h"

#include "Debug.h"
#include "OfflineOutput.h"
#include "SdlAudioOutput.h"
#include "SilentOutput.h"
#include "SoundObserver.h"
#include "SoundStream.h"
#include "SystemOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// There is one stream playing at a time, and so one channel.
const int streamChannel = 0;

enum class Choice { Server, Sdl, Silent };

bool askedByName(const char* output) {
    const char* asked = std::getenv("TIRV_SOUND_OUTPUT");
    return asked != nullptr && std::strcmp(asked, output) == 0;
}

#ifndef __EMSCRIPTEN__
// Whether the SDL driver the user named reaches no sound server: one that plays to nothing, to a
// file, or to an OSS device. Left to choose, SDL tries the server's own driver first.
bool sdlDriverPassesTheServerBy() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver == nullptr)
        return false;
    for (const char* passesBy : {"dummy", "disk", "dsp"}) {
        if (std::strcmp(driver, passesBy) == 0)
            return true;
    }
    return false;
}
#endif

// TIRV_SOUND_OUTPUT names the first output to try; a user's SDL_AUDIODRIVER asks for SDL audio.
Choice firstChoice() {
    if (askedByName("server"))
        return Choice::Server;
    if (askedByName("sdl"))
        return Choice::Sdl;
    if (askedByName("silent"))
        return Choice::Silent;
    const char* sdlDriver = std::getenv("SDL_AUDIODRIVER");
    if (sdlDriver != nullptr && *sdlDriver != '\0')
        return Choice::Sdl;
    return Choice::Server;
}
} // namespace

// Keeps the output's thread out while it lives.
class SoundSystem::AudioLock {
public:
    explicit AudioLock(const SoundSystem& sound) : output(sound.output.get()) {
        if (output != nullptr)
            output->lock();
    }
    ~AudioLock() {
        if (output != nullptr)
            output->unlock();
    }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    SoundOutput* output;
};

SoundSystem::SoundSystem() {}

SoundSystem::~SoundSystem() {
    close();
    // Streams their owner never closed.
    for (SoundStream* stream : streams)
        delete stream;
}

bool SoundSystem::init(int rate) {
    close();
    outputRate = rate > 0 ? rate : 44100;
    openChosenOutput();
    return true;
}

bool SoundSystem::openChosenOutput() {
    Choice choice = firstChoice();
#ifdef __EMSCRIPTEN__
    if (choice == Choice::Server)
        choice = Choice::Sdl; // the browser's SDL audio is Web Audio
#else
    if (choice == Choice::Server) {
        SystemOutputFailure failure;
        output = openSystemOutput(*this, outputRate, failure);
        if (output != nullptr)
            return true;
        choice = Choice::Sdl;
        if (failure.unresponsive && !sdlDriverPassesTheServerBy()) {
            // SDL's server driver, and ALSA's default device (the server's plugin on a desktop
            // that runs one), would wait on the same server with no time limit of their own.
            rzWarning() << "No sound server (" << failure.why
                        << "); SDL audio would wait on it too: playing silently" << endl;
            choice = Choice::Silent;
        } else if (failure.unresponsive || askedByName("server")) {
            // Asked for by name, or there but mute, it is worth a line; no server is the usual
            // case.
            rzWarning() << "No sound server (" << failure.why << "); trying SDL audio" << endl;
        }
    }
#endif
    if (choice == Choice::Sdl) {
        output = SdlAudioOutput::open(*this, outputRate);
        if (output != nullptr)
            return true;
    }
    output = std::make_unique<SilentOutput>(static_cast<OutputMixer&>(*this), outputRate);
    return true;
}

void SoundSystem::initOffline(int rate) {
    close();
    outputRate = rate > 0 ? rate : 44100;
    output = std::make_unique<OfflineOutput>();
    offlineMs = 0;
}

void SoundSystem::mixOffline(int16_t* out, int frames) {
    if (output == nullptr || !output->isOffline() || frames <= 0)
        return;
    mix(out, frames, 0);
}

void SoundSystem::close() {
    // The output's thread stops here, before any stream it mixes from can go.
    output.reset();
}

void SoundSystem::replaceLostOutput() {
    if (output == nullptr)
        return;
    double ms = 0.0;
    {
        AudioLock lock(*this);
        if (!output->lost())
            return;
        if (active != nullptr && !output->audibleMs(ms))
            ms = active->positionMs(SDL_GetTicks());
    }
    output.reset();
    rzWarning() << "Sound server lost; the music goes on silently from "
                << static_cast<unsigned>(ms) << " ms" << endl;
    output = std::make_unique<SilentOutput>(static_cast<OutputMixer&>(*this), outputRate);
    if (active == nullptr)
        return;
    // Restarted where it was heard last, on the silent output's clock.
    uint32_t tick = SDL_GetTicks();
    active->holdClock(ms);
    if (!active->isPaused()) {
        active->setPaused(true, tick);
        active->setPaused(false, tick);
    }
}

SoundStream* SoundSystem::openStream(const char* path) {
    if (path == nullptr)
        return nullptr;
    SoundStream* stream = new SoundStream();
    if (!stream->open(path, outputRate)) {
        delete stream;
        return nullptr;
    }
    streams.push_back(stream);
    return stream;
}

void SoundSystem::closeStream(SoundStream* stream) {
    auto found = std::find(streams.begin(), streams.end(), stream);
    if (found == streams.end())
        return;
    streams.erase(found);
    {
        AudioLock lock(*this);
        if (stream == active)
            active = nullptr;
    }
    delete stream;
}

int SoundSystem::play(SoundStream* stream) {
    if (std::find(streams.begin(), streams.end(), stream) == streams.end())
        return -1;
    catchUp();
    AudioLock lock(*this);
    bool wasPlaying = stream->isPlaying();
    active = stream;
    stream->play();
    if (!wasPlaying && output != nullptr)
        output->started(stream->positionMs(SDL_GetTicks()));
    return streamChannel;
}

bool SoundSystem::getPaused(int channel) {
    if (channel != streamChannel || active == nullptr)
        return false;
    AudioLock lock(*this);
    return active->isPaused();
}

void SoundSystem::setPaused(int channel, bool paused) {
    if (channel != streamChannel || active == nullptr)
        return;
    catchUp();
    AudioLock lock(*this);
    uint32_t tick = SDL_GetTicks();
    double heardMs = 0.0;
    if (output == nullptr || paused == active->isPaused() || !output->audibleMs(heardMs)) {
        active->setPaused(paused, tick);
        return;
    }
    // The output keeps the clock: the stream pauses at the position heard, and a resume starts
    // the output again from where the stream stands then.
    if (paused) {
        active->holdClock(heardMs);
        active->setPaused(true, tick);
        output->paused(heardMs);
    } else {
        active->setPaused(false, tick);
        output->started(active->positionMs(tick));
    }
}

unsigned SoundSystem::getTimeMs(SoundStream* stream) {
    if (stream == nullptr)
        return 0;
    if (output != nullptr && output->isOffline())
        return offlineMs;
    catchUp();
    AudioLock lock(*this);
    stream->reportDamage();
    double ms = 0.0;
    // An output that knows the audible position to a fraction of a millisecond gives the nearest
    // whole one; the stream's own clock runs on whole-millisecond ticks and is rounded down.
    if (isActive(stream) && output != nullptr && output->audibleMs(ms))
        return static_cast<unsigned>(std::lround(ms));
    return static_cast<unsigned>(std::floor(stream->positionMs(SDL_GetTicks())));
}

void SoundSystem::setTimeMs(SoundStream* stream, unsigned ms) {
    if (stream == nullptr)
        return;
    // Offline the reading is exactly what was set, even where the stream itself clamps.
    if (output != nullptr && output->isOffline())
        offlineMs = ms;
    catchUp();
    AudioLock lock(*this);
    stream->seekMs(ms);
    if (isActive(stream) && output != nullptr)
        output->sought(stream->positionMs(SDL_GetTicks()));
}

int SoundSystem::getLengthMs(SoundStream* stream) {
    return stream ? stream->getLengthMs() : 0;
}

int SoundSystem::getLengthBytes(SoundStream* stream) {
    return stream ? static_cast<int>(stream->getFileBytes()) : 0;
}

const char* SoundSystem::getDriverName(int) {
    return output != nullptr ? output->name() : "";
}

int SoundSystem::getOutputRate() {
    return outputRate;
}

int SoundSystem::getBufferFrames() const {
    return output != nullptr ? output->bufferFrames() : 1024;
}

void SoundSystem::catchUp() {
    replaceLostOutput();
    if (output != nullptr)
        output->catchUp();
}

void SoundSystem::setObserver(SoundObserver* newObserver) {
    AudioLock lock(*this);
    observer = newObserver;
}

MixedBlock SoundSystem::mix(int16_t* out, int frames, uint32_t tick) {
    MixedBlock block{false, 0.0, 0.0};
    if (active != nullptr) {
        SoundStream::Span span = active->render(out, frames);
        block = {span.sounded, span.startMs, span.endMs};
    } else {
        std::fill(out, out + 2 * frames, int16_t(0));
    }
    framesTaken += static_cast<uint64_t>(frames);
    if (observer != nullptr)
        observer->onMixed(
            {tick, framesTaken, block.sounded, block.startMs, block.endMs, out, frames});
    return block;
}

void SoundSystem::reportAudible(uint32_t tick, double audibleMs, double takenMs) {
    if (active != nullptr)
        active->reportOutput(tick, audibleMs, takenMs);
}
