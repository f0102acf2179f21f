#include "FrameWriter.h"

#include "OpenFile.h"
#include "PngWriter.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char frameHeader[] = "FRAME\n";
const size_t frameHeaderSize = sizeof frameHeader - 1;

// Names handed to ffmpeg always go through its file protocol: a name such as "-y" or
// "rtmp://host/x" stays a plain file name.
std::string fileUrl(const std::string& path) {
    return "file:" + path;
}

} // namespace

FrameWriter::~FrameWriter() {
    close();
}

std::string FrameWriter::pngName(int64_t frameNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05lld.png", static_cast<long long>(frameNumber));
    return name;
}

std::string FrameWriter::findFfmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
        struct stat info;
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

int VideoSettings::capFor(int width, int height, int fps) const {
    if (maxKbits >= 0)
        return maxKbits;
    const double bitsPerPixel = 0.25;
    return static_cast<int>(std::lround(bitsPerPixel * width * height * fps / 1000));
}

std::vector<std::string> FrameWriter::ffmpegArguments(const std::string& program,
                                                      const std::string& videoPath,
                                                      const std::string& wavPath, int width,
                                                      int height, int fps,
                                                      const VideoSettings& settings) {
    std::vector<std::string> args = {
        program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        // The frames arrive in the pixel format the video keeps: ffmpeg converts nothing.
        "-f", "yuv4mpegpipe", "-i", "pipe:0", "-i", fileUrl(wavPath), "-map", "0:v:0", "-map",
        "1:a:0", "-c:v", "libx264", "-preset", settings.preset, "-crf",
        std::to_string(settings.crf), "-pix_fmt", "yuv420p",
        // Tagged, so that players decode the colours as they were converted.
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range",
        "tv"};
    const int cap = settings.capFor(width, height, fps);
    if (cap > 0) {
        // Two seconds of buffer: short bursts above the cap, never a long stretch.
        const std::vector<std::string> capped = {"-maxrate", std::to_string(cap) + "k", "-bufsize",
                                                 std::to_string(2 * cap) + "k"};
        args.insert(args.end(), capped.begin(), capped.end());
    }
    const std::vector<std::string> rest = {
        "-c:a", "aac", "-b:a", "192k",
        // The index first, so that a browser or a video site starts playing at once.
        "-movflags", "+faststart", "-f", "mp4", fileUrl(videoPath)};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

bool FrameWriter::fail(const std::string& text) {
    errorText = text;
    return false;
}

bool FrameWriter::openNothing() {
    kind = Kind::Nothing;
    target = "nowhere (--format none)";
    return true;
}

bool FrameWriter::openPngFolder(const std::string& folder) {
    kind = Kind::Png;
    pngFolder = folder;
    target = folder + "/frame_*.png";
    return true;
}

bool FrameWriter::openY4mFile(const std::string& path, int width, int height, int fps) {
    stream = openFile(path, "wb");
    if (stream == nullptr)
        return fail("cannot write " + path + ": " + std::strerror(errno));
    kind = Kind::Y4m;
    target = path;
    return writeY4mHeader(width, height, fps, "C444");
}

bool FrameWriter::openVideo(const std::string& videoPath, const std::string& wavPath, int width,
                            int height, int fps, const VideoSettings& settings) {
    const std::string program = findFfmpeg();
    if (program.empty())
        return fail(ffmpegMissing());
    if (width % 2 != 0 || height % 2 != 0)
        return fail("--video needs an even width and height (H.264 in 4:2:0)");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    std::vector<std::string> args =
        ffmpegArguments(program, videoPath, wavPath, width, height, fps, settings);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // A group of its own: Ctrl+C in the terminal reaches the capture, which ends ffmpeg
        // itself, rather than ffmpeg finishing a short video on its own.
        setpgid(0, 0);
        dup2(pipeEnds[0], STDIN_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ::close(pipeEnds[0]);
    if (child < 0) {
        ::close(pipeEnds[1]);
        return fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    }
    ffmpeg = child;
    // A dead ffmpeg must show up as a failed write, not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    stream = fdopen(pipeEnds[1], "wb");
    kind = Kind::Video;
    target = videoPath;
    // Chroma centred between its 2x2 pixels, as toYCbCr420 makes it.
    return writeY4mHeader(width, height, fps, "C420jpeg");
}

bool FrameWriter::writeY4mHeader(int width, int height, int fps, const char* colourSpace) {
    if (std::fprintf(stream, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 %s\n", width, height, fps,
                     colourSpace) < 0)
        return fail("cannot write the frame stream " + target);
    return true;
}

bool FrameWriter::encode(const FramePixels& frame, std::vector<uint8_t>& bytes,
                         std::string& error) const {
    if (kind == Kind::Png) {
        std::vector<uint8_t> rgb(static_cast<size_t>(frame.width) * 3);
        const devkit::PngRowSource rowAt = [&](int y) {
            bgraRowToRgb(frame.rowFromTop(y), frame.width, rgb.data());
            return static_cast<const uint8_t*>(rgb.data());
        };
        return devkit::encodePng(frame.width, frame.height, 3, rowAt, devkit::PngPreset::Fast,
                                 bytes, &error);
    }
    if (kind == Kind::Y4m || kind == Kind::Video) {
        const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
        const size_t planes =
            kind == Kind::Y4m ? 3 * pixels : yCbCr420Bytes(frame.width, frame.height);
        bytes.resize(frameHeaderSize + planes);
        std::memcpy(bytes.data(), frameHeader, frameHeaderSize);
        if (kind == Kind::Y4m)
            toYCbCr444(frame, bt601, bytes.data() + frameHeaderSize);
        else
            toYCbCr420(frame, bt709, bytes.data() + frameHeaderSize);
        return true;
    }
    bytes.clear();
    return true;
}

bool FrameWriter::commit(int64_t frameNumber, const std::vector<uint8_t>& bytes) {
    if (kind == Kind::Png) {
        const std::string path = pngFolder + "/" + pngName(frameNumber);
        std::FILE* file = openFile(path, "wb");
        if (file == nullptr)
            return fail("cannot write " + path + ": " + std::strerror(errno));
        // A full disk shows when a buffer is flushed, as late as the close.
        const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                           std::fflush(file) == 0;
        const int writeError = errno;
        if (std::fclose(file) != 0 || !whole) {
            // No half-written frame stays behind.
            std::remove(path.c_str());
            return fail("cannot write " + path + ": " + std::strerror(whole ? errno : writeError));
        }
    } else if (kind == Kind::Y4m || kind == Kind::Video) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
            return fail(kind == Kind::Video ? "ffmpeg stopped taking frames (see its message above)"
                                            : "cannot write the frame stream " + target);
    } else if (kind != Kind::Nothing) {
        return fail("no frame output is open");
    }
    if (firstFrame < 0)
        firstFrame = frameNumber;
    ++written;
    return true;
}

void FrameWriter::interrupt() {
    const pid_t child = ffmpeg.load();
    if (child > 0)
        kill(child, SIGKILL);
}

std::string FrameWriter::abandon() {
    std::string left;
    const std::string range = written == 0 ? std::string("no frame")
                                           : "frames " + std::to_string(firstFrame) + " to " +
                                                 std::to_string(firstFrame + written - 1);
    if (kind == Kind::Video) {
        interrupt();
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
    } else if (kind == Kind::Nothing) {
        left = "nothing was written (--format none)";
    }
    kind = Kind::None;
    return left;
}

bool FrameWriter::close(const std::function<bool()>& stopRequested) {
    bool ok = true;
    if (stream != nullptr) {
        ok = std::fclose(stream) == 0;
        stream = nullptr;
        if (!ok && errorText.empty())
            errorText = "cannot finish " + target;
    }
    if (ffmpeg > 0) {
        int status = 0;
        // ffmpeg encodes what it still holds (seconds of frames at a slow preset) before the
        // index: a stop must not wait for that.
        while (waitpid(ffmpeg, &status, stopRequested ? WNOHANG : 0) == 0) {
            if (stopRequested()) {
                stopped = true;
                interrupt();
                waitpid(ffmpeg, &status, 0);
                break;
            }
            usleep(20000);
        }
        ffmpeg = -1;
        if (stopped) {
            ok = false;
            errorText = "the unfinished video " + target + " was removed";
            std::remove(target.c_str());
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ok = false;
            errorText = "ffmpeg failed (exit status " +
                        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                        "); see its message above; " + target + " was removed";
            std::remove(target.c_str());
        }
    }
    kind = Kind::None;
    return ok;
}
