// The records of a loaded level, laid out as the level file stores them after
// the conversion to world axes where it applies, and the counted arrays that
// hold them.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "core/M3tMath.h"

// Position in world axes, texture s and t (t negated), lightmap s and t.
struct GLBspVertex {
    float position[3];
    float texCoord[2];
    float lightmapCoord[2];
};

// A negative child c is leaf -(c + 1). The bounds are not used.
struct GLBspNode {
    int32_t plane;
    int32_t children[2];
    int32_t mins[3];
    int32_t maxs[3];
};

// The bounds are converted component by component, so a real leaf's mins z
// (minus its file mins y) is greater than its maxs z.
struct GLBspLeaf {
    int32_t cluster;  // negative: in no cluster
    int32_t area;
    int32_t mins[3];
    int32_t maxs[3];
    int32_t firstLeafFace;
    int32_t leafFaceCount;
    int32_t firstLeafBrush;
    int32_t leafBrushCount;
};

// A point p lies in front when normal . p - dist >= 0.
struct GLBspPlane {
    M3tVectorf normal;  // world axes
    float dist;
};

struct GLBspBrush {
    int32_t firstSide;
    int32_t sideCount;
    int32_t texture;
};

struct GLBspBrushSide {
    int32_t plane;
    int32_t texture;
};

// The level's first model: bounds in file axes (z up), as stored.
struct GLBspModel {
    float mins[3];
    float maxs[3];
    int32_t firstFace;
    int32_t faceCount;
    int32_t firstBrush;
    int32_t brushCount;
};

// Direction bytes index the unit-normal table (polar, azimuth), file axes.
struct GLBspLightCell {
    uint8_t ambient[3];
    uint8_t directed[3];
    uint8_t direction[2];
};

static_assert(sizeof(GLBspVertex) == 28, "vertex record");
static_assert(sizeof(GLBspNode) == 36, "node record");
static_assert(sizeof(GLBspLeaf) == 48, "leaf record");
static_assert(sizeof(GLBspPlane) == 16, "plane record");
static_assert(sizeof(GLBspBrush) == 12, "brush record");
static_assert(sizeof(GLBspBrushSide) == 8, "brush side record");
static_assert(sizeof(GLBspModel) == 40, "model record");
static_assert(sizeof(GLBspLightCell) == 8, "light cell record");

// A count and that many contiguous records, freed with the array.
template <typename T>
class GLBspArray {
public:
    int32_t count = 0;
    T* data = nullptr;

    GLBspArray() = default;
    ~GLBspArray() { std::free(data); }
    GLBspArray(const GLBspArray&) = delete;
    GLBspArray& operator=(const GLBspArray&) = delete;

    // Room for n zeroed records, the old ones dropped; false when out of memory.
    bool allocate(int32_t n) {
        std::free(data);
        data = nullptr;
        count = 0;
        if (n <= 0) return true;
        data = static_cast<T*>(std::calloc(size_t(n), sizeof(T)));
        if (!data) return false;
        count = n;
        return true;
    }

    T& operator[](int32_t i) { return data[i]; }
    const T& operator[](int32_t i) const { return data[i]; }
    bool inRange(int64_t i) const { return i >= 0 && i < count; }
    // Whether first .. first + n - 1 all lie in the array (n = 0 included).
    bool holds(int64_t first, int64_t n) const { return first >= 0 && n >= 0 && first + n <= count; }
};
