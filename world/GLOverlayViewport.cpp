#include "world/GLOverlayViewport.h"

#include <cmath>

#include "core/GLHeaders.h"
#include "world/GLScenery.h"

GLOverlayViewport::GLOverlayViewport(float x, float y, float width, float height) : GLOverlayColor(0, 0, 0, 0) {
    setViewport(x, y, width, height);
    setPerspective(60, 0.1f, 1000);
}

GLOverlayViewport::~GLOverlayViewport() {
    delete scenery;
    scenery = nullptr;
    shadows.clear();
    opaqueObjects.clear();
    transparentObjects.clear();
}

void GLOverlayViewport::setScenery(GLScenery* s) {
    if (s == scenery) return;  // deleting the one handed back would leave it dangling
    delete scenery;
    scenery = s;
}

bool GLOverlayViewport::removeShadow(GLObject* owner) {
    for (int i = 0; i < shadows.count; ++i) {
        if (!shadows.data[i] || shadows.data[i]->owner != owner) continue;
        shadows.removeAt(i);
        return true;
    }
    return false;
}

void GLOverlayViewport::draw(GLCamera*) {
    int windowWidth = 0, windowHeight = 0;
    overlayWindowSize(windowWidth, windowHeight);  // before the viewport narrows
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const GLint vx = GLint(viewport[0]), vy = GLint(viewport[1]);
    const GLsizei vw = GLsizei(viewport[2]), vh = GLsizei(viewport[3]);
    glViewport(vx, vy, vw, vh);
    glScissor(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);

    if (orthographic)
        applyOrthographic();
    else
        applyPerspective();
    glClear(GL_DEPTH_BUFFER_BIT);

    if (fogOn) {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_EXP2);
        glFogfv(GL_FOG_COLOR, fogColor);
        glFogf(GL_FOG_DENSITY, std::sqrt(4.6051698f / (fogDistance * fogDistance)));
    } else {
        glDisable(GL_FOG);
    }
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    // With a clear alpha of 0 the viewport shows what was drawn before it.
    if (a != 0) {
        GLfloat previous[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(previous[0], previous[1], previous[2], previous[3]);
    }
    lookAt();
    // The world inside (background, sun, the level or terrain path and the
    // sun's glow) is drawn by the world pass, which is not part of this yet.

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
