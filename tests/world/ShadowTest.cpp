#include <gtest/gtest.h>

#include <cmath>

#include "core/GLApp.h"
#include "core/GLObject.h"
#include "core/GLShadowed.h"
#include "core/GLTexture.h"
#include "tests/support/GLFixture.h"
#include "world/GLScenery.h"
#include "world/GLShadow.h"

namespace {

// A caster that records what the shadow pass hands it.
class Caster : public GLObject {
public:
    int calls = 0;
    // Starts at a value no shadow kind is expected to have, so a match later proves that the pass
    // wrote it.
    int mode = -1;
    M3tVectorf light;
    GLShadowedDelegate* part = nullptr;
    // Starts non-null on purpose: the test expects null here after the draw, which a null start
    // would satisfy even if nothing were passed.
    const M3tMatrixf* parent = this;

    // Elements 12 to 14 of the matrix hold the position, which is all these tests set.
    Caster(float x, float y, float z) { m[12] = x, m[13] = y, m[14] = z; }
    void draw(GLCamera*) override {}
    void drawShadowTransformed(int mo, const M3tVectorf& l, GLShadowedDelegate* r, const M3tMatrixf* p) override {
        ++calls;
        mode = mo;
        light = l;
        part = r;
        parent = p;
    }
};

// A part of the ground that holds x > 0 and lies at height 1.
class Step : public GLShadowedDelegate {
public:
    // Leaves x and z alone whatever the light, unlike the default plane, which slides the point
    // along the light down to height 0.
    float shadowPlane(M3tVectorf& point, const M3tVectorf&, M3tVectorf& normal) override {
        point.y = 1;
        normal.set(0, 1, 0);
        return 1;
    }
    bool containsPoint(float x, float, float) override { return x > 0; }
};

// A receiver that knows its light.
class LitGround : public GLShadowed {
public:
    bool lightDirection(M3tVectorf& out) override {
        out.set(0, 0, 1);
        return true;
    }
};

TEST(Receivers, DefaultPlaneIsTheGround) {
    struct Case {
        M3tVectorf point, direction, moved;
    };
    // The point moves by its height over the light's y: in the second row 4 / 1 = 4 steps back
    // along x, 1 - 4 = -3. In the last row the point is below ground, -2 / 2 = -1, so z goes
    // forward, 2 + 1 = 3. The third row has y = 0 and must not divide by it.
    const Case cases[] = {
        {{1, 4, 2}, {0, 1, 0}, {1, 0, 2}},
        {{1, 4, 2}, {1, 1, 0}, {-3, 0, 2}},  // along the light
        {{1, 4, 2}, {1, 0, 0}, {1, 0, 2}},   // a horizontal light drops the point straight down
        {{1, -2, 2}, {0, 2, 1}, {1, 0, 3}},
    };
    GLShadowed ground;
    for (const Case& c : cases) {
        M3tVectorf p = c.point, n;
        EXPECT_EQ(ground.shadowPlane(p, c.direction, n), 0.0f);
        EXPECT_NEAR(p.x, c.moved.x, 1e-6f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_NEAR(p.z, c.moved.z, 1e-6f);
        EXPECT_EQ(n.y, 1.0f);
    }
    M3tVectorf l;
    EXPECT_FALSE(ground.lightDirection(l));
    EXPECT_EQ(ground.receiver, &ground);

    Step step;
    // Set by hand before the step is added, so that the part can lead back to the ground it
    // belongs to.
    step.receiver = &ground;
    EXPECT_EQ(ground.findReceiver(1, 0, 0), &ground);  // no delegates yet
    ground.delegates.add(&step);
    EXPECT_EQ(ground.findReceiver(1, 0, 0), &step);
    EXPECT_EQ(ground.findReceiver(-1, 0, 0), &ground);
}

TEST(Shadow, KindsAndFrustumMargin) {
    Caster owner(0, 0, -11);
    // Without a texture the kind is planar; the sizes given are full ones, kept as halves.
    GLShadow planar(&owner, 4, 2, nullptr);
    EXPECT_EQ(planar.kind, GLShadow::PLANAR);
    EXPECT_EQ(planar.halfWidth, 2.0f);
    EXPECT_EQ(planar.halfHeight, 1.0f);

    // A frustum looking down -z from the origin, 90 degrees wide, near 1, far 100.
    const double n = 1, f = 100;
    // Column by column, as OpenGL lays matrices out; the view matrix below is the identity, so
    // world z is eye z.
    const double p[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    const double v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLCamera camera;
    camera.extract(p, v);
    struct Case {
        float z, margin;
        bool outside;
    };
    // The far plane is at z = -100. At -101 the owner is 1 beyond it, outside with no margin but
    // kept by a margin of 2; at -103 it is 3 beyond, past that margin too. Exactly on the plane
    // counts as outside.
    const Case cases[] = {{-11, 0, false}, {-101, 0, true}, {-101, 2, false}, {-103, 2, true}, {-100, 0, true}};
    for (const Case& c : cases) {
        owner.m[14] = c.z;
        planar.margin = c.margin;
        EXPECT_EQ(planar.isOutsideFrustum(&camera), c.outside) << c.z << " margin " << c.margin;
    }
    GLShadow orphan(nullptr, 1, 1, nullptr);
    EXPECT_TRUE(orphan.isOutsideFrustum(&camera));
    orphan.draw(&camera, nullptr);  // nothing to draw, nothing to crash on
}

TEST(Shadow, OwnerShadowsGetTheLightOfTheReceiver) {
    struct Case {
        const char* label;
        bool fixed, receiverKnows, cameraLight;
        M3tVectorf light;
    };
    // Each row takes away the source that won in the row before, so the order of preference is
    // tested one step at a time. The lights are all of unit length, so normalising them would not
    // change the expected values.
    const Case cases[] = {
        {"fixed light first", true, true, true, {0.6f, 0.8f, 0}},
        {"then the receiver's", false, true, true, {0, 0, 1}},
        {"then the camera's main light", false, false, true, {1, 0, 0}},
        {"else overhead", false, false, false, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        GLShadowed plain;
        LitGround knowing;
        GLShadowed& ground = c.receiverKnows ? static_cast<GLShadowed&>(knowing) : plain;
        ground.useFixedLight = c.fixed;
        ground.fixedLightDirection.set(0.6f, 0.8f, 0);
        Step step;
        // The light settings are on the ground while the step receives the shadow, so the light
        // has to come from the ground even though the part is what the caster is given.
        step.receiver = &ground;
        ground.delegates.add(&step);
        GLCamera camera;
        camera.mainLightSet = c.cameraLight;
        camera.mainLightDirection[0] = 1;
        // x = 2 puts the owner over the step.
        Caster owner(2, 3, 0);
        GLShadow shadow(&owner, 1, 1, nullptr);
        // Replaces the planar kind that a null texture gives; the owner must be handed this very
        // kind.
        shadow.kind = GLShadow::STENCIL;
        shadow.draw(&camera, &ground);
        EXPECT_EQ(owner.calls, 1) << c.label;
        EXPECT_EQ(owner.mode, GLShadow::STENCIL);
        EXPECT_EQ(owner.part, &step) << "the part under the owner receives it";
        EXPECT_EQ(owner.parent, nullptr);
        EXPECT_FLOAT_EQ(owner.light.x, c.light.x) << c.label;
        EXPECT_FLOAT_EQ(owner.light.y, c.light.y) << c.label;
        EXPECT_FLOAT_EQ(owner.light.z, c.light.z) << c.label;
    }
}

using Blob = test::GroundFixture;

TEST_F(Blob, LaidOnTheGroundUnderTheOwner) {
    const uint8_t white[12] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // The test holds its own reference through the loop; the count of 1 checked at the end shows
    // that the shadows gave back any they took.
    GLTexture* picture = (new GLTexture(white, 2, 2, false, false))->acquire();
    struct Case {
        const char* label;
        bool textured;
        float maxHeight, fade, ownerY;
        M3tVectorf light;
        float darkX, darkZ, lightX, lightZ;
        int darkness;
    };
    // A blob 4 wide and 2 high lies with its width along z, its height along x.
    const Case cases[] = {
        {"black at any height", true, 0, 1, 2, {0, 1, 0}, 0, 1.5f, 1.5f, 0, 0},
        {"untextured", false, 0, 1, 2, {0, 1, 0}, 0.5f, -1.5f, 0, 2.5f, 0},
        {"fading", true, 10, 0.1f, 2, {0, 1, 0}, 0, 0, 1.5f, 0, 51},
        {"too high", true, 1, 1, 2, {0, 1, 0}, 0, 0, 0, 0, 255},
        {"along a slanted light", true, 0, 1, 2, {1, 1, 0}, -2, 0, 0, 0, 0},
    };
    // The blob reaches 2 along z and 1 along x from its centre, so (0, 1.5) is dark and (1.5, 0)
    // is not. Fading at height 2 by 0.1 a unit leaves 1 - 0.2 = 0.8 of the black, hence 255 * 0.2
    // = 51. The slanted light moves the centre to x = -2, which leaves the spot below the owner
    // lit. A maximum height of 0 sets no limit.
    for (const Case& c : cases) {
        // Drawn afresh for each case, or the blob of the case before would still darken the
        // ground.
        drawGround();
        ground.maxShadowHeight = c.maxHeight;
        ground.fadeFactor = c.fade;
        ground.useFixedLight = 1;
        ground.fixedLightDirection = c.light.normalized();
        Caster owner(0, c.ownerY, 0);
        GLShadow blob(&owner, 4, 2, c.textured ? picture : nullptr);
        // A null texture alone would make the shadow planar, and the owner would be asked to draw
        // it.
        if (!c.textured) blob.kind = GLShadow::BLOB;
        blob.draw(&camera(), &ground);
        expectWorldState();
        EXPECT_NEAR(groundAt(c.darkX, c.darkZ), c.darkness, 3) << c.label;
        EXPECT_EQ(groundAt(c.lightX, c.lightZ), 255) << c.label;
        EXPECT_EQ(owner.calls, 0) << "a blob is drawn by the shadow itself";
    }
    EXPECT_EQ(picture->count, 1);
    picture->release();
}

class Level : public GLScenery {
public:
    // The last point asked about, to show that an object's position arrives whole.
    M3tVectorf asked;
    bool splitsTranslucent() override { return false; }
    void drawObject(GLCamera*, GLObject*) override {}
    void drawLevel(GLCamera*) override {}
    void drawOpaque(GLCamera*) override {}
    void drawTranslucent(GLCamera*) override {}
    bool isPointVisible(GLCamera*, float x, float y, float z) override {
        asked.set(x, y, z);
        return x > 0;
    }
};

class Chair : public GLFurniture {
public:
    // Counts living chairs in the caller's variable, which must outlive them.
    explicit Chair(int& alive) : alive_(alive) { ++alive_; }
    ~Chair() override { --alive_; }
    void draw(GLCamera*, GLScenery*) override {}

private:
    int& alive_;
};

TEST(Scenery, VisibilityByPositionAndOwnedFurniture) {
    int chairs = 0;
    auto* level = new Level;
    EXPECT_FALSE(level->visible);
    level->furniture.add(new Chair(chairs));
    level->furniture.add(new Chair(chairs));
    // Only the sign of x differs, so the two answers can come from nothing but the position.
    Caster here(3, 4, 5), there(-3, 4, 5);
    EXPECT_TRUE(level->isObjectVisible(nullptr, &here));
    EXPECT_EQ(level->asked.y, 4.0f);
    EXPECT_EQ(level->asked.z, 5.0f);
    EXPECT_FALSE(level->isObjectVisible(nullptr, &there));
    EXPECT_FALSE(level->isObjectVisible(nullptr, nullptr));
    EXPECT_EQ(chairs, 2);
    // The level deletes the furniture added to it, so pieces must come from new and not be deleted
    // elsewhere.
    delete level;
    EXPECT_EQ(chairs, 0);
}

}  // namespace
