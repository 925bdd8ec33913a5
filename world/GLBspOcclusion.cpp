// What the level's occluders hide from the eye: boxes (leaves, objects'
// spheres) that lie wholly behind one opaque convex brush. The loader has
// checked every index the brushes and the tree hold; nothing allocates once
// the per-brush marks are sized.
#include <algorithm>
#include <cmath>

#include "core/GLCamera.h"
#include "core/GLObject.h"
#include "world/GLBsp.h"

namespace {

// The leaves the segment from p1 to p2 passes through, nearest first from
// p1, each handed to visit until it answers true.
template <typename Visit>
bool walkSegment(const GLBsp& level, M3tVectorf p1, const M3tVectorf& p2, int node, Visit& visit) {
    while (node >= 0) {
        const GLBspNode& n = level.nodes[node];
        const GLBspPlane& plane = level.planes[n.plane];
        const float d1 = plane.normal.dot(p1) - plane.dist;
        const float d2 = plane.normal.dot(p2) - plane.dist;
        if (d1 >= 0 && d2 >= 0) {
            node = n.children[0];
        } else if (d1 < 0 && d2 < 0) {
            node = n.children[1];
        } else {
            const int first = d1 >= 0 ? 0 : 1;
            const M3tVectorf middle = p1 + (p2 - p1) * (d1 / (d1 - d2));
            if (walkSegment(level, p1, middle, n.children[first], visit)) return true;
            p1 = middle;
            node = n.children[first ^ 1];
        }
    }
    return visit(-(node + 1));
}

}  // namespace

bool GLBsp::occlusionView(const GLCamera& camera, M3tVectorf& eye, float& clearance) const {
    const double* p = camera.projection;
    const double* m = camera.modelView;
    if (camera.orthographic || camera.mirroredPass || nodes.count == 0) return false;
    if (p[3] != 0 || p[7] != 0 || p[11] != -1 || p[15] != 0 || p[0] == 0 || p[5] == 0 || p[10] == 1) return false;
    // A rigid model-view: its eye is -R^t t.
    for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 3; ++d) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += m[c * 4 + k] * m[d * 4 + k];
            if (std::fabs(dot - (c == d ? 1 : 0)) > 1e-4) return false;
        }
    double at[3];
    for (int a = 0; a < 3; ++a) at[a] = -(m[a * 4] * m[12] + m[a * 4 + 1] * m[13] + m[a * 4 + 2] * m[14]);
    eye.set(float(at[0]), float(at[1]), float(at[2]));
    // A point in the view at distance D from the eye lies at least D / reach
    // deep: the brush's faces the eye sees then lie past the near plane.
    const double nearDepth = p[14] / (p[10] - 1);
    const double sx = (1 + std::fabs(p[8])) / std::fabs(p[0]), sy = (1 + std::fabs(p[9])) / std::fabs(p[5]);
    const double reach = std::sqrt(1 + sx * sx + sy * sy);
    if (!(nearDepth > 0) || !std::isfinite(nearDepth * reach)) return false;
    clearance = float(nearDepth * reach) + kOccluderMargin;
    return true;
}

bool GLBsp::brushHides(int32_t index, const M3tVectorf& eye, float clearance, const M3tVectorf* points,
                       int count) const {
    const GLBspBrush& brush = brushes[index];
    if (brush.sideCount <= 0) return false;
    float outside = -INFINITY;
    for (int32_t s = 0; s < brush.sideCount; ++s) {
        const GLBspPlane& plane = planes[brushSides[brush.firstSide + s].plane];
        outside = std::max(outside, plane.normal.dot(eye) - plane.dist);
    }
    if (!(outside >= clearance)) return false;
    for (int i = 0; i < count; ++i) {
        // The part of the segment inside every shrunk side, as fractions.
        float enter = 0, leave = 1;
        for (int32_t s = 0; s < brush.sideCount; ++s) {
            const GLBspPlane& plane = planes[brushSides[brush.firstSide + s].plane];
            const float dist = plane.dist - kOccluderMargin;
            const float d1 = plane.normal.dot(eye) - dist, d2 = plane.normal.dot(points[i]) - dist;
            if (d1 > 0 && d2 > 0) return false;
            if (d1 <= 0 && d2 <= 0) continue;
            const float f = d1 / (d1 - d2);
            if (d1 > 0)
                enter = std::max(enter, f);
            else
                leave = std::min(leave, f);
            if (!(enter <= leave)) return false;
        }
    }
    return true;
}

bool GLBsp::boxHidden(const M3tVectorf& eye, float clearance, const float mins[3], const float maxs[3],
                      int32_t& hider) {
    M3tVectorf corners[8];
    for (int c = 0; c < 8; ++c)
        corners[c].set(c & 1 ? maxs[0] : mins[0], c & 2 ? maxs[1] : mins[1], c & 4 ? maxs[2] : mins[2]);
    auto hides = [&](int32_t brush) { return brushHides(brush, eye, clearance, corners, 8); };
    auto remember = [&](int32_t brush) {
        hider = brush;
        int k = 0;
        while (k < 3 && recentOccluders[k] != brush) ++k;
        for (; k > 0; --k) recentOccluders[k] = recentOccluders[k - 1];
        recentOccluders[0] = brush;
    };
    if (occluders.test(hider) && hides(hider)) return true;
    for (int32_t brush : recentOccluders)
        if (brush >= 0 && brush != hider && hides(brush)) {
            remember(brush);
            return true;
        }
    if (occluderTried.size() != size_t(brushes.count)) {
        occluderTried.assign(size_t(brushes.count), 0);
        occlusionTest = 0;
    }
    if (++occlusionTest == 0) {
        std::fill(occluderTried.begin(), occluderTried.end(), 0);
        occlusionTest = 1;
    }
    for (int32_t brush : recentOccluders)
        if (brush >= 0) occluderTried[size_t(brush)] = occlusionTest;
    if (occluders.test(hider)) occluderTried[size_t(hider)] = occlusionTest;
    // Any point of the box will do for the walk: its middle.
    const M3tVectorf middle((mins[0] + maxs[0]) * 0.5f, (mins[1] + maxs[1]) * 0.5f, (mins[2] + maxs[2]) * 0.5f);
    // The occluders near the eye hide the most of the view: the walk looks
    // in the first few leaves only, which bounds its time.
    int32_t walked = 0;
    bool found = false;
    auto visit = [&](int32_t leaf) {
        if (++walked > kOccluderLeaves) return true;
        const GLBspLeaf& l = leaves[leaf];
        for (int32_t k = 0; k < l.leafBrushCount; ++k) {
            const int32_t brush = int32_t(leafBrushes[l.firstLeafBrush + k]);
            if (!occluders.test(brush) || occluderTried[size_t(brush)] == occlusionTest) continue;
            occluderTried[size_t(brush)] = occlusionTest;
            if (hides(brush)) {
                remember(brush);
                return found = true;
            }
        }
        return false;
    };
    walkSegment(*this, eye, middle, 0, visit);
    return found;
}

bool GLBsp::isObjectHidden(GLCamera* camera, GLObject* object) {
    if (!hideBehindOccluders || !camera || !object || !(object->boundingRadius > 0)) return false;
    M3tVectorf eye;
    float clearance = 0;
    if (!occlusionView(*camera, eye, clearance)) return false;
    const float r = object->boundingRadius;
    const float mins[3] = {object->m[12] - r, object->m[13] - r, object->m[14] - r};
    const float maxs[3] = {object->m[12] + r, object->m[13] + r, object->m[14] + r};
    int32_t hider = -1;
    return boxHidden(eye, clearance, mins, maxs, hider);
}
