// Particle emitters: a fixed pool of particles born from a spawn shape, aged
// along a cubic path with colour and size ramps, and drawn as camera-facing
// quads in one call. The animated emitter steps each particle through the
// cells of a texture atlas as it ages.
#pragma once
#include <cstdint>

#include "core/DMReference.h"
#include "core/DSContainers.h"
#include "core/GLObject.h"
#include "core/GLTexture.h"

// The vertex buffer every emitter shares for its draw.
extern DMCache* gEmitterScratch;

struct ParticleRecord {
    float age = -1;  // seconds since birth; negative while unborn
    M3tVectorf position;
    M3tVectorf velocity;
    M3tVectorf axis1, axis2;  // the orbit plane
};

class GLEmitterAnimation {
public:
    float frameRate = 1;  // atlas passes per second
    int32_t gridSize = 1;
    float cellSize = 1;
};

class GLEmitter : public GLObject {
public:
    enum SpawnShape {
        POINT = 0,
        SEGMENT = 1,     // along x
        CIRCLE = 2,      // in the xz plane
        DISC = 3,        // in the xz plane
        SQUARE = 4,      // in the xz plane
        HEMISPHERE = 5,  // the upper shell
        HALF_BALL = 6,   // the upper half
        CUBE = 7
    };

    int32_t spawnShape = POINT;
    float spawnSize = 0;
    int32_t particleCount;
    DSArray<ParticleRecord> particles{1};
    GLTexture* texture = nullptr;  // one reference held; replace through setTexture
    uint8_t alphaBlend = 0;        // alpha blending instead of adding
    M3tVectorf baseVelocity;       // in the emitter's own axes
    float randomSpeed = 0;
    float sizeAtBirth = 0;  // the quad's half-diagonal
    float sizeGrowth = 0;   // per second
    float colorAtBirth[4] = {0, 0, 0, 1};
    float colorChange[4] = {0, 0, 0, 1};  // per second
    M3tVectorf accelerationAtBirth;
    M3tVectorf accelerationChange;  // per second
    float lifetime;
    uint8_t oneShot = 0;  // born once per restart, then hidden
    float burstSpan;      // how long the births of a one-shot emitter take
    uint8_t orbiting = 0;
    float orbitRadius = 0, orbitGrowth = 0;
    float spinSpeed = 0, spinAcceleration = 0;
    uint8_t attached;  // drawn from the emitter's current position
    float lastUpdate;
    M3tVectorf previousPosition;

    GLEmitter(int count, float lifetime, float radius, bool attached);
    ~GLEmitter() override;

    void setTexture(GLTexture* t) { dmHold(texture, t); }
    void setColorRamp(const float birth[4], const float death[4]);
    void setAccelerationRamp(const M3tVectorf& birth, const M3tVectorf& death);
    // Schedules the births anew, spread over the lifetime (or the burst span).
    void restart();
    void draw(GLCamera* camera) override;
    // Gives a particle its birth; inverseFrameTime spreads the emitter's motion
    // over the particles born during the frame.
    void spawnParticle(int index, float age, float inverseFrameTime);

protected:
    // Ages, rebirths and draws; with an animation the quads take atlas cells.
    void drawParticles(GLCamera* camera, const GLEmitterAnimation* animation);
};

class GLAnimatedEmitter : public GLEmitter, public GLEmitterAnimation {
public:
    GLAnimatedEmitter(int count, float lifetime, float radius, float period, int gridSize, bool attached);

    void draw(GLCamera* camera) override;
};
