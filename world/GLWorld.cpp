#include "world/GLWorld.h"

#include <algorithm>

#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "world/GLWorldPass.h"

namespace {

template <typename T>
T* addLayer(DSArray<T>& layers, T* layer, bool replaceAll) {
    // A layer the array already holds is moved, never deleted or handed back.
    if (layer) layers.remove(layer);
    if (replaceAll) {
        layers.clear();
        if (layer) layers.add(layer);
        return nullptr;
    }
    return layers.setAt(0, layer);
}

}  // namespace

GLWorld::~GLWorld() { clear(); }

void GLWorld::clear() {
    backgrounds.clear();
    cloudLayers.clear();
    replaceOwned<GLScenery>(scenery, nullptr);
    replaceOwned<GLTerrain>(terrain, nullptr);
    replaceOwned<GLMoonLight>(moon, nullptr);
    replaceOwned<GLSunLight>(sun, nullptr);
}

void GLWorld::setScenery(GLScenery* s) { replaceOwned(scenery, s); }
void GLWorld::setTerrain(GLTerrain* t) { replaceOwned(terrain, t); }
void GLWorld::setSun(GLSunLight* s) { replaceOwned(sun, s); }
void GLWorld::setMoon(GLMoonLight* m) { replaceOwned(moon, m); }

GLBackground* GLWorld::addBackground(GLBackground* background, bool replaceAll) {
    return addLayer(backgrounds, background, replaceAll);
}

GLCloudLayer* GLWorld::addCloudLayer(GLCloudLayer* layer, bool replaceAll) {
    return addLayer(cloudLayers, layer, replaceAll);
}

void GLWorld::addObject(GLObject* object) {
    if (!object) return;
    if (object->translucent)
        transparentObjects.add(object);
    else
        opaqueObjects.add(object);
}

bool GLWorld::removeShadow(GLObject* owner) {
    for (int i = 0; i < shadows.count; ++i) {
        GLShadow* shadow = shadows.data[i];
        if (!shadow || shadow->owner != owner) continue;
        if (shadow->kind == GLShadow::STENCIL) --stencilShadowCount;
        shadows.removeAt(i);
        return true;
    }
    return false;
}

bool GLWorld::skyBehindLevel(const GLCamera* camera) const {
    // The level path only, over the whole window; a sun or moon, drawn before
    // the level, would be painted over; the far depth must be the clear value.
    if (camera->customViewport || !scenery || !scenery->visible) return false;
    if ((sun && sun->visible) || (moon && moon->visible)) return false;
    GLfloat far = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &far);
    if (far != 1.0f) return false;
    for (int i = 0; i < backgrounds.count; ++i)
        if (GLBackground* layer = backgrounds.data[i])
            if ((i == 0 || layer->visible) && !layer->drawsBehind()) return false;
    return true;
}

void GLWorld::render(GLCamera* camera) {
    if (!camera) return;
    GLWorldPass::applyAmbientAndFog(ambient, fogOn, fogColor, fogDistance);
    // Before the clear: the sun goes by the depth the last frame left.
    if (sun && !sun->clipped && sun->visible) sun->testVisibility(camera);

    GLBackground* base = backgrounds.at(0);
    const bool baseCovers = base && base->visible;
    const int x = int(camera->viewport[0]), y = int(camera->viewport[1]);
    const int width = std::max(0, int(camera->viewport[2])), height = std::max(0, int(camera->viewport[3]));
    const bool behind = baseCovers && skyBehindLevel(camera);
    float ground[4];
    // The stencil goes with the depth: where the two share one buffer, a
    // depth clear alone must keep every pixel's stencil bits (a read and a
    // write of each), both together are a plain fill. Nothing reads the
    // stencil before the shadows clear it again.
    const GLbitfield depthAndStencil = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (camera->customViewport || !baseCovers) {
        glClearColor(clearColor[0], clearColor[1], clearColor[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | depthAndStencil);
    } else if (behind && base->clearsTo(ground)) {
        // The colour the base layer lays first, now under the level.
        glClearColor(ground[0], ground[1], ground[2], ground[3]);
        glClear(GL_COLOR_BUFFER_BIT | depthAndStencil);
    } else {
        glClear(depthAndStencil);
    }
    if (camera->customViewport) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
    }
    glViewport(x, y, width, height);
    if (camera->orthographic)
        camera->applyOrthographic();
    else
        camera->applyPerspective();

    if (baseCovers && !behind) {
        camera->lookAtOrigin();
        base->draw(false);
        for (int i = 1; i < backgrounds.count; ++i)
            if (GLBackground* layer = backgrounds.data[i])
                if (layer->visible) layer->draw(true);
    }
    camera->lookAt();

    GLWorldContents contents;
    contents.scenery = scenery;
    contents.terrain = terrain;
    contents.sun = sun;
    contents.moon = moon;
    contents.opaqueObjects = &opaqueObjects;
    contents.transparentObjects = &transparentObjects;
    contents.shadows = &shadows;
    contents.cloudLayers = &cloudLayers;
    contents.lights = &lights;
    contents.stencilShadowCount = stencilShadowCount;
    contents.behind = behind ? &backgrounds : nullptr;
    GLWorldPass pass(camera, contents);
    pass.drawSkyLight(sun);
    pass.drawSkyLight(moon);
    pass.drawContents();

    // Halos; in the level path the lights keep the clip of their last terrain pass.
    for (int i = 0; i < lights.count; ++i)
        if (GLLight* light = lights.data[i])
            if (!light->clipped && light->visible) light->draw(camera);
    if (sun && !sun->clipped && sun->visible) sun->drawGlow(camera);
    if (sun && sun->visible) sun->sampleDepth(camera);
    glDisable(GL_SCISSOR_TEST);
}
