/*
 * Reads a capture tool's command line into CaptureOptions and derives the frame plan from it.
 * parse() walks the arguments once, passing each value through a range-checked helper, then checks
 * the options against each other; the first failure leaves a message in error and returns false.
 * firstFrame(), frameCount(), positionMs() and soundFrames() turn fps, the time range and endMs
 * into frame numbers, millisecond music positions and 44100 Hz sample counts. All of them round in
 * integers, so every caller sees the same plan. usage() builds the help text with the current
 * VideoSettings defaults and core count.
 */
#include "CaptureOptions.h"

#include "CapturePipeline.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Upper bound for --fps; the lower bound of 1 keeps the 2 * fps divisors in positionMs() and
// soundFrames() nonzero.
const int maxFps = 1000;
// --threads accepts 0 to this; 0 means no worker threads at all.
const int maxThreads = 256;
// x264's range of constant rate factors at 8 bits.
const int maxCrf = 51;
// x264's level 6.2 ceiling for the High profile, in Mbit/s.
const int maxVideoMbits = 800;
// Largest width or height --size accepts, each side checked on its own.
const int maxSide = 8192;
// Far past the demo's end; keeps frame numbers well inside 64 bits.
const double maxSeconds = 1e6;

// Accepts only a whole base-10 number within low..high. errno catches values beyond long, *end
// rejects trailing text such as "60fps", and value is left untouched on any failure. strtol skips
// leading white space and takes a sign, so " +60" passes.
bool parseInt(const std::string& text, int low, int high, int& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // errno must be cleared first: strtol sets it only on failure, so a stale ERANGE would
    // otherwise reject a good number.
    errno = 0;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Same pattern as parseInt for a time in seconds, allowing fractions, from 0 to maxSeconds.
bool parseSeconds(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(text.c_str(), &end);
    // Written as a negated range test so that a NaN from "nan", which fails every comparison, is
    // rejected too; "inf" fails the upper bound.
    if (errno != 0 || *end != '\0' || !(parsed >= 0 && parsed <= maxSeconds))
        return false;
    value = parsed;
    return true;
}

// Splits at the first 'x': "640x480" gives 640 and 480. "x480" fails on the empty width, and
// "640x480x2" fails on the height's trailing text. width may already be set when the height fails.
bool parseSize(const std::string& text, int& width, int& height) {
    size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    return parseInt(text.substr(0, x), 1, maxSide, width) &&
           parseInt(text.substr(x + 1), 1, maxSide, height);
}

// Frame n of a time in seconds: the first frame at or after it. The small allowance keeps
// 6.0 * 30 at frame 180 whatever the last bit of the product.
int64_t frameAtOrAfter(double seconds, int fps) {
    // At 60 fps, 0.5 s gives ceil(29.999999) = 30 and 0.51 s gives ceil(30.599999) = 31.
    return static_cast<int64_t>(std::ceil(seconds * fps - 1e-6));
}

// Walks the null-terminated videoPresets list with an exact, case-sensitive match.
bool isVideoPreset(const std::string& name) {
    for (const char* const* preset = videoPresets; *preset != nullptr; ++preset)
        if (name == *preset)
            return true;
    return false;
}

} // namespace

// The closing nullptr is what stops the walk in isVideoPreset.
const char* const videoPresets[] = {"ultrafast", "superfast", "veryfast", "faster",
                                    "fast",      "medium",    "slow",     "slower",
                                    "veryslow",  "placebo",   nullptr};

// A negative threads, the default -1, means --threads was not given.
int CaptureOptions::workerThreads() const {
    return threads >= 0 ? threads : CapturePipeline::coreCount();
}

// A contact sheet writes only its own PNG, and --format none without --video writes nothing, so
// neither puts files in outDir.
bool CaptureOptions::writesFiles() const {
    return contactSheet.empty() && (format != FrameFormat::None || !video.empty());
}

std::string CaptureOptions::usage() const {
    char end[32];
    // endMs as seconds with three decimals: 30250 gives "30.250".
    std::snprintf(end, sizeof end, "%u.%03u", endMs / 1000, endMs % 1000);
    return "usage: " + program +
           " [options]\n"
           "Renders the " +
           demoName +
           " demo frame by frame at a fixed frame rate, the music position of\n"
           "frame n being n * 1000 / fps ms, and writes its soundtrack for exactly those frames.\n"
           "Run it from the repository root (it reads data/). Needs an X display (xvfb-run).\n"
           "\n"
           "  --fps N            frames per second, 1 to 1000 (default 60)\n"
           "  --size WxH         frame size in pixels (default 640x480)\n"
           "  --out DIR          output folder, made if missing (default capture)\n"
           "  --format png|y4m|none\n"
           "                     numbered PNG frames DIR/frame_00000.png ... (frame numbers count\n"
           "                     from the demo's start), or one YUV4MPEG2 stream DIR/capture.y4m\n"
           "                     in 4:4:4 (C444, BT.601 studio range), or nothing at all: render\n"
           "                     and read back as a capture does, to measure (default png)\n"
           "  --from SECONDS     first frame at or after this time (default 0)\n"
           "  --to SECONDS       stop before this time (default: the demo's end; the frame at\n"
           "                     " +
           end +
           " s is the last the demo draws)\n"
           "  --video FILE.mp4   pipe the frames and the soundtrack into ffmpeg (H.264 + AAC)\n"
           "                     instead of writing frame files; needs ffmpeg on the PATH and an\n"
           "                     even width and height. An MP4 for uploading: x264, 4:2:0, "
           "BT.709,\n"
           "                     AAC 192 kbit/s, index first; sound and picture start together\n"
           "  --video-preset P   x264's preset, ultrafast, superfast, veryfast, faster, fast,\n"
           "                     medium, slow, slower, veryslow or placebo (default " +
           VideoSettings().preset +
           ")\n"
           "  --crf N            x264's constant rate factor, 0 (lossless) to 51; lower is better\n"
           "                     and larger (default " +
           std::to_string(VideoSettings().crf) +
           ")\n"
           "  --video-max-rate M x264 at most M Mbit/s (over two seconds), so that noise cannot\n"
           "                     swell the file; 0 for no cap (default: a quarter of a bit per\n"
           "                     pixel per frame, 31 Mbit/s at 1920x1080 and 60 fps)\n"
           "  --threads N        worker threads that compress and convert frames while the next\n"
           "                     renders, 0 to 256; 0 does it all on the render thread (default:\n"
           "                     one per core, " +
           std::to_string(CapturePipeline::coreCount()) +
           " here)\n"
           "  --contact-sheet FILE.png\n"
           "                     only write one frame per second (at k + 0.25 s) as 160x120\n"
           "                     thumbnails, 8 to a row\n"
           "  --help             this text\n"
           "\n"
           "The soundtrack is DIR/capture.wav: 16-bit stereo 44100 Hz PCM, frames * 44100 / fps\n"
           "sample frames (rounded), starting at the first frame's position (none with --format\n"
           "none). Frames are rendered and read back on the main thread and made and written on\n"
           "the worker threads, in order: the output is the same whatever the number of threads.\n"
           "Exit status: 0 done, 1 the capture failed (or the window was closed), 2 bad\n"
           "command line, 4 the display was lost, 128 + n after signal n (SIGINT, SIGTERM,\n"
           "SIGHUP). A stopped capture says what it leaves: whole frames, a WAV whose header\n"
           "matches its data, no unfinished video.\n";
}

// Each option overwrites its field, so a repeated option keeps its last value. --help sets a flag
// and skips the checks after the loop, but any unknown option or bad value in the line still fails
// first.
bool CaptureOptions::parse(int argc, char** argv, std::string& error) {
    // videoTuned records whether --video-preset, --crf or --video-max-rate appeared; videoMbits
    // holds the parsed cap only until it is converted.
    bool videoTuned = false;
    int videoMbits = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            help = true;
            continue;
        }
        // Every option except --help takes exactly one value, the next argument; anything not
        // listed here is unknown.
        const bool takesValue = option == "--fps" || option == "--size" || option == "--out" ||
                                option == "--format" || option == "--from" || option == "--to" ||
                                option == "--video" || option == "--contact-sheet" ||
                                option == "--video-preset" || option == "--crf" ||
                                option == "--video-max-rate" || option == "--threads";
        if (!takesValue) {
            error = "unknown option '" + option + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = "option " + option + " needs a value";
            return false;
        }
        // ++i consumes the value so the loop does not read it as an option; a value that begins
        // with -- is still taken as a value.
        const std::string value = argv[++i];
        bool ok = true;
        if (option == "--fps") {
            ok = parseInt(value, 1, maxFps, fps);
        } else if (option == "--size") {
            ok = parseSize(value, width, height);
        } else if (option == "--out") {
            outDir = value;
            ok = !value.empty();
        } else if (option == "--format") {
            ok = value == "png" || value == "y4m" || value == "none";
            format = value == "y4m"    ? FrameFormat::Y4m
                     : value == "none" ? FrameFormat::None
                                       : FrameFormat::Png;
        } else if (option == "--from") {
            ok = parseSeconds(value, fromSeconds);
        } else if (option == "--to") {
            ok = parseSeconds(value, toSeconds);
        } else if (option == "--video") {
            video = value;
            ok = !value.empty();
        } else if (option == "--video-preset") {
            videoSettings.preset = value;
            ok = isVideoPreset(value);
            videoTuned = true;
        } else if (option == "--crf") {
            ok = parseInt(value, 0, maxCrf, videoSettings.crf);
            videoTuned = true;
        } else if (option == "--video-max-rate") {
            ok = parseInt(value, 0, maxVideoMbits, videoMbits);
            // Mbit/s to kbit/s for VideoSettings: 40 becomes 40000, and the cap of 800 keeps the
            // product well inside int.
            videoSettings.maxKbits = videoMbits * 1000;
            videoTuned = true;
        } else if (option == "--threads") {
            ok = parseInt(value, 0, maxThreads, threads);
        } else if (option == "--contact-sheet") {
            contactSheet = value;
            ok = !value.empty();
        }
        if (!ok) {
            error = "bad value '" + value + "' for " + option;
            return false;
        }
    }
    if (help)
        return true;
    // toSeconds below 0 means no --to was given, so only an explicit end is compared.
    if (toSeconds >= 0 && toSeconds <= fromSeconds) {
        error = "--to must be later than --from";
        return false;
    }
    if (videoTuned && video.empty()) {
        error = "--video-preset, --crf and --video-max-rate set how --video encodes; give "
                "--video too";
        return false;
    }
    if (!video.empty() && format == FrameFormat::None) {
        error = "--format none writes nothing; it does not go with --video";
        return false;
    }
    // Checked after the loop because --size may come after --video.
    if (!video.empty() && (width % 2 != 0 || height % 2 != 0)) {
        error = "--video needs an even width and height (H.264 in 4:2:0), not " +
                std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    // frameCount() reads fps, fromSeconds, toSeconds and endMs, so it can run only once all of
    // them are parsed. A contact sheet ignores the range and is exempt.
    if (contactSheet.empty() && frameCount() == 0) {
        error = "no frame of the demo lies in the range asked for";
        return false;
    }
    return true;
}

int64_t CaptureOptions::firstFrame() const {
    // fromSeconds 6.0 at 30 fps gives frame 180, the first frame whose time is not before 6 s.
    return frameAtOrAfter(fromSeconds, fps);
}

int64_t CaptureOptions::frameCount() const {
    // The last frame the demo draws: its position is at most endMs after rounding.
    int64_t end = 0;
    // Counts up from frame 0 to one past the last frame whose rounded position is within endMs.
    // With endMs 1000 at 60 fps, frame 60 sits at 1000 ms and frame 61 at 1017 ms, so end becomes
    // 61. The loop runs once per frame of the whole demo.
    while (positionMs(end) <= endMs)
        ++end;
    if (toSeconds >= 0)
        end = std::min(end, frameAtOrAfter(toSeconds, fps));
    // Clamped at 0 when --from lies past the demo's end, which parse() then reports as an empty
    // range.
    return std::max<int64_t>(0, end - firstFrame());
}

unsigned CaptureOptions::positionMs(int64_t frame) const {
    // Rounds frame * 1000 / fps to the nearest, halves up, in integers: frame 1 at 60 fps gives
    // (2000 + 60) / 120 = 17 ms for 16.67. The 64-bit product keeps large frame numbers from
    // overflowing before the cast.
    return static_cast<unsigned>((frame * 2000 + fps) / (2 * fps));
}

uint64_t CaptureOptions::soundFrames(int64_t count) const {
    // Same rounding for samples: one frame at 1000 fps gives (88200 + 1000) / 2000 = 44 for 44.1,
    // and 60 frames at 60 fps give exactly 44100.
    return static_cast<uint64_t>((count * 2 * soundRate + fps) / (2 * fps));
}
