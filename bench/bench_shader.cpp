// What a shader part costs a frame over a bare textured quad over the same pixels, at 640x480
// and 1920x1080 (one 1920x1080 window; the smaller size is a viewport in it), for a light shader
// (a moving colour gradient: a cosine a pixel) and the next demo's backdrop (music texture,
// sync tracks, two loops of sines); and the reload latency: from writing an edited shader file
// to the end of the first frame that shows it (the file's settle time, compile, draw), frames
// drawn back to back meanwhile as the main loop does. Each frame ends in
// glFinish, so the figures are the GL's work, not the CPU's calls alone. Prints figures;
// asserts nothing. Run from the repository root (reads data/ and examples/nextdemo/).
#include "Core.h"
#include "EngineSetup.h"
#include "FileWatch.h"
#include "NextDemoAssets.h"
#include "ShaderPart.h"
#include "SyncFile.h"
#include "Texture.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* const gradient = "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                             "    vec2 uv = fragCoord / iResolution.xy;\n"
                             "    fragColor = vec4(0.5 + 0.5 * cos(iTime + vec3(uv, uv.x) +\n"
                             "                                     vec3(0.0, 2.0, 4.0)), 1.0);\n"
                             "}\n";

PartTime at(unsigned musicMs) {
    PartTime time;
    time.musicMs = musicMs;
    time.localMs = musicMs - nextdemo::latticeMs;
    time.seconds = static_cast<float>(time.localMs) / 1000.0f;
    time.progress = time.seconds / 8.0f;
    return time;
}

// Mean milliseconds of one finished frame over count frames, after a few to warm up.
double millisecondsEach(int count, const std::function<void(int)>& frame) {
    for (int i = 0; i < 5; ++i) {
        frame(i);
        glFinish();
    }
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        frame(i);
        glFinish();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count;
}

void drawTexturedQuad(Texture& picture) {
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    picture.bind();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::vector<unsigned char> centre(int width, int height) {
    std::vector<unsigned char> pixel(4);
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// Everything with GL objects, freed before the window goes.
void measure() {
    namespace fs = std::filesystem;
    const std::string scratch =
        fs::temp_directory_path() / ("tirv-bench-shader-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string gradientPath = scratch + "/gradient.frag";
    std::ofstream(gradientPath) << gradient;

    Texture picture(nextdemo::picturePaths[nextdemo::Dawn]);
    SyncFile sync(nextdemo::syncPath);
    ShaderPart light(gradientPath);
    ShaderPart backdrop(nextdemo::backdropPath, &sync.getTracks());
    const struct { int width, height; } sizes[] = {{640, 480}, {1920, 1080}};
    for (const auto& size : sizes) {
        glViewport(0, 0, size.width, size.height);
        const int frames = size.width > 1000 ? 30 : 100;
        const double quad = millisecondsEach(frames, [&](int) { drawTexturedQuad(picture); });
        const auto partFrame = [](ShaderPart& part) {
            return [&part](int i) {
                glClear(GL_COLOR_BUFFER_BIT);
                part.draw(at(nextdemo::latticeMs + 3000 + static_cast<unsigned>(i) * 17));
            };
        };
        const double lightMs = millisecondsEach(frames, partFrame(light));
        const double backdropMs = millisecondsEach(frames, partFrame(backdrop));
        std::printf("%dx%d: textured quad %.2f ms a frame; shader part: gradient %.2f ms (+%.2f), "
                    "next demo's backdrop %.2f ms (+%.2f)\n",
                    size.width, size.height, quad, lightMs, lightMs - quad, backdropMs,
                    backdropMs - quad);
    }

    // Reload latency: the frame after each write shows the edit; timed from the write.
    glViewport(0, 0, 640, 480);
    std::vector<double> latencies;
    std::vector<int> framesToShow;
    for (int edit = 0; edit < 10; ++edit) {
        glClear(GL_COLOR_BUFFER_BIT);
        light.draw(at(1000));
        glFinish();
        const std::vector<unsigned char> before = centre(640, 480);
        std::string edited = gradient;
        edited.replace(edited.find("0.5 + 0.5 * cos"), 3, std::to_string(0.1 + edit * 0.03));
        const auto written = Clock::now();
        std::ofstream(gradientPath, std::ios::trunc) << edited;
        // As the main loop would: frame after frame until the edit shows (at most 3 s).
        for (int frame = 1; std::chrono::duration<double>(Clock::now() - written).count() < 3.0;
             ++frame) {
            glClear(GL_COLOR_BUFFER_BIT);
            light.draw(at(1000));
            glFinish();
            if (centre(640, 480) != before) {
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - written).count());
                framesToShow.push_back(frame);
                break;
            }
        }
    }
    std::sort(latencies.begin(), latencies.end());
    std::sort(framesToShow.begin(), framesToShow.end());
    if (!latencies.empty())
        std::printf("reload latency, write to the end of the first frame showing the edit, %zu "
                    "edits: median %.1f ms, max %.1f ms (the file settles for %lld ms first); "
                    "frames drawn meanwhile: median %d\n",
                    latencies.size(), latencies[latencies.size() / 2], latencies.back(),
                    static_cast<long long>(FileWatch::settleTime.count()),
                    framesToShow[framesToShow.size() / 2]);
    fs::remove_all(scratch);
}

} // namespace

int main() {
    EngineSetup setup;
    setup.caption = "TIRV shader benchmark";
    setup.width = 1920;
    setup.height = 1080;
    setup.music = MusicMode::Offline;
    startEngine(setup);
    if (Core::getInstance()->getScreenPointer() == nullptr) {
        std::printf("no window: nothing measured\n");
        return 0;
    }
    measure();
    Core::getInstance()->deinit();
    return 0;
}
