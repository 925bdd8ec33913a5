#include <gtest/gtest.h>

#include <cmath>

#include "core/GLObject.h"
#include "core/GLShadowed.h"
#include "tests/support/GLFixture.h"

namespace {

// Records what the world pass asks of it; its shadow geometry is a 4 x 2 rectangle
// (x from -2 to 2, z from -1 to 1) in its own plane y = 0.
class Probe : public GLObject {
public:
    int draws = 0;
    M3tVectorf travel;
    GLint stencilFunc = 0;
    GLboolean colourWrite = GL_TRUE;

    explicit Probe(float x = 0, float y = 0, float z = 0, float radius = 0) {
        m[12] = x, m[13] = y, m[14] = z;
        boundingRadius = radius;
        visible = 1;
    }
    void draw(GLCamera*) override { ++draws; }
    void drawShadowGeometry() override {
        glBegin(GL_QUADS);
        glVertex3f(-2, 0, 1), glVertex3f(2, 0, 1), glVertex3f(2, 0, -1), glVertex3f(-2, 0, -1);
        glEnd();
    }
    void drawShadowVolume(const M3tVectorf& t) override {
        travel = t;
        glGetIntegerv(GL_STENCIL_FUNC, &stencilFunc);
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        colourWrite = mask[0];
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        drawShadowGeometry();
    }
};

// Near 1, far 100, 90 degrees, the eye at (0, eyeY, 0) looking down -z.
GLCamera frustumCamera(float eyeY = 0) {
    const double n = 1, f = 100;
    const double p[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    const double v[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -eyeY, 0, 1};
    GLCamera camera;
    camera.extract(p, v);
    return camera;
}

TEST(ObjectClip, FlagAndViewDistance) {
    struct Case {
        const char* label;
        float x, y, z, radius;
        bool clipped;
        float distance;
    };
    const Case cases[] = {
        {"in front", 0, 0, -11, 1, false, 10},
        {"sphere across the right plane", 11.5f, 0, -11, 1, false, 10},
        {"one radius beyond the far plane", 0, 0, -101, 1, true, 100},
        {"one radius before the near plane", 0, 0, 0, 1, true, 1},
        {"behind the eye", 0, 0, 5, 0.5f, true, 6},
        {"left of the view", -50, 0, -11, 1, true, 10},
        {"a point on a side plane", 11, 0, -11, 0, true, 10},
    };
    GLCamera camera = frustumCamera();
    for (const Case& c : cases) {
        Probe o(c.x, c.y, c.z, c.radius);
        EXPECT_EQ(o.clip(&camera, nullptr), c.clipped) << c.label;
        EXPECT_EQ(bool(o.clipped), c.clipped) << c.label;
        EXPECT_NEAR(o.viewDistance, c.distance, 1e-3f) << c.label;
        EXPECT_EQ(o.sortKey(), o.viewDistance);
    }

    // Placed under a parent matrix, the parent's transform counts.
    M3tMatrixf parent;
    parent.m[14] = -10;
    Probe child(0, 0, -1, 0.5f);
    EXPECT_FALSE(child.clip(&camera, &parent));
    EXPECT_NEAR(child.viewDistance, 10, 1e-3f);
}

TEST(ObjectClip, MirroredPassAcceptsTheMirrorImage) {
    GLCamera camera = frustumCamera(-20);
    struct Case {
        float y;
        bool mirrored, clipped;
    };
    // Above the view at y 20; its mirror at y -20 is level with the eye.
    const Case cases[] = {{20, false, true}, {20, true, false}, {60, true, true}, {-20, true, false}};
    for (const Case& c : cases) {
        camera.mirroredPass = c.mirrored;
        Probe o(0, c.y, -11, 1);
        EXPECT_EQ(o.clip(&camera, nullptr), c.clipped) << "y " << c.y << " mirrored " << c.mirrored;
        EXPECT_NEAR(o.viewDistance, 10, 1e-3f);
    }
}

TEST(ObjectGroups, GroupClipsAndDrawsItsChildren) {
    GLCamera camera = frustumCamera();
    auto* group = new GLObjects;
    group->m[14] = -10;
    group->boundingRadius = 5;
    auto* near = new Probe(0, 0, -1, 0.5f);
    auto* aside = new Probe(100, 0, 0, 0.5f);
    auto* hidden = new Probe(0, 0, -2, 0.5f);
    hidden->visible = 0;
    group->children.add(near);
    group->children.add(aside);
    group->children.add(hidden);

    EXPECT_FALSE(group->clip(&camera, nullptr));
    EXPECT_FALSE(near->clipped);
    EXPECT_NEAR(near->viewDistance, 10, 1e-3f);
    EXPECT_TRUE(aside->clipped);
    group->draw(&camera);
    EXPECT_EQ(near->draws, 1);
    EXPECT_EQ(aside->draws, 0);
    EXPECT_EQ(hidden->draws, 0);

    // A clipped group leaves its children as the last frame left them.
    group->m[14] = 50;
    EXPECT_TRUE(group->clip(&camera, nullptr));
    EXPECT_FALSE(near->clipped);
    EXPECT_TRUE(aside->clipped);
    delete group;  // and the children with it (the leak checker watches)
}

TEST(ObjectGroups, LevelOfDetailByDistance) {
    GLCamera camera = frustumCamera();
    auto* lod = new GLLod;
    auto* fine = new Probe;
    auto* coarse = new Probe;
    auto* spare = new Probe;  // a level without a threshold is never chosen
    lod->thresholds.add(10);
    lod->thresholds.add(20);
    lod->levels.add(fine);
    lod->levels.add(coarse);
    lod->levels.add(spare);
    struct Case {
        float distance;
        Probe* level;
    };
    const Case cases[] = {{5, fine}, {10, coarse}, {19.9f, coarse}, {20, nullptr}, {500, nullptr}};
    for (const Case& c : cases) {
        lod->viewDistance = c.distance;
        EXPECT_EQ(lod->chosenLevel(), c.level) << c.distance;
        int before = c.level ? c.level->draws : 0;
        lod->draw(&camera);
        if (c.level) {
            EXPECT_EQ(c.level->draws, before + 1);
        }
    }
    EXPECT_EQ(spare->draws, 0);
    lod->levels.removeAt(0);  // a null level draws nothing
    lod->levels.setAt(0, nullptr);
    delete coarse;
    lod->viewDistance = 5;
    lod->draw(&camera);
    delete lod;
}

using Shadows = test::GroundFixture;

struct PlanarCase {
    const char* label;
    float maxHeight, fade;
    M3tVectorf light;
    float turn;            // about y, radians
    float darkX, darkZ;    // a point of the ground inside the shadow
    float lightX, lightZ;  // a point outside it
    int darkness;          // the ground's brightness inside
};

void PrintTo(const PlanarCase& c, std::ostream* os) { *os << c.label; }

class PlanarShadow : public Shadows, public ::testing::WithParamInterface<PlanarCase> {};

TEST_P(PlanarShadow, DarkensTheReceiverUnderIt) {
    const PlanarCase& c = GetParam();
    ground.maxShadowHeight = c.maxHeight;
    ground.fadeFactor = c.fade;
    Probe caster(0, 2, 0);
    caster.rotateY(c.turn);
    M3tVectorf light = c.light.normalized();
    caster.drawShadowTransformed(GLObject::MODE_PLANAR, light, &ground, nullptr);
    expectWorldState();
    EXPECT_NEAR(groundAt(c.darkX, c.darkZ), c.darkness, 3) << c.label;
    EXPECT_EQ(groundAt(c.lightX, c.lightZ), 255) << c.label;
}

const float kQuarter = 1.5707963f;

INSTANTIATE_TEST_SUITE_P(All, PlanarShadow,
                         ::testing::Values(
                             // Straight down, full darkness 0.5 whatever the height when there is no maximum.
                             PlanarCase{"overhead", 0, 1, {0, 1, 0}, 0, 1.5f, 0, 3, 0, 128},
                             // Height 2 of at most 10, fading 0.1 a unit: strength 0.8.
                             PlanarCase{"fading", 10, 0.1f, {0, 1, 0}, 0, 0, 0, 3, 0, 153},
                             PlanarCase{"above the highest", 1, 1, {0, 1, 0}, 0, 0, 0, 3, 0, 255},
                             PlanarCase{"light from below", 0, 1, {0, -1, 0}, 0, 0, 0, 3, 0, 255},
                             // A slanted light moves the shadow 2 units along -x.
                             PlanarCase{"slanted", 0, 1, {1, 1, 0}, 0, -3.5f, 0, 1, 0, 128},
                             // Turned a quarter: the rectangle runs along z, and the light is taken into its frame.
                             PlanarCase{"slanted and turned", 0, 1, {1, 1, 0}, kQuarter, -2, 1.5f, -3.5f, 0, 128}),
                         [](const ::testing::TestParamInfo<PlanarCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(Shadows, GroupShadowsFollowTheGroupMatrix) {
    auto* group = new GLObjects;
    group->m[12] = 4;
    group->children.add(new Probe(0, 2, 0));
    group->drawShadowTransformed(GLObject::MODE_PLANAR, M3tVectorf(0, 1, 0), &ground, nullptr);
    expectWorldState();
    EXPECT_NEAR(groundAt(4, 0), 128, 3);
    EXPECT_EQ(groundAt(-1, 0), 255);
    delete group;
}

TEST_F(Shadows, StencilVolume) {
    Probe caster(0, 2, 0);
    caster.premultiplyRotation(caster, M3tRotationZ<float>(kQuarter / 2));
    caster.drawShadowTransformed(GLObject::MODE_STENCIL, M3tVectorf(0, 1, 0), &ground, nullptr);
    // The light travels down, which in the tilted frame points between -x and -y.
    EXPECT_NEAR(caster.travel.x, -0.70710678f, 1e-5f);
    EXPECT_NEAR(caster.travel.y, -0.70710678f, 1e-5f);
    EXPECT_NEAR(caster.travel.z, 0, 1e-5f);
    EXPECT_EQ(caster.stencilFunc, GL_ALWAYS);
    EXPECT_FALSE(caster.colourWrite);
    expectWorldState();
    EXPECT_EQ(groundAt(0, 0), 255);  // the volume itself is never seen
    GLubyte stencil = 0;
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_GT(stencil, 0);
}

}  // namespace
