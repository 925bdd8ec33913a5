/*
 * Draws the contents of a world through fixed-function OpenGL, opaque things first and blended
 * ones last. A visible scenery takes the level path, where it filters and lights each object
 * itself; otherwise the terrain path sets up OpenGL lights and may draw the objects twice, once
 * mirrored. Both paths clip and sort an object list before drawing it, and the draw relies on that
 * order. The camera is shared state: the steps leave the draw run, main light and pass flags on it
 * for the calls that receive it.
 */
#include "world/GLWorldPass.h"

#include <cmath>

#include "core/GLCamera.h"
#include "core/GLDrawRun.h"
#include "core/GLHeaders.h"
#include "core/GLObject.h"
#include "core/GLRenderer.h"
#include "world/GLBackground.h"
#include "world/GLCloudLayer.h"
#include "world/GLLight.h"
#include "world/GLModel.h"
#include "world/GLScenery.h"
#include "world/GLShadow.h"
#include "world/GLTerrain.h"

namespace {
// OpenGL's fixed-function pipeline guarantees eight lights.
constexpr int kMaxLights = 8;
}  // namespace

// With the fog off, its colour and density in OpenGL stay as they were. A distance of 100 gives a
// density of about 0.0215, so half-way, at 50, the factor is still exp(-1.15), about 0.32.
void GLWorldPass::applyAmbientAndFog(const float ambient[4], bool fogOn, const float fogColor[4], float fogDistance) {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    if (!fogOn) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogfv(GL_FOG_COLOR, fogColor);
    // ln 100: exp(-(density z)^2) reaches 0.01 at z = fogDistance.
    glFogf(GL_FOG_DENSITY, std::sqrt(4.6051698f / (fogDistance * fogDistance)));
}

// The position is rebuilt from the camera's on each call, so the light keeps its direction and
// distance however far the camera moves.
void GLWorldPass::drawSkyLight(GLMoonLight* light) {
    if (!light || !light->visible) return;
    light->m[12] = camera_->m[12] + light->direction.x * light->distance;
    light->m[13] = camera_->m[13] + light->direction.y * light->distance;
    light->m[14] = camera_->m[14] + light->direction.z * light->distance;
    if (!light->clip(camera_, nullptr)) light->draw(camera_);
}

void GLWorldPass::drawContents() {
    GLScenery* scenery = contents_.scenery;
    if (scenery && scenery->visible)
        drawLevelPath();
    else
        drawTerrainPath();
}

// The clip result is not used here; drawObjectInView tests the object's clipped flag later. Hidden
// objects are not clipped but stay in the list, so the draw has to test visible again.
void GLWorldPass::clipVisible(DSSortableArray<GLObject>* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i)
        if (GLObject* o = list->data[i])
            if (o->visible) o->clip(camera_, nullptr);
    list->sortAll();
}

void GLWorldPass::drawObjectInView(GLObject* object, GLScenery* scenery, bool opaque) {
    if (!object || object->clipped || !object->visible) return;
    // Only the keyframe models draw in the run's states.
    const GLDrawRun::Outside outside(camera_, !dynamic_cast<GLModel*>(object));
    if (!scenery) {
        object->draw(camera_);
        return;
    }
    // Only opaque objects are asked about being hidden; a transparent one needs just to be visible
    // to the scenery.
    if (!scenery->isObjectVisible(camera_, object) || (opaque && scenery->isObjectHidden(camera_, object))) return;
    // The light is taken at the object's own position, so this has to come before each object's
    // draw.
    scenery->lightAt(camera_, object->m[12], object->m[13], object->m[14]);
    scenery->drawObject(camera_, object);
}

void GLWorldPass::drawObjects(DSSortableArray<GLObject>* list, bool nearestFirst, GLScenery* scenery) {
    if (!list) return;
    // The sort leaves the farthest first.
    if (nearestFirst) {
        // The opaque objects, mostly bodies: the states they share are set once for all of them.
        GLDrawRun run;
        // The run lives on this stack frame, so the camera's pointer to it must be cleared before
        // the block ends.
        camera_->drawRun = &run;
        for (int i = list->count - 1; i >= 0; --i) drawObjectInView(list->data[i], scenery, true);
        camera_->drawRun = nullptr;
    } else {
        // Blended objects go farthest first, so that nearer ones blend over what lies behind them.
        for (int i = 0; i < list->count; ++i) drawObjectInView(list->data[i], scenery, false);
    }
}

void GLWorldPass::drawCloudLayers() {
    DSArray<GLCloudLayer>* layers = contents_.cloudLayers;
    if (!layers) return;
    for (int i = 0; i < layers->count; ++i)
        if (GLCloudLayer* layer = layers->data[i])
            if (layer->visible) layer->draw(camera_);
}

void GLWorldPass::drawBehind() {
    DSArray<GLBackground>* layers = contents_.behind;
    if (!layers || layers->count == 0) return;
    camera_->lookAtOrigin();
    // The base layer is drawn even when it is not visible; later layers must be visible.
    for (int i = 0; i < layers->count; ++i)
        if (GLBackground* layer = layers->data[i])
            if (i == 0 || layer->visible) layer->drawBehind(i > 0);
    // Puts the normal view back, which the furniture and objects drawn next depend on.
    camera_->lookAt();
}

void GLWorldPass::drawShadows(GLShadowed* receiver, GLScenery* scenery) {
    DSArray<GLShadow>* shadows = contents_.shadows;
    if (!receiver || !shadows || shadows->count == 0) return;
    const bool stencil = gHasStencil && contents_.stencilShadowCount > 0;
    // Cleared once for all the shadows: their marks add up in the stencil and are darkened
    // together at the end, so overlapping stencil shadows do not darken a pixel twice.
    if (stencil) glClear(GL_STENCIL_BUFFER_BIT);
    for (int i = shadows->count - 1; i >= 0; --i) {
        GLShadow* shadow = shadows->data[i];
        GLObject* owner = shadow ? shadow->owner : nullptr;
        if (!owner || !owner->visible) continue;
        if (scenery && !scenery->isObjectVisible(camera_, owner)) continue;
        // A clipped owner may still cast a shadow into the view.
        if (owner->clipped && shadow->isOutsideFrustum(camera_)) continue;
        shadow->draw(camera_, receiver);
    }
    if (stencil) drawDarkening(receiver->darkness);
}

// Uses the scenery without a null check, so one must be set. The opaque level comes before the sky
// behind it, which fills only what the level leaves open. A split level's translucent part waits
// until the objects, terrain, shadows and clouds are drawn, so that it blends over them.
void GLWorldPass::drawLevelPath() {
    GLScenery* scenery = contents_.scenery;
    scenery->setupLighting(camera_);
    const bool split = scenery->splitsTranslucent();
    if (split)
        scenery->drawOpaque(camera_);
    else
        scenery->drawLevel(camera_);
    drawBehind();
    for (int i = 0; i < scenery->furniture.count; ++i) {
        if (GLFurniture* item = scenery->furniture.data[i]) {
            item->prepare(camera_, scenery);
            item->draw(camera_, scenery);
        }
    }
    clipVisible(contents_.opaqueObjects);
    drawObjects(contents_.opaqueObjects, true, scenery);
    if (GLTerrain* terrain = contents_.terrain)
        if (terrain->visible) terrain->draw(camera_);
    if (scenery->shadowsOn) drawShadows(scenery, scenery);
    drawCloudLayers();
    if (split) scenery->drawTranslucent(camera_);
    clipVisible(contents_.transparentObjects);
    drawObjects(contents_.transparentObjects, false, scenery);
}

void GLWorldPass::drawTerrainPath() {
    GLTerrain* terrain = contents_.terrain && contents_.terrain->visible ? contents_.terrain : nullptr;
    const bool mirrored = terrain && terrain->mirrored;
    const bool afterObjects = terrain && terrain->drawAfterObjects;
    const bool terrainShadows = terrain && terrain->shadowsOn;

    // The flip in y comes before the lights are applied because OpenGL transforms a light's
    // position by the modelview matrix current at that moment.
    if (mirrored) {
        glPushMatrix();
        glScalef(1, -1, 1);
    }

    // Light 0 is the sun, else the moon; the nearest listed lights follow.
    GLMoonLight* skyLight = nullptr;
    if (contents_.sun && contents_.sun->visible)
        skyLight = contents_.sun;
    else if (contents_.moon && contents_.moon->visible)
        skyLight = contents_.moon;
    // Counts the OpenGL lights in use and is also the next free index. With a sky light at 0, up
    // to seven listed lights get 1 to 7; without one, up to eight get 0 to 7, which just fills the
    // listed array.
    int applied = 0;
    if (skyLight) skyLight->apply(applied++);

    GLLight* listed[kMaxLights];
    int listedCount = 0;
    if (DSSortableArray<GLLight>* lights = contents_.lights) {
        // The clip results are ignored: a visible light outside the view is still applied.
        for (int i = 0; i < lights->count; ++i)
            if (GLLight* l = lights->data[i])
                if (l->visible) l->clip(camera_, nullptr);
        lights->sortAll();
        for (int i = lights->count - 1; i >= 0 && applied < kMaxLights; --i) {
            GLLight* l = lights->data[i];
            if (!l || !l->visible) continue;
            l->apply(applied++);
            // The first light taken, the nearest, becomes the camera's main light. The three
            // values hold a direction when mainLightSet is nonzero and a position when it is zero.
            if (listedCount == 0) {
                camera_->mainLightSet = l->directional;
                M3tVectorf v = l->directional ? l->direction : l->position();
                camera_->mainLightDirection[0] = v.x;
                camera_->mainLightDirection[1] = v.y;
                camera_->mainLightDirection[2] = v.z;
            }
            listed[listedCount++] = l;
        }
    }
    // The sun or moon is the main light only when no listed light was applied.
    if (listedCount == 0 && skyLight) {
        camera_->mainLightSet = 1;
        camera_->mainLightDirection[0] = skyLight->direction.x;
        camera_->mainLightDirection[1] = skyLight->direction.y;
        camera_->mainLightDirection[2] = skyLight->direction.z;
    }

    camera_->terrainShadows = terrainShadows;
    camera_->mirroredPass = mirrored;
    camera_->terrainAfterObjects = afterObjects;
    // One clip and sort serves both the mirrored and the normal pass.
    clipVisible(contents_.opaqueObjects);
    clipVisible(contents_.transparentObjects);

    if (mirrored) {
        // Mirroring one axis reverses the winding of the triangles, so the other side has to be
        // culled until the matrix is restored.
        glCullFace(GL_FRONT);
        drawObjects(contents_.opaqueObjects, true, nullptr);
        drawCloudLayers();
        drawObjects(contents_.transparentObjects, false, nullptr);
        glCullFace(GL_BACK);
        glPopMatrix();
        camera_->mirroredPass = 0;
        // The lights were placed in the mirrored frame: place them again.
        int index = 0;
        // The indices must run in the order of the apply calls above, sky light first, or
        // positions would land on the wrong lights.
        if (skyLight) skyLight->uploadPosition(index++);
        for (int i = 0; i < listedCount; ++i) listed[i]->uploadPosition(index++);
    }

    if (terrain && !afterObjects) terrain->draw(camera_);
    drawObjects(contents_.opaqueObjects, true, nullptr);
    // Needs no null check, as afterObjects is true only with a terrain.
    if (afterObjects) terrain->draw(camera_);
    if (terrainShadows) drawShadows(terrain, nullptr);
    drawCloudLayers();
    drawObjects(contents_.transparentObjects, false, nullptr);

    // Switches off just the lights this pass applied, so they do not light what is drawn
    // afterwards.
    for (int i = 0; i < applied; ++i) glDisable(GLenum(GL_LIGHT0 + i));
}

// Ends with fixed states, not the caller's earlier ones: blending and stencil test off; culling,
// texturing, lighting and depth test on; modelview as the matrix mode.
void GLWorldPass::drawDarkening(float darkness) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps the unit square to the whole viewport, so the quad from 0 to 1 covers it whatever its
    // size.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Black at this alpha scales a marked pixel by 1 - darkness: 0.4 leaves 60 percent of its
    // colour.
    glColor4f(0, 0, 0, darkness);
    glRectf(0, 0, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
}
