#include "Projection.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace projection {

namespace {
// The two halves of every push: the projection is saved and reset, the caller loads its own,
// then model-view is saved, reset and left current.
void pushIdentityProjection() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
}

void pushIdentityModelView() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}
} // namespace

void pushUnitOrtho() {
    pushIdentityProjection();
    glOrtho(-1, 1, -1, 1, 1, -1);
    pushIdentityModelView();
}

void pushPixelOrtho(int width, int height) {
    pushIdentityProjection();
    gluOrtho2D(0, width, 0, height);
    pushIdentityModelView();
}

void pushPixelOrthoTopDown(int width, int height) {
    pushIdentityProjection();
    glOrtho(0, width, height, 0, 1, -1);
    pushIdentityModelView();
}

void pop() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace projection
