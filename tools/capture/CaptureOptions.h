// CaptureOptions: what a capture program was asked to do, read from its command line, and the
// frame plan that follows from it (which frames, at which music positions, how many sound
// samples). Nothing in it is particular to one demo: endMs, program and demoName say which. A
// value type; parse() fills in an error text and returns false on anything it does not accept.
#pragma once

#include "DemoDefinition.h"
#include "FrameWriter.h"

#include <cstdint>
#include <string>

// None renders and reads back as a capture does, and writes nothing (not even the soundtrack).
enum class FrameFormat { Png, Y4m, None };

struct CaptureOptions {
    int fps = 60;
    int width = 640;
    int height = 480;
    std::string outDir = "capture";
    FrameFormat format = FrameFormat::Png;
    double fromSeconds = 0.0;
    double toSeconds = -1.0; // below 0: to the demo's end
    std::string video;       // an .mp4 to mux into with ffmpeg; empty for none
    VideoSettings videoSettings;
    int threads = -1;         // workers making the frames' bytes; below 0: one per core
    std::string contactSheet; // a PNG to tile one frame per second into; empty for none
    bool help = false;
    // The demo captured: its last drawn position, and the names the messages use.
    unsigned endMs = demodef::endMs;
    std::string program = "tirv-capture";
    std::string demoName = demodef::name;

    bool parse(int argc, char** argv, std::string& error);
    std::string usage() const;

    // The workers to start: threads, or one per core when it was not given.
    int workerThreads() const;
    // Whether the capture writes the soundtrack and frame files into outDir.
    bool writesFiles() const;

    // The capture covers frames firstFrame .. firstFrame + frameCount - 1 of the whole demo.
    int64_t firstFrame() const;
    int64_t frameCount() const;
    // The music position of frame n: n * 1000 / fps milliseconds, rounded to the nearest.
    unsigned positionMs(int64_t frame) const;
    // Stereo sample frames at 44100 Hz that cover count frames: count * 44100 / fps, rounded.
    uint64_t soundFrames(int64_t count) const;
};

const int soundRate = 44100;
// x264's presets, the values --video-preset takes.
extern const char* const videoPresets[];
