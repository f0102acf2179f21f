// The next demo's parts with sync values at the ends of what the tracks accept: every part must
// draw them without a GL error and, in the sanitized build, without undefined behaviour. A title
// height of -3.4e38 made an int overflow in the lattice part, and a NaN block count (from keys
// whose difference passed the float range) a negative pass size: GL error 1281 every frame.
#include "NextDemo.h"
#include "NextDemoAssets.h"
#include "NextDemoScene.h"
#include "SyncFile.h"
#include "TempDir.h"
#include "TestEngine.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <fstream>
#include <string>

TEST(NextDemo, EveryPartDrawsTheExtremeValuesATrackAccepts) {
    testengine::start();
    TempDir dir("nextdemo");
    DemoDescription demo = nextDemo();
    demo.syncPath = dir.path("extreme.sync");
    // Every track swings between -3e38 and 3e38 (their difference passes the float range), a
    // key a second, the three ways in turn, over the whole demo.
    const char* const tracks[] = {"fade",         "dawn.zoom", "dawn.warp",    "lattice.spin",
                                  "lattice.zoom", "title.y",   "night.blocks", "backdrop.glow"};
    const char* const ways[] = {"step", "linear", "smooth"};
    std::ofstream sync(demo.syncPath);
    for (const char* track : tracks) {
        sync << "[" << track << "]\n";
        for (unsigned second = 0; second <= nextdemo::endMs / 1000; ++second)
            sync << second << " " << (second % 2 ? "3e38" : "-3e38") << " " << ways[second % 3]
                 << "\n";
    }
    sync.close();

    ASSERT_EQ(SyncFile(demo.syncPath).getTracks().names().size(), 8u) << "the file is read";
    NextDemoScene scene(demo);
    while (glGetError() != GL_NO_ERROR) {
    }
    for (unsigned ms = 0; ms <= nextdemo::endMs; ms += 250) {
        scene.drawAt(ms);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "at " << ms << " ms";
    }
}
