// Lights of the terrain path: each applies itself as an OpenGL light with an
// index, sends its position again when the frame was mirrored and draws an
// additive halo that faces the camera. The moon stands at a fixed distance
// from the camera along its direction; the sun also tests whether it is
// hidden and draws a glow over the frame; a fire flickers.
#pragma once
#include <cstdint>

#include "core/DMReference.h"
#include "core/DSContainers.h"
#include "core/GLObject.h"
#include "core/GLTexture.h"

// The vertex buffer every sun's glow shares.
extern DMCache* gSunScratch;

class GLLight : public GLObject {
public:
    float color[4] = {1, 1, 1, 1};
    float haloSize;
    GLTexture* haloTexture = nullptr;  // one reference held; none: no halo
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

    // The halo; geometry in front hides it.
    void draw(GLCamera* camera) override;
    // Enables light index with this light's colours, attenuation and position.
    virtual void apply(int index);
    // The position (or direction) of light index in the current model-view frame.
    void uploadPosition(int index);
};

// Changes its colour at random at most 25 times a second, when applied.
class GLFireLight : public GLLight {
public:
    float lastFlicker = 0.0f;
    float baseColor[4] = {0, 0, 0, 1};
    float flickerRange[4] = {1, 1, 1, 1};

    GLFireLight(GLTexture* halo, float radius) : GLLight(halo, radius) {}

    void apply(int index) override;
};

class GLMoonLight : public GLLight {
public:
    float distance;

    // A directional light; the direction is normalised unless it is zero.
    GLMoonLight(GLTexture* halo, float radius, const M3tVectorf& towards, float distance);
};

// One flare quad of the sun's glow.
struct GLGlowRecord {
    float color[4];
    float position;  // along the flare axis: 1 the view's centre, 2 opposite the sun
    float size;      // times the sun's glow size
};

class GLSunLight : public GLMoonLight {
public:
    uint8_t glowOn = 1;
    uint8_t occluded = 1;
    uint8_t depthTest;
    int32_t glowCount;
    DSStaticArray<GLGlowRecord> glows{1};
    float glowSize;
    GLTexture* glowTexture = nullptr;  // one reference held; none: no glow
    // What the depth at the sun's pixel said at the end of the last frame:
    // -1 nothing read, else 1 hidden, 0 in sight.
    int8_t sampledOcclusion = -1;

    // A glow count below 0 is 0; the glow records are drawn from pf::rand.
    GLSunLight(GLTexture* disc, float radius, const M3tVectorf& towards, GLTexture* glow, int glowCount, float glowSize,
               float distance, bool depthTest);
    ~GLSunLight() override;

    // The disc, while not occluded.
    void draw(GLCamera* camera) override;
    // At the end of a frame, before the swap leaves the depth undefined: reads
    // the depth at the sun's pixel for the next frame's test.
    void sampleDepth(GLCamera* camera);
    // Before the frame is cleared: hidden when something was drawn at its pixel.
    void testVisibility(GLCamera* camera);
    // The flare over the finished frame, while not occluded.
    virtual void drawGlow(GLCamera* camera);
};
