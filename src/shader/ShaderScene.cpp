#include "ShaderScene.h"

#include "Core.h"
#include "Debug.h"
#include "MusicChannel.h"
#include "Music.h"

namespace {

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
    : sync(files.sync), pictures(picturesOf(files)),
      overlay(static_cast<int>(Core::getInstance()->getDemoResX()),
              static_cast<int>(Core::getInstance()->getDemoResY())),
      shader(files.shader, &sync.getTracks()) {
    size_t picture = 0;
    for (int channel = 0; channel < ShaderPart::channelCount; ++channel) {
        const std::string& what = files.channels[channel];
        if (what == ShaderDemoFiles::musicChannel) {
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
    sync.poll();
    pictures.poll();
    const unsigned musicMs = Core::getInstance()->getMusic()->getTime();
    drawAt(musicMs);
    overlay.draw(musicMs, sync.getTracks());
}

void ShaderScene::keyPressed(SDLKey key) {
    if (key == SDLK_TAB)
        overlay.toggle();
    // The overlay's readout into the log, as the next demo gives it.
    if (key == SDLK_v) {
        const unsigned musicMs = Core::getInstance()->getMusic()->getTime();
        for (const std::string& line : TuningOverlay::lines(musicMs, sync.getTracks()))
            rzDebug() << "Tuning values: " << line << endl;
    }
}
