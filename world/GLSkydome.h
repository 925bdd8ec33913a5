// A hemisphere of vertex colours computed from the sun's height: a day sky
// that dims with extinction, a haze and halo around the sun, and a twilight
// tint; dim sky colour at night.
#pragma once
#include <cstdint>

#include "world/GLBackground.h"

class GLSkydome : public GLBackground {
public:
    int32_t slices;
    int32_t rings;
    int32_t vertexCount = 0;
    float* vertices = nullptr;  // 3 per vertex: the zenith, then the rings from the highest down
    uint8_t* colors = nullptr;  // RGB per vertex
    int32_t indexCount = 0;
    uint16_t* indices = nullptr;  // the fan around the zenith, then one strip per band
    int32_t stripCount = 0;       // with multi-draw support, else 0
    int32_t* stripCounts = nullptr;
    const uint16_t** stripOffsets = nullptr;

    float skyColor[4] = {0.125f, 0.125f, 1, 1};
    float twilightLow, twilightHigh;
    float extinction = 1.0f;
    float skyBrightness = 0.9f;
    float daylightLow, daylightHigh;
    float hazeColor[4] = {0.9f, 0.9f, 0.9f, 1};
    float haloScale = 0.2f;
    float haloBrightness = 0.8f;
    float sunriseLow, sunriseHigh;
    float sunColor[4] = {1, 1, 1, 1};
    float sunBrightness = 1.0f;
    float sunDirection[3] = {0, 0.707f, 0.707f};  // unit vector towards the sun
    float horizonColor[4] = {0, 0, 0, 1};
    float hazeLight[4] = {0, 0, 0, 1};
    float sunLight[4] = {0, 0, 0, 1};  // also what the twilight tint is made from
    uint8_t mirrored = 0;              // the dome again, mirrored below the horizon

    // Fewer than one slice or ring, or more vertices than 16-bit indices reach,
    // give an empty dome that draws nothing.
    GLSkydome(int slices, int rings, float radius, GLenum source, GLenum destination);
    ~GLSkydome() override;

    // Recomputes the vertex colours and the outputs from the fields.
    void updateColors();
    float twilightFactor() const;
    float daylightFactor() const;
    float sunriseFactor() const;
    // The tint at halo strength t, from the last update's sun light.
    void twilightTint(float t, float tint[4]) const;

    // The dome's matrix and colour are not used.
    void draw(bool blended) override;

private:
    void drawDome(bool blended);
};
