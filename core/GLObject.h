// The base of every drawable world object: its placing matrix, the clip state
// and view distance of the current frame, and the operations through which the
// world pass clips, sorts and draws objects and their shadows. GLObjects groups
// children under one matrix; GLLod shows one of several levels by distance.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/M3tMath.h"

class GLCamera;
class GLShadowedDelegate;

struct GLVisible {
    uint8_t visible = 0;
};

class GLClip {
public:
    uint8_t clipped = 0;        // the last clip found the object outside the view
    float viewDistance = 0.0f;  // from the camera's near plane, written by clip
    float boundingRadius = 0.0f;

    // True when clipped; parent is the matrix the object is placed under, or null.
    virtual bool clip(GLCamera* camera, const M3tMatrixf* parent) = 0;
    virtual ~GLClip() = default;
};

// Shadow modes: MODE_STENCIL draws a stencil volume, any other a planar shadow.
class GLObject : public M3tReference<float>, public GLClip, public DSSortableObject, public GLVisible {
public:
    enum { MODE_PLANAR = 1, MODE_STENCIL = 2 };

    uint8_t translucent = 0;
    uint8_t scaled = 0;  // the placing matrix scales: shadow vectors are renormalised

    GLObject() = default;
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    float sortKey() override { return viewDistance; }

    bool clip(GLCamera* camera, const M3tMatrixf* parent) override;
    ~GLObject() override = default;
    // Multiplies the tag's transform into the matrix; false when there is no such tag.
    virtual bool findTag(const char*, M3tMatrixf&) { return false; }
    // The light direction points from the object towards the light.
    virtual void drawShadowAttached(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                                    const M3tMatrixf* parent) {
        drawShadowTransformed(mode, light, receiver, parent);
    }
    virtual void drawShadow(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver, const M3tMatrixf* parent);
    virtual void drawShadowTransformed(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                                       const M3tMatrixf* parent);
    // Positions only, in the object's own coordinates, under the current matrix and state.
    virtual void drawShadowGeometry() {}
    // travel: the direction of the light's travel in the object's own coordinates.
    virtual void drawShadowVolume(const M3tVectorf&) {}
    virtual void drawAttached(GLCamera* camera) { draw(camera); }
    // Applies the placing matrix itself.
    virtual void draw(GLCamera* camera) = 0;

protected:
    // The object's matrix in the world: the parent's times the placing matrix.
    M3tMatrixf worldMatrix(const M3tMatrixf* parent) const;
    void pushPlacing() const;
};

class GLObjects : public GLObject {
public:
    DSList<GLObject, 1> children;  // owned

    GLObjects() = default;
    ~GLObjects() override = default;

    bool clip(GLCamera* camera, const M3tMatrixf* parent) override;
    void drawShadowTransformed(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                               const M3tMatrixf* parent) override;
    void draw(GLCamera* camera) override;
};

class GLLod : public GLObject {
public:
    DSStaticArray<float> thresholds{1};  // ascending, one per level
    DSArray<GLObject> levels{1};         // owned; entry i belongs to threshold i

    GLLod() = default;
    ~GLLod() override = default;

    // The first level whose threshold lies beyond the view distance, or null.
    GLObject* chosenLevel() const;
    void drawShadowTransformed(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                               const M3tMatrixf* parent) override;
    void draw(GLCamera* camera) override;
};
