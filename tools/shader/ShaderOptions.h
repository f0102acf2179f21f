// ShaderOptions: the command line of tirv-shader and tirv-shader-capture,
//
//     SHADER.frag [--music FILE.ogg] [--sync FILE.sync] [--channel0 WHAT ... --channel3 WHAT]
//
// where WHAT is a PNG file, "music" (the music texture) or "feedback" (the shader's own
// previous frame). Arguments it does not know are kept, in order, for the capture's own options
// (an unknown option takes the argument after it as its value unless that starts with '-'), or
// refused where none are taken (tirv-shader). A value type; parse() fills in an error text and
// returns false on anything it does not accept.
#pragma once

#include "ShaderDemo.h"

#include <string>
#include <vector>

struct ShaderOptions {
    ShaderDemoFiles files;
    bool help = false;
    std::vector<std::string> others; // what it did not know, for the capture

    // keepOthers: whether unknown options are kept (capture) or refused (player).
    bool parse(int argc, char** argv, bool keepOthers, std::string& error);
    // The lines about the arguments above, for the programs' --help.
    static std::string usage(const std::string& program, bool capture);
};
