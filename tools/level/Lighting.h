// The light a level's lightmaps and light grid are computed from: a sun
// whose light is shadowed by the opaque brushes, light from the sky's
// hemisphere (some of it coming back off whatever blocks the view of the
// sky), a floor of ambient light and lamps. Colours are in lightmap bytes,
// before the engine brightens them.
#pragma once
#include <vector>

#include "tools/level/RayCaster.h"

namespace level {

struct LightCell {
    uint8_t ambient[3] = {80, 80, 80};
    uint8_t directed[3] = {160, 160, 160};
    Vec3 direction = Vec3(0, 1, 0);  // toward the light
};

struct Lamp {
    Vec3 position;
    double colour[3] = {60, 60, 60};  // at the lamp; fades to nothing at the radius
    double radius = 400;
};

struct Lighting {
    Vec3 sunDirection = Vec3(0.5, 0.6, 0.3);  // toward the sun
    double sun[3] = {70, 68, 60};
    double sky[3] = {22, 24, 30};
    double ambient[3] = {6, 6, 6};
    double bounce = 0.3;  // share of the sky's light that comes back from a blocked direction
    std::vector<Lamp> lamps;
    double texelSize = 16;  // world units per lightmap texel on planar faces
    int skySamples = 16;
    double skyReach = 3000;  // how far a ray looks for what hides the sky
    int threads = 0;         // 0: as many as the machine has, at most 8
};

class LightModel {
public:
    LightModel(const Lighting& lighting, const RayCaster& caster);

    // The light that reaches a point of a surface facing `normal`.
    void atSurface(const Vec3& p, const Vec3& normal, RayCaster::Scratch& scratch, double out[3]) const;
    // The light-grid cell at a point: sky and lamps as ambient, the sun as
    // the directed light when it reaches the point.
    LightCell atPoint(const Vec3& p, RayCaster::Scratch& scratch) const;

private:
    double skyShare(const Vec3& p, const Vec3& normal, RayCaster::Scratch& scratch) const;
    void addLamps(const Vec3& p, const Vec3* normal, RayCaster::Scratch& scratch, double out[3]) const;

    const Lighting& lighting_;
    const RayCaster& caster_;
    Vec3 sun_;
    std::vector<Vec3> hemisphere_;  // about +y, denser toward the pole as light falls
};

}  // namespace level
