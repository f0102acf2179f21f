#include "WasapiOutput.h"

#include "SystemOutput.h"

#include <SDL.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <windows.h>

namespace {
const int frameBytes = 2 * sizeof(int16_t);
// The buffer asked of the engine: deep enough for a busy machine, short enough that a seek is
// heard soon. The clock does not depend on it.
const REFERENCE_TIME bufferHns = 50 * 10000;
// The render thread also wakes without the event, so a device that stops signalling cannot
// keep it from its requests.
const DWORD wakeMs = 20;
// A position standing still this long while playing is a stall.
const int64_t stallUs = 25 * 1000;

template <typename T> void release(T*& object) {
    if (object != nullptr)
        object->Release();
    object = nullptr;
}
} // namespace

struct WasapiOutput::Device {
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* endpoint = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    IAudioClock* audioClock = nullptr;
    HANDLE event = nullptr;
    uint64_t positionPerSecond = 0;

    // The COM objects belong to the render thread's apartment: released there, before it ends.
    void releaseObjects() {
        release(audioClock);
        release(render);
        release(client);
        release(endpoint);
        release(enumerator);
    }
};

std::unique_ptr<SoundOutput> openSystemOutput(OutputMixer& mixer, int rate,
                                              SystemOutputFailure& failure) {
    return WasapiOutput::open(mixer, rate, failure.why);
}

int64_t WasapiOutput::nowUs() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<int64_t>(static_cast<double>(counter.QuadPart) * 1e6 /
                                static_cast<double>(frequency.QuadPart));
}

WasapiOutput::WasapiOutput(OutputMixer& mixer, int rate)
    : mixer(mixer), rate(rate), device(new Device), clock(rate) {}

std::unique_ptr<WasapiOutput> WasapiOutput::open(OutputMixer& mixer, int rate,
                                                 std::string& whyNot) {
    std::unique_ptr<WasapiOutput> output(new WasapiOutput(mixer, rate));
    output->thread = std::thread(&WasapiOutput::run, output.get());
    std::unique_lock<std::mutex> hold(output->mutex);
    output->setUpDone.wait(hold, [&] { return output->setUpFinished; });
    if (output->setUpError.empty())
        return output;
    whyNot = output->setUpError;
    hold.unlock();
    return nullptr; // the destructor ends the thread, which has already left its loop
}

WasapiOutput::~WasapiOutput() {
    {
        std::lock_guard<std::mutex> hold(mutex);
        quit = true;
    }
    if (device->event != nullptr)
        SetEvent(device->event);
    if (thread.joinable())
        thread.join();
    if (device->event != nullptr)
        CloseHandle(device->event);
}

bool WasapiOutput::setUp(std::string& whyNot) {
    Device& d = *device;
    HRESULT result =
        CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                         __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&d.enumerator));
    if (FAILED(result)) {
        whyNot = "no device enumerator";
        return false;
    }
    if (FAILED(d.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &d.endpoint))) {
        whyNot = "no output device";
        return false;
    }
    if (FAILED(d.endpoint->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                    reinterpret_cast<void**>(&d.client)))) {
        whyNot = "the device gave no audio client";
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = frameBytes;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // The engine converts to its own mix format and rate.
    DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                  AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    if (FAILED(d.client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, bufferHns, 0, &format,
                                    nullptr))) {
        whyNot = "the device refused 16-bit stereo";
        return false;
    }
    UINT32 frames = 0;
    d.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (d.event == nullptr || FAILED(d.client->SetEventHandle(d.event)) ||
        FAILED(d.client->GetBufferSize(&frames)) ||
        FAILED(d.client->GetService(__uuidof(IAudioRenderClient),
                                    reinterpret_cast<void**>(&d.render))) ||
        FAILED(
            d.client->GetService(__uuidof(IAudioClock), reinterpret_cast<void**>(&d.audioClock))) ||
        FAILED(d.audioClock->GetFrequency(&d.positionPerSecond)) || d.positionPerSecond == 0) {
        whyNot = "the stream could not be set up";
        return false;
    }
    deviceFrames = static_cast<int>(frames);
    return true;
}

void WasapiOutput::run() {
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::string whyNot;
    bool ready = SUCCEEDED(com) && setUp(whyNot);
    {
        std::lock_guard<std::mutex> hold(mutex);
        setUpError = ready ? "" : (whyNot.empty() ? "COM did not start" : whyNot);
        setUpFinished = true;
    }
    setUpDone.notify_all();
    while (ready) {
        WaitForSingleObject(device->event, wakeMs);
        std::lock_guard<std::mutex> hold(mutex);
        if (quit)
            break;
        if (failed)
            continue;
        if (restartAsked)
            restartStream();
        if (stopAsked) {
            stopAsked = false;
            running = false;
            check(device->client->Stop());
        }
        // The snapshot first: the position has just stepped with the engine's period, and its
        // counter time is the time of the call, which mixing would delay.
        if (running) {
            takeSnapshot();
            fill();
        }
    }
    if (device->client != nullptr)
        device->client->Stop();
    device->releaseObjects();
    if (SUCCEEDED(com))
        CoUninitialize();
}

// A new stream from the clock's restart: what the old one still held is dropped, the position
// starts again from 0.
void WasapiOutput::restartStream() {
    restartAsked = false;
    check(device->client->Stop());
    check(device->client->Reset());
    lastPosition = 0;
    lastMoveUs = nowUs();
    line.reset();
    fill();
    check(device->client->Start());
    running = !failed;
}

void WasapiOutput::fill() {
    UINT32 padding = 0;
    check(device->client->GetCurrentPadding(&padding));
    int frames = deviceFrames - static_cast<int>(padding);
    if (failed || frames <= 0)
        return;
    BYTE* data = nullptr;
    check(device->render->GetBuffer(static_cast<UINT32>(frames), &data));
    if (failed || data == nullptr)
        return;
    MixedBlock block = mixer.mix(reinterpret_cast<int16_t*>(data), frames, SDL_GetTicks());
    clock.written(frames, block.sounded, block.startMs, block.endMs);
    check(device->render->ReleaseBuffer(static_cast<UINT32>(frames), 0));
}

void WasapiOutput::takeSnapshot() {
    UINT64 position = 0;
    UINT64 counterHns = 0;
    if (FAILED(device->audioClock->GetPosition(&position, &counterHns)))
        return;
    int64_t now = nowUs();
    int64_t heardUs = static_cast<int64_t>(static_cast<double>(position) * 1e6 /
                                           static_cast<double>(device->positionPerSecond));
    if (position != lastPosition) {
        lastPosition = position;
        lastMoveUs = now;
        line.add(static_cast<int64_t>(counterHns / 10), heardUs);
        clock.snapshot(now, line.heardAt(now), true, now);
    } else if (now - lastMoveUs > stallUs) {
        // The line breaks at a stall: the position goes on from where it stood.
        line.reset();
        clock.snapshot(now, heardUs, false, now);
    }
}

void WasapiOutput::check(long result) {
    if (result == AUDCLNT_E_DEVICE_INVALIDATED || result == AUDCLNT_E_SERVICE_NOT_RUNNING)
        failed = true;
}

bool WasapiOutput::audibleMs(double& ms) {
    ms = clock.read(nowUs());
    return true;
}

void WasapiOutput::started(double ms) {
    clock.restart(ms);
    restartAsked = true;
    stopAsked = false;
    SetEvent(device->event);
}

void WasapiOutput::paused(double ms) {
    clock.freeze(ms);
    restartAsked = false;
    stopAsked = true;
    SetEvent(device->event);
}

void WasapiOutput::sought(double ms) {
    clock.seek(ms);
}
