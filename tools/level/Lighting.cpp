/*
 * Computes light by casting rays against the level's blockers. The constructor prepares one set of
 * sky directions about +y, which skyShare turns to face each normal. atSurface and atPoint both
 * add ambient light, the share of sky and the lamps, then treat the sun differently: a surface
 * takes it by its angle, a grid cell keeps it apart with its direction.
 */
#include "tools/level/Lighting.h"

#include <algorithm>
#include <cmath>

namespace level {
namespace {

// Radians, about 137.5 degrees: turning each sample by this much keeps them from lining up in
// spokes.
constexpr double kGoldenAngle = 2.39996322972865332;
// The sun and the sky are looked for from this far off the surface.
constexpr double kLift = 1.0;
constexpr double kSunReach = 1e5;

// Clamped before rounding, so that 300 becomes 255 instead of wrapping to 44.
uint8_t toByte(double v) { return uint8_t(std::lround(std::max(0.0, std::min(255.0, v)))); }

// Two unit vectors that make a right-handed frame with the unit vector n.
void tangents(const Vec3& n, Vec3& u, Vec3& v) {
    // The helper must not be nearly parallel to n, or the cross product would shrink to nothing
    // and have no direction.
    const Vec3 helper = std::fabs(n.y) < 0.9 ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    u = helper.cross(n).normalized();
    v = n.cross(u);
}

}  // namespace

// Both arguments are kept by reference and must outlive the model.
LightModel::LightModel(const Lighting& lighting, const RayCaster& caster)
    : lighting_(lighting), caster_(caster), sun_(lighting.sunDirection.normalized()) {
    // At least one direction, since skyShare divides by their number.
    const int n = std::max(1, lighting.skySamples);
    for (int i = 0; i < n; ++i) {
        // Cosine-weighted: equal areas of the unit disc lifted onto the hemisphere.
        const double r = std::sqrt((i + 0.5) / n), a = i * kGoldenAngle;
        hemisphere_.push_back(Vec3(r * std::cos(a), std::sqrt(std::max(0.0, 1 - r * r)), r * std::sin(a)));
    }
}

double LightModel::skyShare(const Vec3& p, const Vec3& normal, RayCaster::Scratch& scratch) const {
    Vec3 u, v;
    tangents(normal, u, v);
    int open = 0;
    for (const Vec3& h : hemisphere_) {
        // The samples already crowd toward the pole, so a plain count of open rays is
        // cosine-weighted.
        const Vec3 dir = u * h.x + normal * h.y + v * h.z;
        open += !caster_.blocked(p, dir, lighting_.skyReach, scratch);
    }
    const double seen = double(open) / double(hemisphere_.size());
    // With 12 of 16 rays open and a bounce of 0.3: 0.75 + 0.3 * 0.25 = 0.825.
    return seen + lighting_.bounce * (1 - seen);
}

void LightModel::addLamps(const Vec3& p, const Vec3* normal, RayCaster::Scratch& scratch, double out[3]) const {
    for (const Lamp& lamp : lighting_.lamps) {
        Vec3 to = lamp.position - p;
        const double d2 = to.dot(to);
        // At the lamp itself there is no direction to normalize.
        if (d2 >= lamp.radius * lamp.radius || d2 < 1e-12) continue;
        const double d = std::sqrt(d2);
        to = to * (1.0 / d);
        const double facing = normal ? normal->dot(to) : 1.0;
        // The ray ends at the lamp, so nothing behind it casts a shadow.
        if (facing <= 0 || caster_.blocked(p, to, d, scratch)) continue;
        // At 100 units from a lamp of radius 400 this is 0.75 squared, 0.5625, times the facing.
        const double fade = (1 - d / lamp.radius) * (1 - d / lamp.radius) * facing;
        for (int c = 0; c < 3; ++c) out[c] += lamp.colour[c] * fade;
    }
}

void LightModel::atSurface(const Vec3& point, const Vec3& normal, RayCaster::Scratch& scratch, double out[3]) const {
    const Vec3 p = point + normal * kLift;
    const double sky = skyShare(p, normal, scratch);
    for (int c = 0; c < 3; ++c) out[c] = lighting_.ambient[c] + lighting_.sky[c] * sky;
    const double facing = normal.dot(sun_);
    if (facing > 0 && !caster_.blocked(p, sun_, kSunReach, scratch))
        for (int c = 0; c < 3; ++c) out[c] += lighting_.sun[c] * facing;
    addLamps(p, &normal, scratch, out);
}

LightCell LightModel::atPoint(const Vec3& p, RayCaster::Scratch& scratch) const {
    LightCell cell;
    double ambient[3], directed[3] = {0, 0, 0};
    // Inside a brush this equals skyShare with every ray blocked.
    const double sky = caster_.inside(p) ? lighting_.bounce : skyShare(p, Vec3(0, 1, 0), scratch);
    for (int c = 0; c < 3; ++c) ambient[c] = lighting_.ambient[c] + lighting_.sky[c] * sky;
    addLamps(p, nullptr, scratch, ambient);
    cell.direction = Vec3(0, 1, 0);
    if (!caster_.blocked(p, sun_, kSunReach, scratch)) {
        for (int c = 0; c < 3; ++c) directed[c] = lighting_.sun[c];
        cell.direction = sun_;
    }
    for (int c = 0; c < 3; ++c) cell.ambient[c] = toByte(ambient[c]), cell.directed[c] = toByte(directed[c]);
    return cell;
}

}  // namespace level
