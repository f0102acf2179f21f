/*
 * Draws the night part: the picture through the Variform pass at the screen size divided by the
 * block size, then a tinted sine scroller moved by the part's local time. The pass and the
 * scroller are sized from the demo resolution when the part is built, so it must be made after the
 * engine has set that resolution.
 */
#include "NightPart.h"

#include "Core.h"
#include "Projection.h"
#include "SyncClamp.h"
#include "SyncFile.h"
#include "TexturedQuad.h"
#include "Texture.h"

#include <GL/gl.h>
#include <algorithm>
#include <string>

namespace {
// Leading spaces let the text start off the right edge.
const std::string greeting = std::string(21, ' ') +
                             "THE NEXT DEMO: A TIMELINE OF PARTS, SYNC TRACKS YOU EDIT WHILE IT "
                             "PLAYS, PICTURES THAT RELOAD... PRESS TAB FOR THE TUNING OVERLAY.";
const int scrollerCentreY = 380; // pixels from the top
const int scrollerHeight = 40;
const int scrollerAmplitude = 50;
const int pixelsPerSecond = 160;
} // namespace

NightPart::NightPart(const SyncFile& sync, Texture& picture)
    : sync(sync), picture(picture), pass(static_cast<int>(Core::getInstance()->getDemoResX()),
                                         static_cast<int>(Core::getInstance()->getDemoResY())),
      scroller(scrollerCentreY, scrollerAmplitude,
               static_cast<int>(Core::getInstance()->getDemoResX()), scrollerHeight, 1, greeting,
               "data/font.png", static_cast<int>(Core::getInstance()->getDemoResY())) {}

void NightPart::draw(const PartTime& time) {
    const int width = static_cast<int>(Core::getInstance()->getDemoResX());
    const int height = static_cast<int>(Core::getInstance()->getDemoResY());
    // From sharp to one block over the whole screen: the pass is at least one pixel.
    const float blocks =
        clampedValue(sync.value("night.blocks", time.musicMs, 1.0f), 1.0f, std::max(width, height));

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    // The pass size is the screen divided by blocks: blocks 16 on 640x480 renders the picture at
    // 40x30, which is then shown enlarged, so each picture pixel becomes a block.
    pass.begin(static_cast<int>(width / blocks), static_cast<int>(height / blocks));
    projection::pushUnitOrtho();
    picture.bind();
    TexturedQuad::square(1.0f);
    projection::pop();
    pass.end();

    glEnable(GL_BLEND);
    // The colour tints the scroller's font, and blending is on for its edges.
    glColor3f(1.0f, 0.9f, 0.6f);
    // Scroll follows part time: 2500 ms into the part gives 2500 * 160 / 1000 = 400 pixels.
    const int scrolled = static_cast<int>(time.localMs * pixelsPerSecond / 1000);
    // The wave's phase advances one step every 8 ms of part time.
    scroller.drawScroller(scrolled, static_cast<int>(time.localMs / 8));
    glPopAttrib();
}
