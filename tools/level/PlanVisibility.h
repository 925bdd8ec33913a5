// Conservative visibility between regions of a floor plan (x, z), for levels
// whose occluders are prisms standing on the floor and at least as high as
// every viewer and target: a sightline is blocked exactly when its trace on
// the ground crosses an occluder. Answers err toward "visible": a pair is
// hidden only when no sightline can join a point of one to a point of the other.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace level {

struct PlanRect {
    double x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // x0 <= x1, z0 <= z1

    bool empty() const { return x1 <= x0 || z1 <= z0; }
    bool contains(double x, double z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
    // The insides meet (touching edges do not count).
    bool overlaps(const PlanRect& o) const { return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1; }
    // The closed rectangles meet.
    bool touches(const PlanRect& o) const { return x0 <= o.x1 && o.x0 <= x1 && z0 <= o.z1 && o.z0 <= z1; }
    PlanRect expanded(double d) const { return {x0 - d, z0 - d, x1 + d, z1 + d}; }
};

// The parts of `from` outside `hole`, as up to four rectangles appended to `out`.
void subtractRect(const PlanRect& from, const PlanRect& hole, std::vector<PlanRect>& out);

// A square matrix of bits: row a, bit b.
class VisibilityRows {
public:
    explicit VisibilityRows(int count = 0);
    int size() const { return count_; }
    bool get(int a, int b) const { return (bits_[index(a, b)] >> (b & 63)) & 1; }
    void set(int a, int b) { bits_[index(a, b)] |= uint64_t(1) << (b & 63); }
    // Row a takes every bit of row b.
    void addRow(int a, int b);

private:
    size_t index(int a, int b) const { return size_t(a) * words_ + size_t(b >> 6); }
    int count_;
    size_t words_;
    std::vector<uint64_t> bits_;
};

class PlanVisibility {
public:
    // A region is a union of rectangles; viewers and targets may stand
    // anywhere in it, its edges included.
    int addRegion(const std::vector<PlanRect>& parts);
    void addOccluder(const PlanRect& rect);

    // Row a holds b when some point of region a may see some point of region
    // b; every row holds itself. Viewpoints are taken at most `spacing` apart,
    // one in the middle of each cell of a region's rectangle, and for each the
    // occluders shrunk by the farthest distance from its cell's points to it,
    // so that nothing a point between viewpoints sees is lost.
    // The rows do not depend on the number of threads.
    VisibilityRows compute(double spacing, int threads = 0) const;

private:
    std::vector<std::vector<PlanRect>> regions_;
    std::vector<PlanRect> occluders_;
};

}  // namespace level
