// Tags between frames, objects hung on them, and the turn angles of a part.
#include <gtest/gtest.h>

#include <cmath>

#include "core/M3tMath.h"
#include "tests/world/model/ModelFixture.h"
#include "tools/model/Shapes.h"
#include "world/GLBone.h"

using modelwriter::Pose;

namespace {

// A box of two frames whose tag turns about z by angle and moves by (2, 4, 6) between them.
std::unique_ptr<GLModel> turningTag(float angle, const char* name = "tag_weapon") {
    modelwriter::Model m = test::movingBox(2, {-1, -1, -1}, {1, 1, 1}, {});
    // Frame 0 gets the identity pose and frame 1 the whole turn and move, so a blend at t should
    // show angle * t and (2t, 4t, 6t).
    modelwriter::addTag(m, name, [=](int f) {
        Pose p = Pose::rotation({0, 0, 1}, angle * float(f));
        p.origin.set(2.0f * float(f), 4.0f * float(f), 6.0f * float(f));
        return p;
    });
    return test::modelFrom(test::bytesOf(m, test::Layout::MDX), test::Layout::MDX);
}

// A tolerance of 0 asks for equal elements, which callers use where no arithmetic should have
// touched the matrix.
void expectMatrix(const M3tMatrixf& got, const M3tMatrixf& want, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], tolerance) << "element " << i;
}

// Lays the pose out column by column: axis c fills elements 4c to 4c + 2 and the origin 12 to 14.
// The bottom row keeps what the default constructor gave.
M3tMatrixf matrixOf(const Pose& p) {
    M3tMatrixf m;
    for (int c = 0; c < 3; ++c) m.m[4 * c] = p.axis[c].x, m.m[4 * c + 1] = p.axis[c].y, m.m[4 * c + 2] = p.axis[c].z;
    m.m[12] = p.origin.x, m.m[13] = p.origin.y, m.m[14] = p.origin.z;
    return m;
}

TEST(Tags, BlendTurnsAlongTheShortArcAndMovesStraight) {
    // Both angles stay below a half turn, so the short arc runs the same way as angle * t. At 170
    // degrees and t = 0.5 the tag must stand at 85 degrees; plain averaging of the axes would
    // shrink x and y to a length of cos 85, about 0.09.
    for (float angle : {kPi / 2, 170.0f * kPi / 180}) {
        auto model = turningTag(angle);
        ASSERT_TRUE(model);
        model->currentFrame = 0;
        model->nextFrame = 1;
        for (float t : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE("angle " + std::to_string(angle) + " at " + std::to_string(t));
            model->fraction = t;
            M3tMatrixf got;
            model->tagTransform(0, got);
            Pose want = Pose::rotation({0, 0, 1}, angle * t);
            want.origin.set(2 * t, 4 * t, 6 * t);
            expectMatrix(got, matrixOf(want));
        }
    }
}

TEST(Tags, EqualFramesGiveTheRecord) {
    auto model = turningTag(1.0f);
    ASSERT_TRUE(model);
    const int shown[][2] = {{-1, 0}, {0, 0}, {1, 1}, {5, 1}};  // frame asked for, record used
    for (const auto& c : shown) {
        model->currentFrame = model->nextFrame = c[0];
        // With both frames equal the fraction must not matter, and frames outside 0 to 1 must use
        // the nearest record. The zero tolerance below rules out a result that went through a
        // blend.
        model->fraction = 0.7f;
        M3tMatrixf got, want;
        model->tagTransform(0, got);
        model->bone->tag(c[1], 0).toMatrix(want);
        expectMatrix(got, want, 0.0f);
    }
}

TEST(Tags, AttachComparesFromTheFifthCharacter) {
    struct Case {
        const char* name;
        bool hangs;
    };
    // The first four characters may be anything and the rest must equal "weapon", case included.
    // "weapon" itself fails because just "on" is left, and the last two names end before the fifth
    // character.
    const Case cases[] = {{"tag_weapon", true},   {"xyz_weapon", true}, {"TAG_weapon", true}, {"tag_Weapon", false},
                          {"tag_weapons", false}, {"weapon", false},    {"tag", false},       {"", false}};
    auto model = turningTag(0.0f);
    ASSERT_TRUE(model);
    GLModel weapon(false);
    for (const Case& c : cases) {
        model->attach(c.name, &weapon);
        EXPECT_EQ(model->attachments[0] == &weapon, c.hangs) << c.name;
        // Unhooks the weapon again, so that a hit in one case cannot make the next one pass.
        model->attach("tag_weapon", nullptr);
        EXPECT_EQ(model->attachments[0], nullptr);
    }
    model->attach(nullptr, &weapon);
    EXPECT_EQ(model->attachments[0], nullptr);
}

TEST(Tags, FindTagWalksIntoHangingObjects) {
    auto body = turningTag(kPi / 2);
    auto weapon = turningTag(kPi / 2, "tag_flash");
    ASSERT_TRUE(body && weapon);
    // At frame 1 both tags hold the same quarter turn and move, so the single pose below stands
    // for either.
    body->currentFrame = body->nextFrame = 1;
    weapon->currentFrame = weapon->nextFrame = 1;
    body->attach("tag_weapon", weapon.get());

    Pose tag = Pose::rotation({0, 0, 1}, kPi / 2);
    tag.origin.set(2, 4, 6);
    const Pose placing = Pose::translation({10, 0, 0});
    M3tMatrixf start = matrixOf(placing), m = start;
    ASSERT_TRUE(body->findTag("tag_flash", m));
    // The matrix passed in is the placing to start from, and each tag on the way multiplies in on
    // the right. The origin goes from (2, 4, 6) turned to (-4, 2, 6), plus (2, 4, 6), plus (10, 0,
    // 0), to (8, 6, 12).
    expectMatrix(m, matrixOf(placing * tag * tag));
    m = start;
    ASSERT_TRUE(body->findTag("tag_weapon", m));
    expectMatrix(m, matrixOf(placing * tag));
    m = start;
    EXPECT_FALSE(body->findTag("tag_missing", m));
    // A failed search has to leave the caller's matrix as it was, even after walking into the
    // weapon.
    expectMatrix(m, start, 0.0f);

    // A turned part multiplies its own turn in first.
    body->turnY(kPi / 2, 0, 0);
    m = start;
    ASSERT_TRUE(body->findTag("tag_weapon", m));
    expectMatrix(m, matrixOf(placing * Pose::rotation({0, 1, 0}, kPi / 2) * tag));
}

TEST(Turns, LimitsCutTheAngle) {
    struct Case {
        float start, delta, upper, lower;
        float angle, cut;
    };
    // The new angle is the sum cut to the limits, and the return value is the part cut off: 0 + 1
    // against 0.524 leaves 0.524 and returns 0.476. In the second row a lower limit of 0 stands
    // for minus the upper one.
    const Case cases[] = {
        {0, 1, kPi / 6, -kPi / 4, kPi / 6, 1 - kPi / 6},
        {0, -1, kPi / 6, 0, -kPi / 6, kPi / 6 - 1},
        {0, -1, kPi / 6, -kPi / 4, -kPi / 4, kPi / 4 - 1},
        {0.1f, 0.2f, kPi / 6, -kPi / 4, 0.3f, 0},
        {0, 5, 0, -1, 5, 0},  // no upper limit: no limit at all
    };
    for (const Case& c : cases) {
        GLModel part(false);
        part.turnAboutY = c.start;
        EXPECT_NEAR(part.turnY(c.delta, c.upper, c.lower), c.cut, 1e-6f);
        EXPECT_NEAR(part.turnAboutY, c.angle, 1e-6f);
        part.turnAboutZ = c.start;
        EXPECT_NEAR(part.turnZ(c.delta, c.upper, c.lower), c.cut, 1e-6f);
        EXPECT_NEAR(part.turnAboutZ, c.angle, 1e-6f);
    }
}

TEST(Turns, YawComesBeforePitch) {
    GLModel part(false);
    part.m[12] = 5;  // the turn matrix has no translation
    part.turnY(kPi / 2, 0, 0);
    part.turnZ(kPi / 2, 0, 0);
    // (0, 0, 1): the yaw takes it to (1, 0, 0), the pitch then to (0, 1, 0).
    const M3tVectorf p = part.transformPoint({0, 0, 1});
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    EXPECT_NEAR(p.z, 0, 1e-6f);
    EXPECT_EQ(part.m[12], 0.0f);
}

TEST(Tags, RescaleMovesTheTagOrigins) {
    auto model = turningTag(0.0f);
    ASSERT_TRUE(model);
    // Read before the call, because rescale changes the model in place.
    const float radius = model->boundingRadius;
    model->rescale(2.0f);
    EXPECT_EQ(model->scale, 2.0f / 64);
    EXPECT_EQ(model->boundingRadius, 2 * radius);
    // Frame 1 has its tag at z = 6, so doubling gives 12. Doubling is exact in binary floating
    // point, which is why these checks can ask for equality.
    EXPECT_EQ(model->bone->tag(1, 0).origin[2], 12.0f);
    EXPECT_EQ(model->decodeFrames(0, 0, 0, true)[3], -2.0f);
}

}  // namespace
