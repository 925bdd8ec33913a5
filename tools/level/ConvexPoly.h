// A convex polyhedron as its faces: each a plane id of a PlaneSet (facing
// out) and the winding of the face. Brushes, their pieces and the cells of
// the tree are all of this kind.
#pragma once
#include <vector>

#include "tools/level/PlaneSet.h"

namespace level {

struct PolyFace {
    int plane;
    Winding winding;
};

class ConvexPoly {
public:
    std::vector<PolyFace> faces;

    // The solid behind every plane; faces without area are left out.
    static ConvexPoly fromPlanes(const PlaneSet& planes, const std::vector<int>& ids);
    static ConvexPoly box(PlaneSet& planes, const Vec3& mins, const Vec3& maxs);

    bool empty() const { return faces.size() < 4; }
    void bounds(Vec3& mins, Vec3& maxs) const;
    Vec3 centre() const;
    WindingSide classify(const Plane& plane, double epsilon = kOnEpsilon) const;
    // Pieces in front of and behind plane `id`; a piece is empty when the
    // solid lies wholly on the other side.
    void split(const PlaneSet& planes, int id, ConvexPoly& front, ConvexPoly& back) const;
};

}  // namespace level
