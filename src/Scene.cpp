#include "Scene.h"

#include "Core.h"
#include "Debug.h"
#include "Projection.h"
#include "Timer.h"

#include <GL/gl.h>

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
    projection::pushUnitOrtho();
}

void Scene::set640x480() {
    projection::pushPixelOrtho(640, 480);
}

void Scene::unsetOrtho() {
    projection::pop();
}
