// One 3 x 3 piece of a curved level face, tessellated once at load time into
// rows of triangle strips.
#pragma once
#include <cstdint>

class GLBspBezierPatch {
public:
    static constexpr int kFloats = 7;  // a vertex: position, texture s t, lightmap s t

    int32_t level = 0;
    float controls[9][kFloats] = {};  // control k = 3 r + c for row r, column c
    float* vertices = nullptr;        // (level + 1)^2 vertices
    uint32_t* indices = nullptr;      // level x (level + 1) x 2 strip indices
    // With multiple-draw support only, else null: each row's count and first index.
    int32_t* rowCounts = nullptr;
    uint32_t** rowIndices = nullptr;

    GLBspBezierPatch() = default;
    ~GLBspBezierPatch();
    GLBspBezierPatch(const GLBspBezierPatch&) = delete;
    GLBspBezierPatch& operator=(const GLBspBezierPatch&) = delete;

    // Builds the vertices and strips of this level (at least 1), replacing
    // any earlier ones; false when out of memory.
    bool tessellate(int level);

private:
    void freeArrays();
};
