#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/GLFrame.h"
#include "platform/Random.h"
#include "tests/support/GLFixture.h"
#include "world/GLEmitter.h"

namespace {

// One vertex as the emitter leaves it in the shared buffer.
struct Vertex {
    float s, t;
    uint8_t rgba[4];
    float x, y, z;
};

Vertex drawnVertex(int i) {
    Vertex v;
    std::memcpy(&v, gEmitterScratch->data + sizeof(Vertex) * size_t(i), sizeof v);
    return v;
}

// Looking down at the ground from 10 units up; the clock starts at 100 s.
class Emitter : public test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        lookDown();
        savedClock_ = gElapsedTime;
        gElapsedTime = 100;
        const uint8_t white[12] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        white_ = new GLTexture(white, 2, 2, false, false);
        white_->acquire();
    }
    void TearDown() override {
        white_->release();
        gElapsedTime = savedClock_;
        GLFixture::TearDown();
    }
    void frameAt(GLEmitter& e, float seconds) {
        gElapsedTime = 100 + seconds;
        clear();
        e.draw(&camera());
    }
    static int alive(const GLEmitter& e) {
        int n = 0;
        for (int i = 0; i < e.particleCount; ++i)
            n += e.particles.data[i]->age >= 0 && e.particles.data[i]->age < e.lifetime;
        return n;
    }

    GLTexture* white_ = nullptr;

private:
    float savedClock_ = 0;
};

// The game's muzzle flash: five births 0.02 s apart, each living 0.1 s, then hidden.
TEST_F(Emitter, MuzzleFlashBurstsAndHides) {
    GLEmitter flash(5, 0.1f, 3, false);
    flash.setTexture(white_);
    flash.baseVelocity.set(300, 0, 0);
    flash.sizeAtBirth = 22.5f;
    const float birth[4] = {1, 1, 1, 1}, death[4] = {1, 0.5f, 0, 0};
    flash.setColorRamp(birth, death);
    flash.oneShot = 1;
    flash.m[12] = 1, flash.m[13] = 2, flash.m[14] = 3;
    flash.visible = 1;
    flash.restart();

    // Restarted and drawn in the same frame: the first particle is born where the flash is.
    frameAt(flash, 0);
    EXPECT_EQ(alive(flash), 1);
    const float expected[4][3] = {{23.5f, 2, 3}, {1, 2, -19.5f}, {-21.5f, 2, 3}, {1, 2, 25.5f}};
    for (int v = 0; v < 4; ++v) {
        Vertex d = drawnVertex(v);
        EXPECT_NEAR(d.x, expected[v][0], 1e-4) << v;
        EXPECT_NEAR(d.y, expected[v][1], 1e-4) << v;
        EXPECT_NEAR(d.z, expected[v][2], 1e-4) << v;
        EXPECT_EQ(d.rgba[0], 255);
        EXPECT_EQ(d.rgba[3], 255);
    }

    struct Frame {
        float at;
        int alive;
        bool visible;
    };
    const Frame frames[] = {{0.05f, 3, true}, {0.09f, 5, true}, {0.13f, 3, true}, {0.175f, 1, true}, {0.2f, 0, false}};
    for (const Frame& f : frames) {
        frameAt(flash, f.at);
        EXPECT_EQ(alive(flash), f.alive) << f.at;
        EXPECT_EQ(bool(flash.visible), f.visible) << f.at;
    }
    EXPECT_EQ(test::pixelAt(kSize / 2, kSize / 2).r, 0);  // the hiding frame draws nothing

    gElapsedTime = 100.3f;  // the next shot
    flash.restart();
    flash.visible = 1;
    frameAt(flash, 0.3f);
    EXPECT_EQ(alive(flash), 1);
    expectWorldState();
}

// A particle on the ground flies along x, grows and fades by its ramps.
TEST_F(Emitter, ParticlesMoveGrowAndFade) {
    GLEmitter e(1, 1, 10, false);
    e.setTexture(white_);
    e.baseVelocity.set(8, 0, 0);
    e.sizeAtBirth = 1;
    e.sizeGrowth = 2;
    const float birth[4] = {1, 1, 1, 1}, death[4] = {0, 0, 0, 0};
    e.setColorRamp(birth, death);
    e.oneShot = 1;
    e.restart();
    frameAt(e, 0);
    for (float age : {0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(age);
        frameAt(e, age);
        const int centre = int(kSize / 2 + 8 * age * 3.2f);
        EXPECT_NEAR(test::pixelAt(centre, kSize / 2).r, 255 * (1 - age), 2);
        std::vector<test::Rgba> row(kSize);
        glReadPixels(0, kSize / 2, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        int lit = 0;
        for (const test::Rgba& p : row) lit += p.r > 0;
        // Corner to corner: twice the size, 3.2 pixels a unit.
        EXPECT_NEAR(lit, 2 * (1 + 2 * age) * 3.2f, 1.5f);
    }
    expectWorldState();
}

// A frame longer than several lifetimes: every particle of a stream is born
// again with its age taken modulo the lifetime, and none is drawn that frame.
TEST_F(Emitter, LongFrameRebirthsTheStream) {
    GLEmitter stream(4, 1, 10, false);
    stream.setTexture(white_);
    stream.sizeAtBirth = 1;
    const float white[4] = {1, 1, 1, 1};
    stream.setColorRamp(white, white);
    stream.restart();
    frameAt(stream, 0);
    frameAt(stream, 3.6f);
    const float ages[4] = {0.6f, 0.35f, 0.1f, 0.85f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(stream.particles.data[i]->age, ages[i], 1e-3) << i;
    EXPECT_EQ(test::pixelAt(kSize / 2, kSize / 2).r, 0);
    frameAt(stream, 3.7f);
    EXPECT_EQ(alive(stream), 4);
    EXPECT_EQ(test::pixelAt(kSize / 2, kSize / 2).r, 255);
}

// Birth offsets by shape, turned with the emitter; the random part of the
// velocity stays in world axes.
TEST(EmitterBirth, ShapesAndVelocity) {
    const int half = 16384;  // about 0.5 as a draw
    struct Case {
        int shape;
        std::vector<int> draws;
        M3tVectorf offset;  // in the emitter's own axes, size 2
    };
    const Case cases[] = {
        {GLEmitter::POINT, {}, {0, 0, 0}},
        {GLEmitter::SEGMENT, {32767}, {2, 0, 0}},
        {GLEmitter::CIRCLE, {half}, {-2, 0, 0}},
        {GLEmitter::DISC, {0, half}, {1, 0, 0}},
        {GLEmitter::SQUARE, {32767, 0}, {2, 0, 0}},
        {GLEmitter::HEMISPHERE, {half, half}, {0, 2, 0}},
        {GLEmitter::HALF_BALL, {0, 32767, half}, {-1, 0, 0}},
        {GLEmitter::CUBE, {32767, 0, half}, {2, 1, 0}},
        {8, {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        GLEmitter e(1, 1, 1, false);
        e.spawnShape = c.shape;
        e.spawnSize = 2;
        e.baseVelocity.set(1, 0, 0);
        e.randomSpeed = 3;
        e.orbiting = 1;
        e.premultiplyRotation(e, M3tRotationY<float>(1.5707963f));  // x turns to -z
        e.m[12] = 1, e.m[13] = 2, e.m[14] = 3;
        e.restart();
        std::vector<int> draws = c.draws;
        draws.push_back(0);     // theta
        draws.push_back(half);  // phi: straight along world z
        pf::scriptRandom(draws);
        e.spawnParticle(0, 0.25f, 0);
        const ParticleRecord& p = *e.particles.data[0];
        M3tVectorf turned = e.transformDirection(c.offset);
        EXPECT_NEAR(p.position.x, 1 + turned.x, 1e-3);
        EXPECT_NEAR(p.position.y, 2 + turned.y, 1e-3);
        EXPECT_NEAR(p.position.z, 3 + turned.z, 1e-3);
        EXPECT_NEAR(p.velocity.x, 0, 1e-3);
        EXPECT_NEAR(p.velocity.z, -1 + 3, 1e-3);
        EXPECT_EQ(p.age, 0.25f);
        EXPECT_NEAR(p.axis1.dot(p.velocity), 0, 1e-4);
        EXPECT_NEAR(p.axis1.length(), 1, 1e-4);
    }
}

// An animated emitter plays its atlas cells row by row once per period; an
// attached one draws its particles from where it is now.
TEST_F(Emitter, AtlasCellsAndAttachedParticles) {
    GLAnimatedEmitter e(1, 2, 10, 1, 2, true);
    e.setTexture(white_);
    e.sizeAtBirth = 1;
    e.oneShot = 1;
    e.spawnShape = GLEmitter::SEGMENT;
    e.spawnSize = 5;  // no effect on an attached emitter's drawing
    e.restart();
    frameAt(e, 0);
    struct Case {
        float age, s0, t0;
    };
    const Case cases[] = {{0.1f, 0, 0}, {0.3f, 0.5f, 0}, {0.6f, 0, 0.5f}, {0.8f, 0.5f, 0.5f}, {1.1f, 0, 0}};
    for (const Case& c : cases) {
        e.m[12] = c.age;  // moves along with the emitter
        frameAt(e, c.age);
        Vertex first = drawnVertex(0), third = drawnVertex(2);
        EXPECT_FLOAT_EQ(first.s, c.s0 + 0.5f) << c.age;
        EXPECT_FLOAT_EQ(first.t, c.t0 + 0.5f) << c.age;
        EXPECT_FLOAT_EQ(third.s, c.s0) << c.age;
        EXPECT_FLOAT_EQ(third.t, c.t0) << c.age;
        EXPECT_NEAR((first.x + third.x) / 2, c.age, 1e-5) << c.age;
    }
}

}  // namespace
