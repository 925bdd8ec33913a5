// Shadow rays through a level's opaque brushes: does anything solid lie on
// a segment? Brushes are sorted into columns of a ground grid so that a ray
// meets only the brushes near its path.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/level/Geometry.h"

namespace level {

struct CasterBrush {
    std::vector<Plane> planes;  // facing out
    Vec3 mins, maxs;
};

class RayCaster {
public:
    // Per-thread marks, so that a brush met in several columns is tested once.
    struct Scratch {
        std::vector<uint32_t> stamp;
        uint32_t ray = 0;
    };

    explicit RayCaster(std::vector<CasterBrush> brushes);

    // Whether a brush meets the segment from `from` along the unit vector
    // `dir` for `length` units. A start inside a brush counts as blocked.
    bool blocked(const Vec3& from, const Vec3& dir, double length, Scratch& scratch) const;
    // Whether the point lies inside a brush.
    bool inside(const Vec3& p) const;
    double top() const { return top_; }

private:
    bool hits(int brush, const Vec3& from, const Vec3& dir, double length) const;

    std::vector<CasterBrush> brushes_;
    std::vector<bool> isBox_;
    std::vector<int> large_;                 // brushes spanning many columns, tested on every ray
    std::vector<std::vector<int>> columns_;  // x-major
    std::vector<double> columnTop_;
    double x0_ = 0, z0_ = 0, cell_ = 128;
    int nx_ = 0, nz_ = 0;
    double top_ = 0;
};

}  // namespace level
