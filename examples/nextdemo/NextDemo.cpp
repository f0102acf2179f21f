/*
 * Fills a DemoDescription from the shared asset constants, fixing 640x480, full screen and end
 * status 0, and gives it a factory that builds the scene from a copy of the description.
 */
#include "NextDemo.h"

#include "NextDemoAssets.h"
#include "NextDemoScene.h"

#include <iterator>

DemoDescription nextDemo() {
    DemoDescription demo;
    demo.caption = nextdemo::caption;
    demo.width = 640;
    demo.height = 480;
    demo.fullscreen = true;
    demo.musicPath = nextdemo::musicPath;
    demo.picturePaths.assign(std::begin(nextdemo::picturePaths), std::end(nextdemo::picturePaths));
    demo.syncPath = nextdemo::syncPath;
    demo.endMs = nextdemo::endMs;
    demo.endStatus = 0;
    demo.bpm = nextdemo::beatsPerMinute;
    demo.rowsPerBeat = nextdemo::rowsPerBeat;
    // The lambda's copy of demo is taken before this assignment, so it holds every other field but
    // not this factory.
    demo.makeScene = [demo] { return new NextDemoScene(demo); };
    return demo;
}
