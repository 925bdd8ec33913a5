/*
 * Draws a small world with its own camera into a rectangle of the window, saving the matrices
 * first and putting them back afterwards. draw sets up the rectangle, projection, ambient light
 * and fog, paints the backdrop, then lends the scenery, terrain, sun, objects and shadows to a
 * GLWorldPass. The setters and the destructor go through one helper for owned parts, so a pointer
 * given to a setter belongs to the viewport from then on.
 */
#include "world/GLOverlayViewport.h"

#include "core/GLHeaders.h"
#include "world/GLScenery.h"
#include "world/GLWorldPass.h"

GLOverlayViewport::GLOverlayViewport(float x, float y, float width, float height) : GLOverlayColor(0, 0, 0, 0) {
    setViewport(x, y, width, height);
    setPerspective(60, 0.1f, 1000);
}

GLOverlayViewport::~GLOverlayViewport() {
    replaceOwned<GLBackground>(background, nullptr);
    replaceOwned<GLScenery>(scenery, nullptr);
    replaceOwned<GLTerrain>(terrain, nullptr);
    replaceOwned<GLSunLight>(sun, nullptr);
    // Shadows go before the objects, so none is left with an owner pointer to a deleted object.
    shadows.clear();
    opaqueObjects.clear();
    transparentObjects.clear();
}

void GLOverlayViewport::setBackground(GLBackground* b) { replaceOwned(background, b); }
void GLOverlayViewport::setScenery(GLScenery* s) { replaceOwned(scenery, s); }
void GLOverlayViewport::setTerrain(GLTerrain* t) { replaceOwned(terrain, t); }
void GLOverlayViewport::setSun(GLSunLight* s) { replaceOwned(sun, s); }

// Stops at the first match, so a second shadow of the same owner stays until another call.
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
    // glClear ignores the viewport but obeys the scissor box, which keeps the depth and colour
    // clears below inside the rectangle.
    glScissor(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);

    if (orthographic)
        applyOrthographic();
    else
        applyPerspective();
    glClear(GL_DEPTH_BUFFER_BIT);

    GLWorldPass::applyAmbientAndFog(ambient, fogOn, fogColor, fogDistance);

    if (background && background->visible) {
        lookAtOrigin();
        background->draw(false);
    } else if (a != 0) {
        // With a clear alpha of 0 the viewport shows what was drawn before it.
        GLfloat previous[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(previous[0], previous[1], previous[2], previous[3]);
    }
    // The contents need the camera's real position, whereas the background was drawn with the
    // lookAtOrigin view.
    lookAt();

    GLWorldContents contents;
    contents.scenery = scenery;
    contents.terrain = terrain;
    contents.sun = sun;
    contents.opaqueObjects = &opaqueObjects;
    contents.transparentObjects = &transparentObjects;
    contents.shadows = &shadows;
    GLWorldPass pass(this, contents);
    pass.drawSkyLight(sun);
    pass.drawContents();
    if (sun && !sun->clipped && sun->visible) sun->drawGlow(this);

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, windowWidth, windowHeight);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
