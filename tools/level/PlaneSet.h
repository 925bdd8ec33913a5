// Planes shared by brushes, nodes and faces. Planes come in pairs: id ^ 1 is
// the same plane facing the other way, and the even id of a pair faces the
// positive side of its largest axis.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "tools/level/Geometry.h"

namespace level {

class PlaneSet {
public:
    // The id of the plane, added when new. Normals are normalised and snapped
    // to the axes, distances to whole numbers, when they are that close.
    int find(const Plane& plane);
    const Plane& operator[](int id) const { return planes_[size_t(id)]; }
    int size() const { return int(planes_.size()); }

private:
    using Key = std::array<int64_t, 4>;
    static Key keyOf(const Plane& plane);

    std::vector<Plane> planes_;
    std::map<Key, int> index_;
};

}  // namespace level
