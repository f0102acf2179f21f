// FrameWriter: where captured frames go: numbered PNG files in a folder, one YUV4MPEG2 file, a
// YUV4MPEG2 pipe into ffmpeg, which muxes the frames with the soundtrack into an H.264 + AAC
// video, or nowhere (a capture that only renders and reads back, to measure it). Owned by the
// capture's main function. Every call but encode() returns false on failure and leaves the
// reason in error().
// Threads: the capture pipeline calls encode() on its workers, several at once (it reads only
// what open*() fixed), and commit() on its writer thread, one frame at a time in frame order;
// interrupt() may come from any thread; everything else belongs to the thread that opened it,
// while no encode() or commit() runs.
//
//     FrameWriter writer;
//     writer.openY4mFile("capture/capture.y4m", 640, 480, 60);
//     std::vector<uint8_t> bytes;
//     std::string error;
//     if (writer.encode(frame, bytes, error) && writer.commit(0, bytes)) ...
//     writer.close();
#pragma once

#include "FramePixels.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// How --video has x264 encode: a preset and a constant rate factor, capped at a bit rate so that
// noise (which x264 keeps at a low rate factor) cannot swell the file past all use.
struct VideoSettings {
    std::string preset = "medium";
    int crf = 18;
    int maxKbits = -1; // the cap in kbit/s; 0 none; below 0 capFor() the frame size and rate

    // The cap for a video: maxKbits, or by default a quarter of a bit per pixel per frame
    // (31 Mbit/s at 1920x1080 and 60 fps: x264 at CRF 18 stays under it except where the
    // picture is noise, and a video site's own encoding keeps far less).
    int capFor(int width, int height, int fps) const;
};

class FrameWriter {
public:
    FrameWriter() = default;
    ~FrameWriter(); // closes, waiting for ffmpeg if it runs
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Frames are taken and dropped: nothing is written.
    bool openNothing();
    bool openPngFolder(const std::string& folder);
    // 4:4:4, BT.601 studio range.
    bool openY4mFile(const std::string& path, int width, int height, int fps);
    // Starts ffmpeg reading 4:2:0 BT.709 frames from a pipe (no conversion left for it) and the
    // soundtrack from wavPath. Width and height must be even.
    bool openVideo(const std::string& videoPath, const std::string& wavPath, int width, int height,
                   int fps, const VideoSettings& settings);

    // The bytes a frame takes in the output: a whole PNG file, or one frame of the stream with
    // its header. Fails only when memory runs out (error says so).
    bool encode(const FramePixels& frame, std::vector<uint8_t>& bytes, std::string& error) const;
    // Writes the bytes of a frame; frameNumber names the PNG file. A PNG file that fails to
    // write is removed.
    bool commit(int64_t frameNumber, const std::vector<uint8_t>& bytes);
    // Makes a commit() that waits on ffmpeg return at once (ffmpeg is killed). For abandoning a
    // capture; any thread.
    void interrupt();
    // Finishes the output; for a video, waits for ffmpeg to finish the file. While it waits,
    // stopRequested (when given) is asked every few hundredths of a second: once it says yes,
    // ffmpeg is ended, its file removed, and close() returns false (stoppedEarly() true).
    bool close(const std::function<bool()>& stopRequested = nullptr);
    bool stoppedEarly() const { return stopped; }
    // Ends an interrupted capture: frame files and a Y4M stream keep the whole frames written so
    // far; a video is not finished (ffmpeg is killed before it can write its index) and its
    // file is removed, so nothing looks complete that is not. Returns what is left, for the
    // message. Also safe when the display is lost (touches nothing of it).
    std::string abandon();

    const std::string& error() const { return errorText; }
    // Where the frames went, for the summary.
    const std::string& destination() const { return target; }
    int64_t framesWritten() const { return written; }

    // The PNG file name of a frame: frame_00042.png.
    static std::string pngName(int64_t frameNumber);
    // ffmpeg's full path when it is on the PATH; empty otherwise.
    static std::string findFfmpeg();
    static const char* ffmpegMissing();
    // ffmpeg's command line for a video (the program's path first).
    static std::vector<std::string> ffmpegArguments(const std::string& program,
                                                    const std::string& videoPath,
                                                    const std::string& wavPath, int width,
                                                    int height, int fps,
                                                    const VideoSettings& settings);

private:
    enum class Kind { None, Nothing, Png, Y4m, Video };
    bool writeY4mHeader(int width, int height, int fps, const char* colourSpace);
    bool fail(const std::string& text);

    Kind kind = Kind::None;
    std::string target;
    std::string pngFolder;
    std::FILE* stream = nullptr;
    std::atomic<pid_t> ffmpeg{-1};
    std::string errorText;
    int64_t written = 0;
    int64_t firstFrame = -1;
    bool stopped = false;
};
