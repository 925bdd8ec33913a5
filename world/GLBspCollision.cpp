// Point and box traces through the BSP tree against the convex solid brushes,
// and the walking moves built on them. The loader has checked every index,
// so nothing here tests them again; nothing allocates.
#include <cmath>

#include "world/GLBsp.h"

namespace {
constexpr float kEpsilon = GLBsp::kSurfaceEpsilon;
constexpr int kMoveTries = 4;
constexpr int kBumps = 4;
constexpr int kMaxClipPlanes = 5;
constexpr float kOverbounce = 1.01f;
constexpr float kStepHeight = 15.0f;
constexpr float kWalkable = 0.7f;
constexpr float kStepGain = 1.01f;  // the step must get this much farther (squared) to be taken

// How far a box reaches out along a plane's normal.
float boxReach(const M3tVectorf& n, const M3tVectorf& ext) {
    return std::fabs(ext.x * n.x) + std::fabs(ext.y * n.y) + std::fabs(ext.z * n.z);
}

float clamp01(float f) { return f < 0 ? 0 : f > 1 ? 1 : f; }

float horizontalDistanceSquared(const M3tVectorf& a, const M3tVectorf& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}
}  // namespace

int GLBsp::findLeaf(float x, float y, float z) const {
    if (nodes.count == 0) return -1;
    const M3tVectorf p(x, y, z);
    int node = 0;
    while (node >= 0) {
        const GLBspNode& n = nodes[node];
        const GLBspPlane& plane = planes[n.plane];
        node = plane.normal.dot(p) - plane.dist >= 0 ? n.children[0] : n.children[1];
    }
    return -(node + 1);
}

template <bool Box>
void GLBsp::runTrace(const M3tVectorf& start, const M3tVectorf& end) {
    trace.start = start;
    trace.end = end;
    trace.normal.set(0, 0, 0);
    trace.fraction = 1.0f;
    trace.allSolid = 0;
    if (nodes.count > 0) traceNode<Box>(0.0f, 1.0f, start, end, 0);
    if (trace.fraction < 1.0f) trace.end = start + (end - start) * trace.fraction;
}

void GLBsp::traceRay(const M3tVectorf& start, const M3tVectorf& end) { runTrace<false>(start, end); }

void GLBsp::traceBox(const M3tVectorf& start, const M3tVectorf& end, const M3tVectorf& halfExtents) {
    trace.halfExtents = halfExtents;
    runTrace<true>(start, end);
}

// The part of the segment between the fractions descends the tree; where it
// crosses a plane both sides get the piece that reaches them, widened by the
// box and the epsilon so that the two pieces overlap.
template <bool Box>
void GLBsp::traceNode(float startFraction, float endFraction, M3tVectorf p1, M3tVectorf p2, int node) {
    if (startFraction >= trace.fraction) return;
    while (node >= 0) {
        const GLBspNode& n = nodes[node];
        const GLBspPlane& plane = planes[n.plane];
        const float offset = Box ? boxReach(plane.normal, trace.halfExtents) : 0.0f;
        const float d1 = plane.normal.dot(p1) - plane.dist;
        const float d2 = plane.normal.dot(p2) - plane.dist;
        if (d1 >= offset && d2 >= offset) {
            node = n.children[0];
            continue;
        }
        if (d1 < -offset && d2 < -offset) {
            node = n.children[1];
            continue;
        }
        int first = 0;
        float f1 = 1.0f, f2 = 0.0f;
        if (d1 < d2) {
            first = 1;
            const float inv = 1.0f / (d1 - d2);
            f1 = (d1 - offset - kEpsilon) * inv;
            f2 = (d1 + offset + kEpsilon) * inv;
        } else if (d1 > d2) {
            const float inv = 1.0f / (d1 - d2);
            f1 = (d1 + offset + kEpsilon) * inv;
            f2 = (d1 - offset - kEpsilon) * inv;
        }
        f1 = clamp01(f1);
        f2 = clamp01(f2);
        const M3tVectorf delta = p2 - p1;
        traceNode<Box>(startFraction, startFraction + (endFraction - startFraction) * f1, p1, p1 + delta * f1,
                       n.children[first]);
        startFraction += (endFraction - startFraction) * f2;
        p1 = p1 + delta * f2;
        node = n.children[first ^ 1];
        if (startFraction >= trace.fraction) return;
    }
    clipToLeafBrushes<Box>(-(node + 1));
}

template <bool Box>
void GLBsp::clipToLeafBrushes(int leaf) {
    const GLBspLeaf& l = leaves[leaf];
    for (int32_t k = 0; k < l.leafBrushCount; ++k) {
        clipToBrush<Box>(brushes[int32_t(leafBrushes[l.firstLeafBrush + k])]);
        if (trace.fraction == 0.0f) return;
    }
}

// Always against the trace's whole segment: the latest plane the segment
// enters before it leaves any is where it hits.
template <bool Box>
void GLBsp::clipToBrush(const GLBspBrush& brush) {
    if (!solidTextures.test(brush.texture) || brush.sideCount == 0) return;
    float enter = -1.0f, leave = 1.0f;
    bool startsOut = false, endsOut = false;
    M3tVectorf clipNormal;
    for (int32_t s = 0; s < brush.sideCount; ++s) {
        const GLBspPlane& plane = planes[brushSides[brush.firstSide + s].plane];
        float dist = plane.dist;
        if (Box) dist += boxReach(plane.normal, trace.halfExtents);
        const float d1 = plane.normal.dot(trace.start) - dist;
        const float d2 = plane.normal.dot(trace.end) - dist;
        if (d1 > 0) startsOut = true;
        if (d2 > 0) endsOut = true;
        if (d1 > 0 && d2 >= d1) return;
        if (d1 <= 0 && d2 <= 0) continue;
        if (d1 > d2) {
            const float f = (d1 - kEpsilon) / (d1 - d2);
            if (f > enter) {
                enter = f;
                clipNormal = plane.normal;
            }
        } else {
            const float f = (d1 + kEpsilon) / (d1 - d2);
            if (f < leave) leave = f;
        }
    }
    if (startsOut) {
        if (leave > enter && enter > -1.0f && trace.fraction > enter) {
            trace.fraction = enter < 0 ? 0.0f : enter;
            trace.normal = clipNormal;
        }
    } else if (!endsOut) {
        trace.allSolid = 1;
    }
}

void GLBsp::traceRayNode(float startFraction, float endFraction, M3tVectorf p1, M3tVectorf p2, int node) {
    traceNode<false>(startFraction, endFraction, p1, p2, node);
}
void GLBsp::traceBoxNode(float startFraction, float endFraction, M3tVectorf p1, M3tVectorf p2, int node) {
    traceNode<true>(startFraction, endFraction, p1, p2, node);
}
void GLBsp::clipRayToLeafBrushes(int leaf) { clipToLeafBrushes<false>(leaf); }
void GLBsp::clipBoxToLeafBrushes(int leaf) { clipToLeafBrushes<true>(leaf); }
void GLBsp::clipRayToBrush(const GLBspBrush& brush) { clipToBrush<false>(brush); }
void GLBsp::clipBoxToBrush(const GLBspBrush& brush) { clipToBrush<true>(brush); }

void clipVelocity(M3tVectorf in, M3tVectorf normal, M3tVectorf& out, float overbounce) {
    const float backoff = in.dot(normal) * overbounce;
    out = in - normal * backoff;
    if (std::fabs(out.x) < 0.1f) out.x = 0;
    if (std::fabs(out.y) < 0.1f) out.y = 0;
    if (std::fabs(out.z) < 0.1f) out.z = 0;
}

// Each try traces the whole move again from the point reached: a point that
// stopped against a surface stays there.
template <bool Box>
void GLBsp::movePoint(M3tVectorf& point, const M3tVectorf& move) {
    for (int i = 0; i < kMoveTries; ++i) {
        runTrace<Box>(point, point + move);
        if (trace.fraction > 0) {
            point = trace.end;
            if (trace.fraction == 1.0f) return;
        }
    }
}

void GLBsp::moveRay(M3tVectorf& point, const M3tVectorf& move) { movePoint<false>(point, move); }

void GLBsp::moveBox(M3tVectorf& point, const M3tVectorf& move, const M3tVectorf& halfExtents) {
    trace.halfExtents = halfExtents;
    movePoint<true>(point, move);
}

void GLBsp::slideMove(M3tVectorf& position, M3tVectorf& velocity, const M3tVectorf& halfExtents) {
    const M3tVectorf initial = velocity;
    M3tVectorf planes[kMaxClipPlanes];
    int count = 0;
    for (int bump = 0; bump < kBumps; ++bump) {
        traceBox(position, position + velocity, halfExtents);
        if (trace.fraction > 0) {
            position = trace.end;
            count = 0;
            if (trace.fraction == 1.0f) return;
        } else if (count == kMaxClipPlanes) {
            return;
        }
        planes[count] = trace.normal;
        planes[count].normalize();
        ++count;

        // The first plane whose clip suits every other plane wins.
        bool accepted = false;
        for (int i = 0; i < count && !accepted; ++i) {
            clipVelocity(velocity, planes[i], velocity, kOverbounce);
            accepted = true;
            for (int j = 0; j < count; ++j)
                if (j != i && velocity.dot(planes[j]) < 0) accepted = false;
        }
        if (accepted) {
            clipVelocity(velocity, planes[0], velocity, kOverbounce);
        } else if (count == 2) {
            const M3tVectorf crease = planes[0].cross(planes[1]);
            velocity = crease * crease.dot(velocity);
        } else {
            velocity.set(0, 0, 0);
            return;
        }
        if (velocity.dot(initial) <= 0) {
            velocity.set(0, 0, 0);
            return;
        }
    }
}

// The plain slide, or the same move 15 units higher and then down again,
// whichever gets farther over walkable ground. The raise is traced: where
// there is no room overhead the box would end inside the ceiling.
void GLBsp::stepSlideMove(M3tVectorf& position, M3tVectorf& velocity, const M3tVectorf& halfExtents) {
    M3tVectorf plainPosition = position, plainVelocity = velocity;
    slideMove(plainPosition, plainVelocity, halfExtents);

    traceBox(position, position + M3tVectorf(0, kStepHeight, 0), halfExtents);
    if (trace.allSolid || trace.fraction < 1.0f) {
        position = plainPosition;
        velocity = plainVelocity;
        return;
    }
    M3tVectorf stepped = trace.end;
    moveBox(stepped, velocity, halfExtents);
    traceBox(stepped, stepped - M3tVectorf(0, kStepHeight, 0), halfExtents);
    if (!trace.allSolid) stepped = trace.end;

    const float plain = horizontalDistanceSquared(plainPosition, position);
    const float step = horizontalDistanceSquared(stepped, position);
    if (step >= kStepGain * plain && trace.normal.y >= kWalkable) {
        position = stepped;
    } else {
        position = plainPosition;
        velocity = plainVelocity;
    }
}
