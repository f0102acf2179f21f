// FrameWriter: where captured frames go: numbered PNG files in a folder, one YUV4MPEG2 file, or a
// YUV4MPEG2 pipe into ffmpeg, which muxes the frames with the soundtrack into an H.264 + AAC
// video. Owned by the capture's main function. Every call returns false on failure and leaves
// the reason in error().
#pragma once

#include "RgbImage.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

class FrameWriter {
public:
    FrameWriter() = default;
    ~FrameWriter(); // closes, waiting for ffmpeg if it runs
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    bool openPngFolder(const std::string& folder);
    bool openY4mFile(const std::string& path, int width, int height, int fps);
    // Starts ffmpeg reading the frames from a pipe and the soundtrack from wavPath.
    bool openVideo(const std::string& videoPath, const std::string& wavPath, int width, int height,
                   int fps);
    // frameNumber names the PNG file; the streams just take frames in order.
    bool write(int64_t frameNumber, const RgbImage& frame);
    bool close();
    // Ends an interrupted capture: frame files and a Y4M stream keep the whole frames written so
    // far; a video is not finished (ffmpeg is killed before it can write its index) and its
    // file is removed, so nothing looks complete that is not. Returns what is left, for the
    // message. Also safe when the display is lost (touches nothing of it).
    std::string abandon();

    const std::string& error() const { return errorText; }
    // Where the frames went, for the summary.
    const std::string& destination() const { return target; }

    // The PNG file name of a frame: frame_00042.png.
    static std::string pngName(int64_t frameNumber);
    // ffmpeg's full path when it is on the PATH; empty otherwise.
    static std::string findFfmpeg();
    static const char* ffmpegMissing();

private:
    enum class Kind { None, Png, Y4m, Video };
    bool writeY4mHeader(int width, int height, int fps);
    bool writeY4mFrame(const RgbImage& frame);
    bool fail(const std::string& text);

    Kind kind = Kind::None;
    std::string target;
    std::string pngFolder;
    std::FILE* stream = nullptr;
    pid_t ffmpeg = -1;
    std::string errorText;
    int64_t framesWritten = 0;
    int64_t firstFrame = -1;
    std::vector<uint8_t> planes; // one Y4M frame: Y, then Cb, then Cr
};
