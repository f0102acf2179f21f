// Helpers for tests that need the real engine: a configured Core with a real OpenGL window
// (windowed 640x480, under Xvfb in `make test`) and pixel read-back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testengine {

// Configures Core like the demo does (its size and depth, but windowed and with the given
// music), opens the music and the window. Call once per test process.
void start(const std::string& musicFile = "data/missing-on-purpose.ogg");

// RGBA bytes of a region of the back buffer, bottom row first.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);

// The RGBA of one pixel of the back buffer (origin lower left).
uint32_t pixelAt(int x, int y);

// Clears the screen and draws the bound texture over the whole viewport, t = 0 at the bottom,
// untinted and unblended; leaves a unit ortho projection and an identity model-view current.
void drawBoundTextureOverScreen();

} // namespace testengine
