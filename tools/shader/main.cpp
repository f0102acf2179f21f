// tirv-shader: plays a shader file full screen against the music (see ShaderOptions.h).
#include "ShaderOptions.h"

#include <SDL.h> // on Windows it renames main to SDL_main, which SDL's own entry calls

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    const std::string program =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tirv-shader";
    ShaderOptions options;
    std::string error;
    if (!options.parse(argc, argv, false, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), error.c_str(),
                     program.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ShaderOptions::usage(program, false).c_str(), stdout);
        return 0;
    }
    return playDemo(shaderDemo(options.files, 0));
}
