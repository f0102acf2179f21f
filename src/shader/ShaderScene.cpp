/*
 * Builds the one-part scene from a ShaderDemoFiles. The picture paths are gathered first. Each of
 * the four channels then becomes music, feedback or the next picture, and the shader is compiled
 * before the first frame and spans the whole timeline. Each frame takes sync and picture edits
 * before drawing, so they show in that same frame, and draws the overlay last so it lies on top.
 */
#include "ShaderScene.h"

#include "Core.h"
#include "MusicChannel.h"
#include "Music.h"

namespace {

// Keeps channel order, so the k-th path here belongs to the k-th picture channel.
std::vector<std::string> picturesOf(const ShaderDemoFiles& files) {
    std::vector<std::string> paths;
    for (const std::string& channel : files.channels)
        if (!channel.empty() && channel != ShaderDemoFiles::musicChannel &&
            channel != ShaderDemoFiles::feedbackChannel)
            paths.push_back(channel);
    return paths;
}

} // namespace

ShaderScene::ShaderScene(const ShaderDemoFiles& files)
    : tuning(files.sync, static_cast<int>(Core::getInstance()->getDemoResX()),
             static_cast<int>(Core::getInstance()->getDemoResY())),
      pictures(picturesOf(files)), shader(files.shader, &tuning.syncFile().getTracks()) {
    // Walks the channels in the same order picturesOf did: channels {"a.png", music, "", "b.png"}
    // give channel 0 picture 0 and channel 3 picture 1.
    size_t picture = 0;
    for (int channel = 0; channel < ShaderPart::channelCount; ++channel) {
        const std::string& what = files.channels[channel];
        if (what == ShaderDemoFiles::musicChannel) {
            // One music texture, made at the first music channel, serves every later music
            // channel.
            if (music == nullptr)
                music = musicchannel::make(files.music);
            shader.setMusicChannel(channel, music);
        } else if (what == ShaderDemoFiles::feedbackChannel) {
            shader.setFeedbackChannel(channel);
        } else if (!what.empty()) {
            shader.setPictureChannel(channel, pictures.get(picture++));
        }
    }
    shader.prepare();
    add(0, untilTheEnd, &shader);
}

ShaderScene::~ShaderScene() {
    musicchannel::release(music);
}

void ShaderScene::update() {
    tuning.poll();
    pictures.poll();
    drawAt(Core::getInstance()->getMusic()->getTime());
    tuning.draw();
}

void ShaderScene::keyPressed(SDLKey key) {
    tuning.keyPressed(key);
}
