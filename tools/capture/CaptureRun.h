// runCapture: a demo rendered frame-exactly, without a sound device or a running clock: the
// whole of a capture program (tirv-capture for the TIRV demo; tirv_add_demo in CMake makes one
// for every other demo). It builds the same engine and scene as the demo, but holds the music
// still in offline mode and sets its position itself: frame n shows position
// round(n * 1000 / fps) ms. Each frame is drawn as the main loop draws it and read back before
// the swap, on the calling thread, which is the engine's only one (one GL context, the loop's);
// worker threads compress or convert the frames and write them in order (CapturePipeline), so
// the render waits for them only when every frame in flight is taken. The soundtrack for
// exactly those frames comes from the same decoder as a WAV file. It stops at the last frame
// the demo draws (its endMs), so the demo's own end never comes. Options: --help. Exit status 0
// done, 1 the capture failed (or the window was closed), 2 bad command line, 4 the display was
// lost, 128 + n after signal n (SIGINT, SIGTERM, SIGHUP); engine log lines still go to standard
// error. A stopped capture says why and what it leaves: whole frame files, a WAV whose header
// matches its data, and no unfinished video. Messages start with the program's own name (argv[0]).
// Once per process. Nothing in it is particular to one demo: any program may hand it a
// DemoDescription and its command line.
//
//     int main(int argc, char** argv) { return runCapture(nextDemo(), argc, argv); }
#pragma once

#include "DemoDescription.h"

int runCapture(const DemoDescription& demo, int argc, char** argv);
