// SoundSystem: the project's own sound layer, on SDL 1.2 audio and libvorbisfile. It plays one
// Ogg Vorbis file as a stream, decoding on the fly in the audio callback (44100 Hz, 16-bit
// stereo), and reports the audible play position in milliseconds. When no audio device can be
// opened it falls back to a silent output that keeps the same clock without any thread: each call
// catches up with real time by mixing what a device would have taken meanwhile. An offline mode
// (for frame-exact capture) opens no device and runs no clock: the position is what the caller
// last set, and the caller pulls the mixed output with mixOffline. Owned by Music;
// every failure is a null stream or an unchanged state, never a crash. Call it from one thread
// only: the state the audio thread shares is guarded inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SoundStream;

class SoundSystem {
public:
    SoundSystem();
    ~SoundSystem(); // closes any open stream and the device

    // Opens the output (or the silent fallback). Returns false when neither is possible.
    bool init(int rate);
    // Opens no output at all: getTimeMs returns exactly what setTimeMs set last (0 at first),
    // and only mixOffline moves the playing stream on. Cannot fail.
    void initOffline(int rate);
    void close();

    // Opens an Ogg Vorbis file as the one stream; null when it cannot be opened or decoded.
    SoundStream* openStream(const char* path);
    void closeStream(SoundStream* stream);

    // Starts playback from the current position; returns the channel handle.
    int play(SoundStream* stream);
    bool getPaused(int channel);
    void setPaused(int channel, bool paused);

    // The audible position: smooth, never backwards while playing, frozen while paused.
    unsigned getTimeMs(SoundStream* stream);
    // Sample-exact, click-free seek. Targets of 2^31 ms or more (a wrapped negative) go to 0;
    // targets past the end go to the end, where playback stops.
    void setTimeMs(SoundStream* stream, unsigned ms);

    int getLengthMs(SoundStream* stream);
    int getLengthBytes(SoundStream* stream); // the file's size
    const char* getDriverName(int driver);   // never null
    int getOutputRate();

    // Instrumentation for tests and benchmarks: what each output callback (or each catch-up of
    // the silent output) handed out, and the mixed samples themselves. Off until asked for;
    // recording stops silently when the given capacity is full.
    struct CallbackRecord {
        uint32_t tick;        // SDL_GetTicks() when the callback ran
        uint64_t framesTaken; // output frames taken by the device so far, this callback's included
        bool sounded;         // the stream was playing in this callback
        double startMs;       // stream position at the first frame handed out
        double endMs;         // stream position after the last: a "frames decoded" clock
    };
    void recordCallbacks(size_t capacity);
    std::vector<CallbackRecord> getCallbackRecords();
    void captureOutput(size_t frames);
    std::vector<int16_t> getCapturedOutput(); // interleaved stereo
    int getBufferFrames() const { return bufferFrames; }

    // Offline mode only: the next frames of interleaved stereo that a device would have taken,
    // mixed exactly as the audio callback mixes them (silence while nothing plays).
    void mixOffline(int16_t* out, int frames);

private:
    enum class Output { None, Device, Silent, Offline };
    class AudioLock;

    static void audioCallback(void* userdata, uint8_t* bytes, int length);
    struct Rendered {
        bool sounded;
        double startMs;
        double endMs;
    };
    // Mixes the playing stream (or silence) into out and keeps the records; under the lock.
    Rendered renderOutput(int16_t* out, int frames, uint32_t tick);
    void catchUpSilentOutput();
    void startSilentOutput();

    Output output = Output::None;
    bool audioSubsystem = false;
    int outputRate = 44100;
    int bufferFrames = 1024;
    std::string driverName;

    std::vector<SoundStream*> streams; // every stream opened and not yet closed
    SoundStream* active = nullptr;
    uint64_t framesTaken = 0;

    unsigned offlineMs = 0; // the offline position: one for the system, as one stream plays

    uint32_t silentTick = 0;
    uint64_t silentCarry = 0; // thousandths of a frame not yet mixed
    std::vector<int16_t> scratch;

    std::vector<CallbackRecord> records;
    size_t recordCapacity = 0;
    std::vector<int16_t> captured;
    size_t captureCapacity = 0; // in samples
};
