// Planes and convex polygons (windings) in double precision, world axes.
#pragma once
#include <vector>

#include "core/M3tMath.h"

namespace level {

using Vec3 = M3tVector<double>;

// Points behind a plane (normal . p - dist <= 0) are inside what it bounds.
struct Plane {
    Vec3 normal;
    double dist = 0;

    Plane() = default;
    Plane(const Vec3& n, double d) : normal(n), dist(d) {}
    static Plane through(const Vec3& point, const Vec3& normal);

    double distanceTo(const Vec3& p) const { return normal.dot(p) - dist; }
    Plane flipped() const { return Plane(normal * -1.0, -dist); }
    // 0, 1, 2 when the normal lies along x, y, z (either way), else -1.
    int axis() const;
};

// Classification and clipping tolerance, in world units.
constexpr double kOnEpsilon = 0.01;
// Half size of the square a plane starts from; the whole level lies inside.
constexpr double kWorldExtent = 262144.0;

// A convex polygon, clockwise seen from the side its plane faces.
using Winding = std::vector<Vec3>;

enum WindingSide { kSideFront = 1, kSideBack = 2, kSideCross = 3, kSideOn = 0 };

Winding baseWinding(const Plane& plane);
// Keeps the part behind the plane (points within epsilon count as on it).
void clipWinding(Winding& w, const Plane& plane, double epsilon = kOnEpsilon);
void splitWinding(const Winding& w, const Plane& plane, Winding& front, Winding& back, double epsilon = kOnEpsilon);
WindingSide classifyWinding(const Winding& w, const Plane& plane, double epsilon = kOnEpsilon);
double windingArea(const Winding& w);
Vec3 windingCentre(const Winding& w);
// The normal of a clockwise winding (zero when degenerate).
Vec3 windingNormal(const Winding& w);
void reverseWinding(Winding& w);
// The parts of `w` outside the convex `hole` lying in the same plane, as
// convex windings; false (and `outside` untouched) when they do not overlap.
bool subtractWinding(const Winding& w, const Winding& hole, std::vector<Winding>& outside);

}  // namespace level
