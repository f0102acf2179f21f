// The demo's start-up, memory and frame rate, on whatever OpenGL the display offers (Mesa's
// software renderer under Xvfb in `make bench`). Run from the repository root.
//  1. Start-up from process start to the first swapped frame, broken down into music open,
//     window and context, and the eleven texture loads, with the loads against the floor of
//     decoding the same files with libpng alone (goal: ratio <= 1.3).
//  2. Frames per second in each of the five windows at 640x480 (goal: >= 120 in every one).
//  3. Peak resident memory of a whole run of the real tirv binary (its natural 32 s run).
#include "Core.h"
#include "DemoDefinition.h"
#include "DemoSetup.h"
#include "Music.h"
#include "PNGImage.h"
#include "Scenehandler.h"
#include "TestScene.h"

#include <GL/gl.h>
#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds from the kernel's start of this process to now.
double msSinceProcessStart() {
    FILE* stat = std::fopen("/proc/self/stat", "r");
    unsigned long long startTicks = 0;
    if (stat) {
        char buffer[1024];
        size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
        buffer[n] = 0;
        std::fclose(stat);
        // Field 22 (starttime) counts from the ')' that ends the command name.
        const char* p = std::strrchr(buffer, ')');
        for (int field = 2; p && field < 22; ++field)
            p = std::strchr(p + 1, ' ');
        if (p)
            startTicks = std::strtoull(p + 1, nullptr, 10);
    }
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Decoding alone, with libpng's own reader into a buffer of the file's format.
double libpngFloorMs() {
    Clock::time_point start = Clock::now();
    for (const char* path : demodef::picturePaths) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path))
            continue;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    }
    return msSince(start);
}

// The engine's own decoder alone, without the upload.
double pngImageMs() {
    Clock::time_point start = Clock::now();
    for (const char* path : demodef::picturePaths)
        delete new PNGImage(path);
    return msSince(start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Frames drawn by the main loop's own frame, with the music held at each window's position.
void frameRates() {
    Scenehandler* frame = Core::getInstance()->getSceneHandler();
    Music* music = Core::getInstance()->getMusic();
    music->start();
    music->pause();
    const std::pair<const char*, unsigned> windows[] = {{"1 television", 3000},
                                                        {"2 flying emblem", 8000},
                                                        {"3 robots", 13000},
                                                        {"4 wallpaper", 20000},
                                                        {"5 credits", 28000}};
    std::printf("\nframes per second at 640x480 (goal >= 120):\n");
    for (const auto& [name, position] : windows) {
        music->seek(position);
        for (int warm = 0; warm < 10; ++warm) {
            frame->renderFrame();
            frame->present();
        }
        int frames = 0;
        Clock::time_point start = Clock::now();
        while (msSince(start) < 2000) {
            frame->renderFrame();
            frame->present();
            ++frames;
        }
        glFinish();
        std::printf("  window %-16s %7.1f fps\n", name, frames * 1000.0 / msSince(start));
    }
}

void wholeRunMemory(const char* argv0) {
    std::string tirv = std::string(argv0);
    tirv = tirv.substr(0, tirv.rfind('/')) + "/../tirv";
    std::printf("\nwhole run of %s (about 32 s):\n", tirv.c_str());
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        execl(tirv.c_str(), tirv.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("  exit status %d after %.1f s, peak resident memory %.1f MiB\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, msSince(start) / 1000,
                usage.ru_maxrss / 1024.0);
}

} // namespace

int main(int, char** argv) {
    double beforeMain = msSinceProcessStart();
    Clock::time_point start = Clock::now();
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr); // the engine's log
    (void)quiet;

    Core* core = Core::getInstance();
    // The demo's own start-up (startEngine), step by step so that each step is timed.
    const EngineSetup setup = demoEngineSetup(DemoWindow::FullScreen, MusicMode::Live);
    core->setDemoName(setup.caption);
    core->setDemoResolution(setup.width, setup.height);
    core->setDemoBpp(setup.bpp);
    core->setDemoFullscreen(setup.fullscreen);
    Clock::time_point step = Clock::now();
    core->setDemoMusic(setup.musicPath, setup.music);
    double musicMs = msSince(step);
    step = Clock::now();
    core->initDemo();
    double windowMs = msSince(step);
    step = Clock::now();
    addDemoScene();
    double texturesMs = msSince(step);
    step = Clock::now();
    core->getSceneHandler()->renderFrame();
    core->getSceneHandler()->present();
    double firstFrameMs = msSince(step);
    double totalMs = beforeMain + msSince(start);

    std::vector<double> floors, decodes, loads;
    for (int run = 0; run < 5; ++run) {
        floors.push_back(libpngFloorMs());
        decodes.push_back(pngImageMs());
        Clock::time_point again = Clock::now();
        delete new TestScene(); // the scene never frees its textures; this is only a timing
        loads.push_back(msSince(again));
    }
    std::printf("start-up, process start to first swapped frame: %.1f ms\n", totalMs);
    std::printf("  process start to main      %7.1f ms\n", beforeMain);
    std::printf("  music open                 %7.1f ms\n", musicMs);
    std::printf("  window and GL context      %7.1f ms\n", windowMs);
    std::printf("  eleven texture loads       %7.1f ms\n", texturesMs);
    std::printf("  first frame and swap       %7.1f ms\n", firstFrameMs);
    std::printf("texture loads vs libpng alone (median of 5): %.1f ms vs %.1f ms, ratio %.2f "
                "(goal <= 1.3)\n",
                median(loads), median(floors), median(loads) / median(floors));
    std::printf("  of which decoding with PNGImage: %.1f ms (ratio %.2f); the rest is the upload\n",
                median(decodes), median(decodes) / median(floors));

    frameRates();
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("\npeak resident memory of this benchmark: %.1f MiB\n", self.ru_maxrss / 1024.0);
    wholeRunMemory(argv[0]);
    return 0;
}
