/*
 * Fills in the tiny demo's description, ending at 8000 ms with status 0.
 */
#include "TinyDemo.h"

#include "TinyScene.h"

DemoDescription tinyDemo() {
    DemoDescription demo;
    demo.caption = "TIRV Tiny";
    demo.musicPath = "data/nextdemo/music.ogg";
    demo.picturePaths = {"data/nextdemo/night.png"};
    demo.syncPath = "examples/tinydemo/tinydemo.sync";
    demo.endMs = 8000;
    demo.endStatus = 0;
    // Captures a copy of demo with every field above already set.
    demo.makeScene = [demo] { return new TinyScene(demo); };
    return demo;
}
