/*
 * Draws the dawn part each frame: the picture as a unit square scaled by "dawn.zoom", then, while
 * "dawn.warp" is positive, the distortion grid blended over it, all inside a saved enable and
 * colour state.
 */
#include "DawnPart.h"

#include "Distort.h"
#include "Projection.h"
#include "SyncFile.h"
#include "TexturedQuad.h"
#include "Texture.h"

#include <GL/gl.h>

void DawnPart::draw(const PartTime& time) {
    const float zoom = sync.value("dawn.zoom", time.musicMs, 1.0f);
    const float warp = sync.value("dawn.warp", time.musicMs, 0.0f);

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    projection::pushUnitOrtho();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glScalef(zoom, zoom, 1);
    picture.bind();
    TexturedQuad::square(1.0f);
    if (warp > 0.0f) {
        // The grid spans -0.5..0.5: twice that fills the screen. Its warp sways with the music.
        glEnable(GL_BLEND);
        // Warp is the copy's alpha, capped at 1: warp 0.4 blends it at 40 percent, while 2.5 draws
        // it opaque.
        glColor4f(1, 1, 1, warp > 1.0f ? 1.0f : warp);
        glScalef(2, 2, 1);
        distort.distortTex(0.05f, time.seconds * 0.5f, 0);
    }
    // The attribute bits pushed here do not cover the texture binding, so it is unbound by hand.
    glBindTexture(GL_TEXTURE_2D, 0);
    projection::pop();
    glPopAttrib();
}
