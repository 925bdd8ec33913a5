// The world container: everything the 3-D view shows, and the world pass
// that draws it once a frame. It owns what is handed to it.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/GLObject.h"
#include "world/GLBackground.h"
#include "world/GLCloudLayer.h"
#include "world/GLLight.h"
#include "world/GLScenery.h"
#include "world/GLShadow.h"
#include "world/GLTerrain.h"

class GLCamera;

class GLWorld {
public:
    DSArray<GLBackground> backgrounds{1};  // index 0 is the base layer
    DSArray<GLCloudLayer> cloudLayers{1};
    DSSortableArray<GLObject> opaqueObjects{32};
    DSSortableArray<GLObject> transparentObjects{8};
    DSArray<GLShadow> shadows{8};
    int32_t stencilShadowCount = 0;  // shadows of the stencil-volume kind
    DSSortableArray<GLLight> lights{1};
    GLScenery* scenery = nullptr;
    GLTerrain* terrain = nullptr;
    GLMoonLight* moon = nullptr;
    GLSunLight* sun = nullptr;
    float ambient[4] = {1, 1, 1, 1};
    float clearColor[4] = {0, 0, 0, 1};  // its alpha is not used
    float fogColor[4] = {0, 0, 0, 1};
    uint8_t fogOn = 0;
    float fogDistance = 0.0f;  // where the fog factor falls to 0.01

    GLWorld() = default;
    ~GLWorld();
    GLWorld(const GLWorld&) = delete;
    GLWorld& operator=(const GLWorld&) = delete;

    // Empties the sky and the clouds and lets go of the level, terrain, sun and
    // moon; the object, shadow and light lists are the caller's to empty.
    void clear();

    // Each deletes what it held and holds the new one (null allowed).
    void setScenery(GLScenery* s);
    void setTerrain(GLTerrain* t);
    void setSun(GLSunLight* s);
    void setMoon(GLMoonLight* m);

    // replaceAll: the only layer from now on. Otherwise it becomes the base
    // layer and the one it displaces (or null) is handed back to the caller.
    GLBackground* addBackground(GLBackground* background, bool replaceAll);
    GLCloudLayer* addCloudLayer(GLCloudLayer* layer, bool replaceAll);
    // Into the transparent list when translucent now, else the opaque one.
    void addObject(GLObject* object);
    // Destroys the first shadow of that owner; false when it has none.
    bool removeShadow(GLObject* owner);

    void render(GLCamera* camera);

private:
    // Whether the sky layers can be drawn behind the opaque level this frame
    // (GLBackground::drawBehind): the same picture, the sky shaded only where
    // the level leaves it visible.
    bool skyBehindLevel(const GLCamera* camera) const;
};
