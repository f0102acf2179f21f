// tirv-shader-capture: a shader file rendered frame by frame with its soundtrack: tirv-shader's
// arguments and every option of the demos' capture (see ShaderOptions.h and CaptureRun.h).
#include "CaptureRun.h"
#include "ShaderOptions.h"
#include "SoundSystem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The value of --to among the capture's options, in milliseconds; -1 without one.
long toMs(const std::vector<std::string>& others) {
    for (size_t i = 0; i + 1 < others.size(); ++i)
        if (others[i] == "--to") {
            char* end = nullptr;
            const double seconds = std::strtod(others[i + 1].c_str(), &end);
            if (end != others[i + 1].c_str() && *end == '\0' && seconds > 0)
                return static_cast<long>(std::ceil(seconds * 1000.0));
        }
    return -1;
}

long musicLengthMs(const std::string& path) {
    SoundSystem sound;
    sound.initOffline(44100);
    SoundStream* stream = sound.openStream(path.c_str());
    return stream != nullptr ? sound.getLengthMs(stream) : -1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string program =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tirv-shader-capture";
    ShaderOptions options;
    std::string error;
    if (!options.parse(argc, argv, true, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), error.c_str(),
                     program.c_str());
        return 2;
    }
    if (options.help)
        std::fputs(ShaderOptions::usage(program, true).c_str(), stdout);
    // The capture ends at --to, or else at the music's end.
    long endMs = toMs(options.others);
    if (endMs < 0 && !options.files.music.empty())
        endMs = musicLengthMs(options.files.music);
    if (endMs <= 0 && !options.help) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(),
                     options.files.music.empty() ? "without --music, give --to"
                                                 : "the music has no length: give --to",
                     program.c_str());
        return 2;
    }
    std::vector<char*> captureArguments{argv[0]};
    for (std::string& other : options.others)
        captureArguments.push_back(&other[0]);
    captureArguments.push_back(nullptr);
    return runCapture(shaderDemo(options.files, static_cast<unsigned>(std::max(endMs, 0L))),
                      static_cast<int>(captureArguments.size() - 1), captureArguments.data());
}
