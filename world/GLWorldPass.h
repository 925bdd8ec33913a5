// The drawing steps of a world pass after the view is set: the level path
// (a visible scenery decides what is seen and lights it) and the terrain path
// (OpenGL lights, an optional mirrored pass). The world container runs them
// on its own contents, an overlay viewport on its smaller set.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"

class GLBackground;
class GLCamera;
class GLCloudLayer;
class GLLight;
class GLMoonLight;
class GLObject;
class GLScenery;
class GLShadow;
class GLShadowed;
class GLSunLight;
class GLTerrain;

// Deletes the object a container held and holds the new one; holding the one
// already held keeps it.
template <typename T>
void replaceOwned(T*& field, T* value) {
    if (field == value) return;
    delete field;
    field = value;
}

struct GLWorldContents {
    GLScenery* scenery = nullptr;
    GLTerrain* terrain = nullptr;
    GLSunLight* sun = nullptr;
    GLMoonLight* moon = nullptr;
    DSSortableArray<GLObject>* opaqueObjects = nullptr;
    DSSortableArray<GLObject>* transparentObjects = nullptr;
    DSArray<GLShadow>* shadows = nullptr;
    DSArray<GLCloudLayer>* cloudLayers = nullptr;  // null: no cloud layers
    DSSortableArray<GLLight>* lights = nullptr;    // null: no light list
    int32_t stencilShadowCount = 0;                // above 0: stencil cleared and darkened
    // Sky layers to draw behind the opaque level (GLBackground::drawBehind),
    // the base and then each later visible one; null: none.
    DSArray<GLBackground>* behind = nullptr;
};

class GLWorldPass {
public:
    GLWorldPass(GLCamera* camera, const GLWorldContents& contents) : camera_(camera), contents_(contents) {}

    // Light-model ambient, and exponential fog that falls to 0.01 at the distance.
    static void applyAmbientAndFog(const float ambient[4], bool fogOn, const float fogColor[4], float fogDistance);
    // Puts the sun or moon at its distance from the camera, clips it and draws it in view.
    void drawSkyLight(GLMoonLight* light);
    // The level path when a visible scenery is set, else the terrain path.
    void drawContents();
    void drawLevelPath();
    void drawTerrainPath();

    // The pixels that stencil shadows marked, darkened by a screen-wide quad.
    static void drawDarkening(float darkness);

private:
    void clipVisible(DSSortableArray<GLObject>* list);
    // Through the scenery when given (visibility, light, its draw), else drawn directly.
    void drawObjects(DSSortableArray<GLObject>* list, bool nearestFirst, GLScenery* scenery);
    void drawCloudLayers();
    void drawBehind();
    // Shadows on the receiver; with a scenery only those of owners it can see.
    void drawShadows(GLShadowed* receiver, GLScenery* scenery);
    // An opaque object (drawn under the depth test) is also left out where the scenery hides it.
    void drawObjectInView(GLObject* object, GLScenery* scenery, bool opaque);

    GLCamera* camera_;
    const GLWorldContents& contents_;
};
