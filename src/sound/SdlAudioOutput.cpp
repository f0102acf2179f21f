#include "SdlAudioOutput.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include "web/WebAudioOutput.h"
#endif

namespace {
// 23 ms at 44100 Hz: small enough for a prompt pause, large enough not to starve on a busy box.
const int deviceBufferFrames = 1024;
} // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(OutputMixer& mixer, int rate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(mixer));
    SDL_AudioSpec desired{};
    desired.freq = rate;
    desired.format = AUDIO_S16SYS;
    desired.channels = 2;
    desired.samples = deviceBufferFrames;
    desired.callback = callback;
    desired.userdata = output.get();
    // No "obtained": SDL converts to the device's format, so the callback always mixes this one.
    if (SDL_OpenAudio(&desired, nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    output->frames = desired.samples > 0 ? desired.samples : deviceBufferFrames;
    char name[64] = "";
    output->driverName = SDL_AudioDriverName(name, sizeof(name)) ? name : "";
    // The device runs from now on; the callback hands out silence until a stream plays.
    SDL_PauseAudio(0);
    return output;
}

SdlAudioOutput::~SdlAudioOutput() {
    SDL_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::lock() {
    SDL_LockAudio();
}

void SdlAudioOutput::unlock() {
    SDL_UnlockAudio();
}

void SdlAudioOutput::callback(void* userdata, uint8_t* bytes, int length) {
    SdlAudioOutput* output = static_cast<SdlAudioOutput*>(userdata);
    uint32_t tick = SDL_GetTicks();
    int frames = length / static_cast<int>(2 * sizeof(int16_t));
    MixedBlock block = output->mixer.mix(reinterpret_cast<int16_t*>(bytes), frames, tick);
    // The device keeps what it was just given in its buffer: what is heard now is the start of it.
    double audibleMs = block.startMs;
#ifdef __EMSCRIPTEN__
    // In the browser this buffer is heard only when Web Audio plays it, well after this call.
    audibleMs -= WebAudioOutput::leadMs(block.startMs, block.sounded);
#endif
    if (block.sounded)
        output->mixer.reportAudible(tick, audibleMs, block.endMs);
}
