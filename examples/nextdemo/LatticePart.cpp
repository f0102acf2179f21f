/*
 * Draws the lattice part: a tiled square turned by "lattice.spin" in a unit projection, then in
 * pixel coordinates a title and subtitle, each centred across the screen at a height taken from
 * "title.y". Two Bitmapfont objects over one atlas give the two sizes.
 */
#include "LatticePart.h"

#include "Core.h"
#include "Projection.h"
#include "SyncClamp.h"
#include "SyncFile.h"
#include "TexturedQuad.h"
#include "Texture.h"

#include <GL/gl.h>

namespace {
const char* const title = "TIRV NEXT";
const char* const subtitle = "A DEMO IN THREE PARTS";
const int titleSize = 48;
const int subtitleSize = 16;
} // namespace

LatticePart::LatticePart(const SyncFile& sync, Texture& tile)
    : sync(sync), tile(tile),
      titleFont("data/bitmapfont.png", Bitmapfont::upperAscii(), titleSize, titleSize),
      smallFont("data/bitmapfont.png", Bitmapfont::upperAscii(), subtitleSize, subtitleSize) {}

void LatticePart::draw(const PartTime& time) {
    const float spin = sync.value("lattice.spin", time.musicMs, 0.0f);
    const float tiles = sync.value("lattice.zoom", time.musicMs, 2.0f);
    const int width = static_cast<int>(Core::getInstance()->getDemoResX());
    const int height = static_cast<int>(Core::getInstance()->getDemoResY());
    // Pixels: any height off the screen looks the same, and the int must hold it.
    const int titleY = static_cast<int>(
        clampedValue(sync.value("title.y", time.musicMs, 300.0f), -height, 2.0f * height));

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    projection::pushUnitOrtho();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glRotatef(spin, 0, 0, 1);
    tile.bind();
    // Large enough to cover the screen at any angle (the diagonal is under 1.5).
    TexturedQuad::square(1.5f, tiles * 1.5f);
    projection::pop();

    projection::pushPixelOrtho(width, height);
    // Centring: on a 640-pixel screen, text 300 pixels wide starts at (640 - 300) / 2 = 170.
    const int titleX = (width - titleFont.textWidth(title)) / 2;
    const int subtitleX = (width - smallFont.textWidth(subtitle)) / 2;
    titleFont.drawString(titleX, titleY, title);
    // The subtitle's baseline sits two subtitle heights (32 pixels) below the title's.
    smallFont.drawString(subtitleX, titleY - 2 * subtitleSize, subtitle);
    // Unbound by hand because glPopAttrib with these bits leaves the binding as the fonts left it.
    glBindTexture(GL_TEXTURE_2D, 0);
    projection::pop();
    glPopAttrib();
}
