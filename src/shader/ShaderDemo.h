// ShaderDemo: a demo that is one shader file, with what tirv-shader and tirv-shader-capture take
// on their command lines: the music it plays against (none: the clock runs on silence), a sync
// file whose tracks become uniforms, and what each of the four channels shows. Its scene
// (ShaderScene) plays the shader over the whole frame for as long as it runs, reloads the
// shader, the sync file and the pictures when they change, and shows the tuning overlay on Tab.
// A plain value; the description it makes is the engine's (DemoDescription).
//
//     ShaderDemoFiles files;
//     files.shader = "tunnel.frag";
//     files.music = "data/nextdemo/music.ogg";
//     files.channels[0] = ShaderDemoFiles::musicChannel;
//     return playDemo(shaderDemo(files, 0));
#pragma once

#include "DemoDescription.h"

#include <string>

struct ShaderDemoFiles {
    // The channel words: the music texture, the part's own previous frame. Anything else that
    // is not empty names a PNG picture.
    static constexpr const char* musicChannel = "music";
    static constexpr const char* feedbackChannel = "feedback";

    std::string shader;
    std::string music; // empty: no music
    std::string sync;  // empty: no sync tracks
    std::string channels[4];
};

// The window's caption: scripts find the player's window by it.
constexpr const char* shaderDemoCaption = "TIRV Shader";

// The demo: 640x480 full screen, running until Escape; endMs is where a capture of it stops.
DemoDescription shaderDemo(const ShaderDemoFiles& files, unsigned endMs);
