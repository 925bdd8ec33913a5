/*
 * Gives nearly equal planes one shared id. The normal is brought to unit length, it and the
 * distance are snapped, the plane is turned to its positive side, and its rounded values are
 * looked up in a map. An unknown plane is stored with its flipped twin right behind it, so the
 * stored ids of a pair always start even.
 */
#include "tools/level/PlaneSet.h"

#include <cmath>
#include <cstdlib>

namespace level {
namespace {

constexpr double kNormalSnap = 1e-6;
constexpr double kDistSnap = 1e-4;
constexpr double kNormalQuantum = 1e5;
constexpr double kDistQuantum = 1e3;

double snap(double v, double tolerance) {
    const double r = std::round(v);
    return std::fabs(v - r) < tolerance ? r : v;
}

// Whether the pair's even member is this plane, decided on the quantised
// normal so that nearly equal planes choose alike.
bool facesPositive(const Plane& plane) {
    const int64_t q[3] = {std::llround(plane.normal.x * kNormalQuantum), std::llround(plane.normal.y * kNormalQuantum),
                          std::llround(plane.normal.z * kNormalQuantum)};
    int major = 0;
    // Strict comparison leaves ties to the earlier axis: (0.7071, -0.7071, 0) rounds to 70710 and
    // -70710, so x decides and the plane counts as positive.
    for (int i = 1; i < 3; ++i)
        if (std::llabs(q[i]) > std::llabs(q[major])) major = i;
    return q[major] > 0;
}

}  // namespace

PlaneSet::Key PlaneSet::keyOf(const Plane& p) {
    return {std::llround(p.normal.x * kNormalQuantum), std::llround(p.normal.y * kNormalQuantum),
            std::llround(p.normal.z * kNormalQuantum), std::llround(p.dist * kDistQuantum)};
}

int PlaneSet::find(const Plane& given) {
    Plane p = given;
    const double length = p.normal.length();
    // A zero normal has no direction: the caller gets -1 and nothing is stored.
    if (length == 0) return -1;
    p.normal = p.normal * (1.0 / length);
    p.dist /= length;
    for (double* c : {&p.normal.x, &p.normal.y, &p.normal.z}) {
        if (std::fabs(*c) < kNormalSnap) *c = 0;
        if (std::fabs(std::fabs(*c) - 1) < kNormalSnap) *c = *c > 0 ? 1 : -1;
    }
    if (p.axis() >= 0) p.normal = p.normal.normalized();
    p.dist = snap(p.dist, kDistSnap);
    if (p.dist == 0) p.dist = 0;  // no negative zero

    // In an empty set, normal (0, -2, 0) with distance 8 becomes (0, -1, 0) with 4; y is negative,
    // so the flipped plane takes id 0 and the caller gets 1.
    const bool positive = facesPositive(p);
    const Plane even = positive ? p : p.flipped();
    const Key key = keyOf(even);
    auto found = index_.find(key);
    if (found != index_.end()) return found->second + (positive ? 0 : 1);
    const int id = int(planes_.size());
    planes_.push_back(even);
    planes_.push_back(even.flipped());
    index_.emplace(key, id);
    return id + (positive ? 0 : 1);
}

}  // namespace level
