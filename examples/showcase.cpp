// TIRV showcase: the effects toolkit together in one window. Copper bars in the background, a
// title and key help from a Bitmapfont, a SineScroller running across the middle, and the whole
// scene drawn through a Variform pass whose resolution V cycles through 1/1, 1/2, 1/4 and 1/8.
//
// Keys: V pass resolution, F full screen, P screenshot to "tirv-showcase.png" in the working
// directory, Escape or closing the window quits (status 0).
// Run it from the repository root: it reads data/font.png and data/bitmapfont.png.
// Takes no arguments but --help. Exit status: 0 quit, 2 bad command line, 3 no display,
// 4 the display was lost, 128 + n after signal n (SIGINT, SIGTERM, SIGHUP).
#include "Bitmapfont.h"
#include "Core.h"
#include "Debug.h"
#include "PngWriter.h"
#include "Projection.h"
#include "SineScroller.h"
#include "StopSignals.h"
#include "Variform.h"
#include "XConnection.h"

#include <GL/gl.h>
#include <SDL.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const int screenWidth = 640;
const int screenHeight = 480;
const int passDivisors[] = {1, 2, 4, 8};
const char* screenshotPath = "tirv-showcase.png";
const int noWindowStatus = 3;

const char* const usage =
    "usage: tirv-showcase [--help]\n"
    "Shows the TIRV effects toolkit in a 640x480 window: copper bars, bitmap-font text, a sine\n"
    "scroller and a render-to-texture pass. Run it from the repository root (it reads data/);\n"
    "it needs an X display (or xvfb-run).\n"
    "Keys: V pass resolution, F full screen, P screenshot to tirv-showcase.png, Escape quits.\n"
    "Exit status: 0 quit, 2 bad command line, 3 no display, 4 the display was lost,\n"
    "128 + n after signal n (SIGINT, SIGTERM, SIGHUP).\n";

// 0 to go on, -1 after --help, 2 after an argument it does not know (nothing else done).
int answerArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument != "--help" && argument != "-h") {
            std::fprintf(stderr,
                         "tirv-showcase: unknown argument '%s'\nTry 'tirv-showcase --help'.\n",
                         argv[i]);
            return 2;
        }
    }
    if (argc == 1)
        return 0;
    std::fputs(usage, stdout);
    return -1;
}

// Horizontal bars fading from black to a bright centre and back, bobbing on sine waves. Drawn
// untextured without blending under a y-up 640 x 480 projection; restores what it changes.
void drawCopperBars(float seconds) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    projection::pushPixelOrtho(screenWidth, screenHeight);

    const float colours[][3] = {{1.0f, 0.3f, 0.2f},
                                {1.0f, 0.8f, 0.2f},
                                {0.3f, 1.0f, 0.4f},
                                {0.2f, 0.7f, 1.0f},
                                {0.8f, 0.3f, 1.0f}};
    const float barHeight = 36.0f;
    int index = 0;
    for (const float* colour : colours) {
        float centre = 240.0f + 190.0f * std::sin(seconds * 1.3f + index * 0.7f);
        // A triangle strip with a colour before every vertex: the browser's GL emulation has no
        // quad strips and needs the same attributes on every vertex of a glBegin.
        glBegin(GL_TRIANGLE_STRIP);
        glColor3f(0, 0, 0);
        glVertex2f(0, centre - barHeight / 2);
        glColor3f(0, 0, 0);
        glVertex2f(screenWidth, centre - barHeight / 2);
        glColor3fv(colour);
        glVertex2f(0, centre);
        glColor3fv(colour);
        glVertex2f(screenWidth, centre);
        glColor3f(0, 0, 0);
        glVertex2f(0, centre + barHeight / 2);
        glColor3f(0, 0, 0);
        glVertex2f(screenWidth, centre + barHeight / 2);
        glEnd();
        ++index;
    }

    projection::pop();
    glPopAttrib();
}

// Bitmapfont text under a y-up projection, blended over what is there.
void drawText(Bitmapfont* font, int x, int y, const std::string& text) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    projection::pushPixelOrtho(screenWidth, screenHeight);
    font->drawString(nullptr, x, y, text);
    projection::pop();
    glPopAttrib();
}

// The scroller in a warm colour, blended; it sets its own projection.
void drawScroller(SineScroller* scroller, int scrollX, int phase) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor3f(1.0f, 0.95f, 0.7f);
    scroller->drawScroller(scrollX, phase);
    glPopAttrib();
}

// Writes the frame drawn so far (read before the swap) as an RGB PNG. "Saved" is logged only once
// the last byte reached the file; the writer removes what there is of a failed one.
void saveScreenshot(const char* path) {
    std::vector<unsigned char> pixels(screenWidth * screenHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, screenWidth, screenHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::string error;
    if (!devkit::writePng(path, screenWidth, screenHeight, 3, pixels.data(),
                          devkit::PngPreset::Small, devkit::RowOrder::BottomFirst, &error)) {
        // The writer's text is "PATH: reason"; the log line names the path its own way.
        const std::string prefix = std::string(path) + ": ";
        if (error.compare(0, prefix.size(), prefix) == 0)
            error.erase(0, prefix.size());
        rzError() << "Could not write screenshot \"" << path << "\": " << error << endl;
        return;
    }
    rzDebug() << "Saved screenshot \"" << path << "\"" << endl;
}

} // namespace

int main(int argc, char** argv) {
    const int answered = answerArguments(argc, argv);
    if (answered != 0)
        return answered < 0 ? 0 : answered;
    StopSignals::install();

    // Initialisation: the engine's window without music, then the three effects.
    Core* core = Core::getInstance();
    core->setDemoName("TIRV showcase");
    core->setDemoResolution(screenWidth, screenHeight);
    core->setDemoBpp(16);
    core->setDemoFullscreen(false);
    core->initDemo();
    if (core->getScreenPointer() == nullptr) {
        std::fputs("tirv-showcase: no window could be opened (no display): run it under "
                   "xvfb-run or set DISPLAY\n",
                   stderr);
        core->deinit();
        return noWindowStatus;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    // The atlas holds ASCII 32 to 95 in cell order.
    char charset[65];
    for (int i = 0; i < 64; ++i)
        charset[i] = static_cast<char>(' ' + i);
    charset[64] = '\0';
    Bitmapfont* font = new Bitmapfont("data/bitmapfont.png", charset, 16, 16);
    Bitmapfont* smallFont = new Bitmapfont("data/bitmapfont.png", charset, 14, 14);
    Bitmapfont* bigFont = new Bitmapfont("data/bitmapfont.png", charset, 28, 28);

    // Leading spaces let the text enter from the right and make the wrap-around seamless.
    const std::string greeting =
        std::string(21, ' ') +
        "Greetings from the TIRV effects toolkit! A sine scroller, a bitmap font and a "
        "render-to-texture pass, all in one window. Press V to change the pass resolution...";
    SineScroller* scroller = new SineScroller(250, 70, screenWidth, 40, 1, greeting);
    const int scrollLength = static_cast<int>(greeting.size()) * 32;

    Variform* pass = new Variform(screenWidth, screenHeight);
    int divisorIndex = 0;
    bool screenshotPending = false;
    Uint32 startTicks = SDL_GetTicks();

    // Main loop.
    bool running = true;
    while (running) {
        if (StopSignals::received()) {
            rzDebug() << StopSignals::receivedName() << " received. Exiting..." << endl;
            break;
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                running = false;
            if (event.type != SDL_KEYDOWN)
                continue;
            switch (event.key.keysym.sym) {
            case SDLK_ESCAPE:
                running = false;
                break;
            case SDLK_f:
                SDL_WM_ToggleFullScreen(core->getScreenPointer());
                XConnection::fitFullScreen();
                break;
            case SDLK_v:
                divisorIndex = (divisorIndex + 1) % 4;
                pass->setNewRes(screenWidth / passDivisors[divisorIndex],
                                screenHeight / passDivisors[divisorIndex]);
                rzDebug() << "Pass resolution 1/" << passDivisors[divisorIndex] << endl;
                break;
            case SDLK_p:
                screenshotPending = true;
                break;
            default:
                break;
            }
        }

        Uint32 elapsed = SDL_GetTicks() - startTicks;
        float seconds = elapsed / 1000.0f;
        int divisor = passDivisors[divisorIndex];

        glClear(GL_COLOR_BUFFER_BIT);
        pass->begin();
        drawCopperBars(seconds);
        drawText(bigFont, 26, 430, "TIRV TOOLKIT SHOWCASE");
        drawScroller(scroller, static_cast<int>(elapsed * 3 / 20) % scrollLength,
                     static_cast<int>(elapsed / 12));
        drawText(smallFont, 14, 30, "V: PASS RESOLUTION   F: FULL SCREEN");
        drawText(smallFont, 14, 12, "P: SCREENSHOT        ESC: QUIT");
        // The pass quad shows the texture as it is: white, no blending.
        glDisable(GL_BLEND);
        glColor3f(1, 1, 1);
        pass->end();

        // The label stays sharp: drawn after the pass at full resolution.
        std::string label = "PASS 1/" + std::to_string(divisor) + ": " +
                            std::to_string(screenWidth / divisor) + "X" +
                            std::to_string(screenHeight / divisor);
        drawText(font, (screenWidth - 16 * static_cast<int>(label.size())) / 2, 392, label);

        if (screenshotPending) {
            saveScreenshot(screenshotPath);
            screenshotPending = false;
        }
        GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            rzWarning() << "GL error: " << static_cast<unsigned>(error) << endl;
        SDL_GL_SwapBuffers();
        SDL_Delay(10);
    }

    // Shut down.
    delete pass;
    delete scroller;
    delete bigFont;
    delete smallFont;
    delete font;
    core->deinit();
    int status = StopSignals::received() ? StopSignals::exitStatus() : 0;
#ifdef __EMSCRIPTEN__
    // In the browser main returns long after its first yield, to nobody: end the program here so
    // that the page learns the status.
    exit(status);
#endif
    return status;
}
