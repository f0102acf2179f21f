/*
 * Draws the fitted picture opaque, then the title centred over it at the height the sync track
 * gives for the current music time.
 */
#include "TitlePart.h"

#include "Core.h"
#include "Projection.h"
#include "SyncFile.h"
#include "TexturedQuad.h"

#include <GL/gl.h>

namespace {
const char* const title = "TIRV TINY";
const int glyphSize = 40;
} // namespace

TitlePart::TitlePart(const SyncFile& sync, const std::string& picturePath)
    : sync(sync), picture(picturePath.c_str()),
      font("data/bitmapfont.png", Bitmapfont::upperAscii(), glyphSize, glyphSize) {}

void TitlePart::draw(const PartTime& time) {
    const int width = static_cast<int>(Core::getInstance()->getDemoResX());
    const int height = static_cast<int>(Core::getInstance()->getDemoResY());
    const float titleY = sync.value("title.y", time.musicMs, 220.0f);

    // Saved so that glPopAttrib restores the texturing, blending and colour changed below.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    TexturedQuad::screen(picture, Aspect::Fit);
    glEnable(GL_BLEND);
    projection::pushPixelOrtho(width, height);
    // With 40-pixel glyphs, "TIRV TINY" is 360 wide, so on a 640-wide screen it starts at x = 140.
    font.drawString((width - font.textWidth(title)) / 2, static_cast<int>(titleY), title);
    projection::pop();
    // The texture binding is not in the saved attribute groups, so it is reset by hand.
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
}
