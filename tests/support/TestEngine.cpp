#include "TestEngine.h"

#include "Core.h"

#include <GL/gl.h>

namespace testengine {

void start(const std::string& musicFile) {
    Core* core = Core::getInstance();
    core->setDemoName("TIRV");
    core->setDemoResolution(640, 480);
    core->setDemoBpp(16);
    core->setDemoFullscreen(false);
    core->setDemoMusic(musicFile);
    core->initDemo();
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint32_t pixelAt(int x, int y) {
    std::vector<uint8_t> p = readPixels(x, y, 1, 1);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

} // namespace testengine
