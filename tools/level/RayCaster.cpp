/*
 * Answers whether a segment or a point meets a convex brush. The constructor sorts brushes into
 * square ground columns and keeps very wide ones in a separate list; blocked tries that list
 * first, then walks the columns under the ray in order, and hits does the exact test by narrowing
 * an interval of ray distances. The grid is not changed after construction, so threads can share a
 * caster as long as each brings its own Scratch.
 */
#include "tools/level/RayCaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace level {
namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();
constexpr double kColumn = 128;
// A brush over more columns than this is tested on every ray instead.
constexpr int kLargeBrushColumns = 256;
// Segments that only graze a brush do not count as blocked.
constexpr double kMinOverlap = 1e-6;

double component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// The part [t0, t1] of the ray inside the box, narrowed from what it was;
// false when nothing is left.
bool clipToBox(const Vec3& from, const Vec3& dir, const Vec3& mins, const Vec3& maxs, double& t0, double& t1) {
    for (int a = 0; a < 3; ++a) {
        const double o = component(from, a), d = component(dir, a);
        const double lo = component(mins, a), hi = component(maxs, a);
        // A ray parallel to these two faces would divide by almost zero, so its start alone
        // decides: it stays between them for its whole length or never gets there.
        if (std::fabs(d) < 1e-12) {
            if (o <= lo || o >= hi) return false;  // along a face, or outside
            continue;
        }
        double ta = (lo - o) / d, tb = (hi - o) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t1 - t0 <= kMinOverlap) return false;
    }
    return true;
}

}  // namespace

RayCaster::RayCaster(std::vector<CasterBrush> brushes) : brushes_(std::move(brushes)) {
    if (brushes_.empty()) return;
    double x1 = -kInfinite, z1 = -kInfinite;
    x0_ = z0_ = kInfinite;
    top_ = -kInfinite;
    for (const CasterBrush& b : brushes_) {
        x0_ = std::min(x0_, b.mins.x), z0_ = std::min(z0_, b.mins.z);
        x1 = std::max(x1, b.maxs.x), z1 = std::max(z1, b.maxs.z);
        top_ = std::max(top_, b.maxs.y);
        bool box = b.planes.size() == 6;
        for (const Plane& p : b.planes) box &= p.axis() >= 0;
        isBox_.push_back(box);
    }
    cell_ = kColumn;
    // The margin of one unit keeps brush edges off the grid's border, so their column numbers stay
    // below nx_ and nz_. Brushes from x 0 to 512 give x0_ = -1 and 514 / 128 rounded up = 5
    // columns, and the edge at 512 falls in column 4.
    x0_ = std::floor(x0_) - 1, z0_ = std::floor(z0_) - 1;
    nx_ = int(std::ceil((x1 + 1 - x0_) / cell_)), nz_ = int(std::ceil((z1 + 1 - z0_) / cell_));
    columns_.assign(size_t(nx_) * size_t(nz_), {});
    columnTop_.assign(columns_.size(), -kInfinite);
    for (size_t i = 0; i < brushes_.size(); ++i) {
        const CasterBrush& b = brushes_[i];
        const int cx0 = int((b.mins.x - x0_) / cell_), cx1 = int((b.maxs.x - x0_) / cell_);
        const int cz0 = int((b.mins.z - z0_) / cell_), cz1 = int((b.maxs.z - z0_) / cell_);
        // A brush goes into the large list or into the columns, never both: 16 by 16 columns is
        // still sorted in, 17 by 16 is not.
        if ((cx1 - cx0 + 1) * (cz1 - cz0 + 1) > kLargeBrushColumns) {
            large_.push_back(int(i));
            continue;
        }
        for (int x = cx0; x <= cx1; ++x)
            for (int z = cz0; z <= cz1; ++z) {
                const size_t c = size_t(x) * size_t(nz_) + size_t(z);
                columns_[c].push_back(int(i));
                columnTop_[c] = std::max(columnTop_[c], b.maxs.y);
            }
    }
}

bool RayCaster::hits(int brush, const Vec3& from, const Vec3& dir, double length) const {
    const CasterBrush& b = brushes_[size_t(brush)];
    double t0 = 0, t1 = length;
    if (!clipToBox(from, dir, b.mins, b.maxs, t0, t1)) return false;
    // Six axial planes are taken to be the bounds themselves, so the clip above has already
    // settled the answer.
    if (isBox_[size_t(brush)]) return true;
    for (const Plane& p : b.planes) {
        const double denom = p.normal.dot(dir), dist = p.distanceTo(from);
        if (std::fabs(denom) < 1e-12) {
            if (dist > -kMinOverlap) return false;
            continue;
        }
        // The distance along the ray at which it crosses the plane. Going against the normal
        // enters the brush's side, going with it leaves: a start 10 units in front with denom -0.5
        // enters at 20.
        const double t = -dist / denom;
        if (denom < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t1 - t0 <= kMinOverlap) return false;
    }
    return true;
}

bool RayCaster::blocked(const Vec3& from, const Vec3& dir, double length, Scratch& scratch) const {
    if (scratch.stamp.size() != brushes_.size()) scratch.stamp.assign(brushes_.size(), 0), scratch.ray = 0;
    // When the counter wraps to 0, old stamps could equal new ray numbers and hide brushes from
    // the test, so all are cleared. Counting restarts at 1 because 0 means not yet tested.
    if (++scratch.ray == 0) std::fill(scratch.stamp.begin(), scratch.stamp.end(), 0), scratch.ray = 1;
    for (int b : large_)
        if (hits(b, from, dir, length)) return true;
    if (nx_ == 0) return false;

    // The part of the ray over the grid, then column by column along it.
    double t = 0, end = length;
    // Height is left unbounded here, so the ray is cut only to the ground area of the grid.
    const Vec3 lo(x0_, -kInfinite, z0_), hi(x0_ + nx_ * cell_, kInfinite, z0_ + nz_ * cell_);
    if (!clipToBox(from, dir, lo, hi, t, end)) return false;
    const double sx = from.x + dir.x * t - x0_, sz = from.z + dir.z * t - z0_;
    // The entry point may lie on the grid's border, where rounding can put it a column outside;
    // the clamp keeps the index valid.
    int ix = std::min(nx_ - 1, std::max(0, int(sx / cell_)));
    int iz = std::min(nz_ - 1, std::max(0, int(sz / cell_)));
    const int stepX = dir.x > 0 ? 1 : -1, stepZ = dir.z > 0 ? 1 : -1;
    const double ox = from.x - x0_, oz = from.z - z0_;
    // The distance from the ray's start, like t, to the next column border: the far edge when
    // moving up the axis, the near one otherwise. With ox = 100, ix = 0 and dir.x = 0.5 it is (128
    // - 100) / 0.5 = 56, and further borders follow every 256.
    double nextX = std::fabs(dir.x) > 1e-12 ? ((ix + (dir.x > 0)) * cell_ - ox) / dir.x : kInfinite;
    double nextZ = std::fabs(dir.z) > 1e-12 ? ((iz + (dir.z > 0)) * cell_ - oz) / dir.z : kInfinite;
    const double deltaX = std::fabs(dir.x) > 1e-12 ? cell_ / std::fabs(dir.x) : kInfinite;
    const double deltaZ = std::fabs(dir.z) > 1e-12 ? cell_ / std::fabs(dir.z) : kInfinite;
    for (;;) {
        const double leave = std::min({nextX, nextZ, end});
        const size_t c = size_t(ix) * size_t(nz_) + size_t(iz);
        const double y0 = from.y + dir.y * t, y1 = from.y + dir.y * leave;
        // Where even the lowest point of the ray over this column is above its highest brush, the
        // list is skipped. Those brushes stay unstamped, so a later column where the ray runs
        // lower can still test them.
        if (std::min(y0, y1) <= columnTop_[c])
            for (int b : columns_[c]) {
                if (scratch.stamp[size_t(b)] == scratch.ray) continue;
                // One test is enough because hits looks at the whole segment, not just the part
                // over this column.
                scratch.stamp[size_t(b)] = scratch.ray;
                if (hits(b, from, dir, length)) return true;
            }
        if (leave >= end) return false;
        // A rising ray that has passed the highest brush cannot meet another.
        if (dir.y > 0 && y1 > top_) return false;
        if (nextX < nextZ) {
            ix += stepX, t = nextX, nextX += deltaX;
            if (ix < 0 || ix >= nx_) return false;
        } else {
            iz += stepZ, t = nextZ, nextZ += deltaZ;
            if (iz < 0 || iz >= nz_) return false;
        }
    }
}

bool RayCaster::inside(const Vec3& p) const {
    auto within = [&](int brush) {
        const CasterBrush& b = brushes_[size_t(brush)];
        for (const Plane& plane : b.planes)
            if (plane.distanceTo(p) >= -kMinOverlap) return false;
        return true;
    };
    for (int b : large_)
        if (within(b)) return true;
    if (nx_ == 0) return false;
    const int ix = int((p.x - x0_) / cell_), iz = int((p.z - z0_) / cell_);
    // The conversion to int cuts toward zero, so a point just below the grid's edge would land in
    // column 0; comparing the coordinates themselves catches it.
    if (p.x < x0_ || p.z < z0_ || ix >= nx_ || iz >= nz_) return false;
    for (int b : columns_[size_t(ix) * size_t(nz_) + size_t(iz)])
        if (within(b)) return true;
    return false;
}

}  // namespace level
