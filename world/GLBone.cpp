/*
 * Frees, clamps and rescales the keyframe data of a bone and builds the table of unit normals. The
 * bone owns its arrays, so its destructor, reached through destroy, frees them along with each
 * surface and tag name. Ranges are clamped into a copy, whereas tag axes are rescaled in place.
 */
#include "world/GLBone.h"

#include <cmath>
#include <cstdlib>

float gNormalTable[256 * 256][3];
DMCache* gModelScratch = nullptr;

namespace {
bool normalTableBuilt = false;
}

void GLTag::toMatrix(M3tMatrixf& out) const {
    float* m = out.m;
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) m[4 * c + r] = axis[c][r];
        m[4 * c + 3] = 0.0f;
    }
    m[12] = origin[0], m[13] = origin[1], m[14] = origin[2], m[15] = 1.0f;
}

GLAnimationRange::GLAnimationRange(int f, int l, int lp, int rate)
    : first(f), last(l), loop(lp), fps(rate), period(rate != 0 ? 1.0f / float(rate) : 1.0f) {}

// Worked in 64 bits, as the absolute value of the lowest 32-bit last would overflow. With 198
// frames, first 190, last -250 and loop 10 become 190, -197 and 7: the end stops at frame 197,
// only 7 frames past the first.
GLAnimationRange GLAnimationRange::clampedTo(int frameCount) const {
    const int64_t top = frameCount > 0 ? frameCount - 1 : 0;
    int64_t f = first < 0 ? 0 : first > top ? top : first;
    int64_t e = std::llabs(int64_t(last));
    if (e > top) e = top;
    if (e < f) e = f;
    int64_t l = loop < 0 ? 0 : loop > e - f ? e - f : loop;
    GLAnimationRange out(int(f), int(last < 0 ? -e : e), int(l), fps < 0 ? 0 : fps);
    return out;
}

GLBoneSurface::~GLBoneSurface() {
    delete[] frameVertices;
    delete[] texCoords;
    delete[] triangles;
}

GLBone::~GLBone() {
    delete[] surfaces;
    delete[] tagTransforms;
    delete[] animations;
    for (int i = 0; tagNames && i < tagCount; ++i) delete[] tagNames[i];
    delete[] tagNames;
}

void GLBone::destroy() { delete this; }

// The old table is freed first, so the new one must be a different array. A null table or an n
// below 1 gives a count of 0.
void GLBone::setAnimations(GLAnimationRange* table, int n) {
    delete[] animations;
    animations = table;
    animationCount = table && n > 0 ? n : 0;
}

void GLBone::renormaliseTags() {
    for (int t = 0; t < tagCount && frameCount > 0; ++t) {
        // Only frame 0 is measured, and its one factor scales all nine numbers in every frame: a
        // squared length of 4 gives 0.5.
        const GLTag& first = tag(0, t);
        const float s = first.axis[0][0] * first.axis[0][0] + first.axis[1][0] * first.axis[1][0] +
                        first.axis[2][0] * first.axis[2][0];
        if (s >= 0.9999f && s <= 1.0001f) continue;
        // A zero (or unreadable) row has no length to restore: scaling by it would give NaN.
        if (!(s > 0.0f) || !std::isfinite(s)) continue;
        const float k = 1.0f / std::sqrt(s);
        for (int f = 0; f < frameCount; ++f) {
            GLTag& each = tagTransforms[f * tagCount + t];
            for (auto& axis : each.axis)
                for (float& c : axis) c *= k;
        }
    }
}

int64_t GLBone::verticesPerFrame() const {
    int64_t n = 0;
    for (int s = 0; s < surfaceCount; ++s) n += surfaces[s].vertexCount;
    return n;
}

void buildNormalTable() {
    // Index 255 completes the circle, so it repeats the direction of index 0 up to rounding.
    const float step = 2.0f * kPi / 255.0f;
    for (int i = 0; i < 256; ++i) {
        const float a = float(i) * step;
        for (int j = 0; j < 256; ++j) {
            const float b = float(j) * step;
            float* n = gNormalTable[i * 256 + j];
            n[0] = std::cos(b) * std::sin(a);
            n[1] = std::sin(b) * std::sin(a);
            n[2] = std::cos(a);
        }
    }
    normalTableBuilt = true;
}

void ensureNormalTable() {
    if (!normalTableBuilt) buildNormalTable();
}
