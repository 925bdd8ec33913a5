// Lights of the terrain path: each applies itself as an OpenGL light with an
// index and sends its position again when the frame was mirrored. The moon
// stands at a fixed distance from the camera along its direction; the sun
// also tests whether it is hidden and draws a glow over the frame.
#pragma once
#include <cstdint>

#include "core/GLObject.h"
#include "core/GLTexture.h"

class GLLight : public GLObject {
public:
    float color[4] = {1, 1, 1, 1};
    float haloSize;
    GLTexture* haloTexture = nullptr;  // one reference held
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    M3tVectorf direction;  // towards the light, for a directional light; the spot axis otherwise
    uint8_t directional = 0;
    float spotExponent = 0.0f;
    int32_t spotCutoff = 180;  // degrees; 180 is no spot

    // The halo's radius is also the clip radius.
    GLLight(GLTexture* halo, float radius);
    ~GLLight() override;

    // Enables light index with this light's colours, attenuation and position.
    virtual void apply(int index);
    // The position (or direction) of light index in the current model-view frame.
    void uploadPosition(int index);
};

class GLMoonLight : public GLLight {
public:
    float distance;

    // A directional light; the direction is normalised unless it is zero.
    GLMoonLight(GLTexture* halo, float radius, const M3tVectorf& towards, float distance);
};

class GLSunLight : public GLMoonLight {
public:
    uint8_t glowOn = 1;
    uint8_t occluded = 1;
    uint8_t depthTest;
    int32_t glowCount;
    float glowSize;
    GLTexture* glowTexture = nullptr;  // one reference held, or none

    GLSunLight(GLTexture* disc, float radius, const M3tVectorf& towards, GLTexture* glow, int glowCount, float glowSize,
               float distance, bool depthTest);
    ~GLSunLight() override;

    // Before the frame is cleared: hidden when something was drawn at its pixel.
    void testVisibility(GLCamera* camera);
    // The flare over the finished frame, while not occluded.
    virtual void drawGlow(GLCamera* camera) = 0;
};
