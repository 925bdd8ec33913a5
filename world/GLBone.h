// Keyframe model data, shared by reference count among all copies of a model:
// surfaces stored once per frame in packed form, tags (named frames of
// reference) for every frame, and the animation ranges. Also the table that
// unpacks stored normals and the scratch buffer models decode frames into.
#pragma once
#include <cstdint>

#include "core/DMReference.h"
#include "core/M3tMath.h"

// A frame of reference: origin, then the three axes.
struct GLTag {
    float origin[3];
    float axis[3][3];

    // Column-major: the axes as columns 0 to 2, the origin as column 3.
    void toMatrix(M3tMatrixf& out) const;
};

// A negative last frame marks an animation that runs from |last| down to first.
struct GLAnimationRange {
    int32_t first, last;
    int32_t loop;  // frames the loop steps back from its end frame; 0: no loop
    int32_t fps;
    float period;  // 1 / fps, or 1 when fps is 0

    GLAnimationRange() : first(0), last(0), loop(1), fps(1), period(1.0f) {}
    GLAnimationRange(int first, int last, int loop, int fps);

    // The same range inside a model of frameCount (at least 1) frames: first
    // and |last| in the frames, |last| not before first, the loop inside the
    // range and no negative rate. The direction is kept.
    GLAnimationRange clampedTo(int frameCount) const;
};

// One stored vertex: position in 1/64 model units, normal as two table indices.
struct GLPackedVertex {
    int16_t x, y, z;
    uint8_t normal[2];
};
static_assert(sizeof(GLPackedVertex) == 8, "packed vertices are 8 bytes");

struct GLBoneSurface {
    int32_t vertexCount = 0;
    GLPackedVertex* frameVertices = nullptr;  // frame count x vertex count, frame-major
    float* texCoords = nullptr;               // s, t per vertex
    int32_t triangleCount = 0;
    uint32_t* triangles = nullptr;  // 3 vertex indices each, all below vertexCount

    GLBoneSurface() = default;
    ~GLBoneSurface();
    GLBoneSurface(const GLBoneSurface&) = delete;
    GLBoneSurface& operator=(const GLBoneSurface&) = delete;
};

class GLBone : public DMReference {
public:
    int32_t frameCount = 0;
    int32_t animationCount = 0;
    GLAnimationRange* animations = nullptr;  // new[]
    int32_t surfaceCount = 0;
    GLBoneSurface* surfaces = nullptr;  // new[]
    int32_t tagCount = 0;
    char** tagNames = nullptr;  // each new[] to its length
    int32_t tagTransformCount = 0;
    GLTag* tagTransforms = nullptr;  // frame count x tag count, frame-major

    GLBone() = default;

    void destroy() override;
    GLBone* acquire() {
        ++count;
        return this;
    }

    const GLTag& tag(int frame, int index) const { return tagTransforms[frame * tagCount + index]; }
    // Takes over a new[] table, replacing the one held.
    void setAnimations(GLAnimationRange* table, int count);
    // Scales the axes of every tag whose first-frame axis matrix has a first
    // row that is not of unit length, in every frame, so that it has.
    void renormaliseTags();
    // Vertices of one frame over all surfaces.
    int64_t verticesPerFrame() const;

private:
    ~GLBone() override;
};

// Entry i x 256 + j: the unit vector at angles a = i 2pi / 255, b = j 2pi / 255,
// (cos b sin a, sin b sin a, cos a).
extern float gNormalTable[256 * 256][3];
void buildNormalTable();
// Builds the table the first time it is asked for.
void ensureNormalTable();

// The scratch buffer of every model without one of its own; cleared when the
// last model lets go of it.
extern DMCache* gModelScratch;
