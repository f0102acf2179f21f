/*
 * Parses the command line shared by the shader player and the capture into the demo's files, a
 * help flag and a list of arguments it does not know. Each argument is taken in order: --help and
 * -h, the three valued options with their next argument, other dashed options (kept or refused as
 * keepOthers says), and at most one bare argument as the shader. After the loop, a shader is
 * required unless help was asked for, and a named music file must open for reading. usage() builds
 * the matching help text for either program.
 */
#include "ShaderOptions.h"

#include <fstream>

namespace {

bool readable(const std::string& path) {
    return std::ifstream(path).good();
}

} // namespace

bool ShaderOptions::parse(int argc, char** argv, bool keepOthers, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Whether a following argument exists; the valued options read argv[i + 1] only when this
        // holds.
        const bool hasValue = i + 1 < argc;
        int channel = -1;
        // "--channel2" gives channel 2; "--channel4" or "--channel10" keep -1 and fall through to
        // the unknown-option branch.
        if (argument.rfind("--channel", 0) == 0 && argument.size() == 10 && argument[9] >= '0' &&
            argument[9] <= '3')
            channel = argument[9] - '0';
        if (argument == "--help" || argument == "-h") {
            help = true;
            // Help is also kept in others so that the capture's own option parser sees it.
            others.push_back(argument);
        } else if (argument == "--music" || argument == "--sync" || channel >= 0) {
            // A value must be present and non-empty, but it may start with '-', since it is taken
            // without checking.
            if (!hasValue || argv[i + 1][0] == '\0') {
                error = argument + " needs a value";
                return false;
            }
            const std::string value = argv[++i];
            if (argument == "--music")
                files.music = value;
            else if (argument == "--sync")
                files.sync = value;
            else
                files.channels[channel] = value;
        } else if (argument.size() > 1 && argument[0] == '-') {
            if (!keepOthers) {
                error = "unknown option " + argument;
                return false;
            }
            others.push_back(argument);
            // An unknown option swallows the next argument as its value unless that starts with
            // '-', so "--to 30" keeps both, while "--x --y" keeps two options.
            if (hasValue && argv[i + 1][0] != '-')
                others.push_back(argv[++i]);
        } else if (files.shader.empty()) {
            files.shader = argument;
        } else {
            error = "one shader file only (" + files.shader + ", then " + argument + ")";
            return false;
        }
    }
    // Help returns before the shader check, so "--help" alone succeeds.
    if (help)
        return true;
    if (files.shader.empty()) {
        error = "no shader file given";
        return false;
    }
    // The music cannot be taken again while it plays: a wrong name is refused here, where a
    // shader, a sync file or a picture that is missing can still be written while it runs.
    if (!files.music.empty() && !readable(files.music)) {
        error = "cannot read the music " + files.music;
        return false;
    }
    return true;
}

// Text differs by capture: the title line, the second sentence, and the final note (keys for the
// player, --to for the capture).
std::string ShaderOptions::usage(const std::string& program, bool capture) {
    std::string text =
        "usage: " + program +
        " SHADER.frag [--music FILE.ogg] [--sync FILE.sync] [--channel0 WHAT ... --channel3 "
        "WHAT]" +
        (capture ? " [capture options]" : "") + "\n" + (capture ? "Renders" : "Plays") +
        " a fragment shader written as on Shadertoy (mainImage, iTime, iResolution,\n"
        "iChannel0..3) " +
        (capture ? std::string("frame by frame, at exact music positions.\n")
                 : std::string("full screen against the music, taking edits of the shader,\n"
                               "the sync file and the pictures while it runs.\n")) +
        "  --music FILE.ogg   the music; its position is iTime (default: none, the clock runs on\n"
        "                     silence)\n"
        "  --sync FILE.sync   sync tracks, each a float uniform (\"dawn.warp\": dawn_warp)\n"
        "  --channelN WHAT    what iChannelN shows: a PNG file, \"music\" (512x2: spectrum,\n"
        "                     waveform) or \"feedback\" (the shader's own previous frame)\n";
    if (!capture)
        text += "Keys: Escape quits, Space pauses, F full screen, arrows and Page Up/Down seek,\n"
                "Tab the tuning overlay.\n";
    else
        text += "Without --music, --to says where the capture ends.\n";
    return text;
}
