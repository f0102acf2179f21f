/*
 * Draws a linear fade over a Part's span. The whole screen is covered by one quad under a unit
 * ortho projection, with the GL state it touches saved and restored around it.
 */
#include "Fade.h"

#include "Projection.h"

#include <GL/gl.h>

Fade::Fade(float fromOpacity, float toOpacity, float red, float green, float blue)
    : from(fromOpacity), to(toOpacity), red(red), green(green), blue(blue) {}

void Fade::draw(const PartTime& time) {
    cover(opacityAt(time.progress), red, green, blue);
}

float Fade::opacityAt(float progress) const {
    // With from 1 and to 0, progress 0.25 gives 0.75.
    return from + (to - from) * progress;
}

void Fade::cover(float opacity, float red, float green, float blue) {
    // Written as a negation so that NaN, like 0 and below, draws nothing.
    if (!(opacity > 0.0f))
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
    projection::pushUnitOrtho();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Caps alpha at 1.
    glColor4f(red, green, blue, opacity < 1.0f ? opacity : 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    projection::pop();
    glPopAttrib();
}
