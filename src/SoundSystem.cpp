#include "SoundSystem.h"

#include "SoundStream.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include "web/WebAudioOutput.h"
#endif

#include <algorithm>
#include <cmath>

namespace {
const char* const silentDriverName = "silent (no audio device)";
const char* const offlineDriverName = "offline (no audio device)";
// 23 ms at 44100 Hz: small enough for a prompt pause, large enough not to starve on a busy box.
const int deviceBufferFrames = 1024;
// There is one stream playing at a time, and so one channel.
const int streamChannel = 0;
} // namespace

// Keeps the audio callback out while it lives; nothing to guard when no device thread runs.
class SoundSystem::AudioLock {
public:
    explicit AudioLock(const SoundSystem& sound) : locked(sound.output == Output::Device) {
        if (locked)
            SDL_LockAudio();
    }
    ~AudioLock() {
        if (locked)
            SDL_UnlockAudio();
    }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    bool locked;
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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        startSilentOutput();
        return true;
    }
    audioSubsystem = true;
    SDL_AudioSpec desired{};
    desired.freq = outputRate;
    desired.format = AUDIO_S16SYS;
    desired.channels = 2;
    desired.samples = deviceBufferFrames;
    desired.callback = audioCallback;
    desired.userdata = this;
    // No "obtained": SDL converts to the device's format, so the callback always mixes this one.
    if (SDL_OpenAudio(&desired, nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioSubsystem = false;
        startSilentOutput();
        return true;
    }
    bufferFrames = desired.samples > 0 ? desired.samples : deviceBufferFrames;
    char name[64] = "";
    driverName = SDL_AudioDriverName(name, sizeof(name)) ? name : "";
    output = Output::Device;
    // The device runs from now on; the callback hands out silence until a stream plays.
    SDL_PauseAudio(0);
    return true;
}

void SoundSystem::initOffline(int rate) {
    close();
    outputRate = rate > 0 ? rate : 44100;
    output = Output::Offline;
    bufferFrames = deviceBufferFrames;
    driverName = offlineDriverName;
    offlineMs = 0;
}

void SoundSystem::mixOffline(int16_t* out, int frames) {
    if (output != Output::Offline || frames <= 0)
        return;
    renderOutput(out, frames, 0);
}

void SoundSystem::startSilentOutput() {
    output = Output::Silent;
    bufferFrames = deviceBufferFrames;
    driverName = silentDriverName;
    scratch.assign(2 * static_cast<size_t>(bufferFrames), 0);
    silentTick = SDL_GetTicks();
    silentCarry = 0;
}

void SoundSystem::close() {
    if (output == Output::Device)
        SDL_CloseAudio();
    if (audioSubsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystem = false;
    output = Output::None;
    driverName.clear();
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
    catchUpSilentOutput();
    AudioLock lock(*this);
    active = stream;
    stream->play();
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
    catchUpSilentOutput();
    AudioLock lock(*this);
    active->setPaused(paused, SDL_GetTicks());
}

unsigned SoundSystem::getTimeMs(SoundStream* stream) {
    if (stream == nullptr)
        return 0;
    if (output == Output::Offline)
        return offlineMs;
    catchUpSilentOutput();
    AudioLock lock(*this);
    return static_cast<unsigned>(std::floor(stream->positionMs(SDL_GetTicks())));
}

void SoundSystem::setTimeMs(SoundStream* stream, unsigned ms) {
    if (stream == nullptr)
        return;
    // Offline the reading is exactly what was set, even where the stream itself clamps.
    if (output == Output::Offline)
        offlineMs = ms;
    catchUpSilentOutput();
    AudioLock lock(*this);
    stream->seekMs(ms);
}

int SoundSystem::getLengthMs(SoundStream* stream) {
    return stream ? stream->getLengthMs() : 0;
}

int SoundSystem::getLengthBytes(SoundStream* stream) {
    return stream ? static_cast<int>(stream->getFileBytes()) : 0;
}

const char* SoundSystem::getDriverName(int) {
    return driverName.c_str();
}

int SoundSystem::getOutputRate() {
    return outputRate;
}

void SoundSystem::recordCallbacks(size_t capacity) {
    AudioLock lock(*this);
    records.clear();
    records.reserve(capacity);
    recordCapacity = capacity;
}

std::vector<SoundSystem::CallbackRecord> SoundSystem::getCallbackRecords() {
    catchUpSilentOutput();
    AudioLock lock(*this);
    return records;
}

void SoundSystem::captureOutput(size_t frames) {
    AudioLock lock(*this);
    captured.clear();
    captured.reserve(2 * frames);
    captureCapacity = 2 * frames;
}

std::vector<int16_t> SoundSystem::getCapturedOutput() {
    catchUpSilentOutput();
    AudioLock lock(*this);
    return captured;
}

void SoundSystem::audioCallback(void* userdata, uint8_t* bytes, int length) {
    SoundSystem* sound = static_cast<SoundSystem*>(userdata);
    uint32_t tick = SDL_GetTicks();
    int frames = length / static_cast<int>(2 * sizeof(int16_t));
    Rendered rendered = sound->renderOutput(reinterpret_cast<int16_t*>(bytes), frames, tick);
    // The device keeps what it was just given in its buffer: what is heard now is the start of it.
    double audibleMs = rendered.startMs;
#ifdef __EMSCRIPTEN__
    // In the browser this buffer is heard only when Web Audio plays it, well after this call.
    audibleMs -= WebAudioOutput::leadMs(rendered.startMs, rendered.sounded);
#endif
    if (rendered.sounded)
        sound->active->reportOutput(tick, audibleMs, rendered.endMs);
}

SoundSystem::Rendered SoundSystem::renderOutput(int16_t* out, int frames, uint32_t tick) {
    Rendered rendered{false, 0.0, 0.0};
    if (active != nullptr) {
        SoundStream::Span span = active->render(out, frames);
        rendered = {span.sounded, span.startMs, span.endMs};
    } else {
        std::fill(out, out + 2 * frames, int16_t(0));
    }
    framesTaken += static_cast<uint64_t>(frames);
    if (records.size() < recordCapacity)
        records.push_back({tick, framesTaken, rendered.sounded, rendered.startMs, rendered.endMs});
    size_t room = captureCapacity - captured.size();
    size_t samples = std::min(room, 2 * static_cast<size_t>(frames));
    captured.insert(captured.end(), out, out + samples);
    return rendered;
}

void SoundSystem::catchUpSilentOutput() {
    if (output != Output::Silent)
        return;
    uint32_t now = SDL_GetTicks();
    uint64_t elapsed = now - silentTick;
    silentTick = now;
    uint64_t thousandths = elapsed * static_cast<uint64_t>(outputRate) + silentCarry;
    uint64_t remaining = thousandths / 1000;
    silentCarry = thousandths % 1000;
    // Mixed in device-sized pieces, as the callback would; the clock hears everything taken so
    // far at once, since no device holds any of it back.
    bool sounded = false;
    double heardMs = 0.0;
    do {
        int frames = static_cast<int>(std::min<uint64_t>(remaining, bufferFrames));
        Rendered rendered = renderOutput(scratch.data(), frames, now);
        sounded = sounded || rendered.sounded;
        heardMs = rendered.endMs;
        remaining -= static_cast<uint64_t>(frames);
    } while (remaining > 0);
    if (sounded && active != nullptr)
        active->reportOutput(now, heardMs, heardMs);
}
