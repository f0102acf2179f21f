/*
 * Sends frames to numbered PNG files, to a YUV4MPEG2 file, or as a YUV4MPEG2 stream into a forked
 * ffmpeg that also reads a WAV. An open call sets kind and target, and for the two streams it also
 * sets the FILE; write dispatches on kind and counts frames from the first frame number. close or
 * abandon ends the output and resets kind to None. Failures leave their message in errorText
 * through fail and return false. The destructor calls close, so an output left open is finished
 * when the writer goes.
 */
#include "FrameWriter.h"

#include "OpenFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// BT.601 studio range, in the usual 8-bit fixed point; the offset keeps the shifts off negative
// numbers.
uint8_t lumaOf(int r, int g, int b) {
    // The 128 rounds before the shift and 16 is added after it: white gives (56100 + 128) >> 8 =
    // 219, plus 16 = 235.
    return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
uint8_t blueDifferenceOf(int r, int g, int b) {
    // Pure red, 255, gives -9690 + 32896 = 23206, and 23206 >> 8 = 90; the offset keeps the sum
    // positive.
    return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128 + (128 << 8)) >> 8));
}
uint8_t redDifferenceOf(int r, int g, int b) {
    return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128 + (128 << 8)) >> 8));
}

} // namespace

FrameWriter::~FrameWriter() {
    close();
}

std::string FrameWriter::pngName(int64_t frameNumber) {
    char name[32];
    // Five digits are the minimum width, so 123456 becomes frame_123456.png.
    std::snprintf(name, sizeof name, "frame_%05lld.png", static_cast<long long>(frameNumber));
    return name;
}

std::string FrameWriter::findFfmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    // The <= gives one last empty entry after a trailing colon. An empty entry, or an unset PATH,
    // means the current directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
        struct stat info;
        // stat follows links; only a regular file that is executable counts.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

const char* FrameWriter::ffmpegMissing() {
    return "--video needs ffmpeg, which is not installed (not found on the PATH); use --format "
           "png or y4m and mux the frames with capture.wav elsewhere";
}

bool FrameWriter::fail(const std::string& text) {
    errorText = text;
    return false;
}

bool FrameWriter::openPngFolder(const std::string& folder) {
    kind = Kind::Png;
    pngFolder = folder;
    // No check is made here; a missing folder shows up at the first write.
    target = folder + "/frame_*.png";
    return true;
}

bool FrameWriter::openY4mFile(const std::string& path, int width, int height, int fps) {
    stream = openFile(path, "wb");
    if (stream == nullptr)
        return fail("cannot write " + path + ": " + std::strerror(errno));
    kind = Kind::Y4m;
    target = path;
    return writeY4mHeader(width, height, fps);
}

bool FrameWriter::openVideo(const std::string& videoPath, const std::string& wavPath, int width,
                            int height, int fps) {
    const std::string program = findFfmpeg();
    if (program.empty())
        return fail(ffmpegMissing());
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    std::vector<std::string> args = {
        program,        "-hide_banner", "-loglevel", "error",   "-nostdin", "-y",     "-f",
        "yuv4mpegpipe", "-i",           "pipe:0",    "-i",      wavPath,    "-map",   "0:v:0",
        "-map",         "1:a:0",        "-c:v",      "libx264", "-preset",  "medium", "-crf",
        "18",           "-pix_fmt",     "yuv420p",   "-c:a",    "aac",      "-b:a",   "192k",
        "-movflags",    "+faststart",   videoPath};
    // The pointers point into args, which stays alive in both processes until execv.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ffmpeg = fork();
    if (ffmpeg == 0) {
        // The child closes its copy of the write end; otherwise ffmpeg would hold it open and
        // never see end of input.
        dup2(pipeEnds[0], STDIN_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        execv(program.c_str(), argv.data());
        // _exit skips the parent's exit handlers and stdio buffers; close sees 127 as ffmpeg
        // failing.
        _exit(127);
    }
    ::close(pipeEnds[0]);
    if (ffmpeg < 0) {
        ::close(pipeEnds[1]);
        return fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    }
    // A dead ffmpeg must show up as a failed write, not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    // Closing this stream is what tells ffmpeg the frames have ended.
    stream = fdopen(pipeEnds[1], "wb");
    kind = Kind::Video;
    target = videoPath;
    return writeY4mHeader(width, height, fps);
}

bool FrameWriter::writeY4mHeader(int width, int height, int fps) {
    // F fps:1 is the frame rate, Ip progressive, A1:1 square pixels, C444 full chroma.
    if (std::fprintf(stream, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C444\n", width, height, fps) < 0)
        return fail("cannot write the frame stream " + target);
    return true;
}

bool FrameWriter::writeY4mFrame(const RgbImage& frame) {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    // The planes buffer is reused, so a frame of the same size allocates nothing.
    planes.resize(3 * pixels);
    uint8_t* luma = planes.data();
    uint8_t* blue = luma + pixels;
    uint8_t* red = blue + pixels;
    for (size_t i = 0; i < pixels; ++i) {
        const int r = frame.rgb[3 * i], g = frame.rgb[3 * i + 1], b = frame.rgb[3 * i + 2];
        luma[i] = lumaOf(r, g, b);
        blue[i] = blueDifferenceOf(r, g, b);
        red[i] = redDifferenceOf(r, g, b);
    }
    if (std::fputs("FRAME\n", stream) < 0 ||
        std::fwrite(planes.data(), 1, planes.size(), stream) != planes.size())
        return fail(kind == Kind::Video ? "ffmpeg stopped taking frames (see its message above)"
                                        : "cannot write the frame stream " + target);
    return true;
}

bool FrameWriter::write(int64_t frameNumber, const RgbImage& frame) {
    if (kind == Kind::Png) {
        const std::string path = pngName(frameNumber);
        if (!frame.writePng(pngFolder + "/" + path, true)) {
            // No half-written frame stays behind.
            std::remove((pngFolder + "/" + path).c_str());
            return fail("cannot write " + pngFolder + "/" + path);
        }
    } else if (stream == nullptr) {
        return fail("no frame output is open");
    } else if (!writeY4mFrame(frame)) {
        return false;
    }
    // abandon reports the frames as a run starting at firstFrame, so it takes the numbers to be
    // consecutive.
    if (firstFrame < 0)
        firstFrame = frameNumber;
    ++framesWritten;
    return true;
}

std::string FrameWriter::abandon() {
    std::string left;
    // First frame 10 with 5 written gives "frames 10 to 14".
    const std::string range = framesWritten == 0
                                  ? std::string("no frame")
                                  : "frames " + std::to_string(firstFrame) + " to " +
                                        std::to_string(firstFrame + framesWritten - 1);
    if (kind == Kind::Video) {
        // The wait reaps the killed child; its file is removed because it was never finished.
        kill(ffmpeg, SIGKILL);
        int status = 0;
        waitpid(ffmpeg, &status, 0);
        ffmpeg = -1;
        std::fclose(stream);
        stream = nullptr;
        std::remove(target.c_str());
        left = "the unfinished video " + target + " was removed";
    } else if (kind == Kind::Y4m) {
        std::fclose(stream);
        stream = nullptr;
        left = target + " holds " + range + ", each whole";
    } else if (kind == Kind::Png) {
        left = pngFolder + " holds " + range + ", each a whole file";
    }
    kind = Kind::None;
    return left;
}

bool FrameWriter::close() {
    bool ok = true;
    // The stream is closed before the wait: ffmpeg finishes only at end of input, so waiting first
    // would never return.
    if (stream != nullptr) {
        ok = std::fclose(stream) == 0;
        stream = nullptr;
        if (!ok && errorText.empty())
            errorText = "cannot finish " + target;
    }
    if (ffmpeg > 0) {
        int status = 0;
        waitpid(ffmpeg, &status, 0);
        ffmpeg = -1;
        // A death by signal counts as a failure and is reported as status -1.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ok = false;
            errorText = "ffmpeg failed (exit status " +
                        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                        "); see its message above; " + target + " was removed";
            std::remove(target.c_str());
        }
    }
    // With stream null and ffmpeg at -1, a later close from the destructor does nothing more.
    kind = Kind::None;
    return ok;
}
