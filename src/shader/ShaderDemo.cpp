/*
 * Turns the files of a one-shader demo into the engine's DemoDescription. Each non-empty channel
 * that is neither the music word nor the feedback word becomes a picture to load, in channel
 * order. The scene is made from a copy of the files.
 */
#include "ShaderDemo.h"

#include "ShaderScene.h"

DemoDescription shaderDemo(const ShaderDemoFiles& files, unsigned endMs) {
    DemoDescription demo;
    demo.caption = shaderDemoCaption;
    demo.width = 640;
    demo.height = 480;
    demo.fullscreen = true;
    demo.musicPath = files.music;
    for (const std::string& channel : files.channels)
        if (!channel.empty() && channel != ShaderDemoFiles::musicChannel &&
            channel != ShaderDemoFiles::feedbackChannel)
            demo.picturePaths.push_back(channel);
    demo.syncPath = files.sync;
    demo.endMs = endMs;
    demo.endStatus = 0;
    demo.makeScene = [files] { return new ShaderScene(files); };
    return demo;
}
