// Traces and walking moves through generated levels: where rays and boxes
// stop, how they slide along walls and into creases, and which steps a
// walking box climbs.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/world/BspFixture.h"

using namespace level;
using test::BspPtr;

namespace {

constexpr float kEps = GLBsp::kSurfaceEpsilon;
const M3tVectorf kPlayer(14, 28, 14);

Material water() {
    Material m;
    m.texture = "textures/base/water";
    m.contents = kContentsWater;
    return m;
}

// A room 1024 x 512 x 512 (x 0..1024, y 0..512, z -512..0) with a pillar,
// a pool of water, a 45-degree wall across the far corner and a wedge of
// two walls meeting at 60 degrees, its opening towards -x.
void describeHall(LevelBuilder& b) {
    test::addRoom(b, {0, 0, -512}, {1024, 512, 0});
    b.addBox({240, 0, -256}, {272, 512, -160}, Material{});
    b.addBox({100, 0, -480}, {200, 64, -400}, water());
    b.addCutBox({896, 0, -512}, {1024, 512, -384}, Plane::through({960, 0, -448}, {-1, 0, 1}), Material{});
    const Vec3 apex(700, 0, -256);
    const double s = std::sin(M_PI / 6), c = std::cos(M_PI / 6);
    // Solid behind each face; the faces look into the opening.
    b.addBrush({Plane::through(apex, {-s, 0, -c}), Plane({0, 0, -1}, 256), Plane({0, 0, 1}, -100),
                Plane({1, 0, 0}, 800), Plane({0, 1, 0}, 512), Plane({0, -1, 0}, 0)},
               Material{});
    b.addBrush({Plane::through(apex, {-s, 0, c}), Plane({0, 0, 1}, -256), Plane({0, 0, -1}, 412), Plane({1, 0, 0}, 800),
                Plane({0, 1, 0}, 512), Plane({0, -1, 0}, 0)},
               Material{});
}

void expectNear(const M3tVectorf& a, const M3tVectorf& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class BspCollision : public test::BspTest {
protected:
    BspPtr hall;

    void SetUp() override {
        test::BspTest::SetUp();
        LevelBuilder b;
        describeHall(b);
        hall = load(build(b), "maps/hall.bsp");
        ASSERT_TRUE(hall) << failure;
    }
};

TEST_F(BspCollision, FindLeafTellsAirFromSolid) {
    EXPECT_GE(hall->leaves[hall->findLeaf(100, 100, -100)].cluster, 0);
    // Inside the pillar: a leaf in no cluster that lists the pillar.
    const GLBspLeaf& inside = hall->leaves[hall->findLeaf(256, 100, -200)];
    EXPECT_LT(inside.cluster, 0);
    EXPECT_GT(inside.leafBrushCount, 0);
    // A point just in front of a plane goes to the front child: on the floor is air.
    EXPECT_GE(hall->leaves[hall->findLeaf(100, 0, -100)].cluster, 0);
    EXPECT_LT(hall->leaves[hall->findLeaf(100, -0.01f, -100)].cluster, 0);
}

TEST_F(BspCollision, RaysStopShortOfSurfaces) {
    struct Case {
        const char* what;
        M3tVectorf start, end;
        float fraction;
        M3tVectorf normal;
        bool allSolid;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {"clear", {100, 100, -100}, {200, 150, -300}, 1, {0, 0, 0}, false},
        {"east wall", {1000, 100, -100}, {1100, 100, -100}, (24 - kEps) / 100, {-1, 0, 0}, false},
        {"floor", {500, 10, -100}, {500, -10, -100}, (10 - kEps) / 20, {0, 1, 0}, false},
        {"closer than the epsilon", {1023.99f, 100, -100}, {1100, 100, -100}, 0, {-1, 0, 0}, false},
        {"out of a wall", {1030, 100, -100}, {900, 100, -100}, 1, {0, 0, 0}, false},
        {"wholly inside", {1030, 100, -100}, {1035, 100, -100}, 1, {0, 0, 0}, true},
        {"through water", {150, 100, -440}, {150, 1, -440}, 1, {0, 0, 0}, false},
        {"45 degree wall", {900, 100, -448}, {1000, 100, -448}, 0.6f - kEps / (100 * r), {-r, 0, r}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hall->traceRay(c.start, c.end);
        const GLBspTrace& t = hall->trace;
        EXPECT_NEAR(t.fraction, c.fraction, 1e-5f);
        expectNear(t.normal, c.normal, 1e-5f, "normal");
        EXPECT_EQ(t.allSolid != 0, c.allSolid);
        expectNear(t.end, c.start + (c.end - c.start) * c.fraction, c.fraction == 1 ? 0 : 1e-3f, "end");
    }
}

TEST_F(BspCollision, MoveRayStopsAnEpsilonShortAndStaysThere) {
    M3tVectorf p(1022, 100, -100);
    const M3tVectorf move(100, 0, 0);
    hall->moveRay(p, move);
    EXPECT_FLOAT_EQ(p.x, 1024 - kEps);
    EXPECT_EQ(p.y, 100);
    const M3tVectorf first = p;
    hall->moveRay(p, move);
    expectNear(p, first, 0, "second move");
    EXPECT_EQ(hall->trace.fraction, 0.0f);
    // A zero move traces a zero-length segment and stays put.
    hall->moveRay(p, M3tVectorf());
    expectNear(p, first, 0, "zero move");
    EXPECT_EQ(hall->trace.fraction, 1.0f);
}

TEST_F(BspCollision, BoxesStopTheirHalfSizeShort) {
    hall->traceBox({500, 100, -100}, {500, -100, -100}, kPlayer);
    EXPECT_NEAR(hall->trace.end.y, 28 + kEps, 1e-3f);
    expectNear(hall->trace.normal, {0, 1, 0}, 0, "floor normal");

    // Passing beside the pillar by less than its half size the box hits it; a
    // ray on the same line passes.
    hall->traceBox({100, 100, -150}, {400, 100, -150}, kPlayer);
    EXPECT_NEAR(hall->trace.end.x, 240 - 14 - kEps, 1e-3f);
    expectNear(hall->trace.normal, {-1, 0, 0}, 0, "pillar normal");
    hall->traceRay({100, 100, -150}, {400, 100, -150});
    EXPECT_EQ(hall->trace.fraction, 1.0f);

    M3tVectorf camera(500, 40, -40);
    hall->moveBox(camera, {0, 0, 90}, {3, 3, 3});
    EXPECT_NEAR(camera.z, -3 - kEps, 1e-3f);
}

TEST(BspClipVelocity, RemovesThePartIntoThePlane) {
    struct Case {
        M3tVectorf in, normal;
        float overbounce;
        M3tVectorf out;
    };
    const Case cases[] = {
        {{10, -5, 0}, {0, 1, 0}, 1.0f, {10, 0, 0}},
        {{10, -5, 0}, {0, 1, 0}, 1.01f, {10, 0, 0}},  // 0.05 left over is dropped
        {{10, -20, 0}, {0, 1, 0}, 1.01f, {10, 0.2f, 0}},
        {{0.05f, 3, -0.09f}, {1, 0, 0}, 1.0f, {0, 3, 0}},
        {{-3, 0, 4}, {0.6f, 0, -0.8f}, 1.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        M3tVectorf out;
        clipVelocity(c.in, c.normal, out, c.overbounce);
        expectNear(out, c.out, 1e-5f, "clipped");
        M3tVectorf same = c.in;
        clipVelocity(same, c.normal, same, c.overbounce);
        expectNear(same, c.out, 1e-5f, "in place");
    }
}

TEST_F(BspCollision, SlidesAlongAFortyFiveDegreeWall) {
    // The wall's face runs from (896, -512) to (1024, -384); at z = -490 it lies at x = 918.
    M3tVectorf p(800, 100, -490), v(130, 0, 0);
    hall->slideMove(p, v, {10, 10, 10});
    const float r = std::sqrt(0.5f);
    const M3tVectorf n(-r, 0, r), along(r, 0, r);
    // The part along the wall stays; what went into it is gone but for the overbounce.
    EXPECT_NEAR(v.dot(along), 130 * r, 1e-3f);
    EXPECT_LT(std::fabs(v.dot(n)), 0.02f * 130);
    EXPECT_EQ(v.y, 0);
    // The box met the wall and went on along it.
    EXPECT_NEAR(n.dot(p - M3tVectorf(960, 0, -448)) - 20 * r, kEps, 0.02f);
    EXPECT_NEAR(p.z, -490 + v.z, 0.1f);
}

// Into a 60-degree wedge no single clip suits both walls: the box follows
// their crease, which is vertical.
TEST_F(BspCollision, FollowsTheCreaseOfTwoWalls) {
    const M3tVectorf ext(10, 10, 10);
    const float s = 0.5f, c = std::cos(float(M_PI) / 6);
    // Just within the epsilon of both walls at the apex.
    const float reach = s * ext.x + c * ext.z;
    M3tVectorf p(700 - (reach + 0.01f) / s, 200, -256), v(30, -10, 0);
    hall->slideMove(p, v, ext);
    EXPECT_NEAR(v.x, 0, 1e-4f);
    EXPECT_NEAR(v.z, 0, 1e-4f);
    EXPECT_LT(v.y, -1);
    EXPECT_LT(p.y, 200);
    EXPECT_NEAR(p.z, -256, 0.1f);

    // On the floor of the wedge three planes hold it: it stops.
    p.set(700 - (reach + 0.01f) / s, 10.01f, -256);
    const M3tVectorf start = p;
    v.set(30, -10, 0);
    hall->slideMove(p, v, ext);
    expectNear(v, {0, 0, 0}, 0, "velocity");
    expectNear(p, start, 0.05f, "position");
}

// A quarter pipe of five ramps, each steeper by 15 degrees: every ramp met
// is one bump, and after four the move ends with the velocity along the fourth.
TEST_F(BspCollision, SlideMoveBumpsFourTimesAtMost) {
    LevelBuilder b;
    test::addRoom(b, {0, 0, -512}, {1024, 512, 0});
    double x = 300, y = 0;
    const double run = 32;
    for (int k = 1; k <= 5; ++k) {
        const double angle = k * 15 * M_PI / 180, rise = run * std::tan(angle);
        const Vec3 up(-std::sin(angle), std::cos(angle), 0);
        b.addBrush({Plane::through({x, y, 0}, up), Plane({1, 0, 0}, x + run), Plane({-1, 0, 0}, -x),
                    Plane({0, -1, 0}, 0), Plane({0, 0, 1}, -100), Plane({0, 0, -1}, 400)},
                   Material{});
        x += run, y += rise;
    }
    BspPtr level = load(build(b), "maps/pipe.bsp");
    ASSERT_TRUE(level) << failure;
    M3tVectorf p(250, 1.5f, -250), v(200, 0, 0);
    level->slideMove(p, v, {0.5f, 0.5f, 0.5f});
    const float slope = std::atan2(v.y, v.x) * 180 / float(M_PI);
    EXPECT_NEAR(slope, 60, 1.0f) << "velocity " << v.x << " " << v.y;
    EXPECT_LT(p.x, 300 + 3 * run + 1);
    EXPECT_GT(p.x, 300 + 3 * run - 3);
}

// Lanes along x, each with one obstacle starting at x = 200: steps of 10, 15
// and 20 units, a 50-degree slope, and bare floor.
class BspSteps : public test::BspTest {
protected:
    BspPtr level;
    static constexpr float kRest = 28 + kEps;  // a player box's height on the floor

    void SetUp() override {
        test::BspTest::SetUp();
        LevelBuilder b;
        test::addRoom(b, {0, 0, -600}, {600, 256, 0});
        b.addBox({200, 0, -560}, {400, 10, -480}, Material{});
        b.addBox({200, 0, -440}, {400, 15, -360}, Material{});
        b.addBox({200, 0, -320}, {400, 20, -240}, Material{});
        const double angle = 50 * M_PI / 180;
        b.addCutBox({200, 0, -200}, {400, 200, -120},
                    Plane::through({200, 0, 0}, {-std::sin(angle), std::cos(angle), 0}), Material{});
        level = load(build(b), "maps/steps.bsp");
        ASSERT_TRUE(level) << failure;
    }

    // Walks the box from x = 150 in the lane with steps of (20, 0, dz); the last position.
    M3tVectorf walk(float z, float dz, bool step, int steps = 12) {
        M3tVectorf p(150, kRest, z);
        for (int i = 0; i < steps; ++i) {
            M3tVectorf v(20, 0, dz);
            if (step)
                level->stepSlideMove(p, v, kPlayer);
            else
                level->slideMove(p, v, kPlayer);
        }
        return p;
    }
};

TEST_F(BspSteps, ClimbsStepsUpToFifteen) {
    struct Case {
        const char* what;
        float z;
        float height;  // the height it ends at above kRest; -1: stopped at the obstacle
    };
    const Case cases[] = {{"10", -520, 10}, {"15", -400, 15}, {"20", -280, -1}, {"bare floor", -60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const M3tVectorf p = walk(c.z, 0, true);
        if (c.height >= 0) {
            EXPECT_NEAR(p.y, kRest + c.height, 1e-3f);
            EXPECT_GT(p.x, 300);
        } else {
            EXPECT_NEAR(p.x, 200 - 14 - kEps, 1e-3f);
            EXPECT_NEAR(p.y, kRest, 1e-3f);
        }
    }
    // On the floor the plain slide is taken: the same as slideMove alone.
    expectNear(walk(-60, 0, true), walk(-60, 0, false), 0, "bare floor");
}

// A step too high, or ground too steep to stand on (normal y below 0.7):
// the step try is not taken, head on or at an angle.
TEST_F(BspSteps, MovesAsSlideMoveWhereItCannotClimb) {
    for (float z : {-280.0f, -160.0f})
        for (float dz : {0.0f, 8.0f}) {
            SCOPED_TRACE(::testing::Message() << z << " " << dz);
            const M3tVectorf stepped = walk(z, dz, true, 6);
            expectNear(stepped, walk(z, dz, false, 6), 0, "as slideMove alone");
            if (dz > 0) {
                EXPECT_GT(stepped.z, z + 30);
            }
        }
}

// Under a ceiling 62 above the floor a player box (56 high) has no room to
// rise 15: it stops at the step as slideMove alone does, and never ends up
// in the ceiling. With the ceiling 80 up the same step is climbed.
TEST_F(BspSteps, NoStepUnderALowCeiling) {
    for (float ceiling : {62.0f, 80.0f}) {
        SCOPED_TRACE(ceiling);
        LevelBuilder b;
        test::addRoom(b, {0, 0, -200}, {600, ceiling, 0});
        b.addBox({200, 0, -200}, {400, 10, 0}, Material{});
        BspPtr low = load(build(b), "maps/low.bsp");
        ASSERT_TRUE(low) << failure;
        M3tVectorf p(150, kRest, -100), slid = p;
        for (int i = 0; i < 12; ++i) {
            M3tVectorf v(20, 0, 0), w(20, 0, 0);
            low->stepSlideMove(p, v, kPlayer);
            low->slideMove(slid, w, kPlayer);
            EXPECT_LE(p.y + kPlayer.y, ceiling) << "step " << i;
        }
        if (ceiling < 70) {
            expectNear(p, slid, 0, "as slideMove alone");
        } else {
            EXPECT_NEAR(p.y, kRest + 10, 1e-3f);
            EXPECT_GT(p.x, 300);
        }
    }
}

// A box landing on the floor gets no farther across by either try: the step
// try is taken, and its velocity is not clipped.
TEST_F(BspSteps, LandingKeepsTheVelocity) {
    M3tVectorf p(100, kRest + 5, -60), v(0, -10, 0);
    level->stepSlideMove(p, v, kPlayer);
    expectNear(p, {100, kRest, -60}, 1e-3f, "position");
    expectNear(v, {0, -10, 0}, 0, "velocity");
    // slideMove alone stops it.
    p.y += 5;
    level->slideMove(p, v, kPlayer);
    expectNear(v, {0, 0, 0}, 0, "slid velocity");
}

}  // namespace
