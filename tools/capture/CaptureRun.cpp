#include "CaptureRun.h"

#include "CaptureOptions.h"
#include "CapturePipeline.h"
#include "FramePixels.h"
#include "FrameWriter.h"
#include "Progress.h"
#include "RgbImage.h"

#include "Core.h"
#include "Music.h"
#include "OpenFile.h"
#include "Scenehandler.h"
#include "SoundSystem.h"
#include "StopSignals.h"
#include "WavWriter.h"
#include "XConnection.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The demo being captured and the program's name for its messages (set by runCapture).
const DemoDescription* captured = nullptr;
std::string programName = "tirv-capture";
const char* const soundtrackName = "capture.wav";
const char* const y4mName = "capture.y4m";
// Contact sheet: one frame a second, a quarter second in, which keeps off the instants where
// windows change (6.5, 11, 16 and 25 s draw nothing).
const int sheetColumns = 8;
const int sheetThumbWidth = 160;
const int sheetGap = 4;
const unsigned sheetOffsetMs = 250;
const uint8_t sheetBackground = 32;

// The frame output and its pipeline while frames are captured: a lost display must not leave
// a video behind that looks finished.
FrameWriter* activeWriter = nullptr;
CapturePipeline* activePipeline = nullptr;
// How often the wait for the last frames looks at the signals and redraws the progress.
const std::chrono::milliseconds drainPoll(100);

int failure(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), text.c_str());
    return 1;
}

void abandonAtDisplayLoss() {
    if (activeWriter == nullptr)
        return;
    // The workers touch nothing of the display; they stop before the writer is abandoned.
    if (activePipeline != nullptr)
        activePipeline->cancel();
    const std::string left = activeWriter->abandon();
    std::fprintf(stderr, "%s: the display was lost: capture stopped; %s\n", programName.c_str(),
                 left.c_str());
}

// Why the capture stops early, or "" to go on: a stop signal or the window closed.
std::string stopReason();

// Ends a capture stopped by stopReason(), clearing the progress bar first.
int stopped(Progress& progress, const std::string& reason, const std::string& left) {
    progress.abandon();
    std::fprintf(stderr, "%s: %s: capture stopped; %s\n", programName.c_str(), reason.c_str(),
                 left.c_str());
    return StopSignals::received() ? StopSignals::exitStatus() : 1;
}

// The soundtrack of frames first .. first + count - 1: it starts at the first frame's position
// and is exactly soundFrames(count) long, mixed by the player's own decode and resample path.
bool writeSoundtrack(const CaptureOptions& options, const std::string& path, uint64_t& written,
                     std::string& error) {
    SoundSystem sound;
    sound.initOffline(soundRate);
    // A demo without music gets a silent soundtrack: nothing plays while it is mixed.
    if (!captured->musicPath.empty()) {
        SoundStream* stream = sound.openStream(captured->musicPath.c_str());
        if (stream == nullptr) {
            error = "cannot open the music " + captured->musicPath + " (run " + programName +
                    " from the repository root)";
            return false;
        }
        sound.setTimeMs(stream, options.positionMs(options.firstFrame()));
        sound.play(stream);
    }
    WavWriter wav;
    if (!wav.open(path, soundRate, 2)) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const uint64_t total = options.soundFrames(options.frameCount());
    std::vector<int16_t> chunk(2 * 4096);
    for (uint64_t done = 0; done < total && !StopSignals::received();) {
        const int frames = static_cast<int>(std::min<uint64_t>(total - done, 4096));
        sound.mixOffline(chunk.data(), frames);
        if (!wav.write(chunk.data(), static_cast<size_t>(frames))) {
            error = "cannot write " + path;
            return false;
        }
        done += static_cast<uint64_t>(frames);
    }
    written = wav.getFramesWritten();
    if (!wav.close()) {
        error = "cannot finish " + path;
        return false;
    }
    return true;
}

// The engine as the demo sets it up, but windowed at the capture size and with offline music.
bool startEngine(const CaptureOptions& options, std::string& error) {
    EngineSetup setup = demoEngineSetup(*captured, DemoWindow::Windowed, MusicMode::Offline);
    // Its own caption: scripts that look for the demo's window by name must not find this one.
    setup.caption = captured->caption + " capture";
    setup.width = static_cast<unsigned>(options.width);
    setup.height = static_cast<unsigned>(options.height);
    startEngine(setup);
    if (Core::getInstance()->getScreenPointer() == nullptr) {
        error = "no OpenGL window could be opened (no display): run it under xvfb-run or set "
                "DISPLAY";
        return false;
    }
    // On the timeline as the demo puts it, so that frames are drawn by the main loop's own frame.
    addDescribedScene(*captured);
    return true;
}

// The back buffer before the swap, as it lies: BGRA, bottom row first. The render thread only
// copies; turning the rows round and the colours into the output's is the workers' job.
void readFrame(FramePixels& frame) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4); // four-byte pixels: rows need no padding
    glReadPixels(0, 0, frame.width, frame.height, GL_BGRA, GL_UNSIGNED_BYTE, frame.bgra.data());
}

// One frame at a music position, drawn by the main loop's own frame (which initialises the
// scene on the first one) and read back. The window shows it only when asked: a swap costs a
// large frame's copy to the screen with software OpenGL, and waits for the display's refresh
// where the driver syncs to it, while the frame itself is already read back; the next frame
// clears and draws as it would after a swap.
void drawFrame(unsigned positionMs, FramePixels& frame, bool show) {
    Core* core = Core::getInstance();
    core->getMusic()->seek(positionMs);
    core->getSceneHandler()->renderFrame();
    readFrame(frame);
    if (show)
        core->getSceneHandler()->present();
}

// The window follows the capture a few times a second: the first frame, then one each interval.
class WindowPacing {
public:
    bool showNext() {
        const Clock::time_point now = Clock::now();
        if (shownAny && now - lastShown < showEvery)
            return false;
        shownAny = true;
        lastShown = now;
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds showEvery{500};
    bool shownAny = false;
    Clock::time_point lastShown;
};

RgbImage rgbImageOf(const FramePixels& frame) {
    RgbImage image(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y)
        bgraRowToRgb(frame.rowFromTop(y), frame.width, image.row(y));
    return image;
}

// A scene that ends the run inside a frame (a part that cannot draw it: a shader that does not
// compile) fails the capture there: that frame is not written.
std::string sceneEnded(unsigned positionMs) {
    Scenehandler* scenes = Core::getInstance()->getSceneHandler();
    if (!scenes->endRequested())
        return "";
    return "the demo ended the run at " + std::to_string(positionMs) + " ms";
}

// Closing the window stops the capture.
bool windowClosed() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT)
            return true;
    return false;
}

std::string stopReason() {
    if (StopSignals::received())
        return std::string("interrupted by ") + StopSignals::receivedName();
    if (windowClosed())
        return "the window was closed";
    return "";
}

std::string timeText(unsigned ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", ms / 1000.0);
    return text;
}

// What a stopped capture leaves of its soundtrack, for the message ("" without one).
std::string soundtrackLeft(const std::string& sound, int64_t frames) {
    if (sound.empty())
        return "";
    return "; " + sound + " holds the soundtrack of all " + std::to_string(frames) + " frames";
}

std::string summaryOf(const CaptureOptions& options, const FrameWriter& writer,
                      const CapturePipeline& pipeline, const std::string& sound) {
    const int64_t first = options.firstFrame();
    const int64_t count = options.frameCount();
    std::string summary =
        (options.writesFiles() ? "captured " : "rendered and read back ") + std::to_string(count) +
        " frames (" + timeText(options.positionMs(first)) + " to " +
        timeText(options.positionMs(first + count - 1)) + " at " + std::to_string(options.fps) +
        " fps, " + std::to_string(options.width) + "x" + std::to_string(options.height) + ") ";
    summary += options.writesFiles() ? "to " + writer.destination() : "and wrote nothing";
    const int workers = pipeline.workerCount();
    summary +=
        " with " + std::to_string(workers) + (workers == 1 ? " worker thread" : " worker threads");
    if (workers > 0) {
        char waited[64];
        std::snprintf(waited, sizeof waited, " (the render waited %.1f s for them)",
                      pipeline.secondsWaited());
        summary += waited;
    }
    if (!sound.empty())
        summary += ", soundtrack " + std::to_string(options.soundFrames(count)) +
                   " sample frames to " + sound;
    return summary;
}

// The frames, rendered and read back here, made and written by the pipeline's workers. A stop
// drops the frames not yet written; what is on disk stays whole.
int captureFrames(const CaptureOptions& options, FrameWriter& writer, const std::string& sound) {
    const int64_t first = options.firstFrame();
    const int64_t count = options.frameCount();
    CapturePipeline pipeline(writer, options.width, options.height, options.workerThreads());
    activePipeline = &pipeline;
    Progress progress(count);
    // The noise of the first two windows comes from rand(); every range starts from the same
    // state, the one glibc starts a process with.
    std::srand(1);
    WindowPacing window;
    std::string reason;
    for (int64_t i = 0; i < count && reason.empty(); ++i) {
        // A slow output (ffmpeg at a heavy preset, a slow disk) can hold every slot: the wait
        // still answers signals and the window.
        CaptureSlot* slot = pipeline.take(drainPoll);
        while (slot == nullptr && !pipeline.failed() && reason.empty()) {
            progress.update(pipeline.framesWritten());
            reason = stopReason();
            slot = reason.empty() ? pipeline.take(drainPoll) : nullptr;
        }
        if (slot == nullptr)
            break; // failed or stopped
        drawFrame(options.positionMs(first + i), slot->pixels, window.showNext());
        const std::string ended = sceneEnded(options.positionMs(first + i));
        if (!ended.empty()) {
            // The frame the scene could not draw is never handed on.
            pipeline.cancel();
            activePipeline = nullptr;
            progress.abandon();
            return failure(ended + ": capture stopped; " + writer.abandon());
        }
        pipeline.hand(slot, first + i);
        progress.update(pipeline.framesWritten());
        reason = stopReason();
    }
    // The last frames drain through the workers; a signal still stops the capture at once.
    while (reason.empty() && !pipeline.failed() && !pipeline.allWritten()) {
        pipeline.waitForProgress(drainPoll);
        progress.update(pipeline.framesWritten());
        reason = stopReason();
    }
    if (!reason.empty()) {
        pipeline.cancel();
        activePipeline = nullptr;
        const std::string written = std::to_string(pipeline.framesWritten());
        const std::string left = writer.abandon() + soundtrackLeft(sound, count);
        return stopped(progress,
                       reason + " after " + written + " of " + std::to_string(count) + " frames",
                       left);
    }
    const bool whole = pipeline.finish();
    activePipeline = nullptr;
    if (!whole) {
        progress.abandon();
        return failure(pipeline.error() + ": capture stopped; " + writer.abandon());
    }
    progress.update(pipeline.framesWritten());
    // ffmpeg may take a while to finish the file; a signal still stops it at once.
    std::string lateReason;
    const bool closed = writer.close([&] {
        lateReason = stopReason();
        return !lateReason.empty();
    });
    if (!closed && writer.stoppedEarly())
        return stopped(progress, lateReason + " while ffmpeg finished the video",
                       writer.error() + soundtrackLeft(sound, count));
    if (!closed) {
        progress.abandon();
        return failure(writer.error());
    }
    progress.finish(summaryOf(options, writer, pipeline, sound));
    return 0;
}

int captureContactSheet(const CaptureOptions& options) {
    const int thumbHeight = sheetThumbWidth * options.height / options.width;
    const int seconds = static_cast<int>(options.endMs / 1000);
    const int rows = (seconds + sheetColumns - 1) / sheetColumns;
    RgbImage sheet(sheetColumns * (sheetThumbWidth + sheetGap) + sheetGap,
                   rows * (thumbHeight + sheetGap) + sheetGap);
    std::fill(sheet.rgb.begin(), sheet.rgb.end(), sheetBackground);
    FramePixels frame(options.width, options.height);
    Progress progress(seconds);
    std::srand(1);
    for (int second = 0; second < seconds; ++second) {
        drawFrame(static_cast<unsigned>(second * 1000) + sheetOffsetMs, frame, true);
        const std::string ended = sceneEnded(static_cast<unsigned>(second * 1000) + sheetOffsetMs);
        if (!ended.empty()) {
            progress.abandon();
            std::remove(options.contactSheet.c_str());
            return failure(ended + ": capture stopped; no contact sheet was written");
        }
        const int column = second % sheetColumns, row = second / sheetColumns;
        sheet.paste(rgbImageOf(frame).scaled(sheetThumbWidth, thumbHeight),
                    sheetGap + column * (sheetThumbWidth + sheetGap),
                    sheetGap + row * (thumbHeight + sheetGap));
        const std::string reason = stopReason();
        if (!reason.empty()) {
            std::remove(options.contactSheet.c_str());
            return stopped(progress, reason, "no contact sheet was written");
        }
        progress.update(second + 1);
    }
    if (!sheet.writePng(options.contactSheet, false))
        return failure("cannot write " + options.contactSheet);
    progress.finish("contact sheet of " + std::to_string(seconds) + " frames (0.250 s to " +
                    std::to_string(seconds - 1) + ".250 s) to " + options.contactSheet);
    return 0;
}

// Finds out before any rendering whether the output can be written at all.
bool prepareOutput(const CaptureOptions& options, std::string& error) {
    if (!options.contactSheet.empty()) {
        std::FILE* probe = openFile(options.contactSheet, "wb");
        if (probe == nullptr) {
            error = "cannot write " + options.contactSheet + ": " + std::strerror(errno);
            return false;
        }
        std::fclose(probe);
        return true;
    }
    if (!options.video.empty() && FrameWriter::findFfmpeg().empty()) {
        error = FrameWriter::ffmpegMissing();
        return false;
    }
    if (!options.writesFiles())
        return true;
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::u8path(options.outDir), made);
    if (made) {
        error = "cannot make the folder " + options.outDir + ": " + made.message();
        return false;
    }
    return true;
}

} // namespace

int runCapture(const DemoDescription& demo, int argc, char** argv) {
    captured = &demo;
    if (argc > 0)
        programName = std::filesystem::u8path(argv[0]).filename().u8string();
    CaptureOptions options;
    options.endMs = demo.endMs;
    options.program = programName;
    options.demoName = demo.caption;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", programName.c_str(), error.c_str(),
                     programName.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(options.usage().c_str(), stdout);
        return 0;
    }
    StopSignals::install();
    if (!prepareOutput(options, error))
        return failure(error);

    const std::string wavPath = options.writesFiles() ? options.outDir + "/" + soundtrackName : "";
    uint64_t soundFrames = 0;
    if (!wavPath.empty() && !writeSoundtrack(options, wavPath, soundFrames, error))
        return failure(error);
    if (!wavPath.empty() && StopSignals::received()) {
        std::fprintf(stderr,
                     "%s: interrupted by %s while writing the soundtrack: capture "
                     "stopped; %s holds %llu sample frames, its header matching\n",
                     programName.c_str(), StopSignals::receivedName(), wavPath.c_str(),
                     static_cast<unsigned long long>(soundFrames));
        return StopSignals::exitStatus();
    }

    if (!startEngine(options, error)) {
        Core::getInstance()->deinit();
        return failure(error);
    }
    XConnection::addLossHook(abandonAtDisplayLoss);
    int status = 0;
    if (!options.contactSheet.empty()) {
        status = captureContactSheet(options);
    } else {
        FrameWriter writer;
        bool opened = false;
        if (!options.video.empty())
            opened = writer.openVideo(options.video, wavPath, options.width, options.height,
                                      options.fps, options.videoSettings);
        else if (options.format == FrameFormat::None)
            opened = writer.openNothing();
        else if (options.format == FrameFormat::Y4m)
            opened = writer.openY4mFile(options.outDir + "/" + y4mName, options.width,
                                        options.height, options.fps);
        else
            opened = writer.openPngFolder(options.outDir);
        activeWriter = &writer;
        status = opened ? captureFrames(options, writer, wavPath) : failure(writer.error());
        activeWriter = nullptr;
    }
    Core::getInstance()->deinit();
    return status;
}
