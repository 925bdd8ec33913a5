// Textured quads as world objects: a quad in the object's own plane, quads
// that face the camera, billboards that turn about the vertical towards the
// camera's heading, crossed pairs, animated variants stepping through a grid
// of cells, variants that fade with distance, and three batches that draw
// many small quads as one object: particles, atlas billboards and swaying trees.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/GLMaterial.h"
#include "core/GLObject.h"
#include "core/GLProgram.h"
#include "core/GLTexture.h"

class GLSpriteRect {
public:
    float halfWidth = 0, halfHeight = 0;

    void setSize(float width, float height) {
        halfWidth = width / 2;
        halfHeight = height / 2;
    }
};

// Shows the n x n cells of the texture rectangle's grid in turn, one whole
// cycle per period. A period of 0 or less stays on cell 0; n is at least 1.
class GLSpriteAnimation {
public:
    float rate;
    int32_t gridSize;
    uint8_t playing = 1;
    float cellSize;

    GLSpriteAnimation(float period, int gridSize);

    // Moves the texture matrix to the cell of the clock; true when end must follow.
    bool begin();
    void end();
};

class GLSprite : public GLObject, public GLSpriteRect, public GLBasicMaterialOwner {
public:
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;

    GLSprite(float width, float height, GLBasicMaterial* material, float s0, float t0, float s1, float t1);
    // The creator sets the size and the rectangle.
    explicit GLSprite(GLBasicMaterial* material = nullptr);
    ~GLSprite() override = default;

    // The size, and the bounding radius with it.
    void setSize(float width, float height);
    // The quad in the object's own x-y plane.
    void draw(GLCamera* camera) override;

protected:
    // Culling off, the translucent state, the material bound.
    void beginQuads();
    void endQuads();
    // Four corners of texture s, t and position x, y, z.
    static void drawQuad(const float corners[4][5]);
    void frontCorners(GLCamera* camera, float corners[4][5]) const;
    void billboardCorners(GLCamera* camera, float corners[4][5]) const;
    void pushAtPosition() const;
};

class GLAnimatedSprite : public GLSprite, public GLSpriteAnimation {
public:
    GLAnimatedSprite(float width, float height, float period, int gridSize, GLBasicMaterial* material);
    GLAnimatedSprite(float period, int gridSize, GLBasicMaterial* material = nullptr);
    void draw(GLCamera* camera) override;
};

class GLFrontSprite : public GLSprite {
public:
    GLFrontSprite(float width, float height, GLBasicMaterial* material, float s0, float t0, float s1, float t1)
        : GLSprite(width, height, material, s0, t0, s1, t1) {}
    explicit GLFrontSprite(GLBasicMaterial* material = nullptr) : GLSprite(material) {}
    // One quad facing the camera.
    void draw(GLCamera* camera) override;
};

class GLFrontAnimatedSprite : public GLFrontSprite, public GLSpriteAnimation {
public:
    GLFrontAnimatedSprite(float width, float height, float period, int gridSize, GLBasicMaterial* material);
    void draw(GLCamera* camera) override;
};

// Drawn with an ARB fragment program bound, where the driver has them.
class GLFrontProgrammedSprite : public GLFrontSprite {
public:
    GLProgram* program = nullptr;  // one reference held

    GLFrontProgrammedSprite(float width, float height, GLProgram* program, GLBasicMaterial* material);
    ~GLFrontProgrammedSprite() override;
    void draw(GLCamera* camera) override;
};

class GLBillboard : public GLSprite {
public:
    GLBillboard(float width, float height, GLBasicMaterial* material, float s0, float t0, float s1, float t1)
        : GLSprite(width, height, material, s0, t0, s1, t1) {}
    explicit GLBillboard(GLBasicMaterial* material = nullptr) : GLSprite(material) {}
    // Upright, turned to the camera's heading.
    void draw(GLCamera* camera) override;

protected:
    // alpha at or above 0 replaces an unlit material's alpha.
    void drawBillboard(GLCamera* camera, float alpha);
};

// The fade over view distances: 1 up to the start, 0 from the end on.
class GLFade {
public:
    float fadeStart, fadeEnd, inverseSpan;

    GLFade(float start, float end) : fadeStart(start), fadeEnd(end), inverseSpan(1 / (end - start)) {}
    // Below 0: not drawn.
    float alphaAt(float distance) const;
};

class GLFadingBillboard : public GLBillboard, public GLFade {
public:
    GLFadingBillboard(float fadeStart, float fadeEnd, float width, float height, GLBasicMaterial* material, float s0,
                      float t0, float s1, float t1)
        : GLBillboard(width, height, material, s0, t0, s1, t1), GLFade(fadeStart, fadeEnd) {}
    void draw(GLCamera* camera) override;
};

class GLAnimatedBillboard : public GLBillboard, public GLSpriteAnimation {
public:
    GLAnimatedBillboard(float width, float height, float period, int gridSize, GLBasicMaterial* material);
    void draw(GLCamera* camera) override;
};

// Two upright quads crossed at right angles; unlit, each fades as the camera
// looks along it.
class GLAxisAligned : public GLSprite {
public:
    GLAxisAligned(float width, float height, GLBasicMaterial* material, float s0, float t0, float s1, float t1)
        : GLSprite(width, height, material, s0, t0, s1, t1) {}
    void draw(GLCamera* camera) override;

protected:
    void drawCrossed(GLCamera* camera, float alpha);
};

class GLFadingAxisAligned : public GLAxisAligned, public GLFade {
public:
    GLFadingAxisAligned(float fadeStart, float fadeEnd, float width, float height, GLBasicMaterial* material, float s0,
                        float t0, float s1, float t1)
        : GLAxisAligned(width, height, material, s0, t0, s1, t1), GLFade(fadeStart, fadeEnd) {}
    void draw(GLCamera* camera) override;
};

// ---- batches ------------------------------------------------------------------

class GLFrontSpriteInfo : public M3tVectorf, public DSSortableObject {
public:
    float key = 0;

    GLFrontSpriteInfo(float x, float y, float z) : M3tVectorf(x, y, z) {}
    float sortKey() override { return key; }
};

// Camera-facing particles of one size and texture.
class GLFrontSprites : public GLSpriteRect, public GLObject {
public:
    DSSortableArray<GLFrontSpriteInfo> entries;
    GLTexture* texture = nullptr;   // one reference held, or none
    float color[4] = {1, 1, 1, 1};  // the alpha is not used
    uint8_t alphaBlend;             // translucent: alpha blending, else adding

    GLFrontSprites(int growthStep, float width, float height, GLTexture* texture, bool alphaBlend);
    ~GLFrontSprites() override;

    // In object coordinates; the bounding radius grows to take in the whole quad.
    void add(float x, float y, float z);
    void draw(GLCamera* camera) override;

private:
    void growRadius(const M3tVectorf& p);
};

class GLBillboardInfo : public GLSpriteRect, public M3tVectorf, public DSSortableObject {
public:
    int32_t materialIndex = 0;  // into the batch's materials; outside them: entry 0
    int32_t imageIndex = 0;     // into the atlas, row-major from the top; wraps
    uint8_t mirrored = 0;
    float key = 0;

    float sortKey() override { return key; }
};

class GLTreeInfo : public GLBillboardInfo {
public:
    float phase = 0;  // seconds
};

// Billboards from the cells of an n x n texture atlas.
class GLBillboards : public GLObject {
public:
    DSSortableArray<GLBillboardInfo> entries;
    DSArray<GLBasicMaterial> materials{1};  // one reference each
    int32_t gridSize;                       // at least 1

    // Entry 0 of the materials is the given one, else a new default material.
    GLBillboards(int growthStep, int gridSize, GLBasicMaterial* material);
    ~GLBillboards() override = default;

    virtual void add(float x, float y, float z, float width, float height, int imageIndex, bool mirrored,
                     int materialIndex);
    void draw(GLCamera* camera) override;

protected:
    void fill(GLBillboardInfo* info, float x, float y, float z, float width, float height, int imageIndex,
              bool mirrored, int materialIndex);
    // How far an entry's upper corners lean, as a fraction of its half width.
    virtual float sway(const GLBillboardInfo&) const { return 0; }
    // The farthest an entry's corners may lean beyond its half width.
    virtual float maxSway() const { return 0; }
};

class GLTrees : public GLBillboards {
public:
    float swayPeriod;     // seconds; 0: no sway
    float swayAmplitude;  // a fraction of the half width

    GLTrees(int growthStep, int gridSize, GLBasicMaterial* material, float swayPeriod, float swayAmplitude)
        : GLBillboards(growthStep, gridSize, material), swayPeriod(swayPeriod), swayAmplitude(swayAmplitude) {}

    // The tree's phase is drawn from pf::rand.
    void add(float x, float y, float z, float width, float height, int imageIndex, bool mirrored,
             int materialIndex) override;

protected:
    float sway(const GLBillboardInfo& info) const override;
    float maxSway() const override;
};
