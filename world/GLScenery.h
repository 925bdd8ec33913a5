// The level as the world pass sees it: which objects are visible, how they are
// lit, and the level's own geometry, opaque and translucent. Furniture items are
// drawn by the world pass after the level, each prepared first.
#pragma once
#include "core/DSContainers.h"
#include "core/GLObject.h"
#include "core/GLShadowed.h"

class GLCamera;
class GLScenery;

class GLFurniture : public GLVisible, public virtual Void {
public:
    ~GLFurniture() override = default;
    virtual void prepare(GLCamera*, GLScenery*) {}
    virtual void draw(GLCamera* camera, GLScenery* scenery) = 0;
};

class GLScenery : public GLShadowed, public GLVisible {
public:
    DSArray<GLFurniture> furniture{1};  // owned

    GLScenery() = default;
    ~GLScenery() override = default;

    // False: drawLevel draws everything. True: drawOpaque before the objects,
    // drawTranslucent after the cloud layers.
    virtual bool splitsTranslucent() = 0;
    // Sets up the lighting of an object at this point, just before drawObject.
    virtual void lightAt(GLCamera*, float, float, float) {}
    virtual void setupLighting(GLCamera*) {}
    virtual void drawObject(GLCamera* camera, GLObject* object) = 0;
    virtual void drawLevel(GLCamera* camera) = 0;
    virtual void drawOpaque(GLCamera* camera) = 0;
    virtual void drawTranslucent(GLCamera* camera) = 0;
    // Asked for every object that survived the frustum clip: by its position.
    virtual bool isObjectVisible(GLCamera* camera, GLObject* object);
    virtual bool isPointVisible(GLCamera* camera, float x, float y, float z) = 0;
    // Whether the level's own geometry hides all of an opaque object (one
    // drawn under the depth test) from the camera: its bounding sphere about
    // its position. Shadows are not asked: they fall outside the sphere.
    virtual bool isObjectHidden(GLCamera*, GLObject*) { return false; }
};
