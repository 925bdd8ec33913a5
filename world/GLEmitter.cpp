/*
 * Runs a fixed pool of particles and draws the live ones as camera-facing quads in one batch. A
 * particle's age drives everything: below zero it waits, on crossing zero it is spawned, and at
 * the lifetime it is recycled or, in a one-shot burst, stays dead. Motion, size and colour are
 * computed from the birth values and the age, not stepped from frame to frame. lastUpdate and
 * previousPosition carry the time and place of one draw to the next, and restart resets both.
 */
#include "world/GLEmitter.h"

#include <cmath>
#include <cstring>

#include "core/GLCamera.h"
#include "core/GLFrame.h"
#include "core/GLHeaders.h"
#include "core/M3tMath.h"
#include "platform/Random.h"

// Vertex buffer shared by the emitters: the first one creates it, and the pointer is cleared when
// release answers true, so that a later emitter makes a new one.
DMCache* gEmitterScratch = nullptr;

namespace {

// One vertex of the interleaved T2F_C4UB_V3F layout.
struct ParticleVertex {
    float s, t;
    uint8_t rgba[4];
    float x, y, z;
};
// glInterleavedArrays is given stride 0, so any padding here would shift every vertex after the
// first.
static_assert(sizeof(ParticleVertex) == 24, "T2F_C4UB_V3F is 24 bytes a vertex");

float unitRandom() { return float(pf::rand()) / float(pf::RANDOM_MAX); }

// A ramp value as a colour byte: times 255, truncated, the low byte kept.
uint8_t rampByte(float value) {
    float x = value * 255;
    // Converting a float outside the int32 range is undefined; NaN fails this test too and gives
    // 0.
    if (!(x > -2147483648.0f && x < 2147483648.0f)) return 0;
    // 1.0 gives 255, but values above it wrap instead of clamping: 1.1 becomes 280, then 24.
    return uint8_t(int32_t(x) & 0xFF);
}

}  // namespace

GLEmitter::GLEmitter(int count, float life, float radius, bool attach)
    : particleCount(count > 0 ? count : 0),
      lifetime(life),
      burstSpan(life),
      attached(attach),
      lastUpdate(gElapsedTime) {
    for (int i = 0; i < particleCount; ++i) particles.add(new ParticleRecord());
    translucent = 1;
    boundingRadius = radius;
    if (!gEmitterScratch) gEmitterScratch = new DMCache(1024);
    gEmitterScratch->acquire();
    restart();
}

GLEmitter::~GLEmitter() {
    if (gEmitterScratch && gEmitterScratch->release()) gEmitterScratch = nullptr;
    dmRelease(texture);
}

void GLEmitter::setColorRamp(const float birth[4], const float death[4]) {
    for (int c = 0; c < 4; ++c) {
        colorAtBirth[c] = birth[c];
        // Change per second, so the ramp ends at the death colour only if lifetime keeps the value
        // it has here.
        colorChange[c] = (death[c] - birth[c]) / lifetime;
    }
}

void GLEmitter::setAccelerationRamp(const M3tVectorf& birth, const M3tVectorf& death) {
    accelerationAtBirth = birth;
    accelerationChange = (death - birth) * (1 / lifetime);
}

void GLEmitter::restart() {
    lastUpdate = gElapsedTime;
    previousPosition = position();
    if (particleCount == 0) return;
    float spacing = (oneShot ? burstSpan : lifetime) / float(particleCount);
    // Staggers the births: 4 particles over 2 seconds get ages 0, -0.5, -1 and -1.5. Later changes
    // to oneShot, burstSpan or lifetime do not move these ages until the next restart.
    for (int i = 0; i < particleCount; ++i) particles.data[i]->age = -float(i) * spacing;
}

void GLEmitter::spawnParticle(int index, float age, float inverseFrameTime) {
    ParticleRecord* p = particles.at(index);
    if (!p) return;
    const M3tVectorf here = position();
    M3tVectorf origin = here;
    if (!attached) {
        // Born earlier in the frame, nearer to where the emitter was.
        float share = age * inverseFrameTime;
        // The share runs from 0 (born now) to 1 (born at the last draw): age 0.025 in a frame of
        // 0.1 puts the origin a quarter of the way back. A tiny frame time can make the inverse
        // infinite; the current position then stands.
        if (std::isfinite(share)) origin = here + (previousPosition - here) * share;
    }

    const float size = spawnSize;
    M3tVectorf offset;
    switch (spawnShape) {
        case SEGMENT:
            offset.set(unitRandom() * size, 0, 0);
            break;
        case CIRCLE: {
            float a = 2 * kPi * unitRandom();
            offset.set(size * std::cos(a), 0, size * std::sin(a));
            break;
        }
        case DISC: {
            float a = 2 * kPi * unitRandom();
            // An even radius crowds the centre: half the particles land within half the radius, a
            // quarter of the area.
            float r = unitRandom() * size;
            offset.set(r * std::cos(a), 0, r * std::sin(a));
            break;
        }
        case SQUARE: {
            float x = unitRandom() * size;
            offset.set(x, 0, unitRandom() * size);
            break;
        }
        case HEMISPHERE: {
            float a = 2 * kPi * unitRandom();
            // An angle from 0 to pi keeps the sine, and so the local y, on the upper side.
            float b = kPi * unitRandom();
            offset.set(size * std::cos(b) * std::cos(a), size * std::sin(b), size * std::cos(b) * std::sin(a));
            break;
        }
        case HALF_BALL: {
            float a = 2 * kPi * unitRandom();
            float b = kPi * unitRandom();
            float r = unitRandom() * size;
            offset.set(r * std::cos(b) * std::cos(a), r * std::sin(b), r * std::cos(b) * std::sin(a));
            break;
        }
        case CUBE: {
            // x and z are drawn in statements of their own because C++ leaves the order of
            // argument evaluation open.
            float x = unitRandom() * size;
            float z = unitRandom() * size;
            offset.set(x, unitRandom() * size, z);
            break;
        }
        default:
            break;
    }
    p->position = origin + transformDirection(offset);

    float theta = 2 * kPi * unitRandom();
    float phi = kPi * unitRandom();
    M3tVectorf spread(std::cos(theta) * std::cos(phi), std::sin(theta) * std::cos(phi), std::sin(phi));
    // The spread has length 1, so randomSpeed is the exact speed it adds; only baseVelocity is
    // turned with the emitter.
    p->velocity = transformDirection(baseVelocity) + spread * randomSpeed;
    p->age = age;

    if (orbiting) {
        // A zero velocity gives no direction to build a basis from, so the orbit falls back to a
        // horizontal circle.
        if (p->velocity.x != 0 || p->velocity.y != 0 || p->velocity.z != 0) {
            p->velocity.orthonormalBasis(p->axis1, p->axis2);
        } else {
            p->axis1.set(1, 0, 0);
            p->axis2.set(0, 0, 1);
        }
    }
}

void GLEmitter::draw(GLCamera* camera) { drawParticles(camera, nullptr); }

void GLEmitter::drawParticles(GLCamera* camera, const GLEmitterAnimation* animation) {
    if (!camera) return;
    const float now = gElapsedTime;
    const float dt = now - lastUpdate;
    // Restarted and drawn in the same frame: no time passed, nothing to spread.
    const float k = dt > 0 ? 1 / dt : 0;

    int alive = 0, dead = 0;
    for (int i = 0; i < particleCount; ++i) {
        ParticleRecord* p = particles.data[i];
        float t = p->age;
        p->age = t + dt;
        // The particle's birth falls within this frame: from -0.02 with a step of 0.05 it starts
        // at age 0.03.
        if (t <= 0 && t + dt >= 0) spawnParticle(i, t + dt, k);
        if (p->age >= 0 && p->age < lifetime)
            ++alive;
        else if (p->age >= lifetime)
            ++dead;
    }
    // The burst is over; this leaves before any GL state is touched. restart does not set visible
    // again.
    if (oneShot && dead == particleCount) {
        visible = 0;
        return;
    }

    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    if (alphaBlend)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_LIGHTING);
    if (texture)
        texture->bind();
    else
        glBindTexture(GL_TEXTURE_2D, 0);

    // Four 24-byte vertices make 96 bytes a live particle. The data pointer is read after the
    // resize, which may move the buffer.
    const uint32_t needed = uint32_t(alive) * 4 * sizeof(ParticleVertex);
    if (gEmitterScratch->size < needed) gEmitterScratch->resize(needed, false);
    ParticleVertex* out = reinterpret_cast<ParticleVertex*>(gEmitterScratch->data);

    const float* c = camera->m;
    const float flip = camera->mirroredPass ? -1.0f : 1.0f;
    const M3tVectorf cameraRight(c[0], c[1] * flip, c[2]), cameraUp(c[4], c[5] * flip, c[6]);
    const int cells = animation ? (animation->gridSize > 0 ? animation->gridSize : 1) : 1;
    int written = 0;
    for (int i = 0; i < particleCount; ++i) {
        ParticleRecord* p = particles.data[i];
        const float a = p->age;
        if (a >= lifetime) {
            // Not drawn in the frame it dies, even when born again at once.
            if (oneShot)
                p->age = lifetime;
            else
                spawnParticle(i, std::fmod(a, lifetime), k);
            continue;
        }
        // Skips waiting particles, and keeps the writes within the space reserved for the counted
        // ones.
        if (!(a >= 0) || written >= alive) continue;

        const float s = sizeAtBirth + sizeGrowth * a;
        const M3tVectorf right = cameraRight * s, up = cameraUp * s;
        uint8_t rgba[4];
        for (int ch = 0; ch < 4; ++ch) rgba[ch] = rampByte(colorAtBirth[ch] + colorChange[ch] * a);
        M3tVectorf centre = attached ? position() : p->position;
        // Acceleration changing linearly with age, integrated twice, so the path does not depend
        // on the frame rate.
        centre += p->velocity * a + accelerationAtBirth * (a * a / 2) + accelerationChange * (a * a * a / 6);
        if (orbiting) {
            float angle = spinSpeed * a + spinAcceleration * a * a / 2;
            float radius = orbitRadius + orbitGrowth * a;
            centre += (p->axis1 * std::cos(angle) + p->axis2 * std::sin(angle)) * radius;
        }

        float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
        if (animation) {
            float turns = a * animation->frameRate;
            // With 4 cells a side, 0.6 of a turn gives 9.6, so frame 9: column 1, row 2. Rounding
            // can lift the last fraction to the full count, which the next line sends back to 0.
            int frame = int((turns - std::floor(turns)) * float(cells * cells));
            if (frame < 0 || frame >= cells * cells) frame = 0;
            s0 = float(frame % cells) * animation->cellSize;
            t0 = float(frame / cells) * animation->cellSize;
            s1 = s0 + animation->cellSize;
            t1 = t0 + animation->cellSize;
        }
        // The corners lie along the axes from the centre, so the quad is a diamond and s is half
        // its diagonal.
        const M3tVectorf corners[4] = {centre + right, centre + up, centre - right, centre - up};
        const float st[4][2] = {{s1, t1}, {s0, t1}, {s0, t0}, {s1, t0}};
        for (int v = 0; v < 4; ++v) {
            ParticleVertex& q = out[written * 4 + v];
            q.s = st[v][0];
            q.t = st[v][1];
            std::memcpy(q.rgba, rgba, 4);
            q.x = corners[v].x;
            q.y = corners[v].y;
            q.z = corners[v].z;
        }
        ++written;
    }
    if (written > 0) {
        glInterleavedArrays(GL_T2F_C4UB_V3F, 0, out);
        glDrawArrays(GL_QUADS, 0, written * 4);
        // glInterleavedArrays switched these three arrays on.
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    // Updated only now, because the spawns above still need the previous time and position.
    lastUpdate = now;
    previousPosition = position();
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

GLAnimatedEmitter::GLAnimatedEmitter(int count, float life, float radius, float period, int grid, bool attach)
    : GLEmitter(count, life, radius, attach) {
    // One pass through all the cells takes one period; period and grid must not be 0.
    frameRate = 1 / period;
    gridSize = grid;
    cellSize = 1 / float(grid);
}

void GLAnimatedEmitter::draw(GLCamera* camera) { drawParticles(camera, this); }
