#include "Scene.h"

#include "Core.h"
#include "Debug.h"
#include "Timer.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {
// All twenty attribute groups of OpenGL 1.1. Newer headers define GL_ALL_ATTRIB_BITS as
// 0xFFFFFFFF, which is not the same request.
const GLbitfield allAttribGroups = 0xFFFFF;
} // namespace

void Scene::init() {
    rzDebug() << "Scene::init()" << endl;
    glPushAttrib(allAttribGroups);
    timer = Core::getInstance()->getTimer();
    startTime = timer->getTime();
}

void Scene::deinit() {
    rzDebug() << "Scene::deinit()" << endl;
    glPopAttrib();
}

void Scene::update() {}

void Scene::setOrtho() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // near 1, far -1: eye-space z maps to depth unchanged.
    glOrtho(-1, 1, -1, 1, 1, -1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void Scene::set640x480() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, 640, 0, 480);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void Scene::unsetOrtho() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
