#include "DemoDescription.h"

#include "Core.h"
#include "Debug.h"
#include "DemoArguments.h"
#include "Music.h"
#include "RocketClient.h"
#include "Scene.h"
#include "Scenehandler.h"
#include "StopSignals.h"

#include <SDL.h>
#include <cstdlib>
#include <memory>

namespace {
const int noWindowStatus = 3;
const int badArgumentsStatus = 2;

// The editor moves the demo's clock the way its keys do.
class LoopPlayback : public RocketClient::Playback {
public:
    unsigned musicMs() override { return Core::getInstance()->getMusic()->getTime(); }
    bool paused() override { return Core::getInstance()->getSceneHandler()->isPaused(); }
    void seek(unsigned ms) override { Core::getInstance()->getSceneHandler()->seekTo(ms); }
    void setPaused(bool pause) override {
        Core::getInstance()->getSceneHandler()->setPaused(pause);
    }
};

uint32_t sdlTicks() {
    return SDL_GetTicks();
}

// The link to the editor the arguments ask for, or none (said why).
std::unique_ptr<RocketClient> editorLink(const DemoDescription& demo,
                                         const DemoArguments& arguments, LoopPlayback& playback) {
    if (!arguments.rocket)
        return nullptr;
    if (!TcpLink::available()) {
        rzError() << "Rocket: this build cannot reach an editor (a browser has no raw sockets); "
                     "the demo plays its sync file"
                  << endl;
        return nullptr;
    }
    RocketSettings settings;
    settings.host = arguments.host;
    settings.port = arguments.port;
    settings.syncPath = demo.syncPath;
    settings.lastMs = demo.endMs;
    std::string error;
    if (!settings.timing.set(demo.bpm, demo.rowsPerBeat, error)) {
        rzError() << "Rocket: the demo's bpm " << demo.bpm << " and " << demo.rowsPerBeat
                  << " rows a beat give no rows (" << error << "); no editor link" << endl;
        return nullptr;
    }
    rzDebug() << "Rocket: the editor's rows are " << settings.timing.msPerRow() << " ms ("
              << demo.bpm << " bpm, " << demo.rowsPerBeat << " rows a beat)" << endl;
    return std::unique_ptr<RocketClient>(new RocketClient(settings, playback, sdlTicks));
}
} // namespace

EngineSetup demoEngineSetup(const DemoDescription& demo, DemoWindow window, MusicMode music) {
    EngineSetup setup;
    setup.caption = demo.caption;
    setup.width = demo.width;
    setup.height = demo.height;
    setup.bpp = demo.bpp;
    setup.fullscreen = window == DemoWindow::FullScreen;
    setup.musicPath = demo.musicPath;
    setup.music = music;
    return setup;
}

Scene* addDescribedScene(const DemoDescription& demo) {
    // Held here until the process ends, so that it stays reachable after Core::deinit has freed
    // the scene list (and a leak checker does not count it lost).
    static auto* kept = new std::vector<Scene*>();
    Scene* scene = demo.makeScene();
    kept->push_back(scene);
    const unsigned listed = demo.listedDurationMs != 0 ? demo.listedDurationMs : demo.endMs;
    Core::getInstance()->getSceneHandler()->addScene(0, listed, scene);
    return scene;
}

int playDemo(const DemoDescription& demo) {
    char program[] = "demo";
    char* argv[] = {program, nullptr};
    return playDemo(demo, 1, argv);
}

int playDemo(const DemoDescription& demo, int argc, char** argv) {
    DemoArguments arguments;
    std::string error;
    const std::string program = argc > 0 ? argv[0] : "demo";
    if (!arguments.parse(argc, argv, error)) {
        rzError() << program << ": " << error << endl << DemoArguments::usage(program);
        return badArgumentsStatus;
    }
    if (arguments.help) {
        rzDebug() << DemoArguments::usage(program);
        return 0;
    }
    // First, so that a signal during start-up and loading ends the run as well.
    StopSignals::install();
    Core* core = Core::getInstance();
    const DemoWindow window = demo.fullscreen ? DemoWindow::FullScreen : DemoWindow::Windowed;
    startEngine(demoEngineSetup(demo, window, MusicMode::Live));
    if (core->getScreenPointer() == nullptr) {
        rzFatal() << "No display to show the demo on: run it under xvfb-run or set DISPLAY" << endl;
        core->deinit();
        return noWindowStatus;
    }
    addDescribedScene(demo);
    LoopPlayback playback;
    std::unique_ptr<RocketClient> editor = editorLink(demo, arguments, playback);
    if (editor)
        core->getSceneHandler()->setFrameStart([&editor] { editor->poll(); });
    int result = core->run();
    core->getSceneHandler()->setFrameStart(nullptr);
    editor.reset();
    core->deinit();
#ifdef __EMSCRIPTEN__
    // In the browser main returns long after its first yield, to nobody: end the program here so
    // that the page learns the status.
    exit(result);
#endif
    return result;
}
