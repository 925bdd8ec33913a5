// The player controller and the player's weapons, stepped frame by frame on a
// small level with the stand-in body and weapons: speeds, steadiness, mouse
// look and camera, arrest, death view, tiredness, the crosshair, shot
// intervals, spread, raise, lower and reload, whom a shot hits, and the
// damage a character's shot does to the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIPopulation.h"
#include "core/DRZipFile.h"
#include "core/GLApp.h"
#include "core/GLCamera.h"
#include "core/GLFrame.h"
#include "core/GLOverlay.h"
#include "core/M3tMath.h"
#include "game/MainScene.h"
#include "game/ProgramState.h"
#include "platform/Random.h"
#include "tests/gamekit/Humans.h"
#include "tests/gamekit/StandinBodies.h"
#include "tests/support/Offscreen.h"
#include "tests/world/BspFixture.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/HudText.h"
#include "world/BotLoader.h"
#include "world/GLBot.h"
#include "world/ModelLoader.h"

namespace {

// Drives the player code through a fixture that loads one small level, a body and two weapon
// models, then lets each test set inputs and program globals, step some frames and read the
// results back. Input goes in through the app's keys, mouse counts and button bits, or through
// request flags such as the reload and arrest ones; results come out in globals, animation
// numbers, matrices and the journal of recorded calls. The clock, the health, the ammunition and
// the random script are shared process-wide, so set-up puts them into a known state before each
// test. Scene, lists and globals hold raw pointers to objects the fixture owns, which fixes the
// order of set-up, clearing and tear-down.
struct TestApp : GLApp {
    bool initScene() override { return true; }
    void shutdown() override {}
};

// A character that answers the shot by its reach and dies when told.
struct Target : gamekit::RecordingHuman {
    // Set per target by a test, so that the same hit can be tried as a kill and as a mere wound.
    bool dies = false;
    Target(gamekit::Journal& j, const char* n, HumanList* const lists[kHumanLists], float x, float z)
        : RecordingHuman(j, n, lists, x, z) {
        health = 1000;
    }
    void onHit(const M3tVectorf& p, bool isPistol, AIHuman* shooter) override {
        // The base class runs first, so the journal holds the "name.onHit" entry the tests count,
        // whether or not the target then dies.
        RecordingHuman::onHit(p, isPistol, shooter);
        if (dies) dead = 1;
    }
};

// A room of 2000 by 1200 around the origin with a wall across it at x 600,
// the stand-in player body facing +x at the origin and both weapons.
class Player : public test::BspTest {
protected:
    // A failed assertion in here returns at once and gtest then skips the test body, so the tests
    // may use the level, body and weapons without checking them again.
    void SetUp() override {
        test::BspTest::SetUp();
        // The globals outlive a test within the process; this comes before the assignments below,
        // which set the starting values the tests rely on.
        resetProgramState();
        pf::scriptRandom({});
        gElapsedTime = 0;
        level::LevelBuilder b;
        test::addRoom(b, {-1000, 0, -600}, {1000, 512, 600});
        // 16 thick and as high and deep as the room, so it cuts off everything from x 616 to 1000:
        // a target at 800 has no open line to the origin.
        b.addBox({600, 0, -600}, {616, 512, 600}, {});
        level_ = load(build(b), "maps/player.bsp");
        ASSERT_TRUE(level_) << failure;
        zip_ = std::make_unique<DRZipFile>(SALLOWMERE_STANDIN_ARCHIVE);
        body_.reset(loadBot(*zip_, "models/player/player.mdl", true));
        ASSERT_TRUE(body_ && body_->torso && body_->head);
        pistol_.reset(loadModel(*zip_, "models/pistol/pistol.md3", "models/pistol/blackmetal.jpg", nullptr, false));
        rifle_.reset(loadModel(*zip_, "models/rifle/rifle.md3", "models/rifle/blackmetal.jpg", nullptr, false));
        ASSERT_TRUE(pistol_ && rifle_);
        // From here the global and the scene borrow objects that the fixture's unique pointers
        // own.
        gPlayerModel = body_.get();
        scene.level = level_.get();
        scene.pistolModel = pistol_.get();
        scene.rifleModel = rifle_.get();
        for (int i = 0; i < kHumanLists; ++i) scene.lists[i] = lists.all[i];
        app.width = 640;
        app.height = 480;
        // Needs the body loaded, because it writes the body's matrix as well as the position.
        placePlayer(0, 0);
        gRunMode = true;
        gMoveAnimationSet = false;
        gPistolClipSize = 10;  // as the scene's entry sets them
        gRifleClipSize = 5;
        // Legs 15 and torso 12 are the standing pair, the same one the tests expect back after a
        // stop.
        body_->startAnimation(15, false);
        body_->torso->startAnimation(12, false);
    }
    // Runs after a failed set-up too, hence the null checks on the body and its torso.
    void TearDown() override {
        gPlayerModel = nullptr;
        pf::scriptRandom({});
        // Members are destroyed in reverse order of declaration, so the weapon models go before
        // the body; detached here, none is left hanging on the torso when it is gone.
        if (body_ && body_->torso) body_->torso->attach("tag_weapon", nullptr);
        test::BspTest::TearDown();
    }

    // Standing at (x, z) facing +x.
    void placePlayer(float x, float z) {
        // Starts again from a fresh matrix, so a turn or tilt left by an earlier placement does
        // not add up.
        body_->copyFrom(M3tMatrixf());
        // A quarter turn about the x axis leaves that axis where it is, so the body still faces +x
        // afterwards.
        body_->multiplyRotation(*body_, M3tRotationX<float>(-1.5707963f));
        gPlayerPos.set(x, 29, z);
        // The position is kept twice, in the global and in the matrix's translation, and both must
        // be set together.
        body_->m[12] = x, body_->m[13] = 29, body_->m[14] = z;
    }
    // The clock moves on before the update, so the update sees a time that already includes its
    // own dt. At the default step 20 frames make one second, the measure behind the frame counts
    // in the tests.
    void frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) {
            gElapsedTime += dt;
            scene.updatePlayer(&app, &camera, dt);
        }
    }
    // Weapon 1 is the pistol and any other number the rifle. Possession and ammunition are set
    // before the selection, and what the player has of the other weapon is left as it was.
    void arm(int weapon, int clip, int spare) {
        (weapon == 1 ? gHasPistol : gHasRifle) = true;
        (weapon == 1 ? gPistolClip : gRifleClip) = clip;
        (weapon == 1 ? gPistolAmmo : gRifleAmmo) = spare;
        scene.selectWeapon(weapon, &app);
    }
    // Armed, raised and due: one frame with the button held fires.
    void fireOnce(int weapon, int clip, int spare, float dt = 0.05f) {
        arm(weapon, clip, spare);
        gWeaponRaised = true;
        // Well above the longest interval between shots, 2.5 s, so the shot is due whatever the
        // skill.
        scene.player.shotTimer = 10;
        // The button stays down after the call: a caller that wants no further fire or reload
        // releases it itself.
        app.mouseButtons = 1;
        frames(1, dt);
    }
    int torso() const { return body_->torso->animation; }

    TestApp app;
    GLCamera camera;
    MainScene scene;
    gamekit::TownLists lists;
    gamekit::Journal journal;
    std::unique_ptr<GLBot> body_;

private:
    test::BspPtr level_;
    std::unique_ptr<DRZipFile> zip_;
    // Declared after the body and so destroyed before it, which is why the tear-down detaches the
    // weapon first.
    std::unique_ptr<GLModel> pistol_, rifle_;
};

// ---- walking ----------------------------------------------------------------

TEST_F(Player, SpeedsByInputAndMode) {
    // Running forward covers 30 a second for each unit of the forward factor: 12 gives 360 and 7
    // gives 210. The factor leaves the other speeds alone: 105 walking forward, 180 and 90
    // backward, 180 and 75 sideways. Of two opposite keys W beats S and A beats D, and mouse
    // buttons 2 and 16 act as forward and back.
    struct Case {
        const char* keys;
        int buttons;
        bool run;
        float forwardFactor;
        float x, z;  // after one second
    };
    const Case cases[] = {
        {"W", 0, true, 12, 360, 0},   {"W", 0, true, 7, 210, 0},   {"W", 0, false, 12, 105, 0},
        {"S", 0, true, 12, -180, 0},  {"S", 0, false, 12, -90, 0}, {"WS", 0, true, 12, 360, 0},
        {"", 2, true, 12, 360, 0},    {"", 16, true, 12, -180, 0}, {"A", 0, true, 12, 0, -180},
        {"AD", 0, true, 12, 0, -180}, {"Z", 0, false, 12, 0, -75}, {"X", 0, false, 12, 0, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " buttons " + std::to_string(c.buttons));
        placePlayer(0, 0);
        frames(3);  // settle on the floor
        // Taken after the settling frames, so the drop onto the floor is no part of the distance.
        const M3tVectorf start = gPlayerPos;
        for (const char* k = c.keys; *k; ++k) app.keys[uint8_t(*k)] = 1;
        app.mouseButtons = c.buttons;
        gRunMode = c.run;
        gRunFactorForward = c.forwardFactor;
        frames(20);
        EXPECT_NEAR(gPlayerPos.x - start.x, c.x, 2.0f);
        EXPECT_NEAR(gPlayerPos.z - start.z, c.z, 2.0f);
        // Compared exactly: the matrix has to carry the very same number as the position, not one
        // close to it.
        EXPECT_EQ(body_->m[12], gPlayerPos.x);
        EXPECT_TRUE(gPlayerMoving);
        // Releases everything before the next row, and shows that a single frame without input is
        // enough to clear the moving flag.
        for (uint8_t& k : app.keys) k = 0;
        app.mouseButtons = 0;
        frames(1);
        EXPECT_FALSE(gPlayerMoving);
    }
}

// Legs and torso animate separately: running is 8 with 6, standing 15 with 12, and a walking
// sidestep with the rifle 7 with 11.
TEST_F(Player, AnimationsFollowTheMovement) {
    app.keys['W'] = 1;
    frames(1);
    EXPECT_EQ(body_->animation, 8);
    EXPECT_EQ(torso(), 6);
    app.keys['W'] = 0;
    frames(1);
    EXPECT_EQ(body_->animation, 15);
    EXPECT_EQ(torso(), 12);
    gRunMode = false;
    arm(2, 5, 0);
    app.keys['D'] = 1;
    frames(1);
    EXPECT_EQ(body_->animation, 7);
    EXPECT_EQ(torso(), 11);
}

// A stop steadies the player after 0.5 s, whichever input stopped; the end of
// a strafe stands him once and lets him steady.
TEST_F(Player, SteadyHalfASecondAfterAStop) {
    for (char k : {'W', 'A'}) {
        SCOPED_TRACE(k);
        app.keys[uint8_t(k)] = 1;
        frames(4);
        EXPECT_TRUE(gUnsteady);
        app.keys[uint8_t(k)] = 0;
        frames(1);  // the stop
        EXPECT_EQ(body_->animation, 15);
        frames(8);  // 0.45 s standing
        EXPECT_TRUE(gUnsteady);
        // Two more frames bring the standing time to 0.55 s. Checking one frame to either side of
        // the half second keeps the test clear of rounding in the summed clock.
        frames(2);
        EXPECT_FALSE(gUnsteady);
        EXPECT_FALSE(gPlayerMoving);
    }
}

// A push of (20, 0, -10) moves him by (10, 0, -5) and is cleared in the same frame; the second
// frame shows that nothing of it is left to apply.
TEST_F(Player, BumpAddsHalfThePushOnce) {
    frames(3);
    const M3tVectorf start = gPlayerPos;
    gPlayerPush = M3tVectorf(20, 0, -10);
    frames(1);
    EXPECT_NEAR(gPlayerPos.x - start.x, 10, 0.5f);
    EXPECT_NEAR(gPlayerPos.z - start.z, -5, 0.5f);
    EXPECT_EQ(gPlayerPush.x, 0);
    frames(1);
    EXPECT_NEAR(gPlayerPos.x - start.x, 10, 0.5f);
}

TEST_F(Player, MouseYawAndLimitedPitch) {
    // One count turns 0.005 rad, so 100 counts make the 0.5 expected below, and the frame that
    // uses them sets the count back to zero.
    app.mouseX = 100;  // to the right: +z
    frames(1, 0.02f);
    EXPECT_NEAR(std::atan2(body_->m[2], body_->m[0]), 0.5f, 1e-4f);
    EXPECT_EQ(app.mouseX, 0);
    // Unlimited, this would be 25 rad. The head stops at 45 degrees up, which is the negative
    // direction of its angle, and at 30 degrees down.
    app.mouseY = 5000;  // up
    frames(1, 0.02f);
    EXPECT_NEAR(body_->head->turnAboutY, -0.7853982f, 1e-6f);
    EXPECT_GT(camera.m[9], 0.3f) << "the view looks up";
    EXPECT_LT(camera.m[13], gPlayerPos.y + 51) << "the camera sits below the head, behind it";
    app.mouseY = -5000;
    frames(1, 0.02f);
    EXPECT_NEAR(body_->head->turnAboutY, 0.5235988f, 1e-6f);
    EXPECT_LT(camera.m[9], -0.3f);
}

// A mouse count is a distance of the hand: one movement, spread over a second
// of frames, turns the body and the head, or the flight view, by the same
// angle at any frame rate.
TEST_F(Player, TheSameMouseMovementTurnsTheSameAngleAtAnyFrameRate) {
    // Both totals divide evenly by 30, 60 and 120, giving 8, 4 and 2 counts a frame across and 4,
    // 2 and 1 up. With other totals the integer division below would lose counts and the angles
    // would differ for that reason alone.
    const int right = 240, up = 120;  // counts in all: 1.2 rad of yaw, 0.6 of pitch
    // The orientation the flight should end in, built in one step: the whole yaw first, then the
    // whole pitch.
    M3tMatrixf flown;
    flown.rotateY(-1.2f);
    flown.multiplyRotation(flown, M3tRotationX<float>(-0.6f));
    for (int fps : {30, 60, 120}) {
        SCOPED_TRACE(fps);
        const float dt = 1.0f / float(fps);
        placePlayer(0, 0);
        // Turns the head back by exactly the angle it holds, so each rate starts level; placing
        // the player resets the body only.
        body_->head->turnY(-body_->head->turnAboutY, 10, -10);
        for (int i = 0; i < fps; ++i) {
            app.mouseX = right / fps;
            app.mouseY = up / fps;
            frames(1, dt);
        }
        EXPECT_NEAR(std::atan2(body_->m[2], body_->m[0]), 1.2f, 1e-3f);
        EXPECT_NEAR(body_->head->turnAboutY, -0.6f, 1e-3f);

        // In flight the mouse turns the camera's own matrix, so the camera starts from a fresh one
        // for each rate.
        scene.flyView = true;
        camera.copyFrom(M3tMatrixf());
        for (int i = 0; i < fps; ++i) {
            app.mouseX = right / fps;
            app.mouseY = up / fps;
            frames(1, dt);
        }
        // The first twelve entries hold the orientation; the position starts at entry 12 and is
        // not compared.
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(camera.m[k], flown.m[k], 1e-3f) << k;
        scene.flyView = false;
    }
}

// In the open the camera is 90 behind and 51 above the player's position. At x -960 that would be
// -1050, beyond the wall at -1000, so it has to stop in between, keeping 3 clear of the wall; the
// 0.1 is only tolerance.
TEST_F(Player, CameraBehindTheHeadStopsAtWalls) {
    frames(2);
    EXPECT_NEAR(camera.m[12], gPlayerPos.x - 90, 0.5f);
    EXPECT_NEAR(camera.m[13], gPlayerPos.y + 51, 0.5f);
    EXPECT_NEAR(camera.m[8], 1.0f, 1e-4f);
    placePlayer(-960, 0);  // 40 in front of the wall behind
    frames(2);
    EXPECT_GE(camera.m[12], -1000 + 3 - 0.1f);
    EXPECT_LT(camera.m[12], -960);
}

// The body as the follow camera sees it on the fixture's small context: the
// pixels it covers.
int bodyPixelsSeen(GLBot& body, GLCamera& camera) {
    // Pure blue marks the empty background: any pixel that reads back as another colour counts as
    // covered.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    camera.setViewport(0, 0, 16, 16);
    camera.setPerspective(60, 3, 12000);
    camera.applyPerspective();
    camera.lookAt();
    // Honours the visible flag, so a body that was left out gives a count of 0 and not its hidden
    // outline.
    if (body.visible) body.draw(&camera);
    int seen = 0;
    for (const test::Rgba& p : test::readPixels(16, 16)) seen += p.r != 0 || p.g != 0 || p.b != 255;
    return seen;
}

TEST_F(Player, CameraAgainstTheHeadLeavesTheBodyOut) {
    camera.setPerspective(60, 3, 12000);
    // The wall is 15 behind him and the camera keeps 3 off it, which leaves about 12 between
    // camera and player. At -960 there are about 37, enough for the body to stay in the picture.
    placePlayer(-985, 0);  // the wall right behind
    frames(2);
    EXPECT_FALSE(body_->visible);
    EXPECT_EQ(bodyPixelsSeen(*body_, camera), 0) << "nothing of the head fills the view";
    placePlayer(-960, 0);  // 40 in front of it: the camera stays clear of the head
    frames(2);
    EXPECT_TRUE(body_->visible);
    placePlayer(0, 0);
    frames(2);
    EXPECT_TRUE(body_->visible);
    EXPECT_GT(bodyPixelsSeen(*body_, camera), 0) << "from 90 behind the body shows";
    placePlayer(-985, 0);
    frames(2);
    // Begins the flight from the place where the walk had just hidden the body, so that the flag
    // has to be turned back on.
    scene.flyView = true;
    frames(1);
    EXPECT_TRUE(body_->visible) << "the flight shows the body";
}

// A character with the stand-in man's body standing at (x, z) and facing -x,
// on the fixture's lists.
class PlayerAmongPeople : public Player {
protected:
    // The person is owned by people_ and the body by bodies_, while the list and the person's body
    // pointer only borrow them. Whoever clears these must empty the list first, then the people,
    // then the bodies.
    gamekit::RecordingHuman& add(float x, float z) {
        people_.push_back(std::make_unique<gamekit::RecordingHuman>(journal, "someone", lists.all, x, z));
        gamekit::RecordingHuman& h = *people_.back();
        bodies_.push_back(gamekit::standinBody("man"));
        GLBot* body = bodies_.back().get();
        // gtest's fatal assertions work only in functions that return void, so this one records
        // the failure and the next line leaves early.
        EXPECT_TRUE(body && body->torso);
        if (!body) return h;
        body->copyFrom(M3tMatrixf());
        body->multiplyRotation(*body, M3tRotationX<float>(-1.5707963f));
        // Half a turn, from the +x the body faces after the rotation above to -x.
        body->rotateY(kPi);
        body->m[12] = h.position.x, body->m[13] = h.position.y, body->m[14] = h.position.z;
        body->startAnimationWithTorso(15, false);
        if (body->torso) body->torso->startAnimation(11, false);
        body->visible = 1;
        h.body = body;
        lists.lists[0].add(&h);
        return h;
    }
    // The follow camera's frame of the given bodies, as drawn with their
    // visible flags.
    std::vector<test::Rgba> frame(const std::vector<GLBot*>& drawn) {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // With the depth test on, the nearer body covers the farther one whatever the order of the
        // list passed in.
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        camera.setViewport(0, 0, 16, 16);
        camera.setPerspective(60, 3, 12000);
        camera.applyPerspective();
        camera.lookAt();
        for (GLBot* b : drawn)
            if (b->visible) b->draw(&camera);
        return test::readPixels(16, 16);
    }
    static bool drawnOn(const test::Rgba& p) { return p.r != 0 || p.g != 0 || p.b != 255; }
    static bool same(const test::Rgba& a, const test::Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    // The pixels the player's body covers when drawn alone, whether or not
    // it is left out.
    std::vector<bool> playerCover() {
        // The flag is forced on for this one drawing and put back after it, so measuring the
        // outline does not change what the test is about to check.
        const uint8_t shown = body_->visible;
        body_->visible = 1;
        std::vector<bool> cover;
        for (const test::Rgba& p : frame({body_.get()})) cover.push_back(drawnOn(p));
        body_->visible = shown;
        return cover;
    }
    // Of the pixels the player's body covers, those where the frame of
    // everyone differs from the same frame without him: where he shows.
    int playerPixelsShown() {
        std::vector<GLBot*> others;
        for (auto& b : bodies_) others.push_back(b.get());
        std::vector<GLBot*> all = others;
        all.push_back(body_.get());
        // The two frames differ only in whether the player is drawn. A pixel counts when it lies
        // in his outline and differs between them, so where someone stands in front of him both
        // frames agree and it is not counted.
        const std::vector<test::Rgba> with = frame(all), without = frame(others);
        const std::vector<bool> cover = playerCover();
        int seen = 0;
        for (size_t i = 0; i < cover.size(); ++i) seen += cover[i] && !same(with[i], without[i]);
        return seen;
    }
    // The frames of the scene's update: the player, then everyone's own
    // update (shown while active), then the camera's way cleared.
    void sceneFrames(int n) {
        // Showing everyone must come before the clearing, or it would undo it. It also means that
        // being left out lasts one frame: whoever has moved out of the way is shown again by the
        // next.
        for (int i = 0; i < n; ++i) {
            frames(1);
            for (auto& p : people_) p->showBody();
            scene.leaveOutBodiesInCameraWay(&camera);
        }
    }

    std::vector<std::unique_ptr<gamekit::RecordingHuman>> people_;
    std::vector<std::unique_ptr<GLBot>> bodies_;
};

TEST_F(PlayerAmongPeople, SomeoneBetweenTheCameraAndThePlayerIsLeftOutOfTheFrame) {
    // The camera stands 90 behind the player's eyes at (-90, 80, 0).
    add(-45, 0);
    sceneFrames(2);
    const std::vector<bool> cover = playerCover();
    // The whole outline of the player, the number that must show once the one behind him is left
    // out. The assertion below keeps the comparison from passing with 0 on both sides.
    const int alone = int(std::count(cover.begin(), cover.end(), true));
    ASSERT_GT(alone, 0);
    EXPECT_EQ(playerPixelsShown(), alone) << "the player shows whole past the one behind him";
    EXPECT_FALSE(people_[0]->body->visible);
    // Out of the camera's way again, he is drawn the next frame.
    people_[0]->at(-45, 200);
    // The body's matrix is moved by hand along with the person's position, as the scene's frames
    // here do not run his own movement.
    people_[0]->body->m[14] = 200;
    sceneFrames(1);
    EXPECT_TRUE(people_[0]->body->visible);
}

// With the camera at x -90, someone 35 to its side or 35 behind it is still left out, while 70
// aside of the line or 110 behind it he stays in.
TEST_F(PlayerAmongPeople, TheCamerasWayByWhereSomeoneStands) {
    struct Case {
        const char* where;
        float x, z;
        bool leftOut;
    };
    const Case cases[] = {
        {"on the line, near the player", -20, 5, true}, {"inside the player's body", 3, 0, true},
        {"beside the camera", -95, 35, true},           {"just behind the camera", -125, 0, true},
        {"well aside of the line", -45, 70, false},     {"far behind the camera", -200, 0, false},
    };
    for (const Case& c : cases) {
        // The list goes first because it points to the people destroyed next, and they in turn
        // point to the bodies.
        lists.lists[0].clear();
        people_.clear();
        bodies_.clear();
        placePlayer(0, 0);
        gamekit::RecordingHuman& h = add(c.x, c.z);
        sceneFrames(2);
        EXPECT_EQ(!h.body->visible, c.leftOut) << c.where;
    }
    lists.lists[0].clear();
    people_.clear();
    bodies_.clear();
    // The same place that gets someone left out on foot, so only the flight can account for his
    // being shown.
    add(-45, 0);
    scene.flyView = true;
    sceneFrames(1);
    EXPECT_TRUE(people_[0]->body->visible) << "the flight leaves everyone in";
    scene.flyView = false;
}

TEST_F(PlayerAmongPeople, StandingBeforeSomeoneTheBodyLeavesHimInSight) {
    gamekit::RecordingHuman& barman = add(70, 0);
    sceneFrames(2);
    EXPECT_FALSE(body_->visible) << "the player's back would hide him";
    // The second frame is given the player's body too, but draws it only if its flag is on. Equal
    // pixels therefore mean that he really was left out of the picture.
    const std::vector<test::Rgba> alone = frame({barman.body}), both = frame({barman.body, body_.get()});
    int his = 0, shown = 0;
    // Both counts hang on the one condition: the comma makes a single statement, so only pixels
    // the barman covers are compared.
    for (size_t i = 0; i < alone.size(); ++i)
        if (drawnOn(alone[i])) ++his, shown += same(both[i], alone[i]);
    ASSERT_GT(his, 0);
    EXPECT_EQ(shown, his) << "he shows whole";

    // Set by hand with no key down, so that the flag is what changes and not the place he stands
    // in.
    gPlayerMoving = true;
    sceneFrames(1);
    EXPECT_TRUE(body_->visible) << "on the move the player shows";
    gPlayerMoving = false;
    barman.at(70, 80);
    barman.body->m[14] = 80;
    sceneFrames(1);
    EXPECT_TRUE(body_->visible) << "someone off to the side is not hidden";
    barman.at(400, 0);
    barman.body->m[12] = 400;
    sceneFrames(1);
    EXPECT_TRUE(body_->visible) << "nor someone far ahead";
    barman.at(70, 0);
    barman.body->m[12] = 70;
    barman.dead = 1;
    sceneFrames(1);
    EXPECT_TRUE(body_->visible) << "nor the dead";
}

// The walk that would place the camera and show the body again does not run
// during the arrest: begun with the wall right behind, it is seen from ahead.
TEST_F(Player, AnArrestBegunAgainstAWallIsSeenFromAhead) {
    // Starts from the case where the walk has hidden the body; the arrest has to show it again on
    // its first frame.
    camera.setPerspective(60, 3, 12000);
    placePlayer(-985, 0);
    frames(2);
    ASSERT_FALSE(body_->visible);
    gArrestRequested = true;
    frames(1);
    EXPECT_TRUE(body_->visible);
    EXPECT_GT(camera.m[12], gPlayerPos.x + 45) << "ahead of the player";
    EXPECT_NEAR(camera.m[8], -1.0f, 1e-4f) << "looking back at him";
    const int seen = bodyPixelsSeen(*body_, camera);
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, 16 * 16 / 2) << "seen whole, not from inside the head";
    frames(20);
    EXPECT_TRUE(body_->visible) << "through the arrest";
    // 90 frames after the one that began the arrest, or 4.5 s, which is past its end at about 4 s.
    frames(70);
    ASSERT_FALSE(gBeingArrested);
    // The arrest has moved him to a cell outside this level's room, so he is put back before the
    // follow camera is checked.
    placePlayer(0, 0);
    frames(2);
    EXPECT_NEAR(camera.m[8], 1.0f, 1e-4f) << "behind him again once he walks";
}

// ---- arrest, death and tiredness -----------------------------------------------

TEST_F(Player, ArrestDropsThePlayerInTheDistrictsCell) {
    struct Case {
        int district;
        float x, z;
        float fromX, fromZ;  // where he stands in the district: the steps set the district
    };
    AIPopulation town(&app);
    gamekit::RecordingHuman hunter(journal, "hunter", lists.all);
    town.addHunter(&hunter);
    scene.population = &town;
    // District 0 has no cell of its own in the table: it expects the same place as district 3.
    for (const Case& c : {Case{1, 10041, -4111, 9000, -100}, Case{2, 12869, -14671, 9000, -9000},
                          Case{3, 4432, -3409, 100, -9000}, Case{0, 4432, -3409, 0, 0}}) {
        SCOPED_TRACE(c.district);
        placePlayer(c.fromX, c.fromZ);
        scene.currentDistrict = c.district;
        arm(1, 3, 20);
        // Puts a reload under way so that the arrest has something to cut short. Completed, it
        // would have filled the clip from 3 to 10.
        gReloadRequested = true;
        frames(1);  // the reload starts
        ASSERT_TRUE(gReloading);
        gArrestRequested = true;
        frames(1);
        EXPECT_TRUE(gBeingArrested);
        EXPECT_EQ(body_->animation, 2);
        EXPECT_EQ(torso(), 2);
        app.mouseX = 40;
        frames(78);  // 3.9 s
        EXPECT_TRUE(gBeingArrested);
        EXPECT_EQ(gPlayerPos.x, c.fromX);
        // Brings the time since the arrest began from 3.9 to 4.05 s, so the drop in the cell falls
        // between the two checks.
        frames(3);
        EXPECT_FALSE(gBeingArrested);
        EXPECT_EQ(gPlayerPos.x, c.x);
        EXPECT_EQ(gPlayerPos.z, c.z);
        EXPECT_EQ(body_->m[12], c.x);
        EXPECT_EQ(gCurrentWeapon, 0);
        EXPECT_FALSE(gHasPistol);
        EXPECT_FALSE(gReloading);
        EXPECT_FALSE(gWeaponRaised);
        EXPECT_EQ(gPistolClip, 3) << "a reload cut short fills nothing";
        EXPECT_TRUE(gStatusSticky);
        EXPECT_EQ(app.mouseX, 40) << "the mouse waits for the arrest's end";
        frames(1);
        EXPECT_EQ(app.mouseX, 0);
        EXPECT_EQ(body_->animation, 15);
        EXPECT_EQ(journal.starting("hunter.skipDays(5)").size(), 1u) << "five days pass";
        // The journal is emptied for each district, so the count of one call above never includes
        // an earlier arrest.
        journal.clear();
        clearStatus(1);
    }
    // The population is local to this test while the scene belongs to the fixture, so the pointer
    // must not outlast it.
    scene.population = nullptr;
}

TEST_F(Player, DeathViewFacesTheShooterThenFreeFlight) {
    frames(2);  // the camera follows
    // Just enough to die of: a pistol shot from about 500 away does 10 with a damage roll of 0,
    // which takes 10 to 0.
    gPlayerHealth = 10;
    pf::scriptRandom({0, 0});
    playerHit(M3tVectorf(0, 30, 500), true);  // to the right
    ASSERT_TRUE(gPlayerDead);
    frames(1);
    EXPECT_TRUE(scene.flyView);
    frames(1);
    EXPECT_EQ(camera.m[13], 300);
    EXPECT_NEAR(std::atan2(camera.m[10], camera.m[8]), kPi / 2, 1e-3f) << "facing the shooter";
    EXPECT_LT(camera.m[9], -0.9f) << "looking down";
    // Held from here on but without effect while the view is fixed. Once free flight begins,
    // forward along a downward view makes the height fall below 300.
    app.keys['W'] = 1;
    frames(29);  // 1.45 s
    EXPECT_EQ(camera.m[13], 300);
    frames(2);
    EXPECT_LT(camera.m[13], 300) << "free flight";
}

// A warning fires once the energy has come down to its mark or past it, once,
// and again only after the energy has been above the mark; past both marks at
// once only the stronger one shows.
TEST_F(Player, TiredWarningsAtOrBelowTheirMarks) {
    // The marks are 20 and 0. From 25 down to 15 the first warning fires, 10 and 20 stay silent,
    // and 21 arms it again so that 20 fires. The drop from 30 to 0 passes both marks and shows
    // only the stronger line.
    const struct {
        int energy;
        const char* warning;  // a piece of the line that shows, "" for none
    } steps[] = {{25, ""},
                 {15, "BECOMING TIRED"},
                 {10, ""},
                 {20, ""},
                 {21, ""},
                 {20, "BECOMING TIRED"},
                 {5, ""},
                 {0, "YOU'RE TIRED."},
                 {0, ""},
                 {30, ""},
                 {0, "YOU'RE TIRED."},
                 {25, ""},
                 {17, "BECOMING TIRED"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.energy);
        clearStatus(1);
        // The old text is wiped as well, so a line left from the step before cannot pass for a new
        // warning.
        gStatusText[0] = 0;
        gPlayerEnergy = s.energy;
        frames(1);
        const std::string shown = gStatusShown ? gStatusText : "";
        if (*s.warning) {
            EXPECT_NE(shown.find(s.warning), std::string::npos) << shown;
            EXPECT_TRUE(gStatusSticky);
        } else {
            EXPECT_EQ(shown, "");
        }
    }
}

TEST_F(Player, AWarningWaitsForATimedMessage) {
    gPlayerEnergy = 20;
    showMessage(1, 1, -1, -1, -1);  // a timed message is up
    frames(1);
    // The flag must stay unset while the warning is held back; set now, it would mark the warning
    // as given and the player would never see it.
    EXPECT_FALSE(gTiredWarned) << "the warning waits";
    clearStatus(1);
    frames(1);
    EXPECT_TRUE(gTiredWarned);
    EXPECT_TRUE(gStatusSticky);
}

// ---- the weapon ---------------------------------------------------------------

TEST_F(Player, CrosshairBySkillWeaponAndSteadiness) {
    GLOverlay overlay;
    app.overlay = &overlay;
    for (auto& c : scene.crosshairs) c = new GLOverlaySprite(16, 16, nullptr, false, 0, 0, 1, 1, 0, 0);
    gPistolHandicap = 20;
    gUnsteadyPenalty = 30;
    struct Case {
        int skill, weapon;
        bool unsteady;
        int sprite;
    };
    // The sprite is one step for each 20 points of skill, after taking off 20 for the pistol and
    // 30 when unsteady. Skill 100 with an unsteady pistol leaves 50, hence sprite 2; bare hands
    // lose only the 30, leaving 70 and sprite 3. Below zero it stays at sprite 0.
    const Case cases[] = {{-5, 2, false, 0}, {19, 2, false, 0}, {20, 2, false, 1},  {59, 2, false, 2},
                          {60, 2, false, 3}, {99, 2, false, 4}, {100, 2, false, 5}, {100, 1, false, 4},
                          {100, 1, true, 2}, {100, 0, true, 3}, {39, 1, false, 0}};
    for (const Case& c : cases) {
        gEffectiveSkill = c.skill;
        gCurrentWeapon = c.weapon;
        gUnsteady = c.unsteady;
        scene.chooseCrosshair(&app);
        EXPECT_EQ(gCurrentCrosshair, scene.crosshairs[c.sprite]) << c.skill << " " << c.weapon;
    }
    EXPECT_EQ(overlay.current, gCurrentCrosshair);
    EXPECT_EQ(gCurrentCrosshair->x, 320);
    EXPECT_EQ(gCurrentCrosshair->y, 250);  // 480 / 1.92
    // The overlay lets go of the sprite before the sprites are deleted, and the app lets go of the
    // overlay, which is local to this test.
    overlay.setCurrent(nullptr, -1, -1);
    app.overlay = nullptr;
    for (auto& c : scene.crosshairs) delete c;
}

TEST_F(Player, ShotIntervalsBySkill) {
    struct Case {
        int skill;
        float pistol, rifle;
    };
    // Each band includes its upper end: 20 still has the interval of 1, and 21 the next shorter
    // one. Exactly 0 is slowest and stands alone, as a negative skill gets the interval of the
    // band from 1 to 20.
    const Case cases[] = {{0, 1.5f, 2.5f},   {-3, 1.3f, 2.3f},  {1, 1.3f, 2.3f},   {20, 1.3f, 2.3f},
                          {21, 1.1f, 2.1f},  {40, 1.1f, 2.1f},  {41, 0.95f, 1.9f}, {60, 0.95f, 1.9f},
                          {61, 0.78f, 1.7f}, {80, 0.78f, 1.7f}, {81, 0.6f, 1.5f},  {100, 0.6f, 1.5f}};
    for (const Case& c : cases) {
        gEffectiveSkill = c.skill;
        gCurrentWeapon = 1;
        updateShotInterval();
        EXPECT_FLOAT_EQ(gShotInterval, c.pistol) << c.skill;
        gCurrentWeapon = 2;
        updateShotInterval();
        EXPECT_FLOAT_EQ(gShotInterval, c.rifle) << c.skill;
    }
    for (int weapon : {0, 1}) {
        // A value no band gives, so a write shows. The first round has no weapon in hand, the
        // second a skill above 100, and neither may touch the interval.
        gShotInterval = 9;
        gEffectiveSkill = weapon ? 101 : 50;
        gCurrentWeapon = weapon;
        updateShotInterval();
        EXPECT_EQ(gShotInterval, 9) << "unchanged";
    }
}

TEST_F(Player, SpreadBySkill) {
    gEffectiveSkill = 100;
    gPistolHandicap = 20;
    float dx = 1, dz = 0;
    // Pistol at skill 100 less the handicap of 20 is 80, and the missing 20 divided by 1.5 gives
    // 13. Rolls are taken modulo 14 and shifted down by 6, half of 13: roll 0 becomes -6 and 13
    // becomes 7, each step worth 0.002.
    pf::scriptRandom({0, 13});
    aimShot(dx, dz, true);
    EXPECT_NEAR(dx, 1 - 6 * 0.002f, 1e-6f);
    EXPECT_NEAR(dz, 7 * 0.002f, 1e-6f);
    pf::scriptRandom({14, 27});  // 14 % 14 and 27 % 14: the same two ends
    dx = 1, dz = 0;
    aimShot(dx, dz, true);
    EXPECT_NEAR(dx, 1 - 6 * 0.002f, 1e-6f);
    EXPECT_NEAR(dz, 7 * 0.002f, 1e-6f);
    dx = 1, dz = 0;
    // The rifle has no handicap, so at skill 100 nothing is missing and the range holds a single
    // value: any roll leaves the direction as it was.
    pf::scriptRandom({12345, 321});
    aimShot(dx, dz, false);
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dz, 0);
    gEffectiveSkill = 130;  // no range below nothing
    aimShot(dx, dz, false);
    EXPECT_EQ(dz, 0);
}

TEST_F(Player, FirstPressRaisesShotFollowsLowerAfterSevenSeconds) {
    arm(1, 10, 0);  // skill 0: 1.5 s between shots
    app.mouseButtons = 1;
    frames(1);
    EXPECT_TRUE(gWeaponRaised);
    EXPECT_EQ(torso(), 7);
    EXPECT_EQ(gPistolClip, 10);
    frames(13);  // 0.65 s
    EXPECT_EQ(gPistolClip, 10);
    // Fired by 0.75 s, although the interval at this skill is 1.5 s: the first shot after a raise
    // waits for the raise and not for the full interval.
    frames(2);
    EXPECT_EQ(gPistolClip, 9);
    EXPECT_TRUE(gUnsteady);
    app.mouseButtons = 0;
    // 6.85 s of frames, and four more make 7.05 s. The seven seconds run from the shot, not from
    // the raise.
    frames(137);
    EXPECT_TRUE(gWeaponRaised);
    frames(4);
    EXPECT_FALSE(gWeaponRaised);
    EXPECT_EQ(torso(), 12);
    app.mouseButtons = 1;
    frames(1);
    EXPECT_TRUE(gWeaponRaised);
    EXPECT_EQ(gPistolClip, 9) << "the next press only raises";
}

// At skill 81 to 100 the pistol's interval is below the 0.7 s of a raise.
TEST_F(Player, TopSkillPistolFiresSixTenthsAfterARaise) {
    gEffectiveSkill = 90;
    arm(1, 10, 0);
    app.mouseButtons = 1;
    frames(1);
    // Here the interval of 0.6 s decides. Taken with the test before, the first shot after a raise
    // comes after the shorter of the raise and the interval.
    frames(11);  // 0.55 s
    EXPECT_EQ(gPistolClip, 10);
    frames(2);
    EXPECT_EQ(gPistolClip, 9);
}

// A shot keeps the player unsteady for a full second, twice as long as a stop does.
TEST_F(Player, SteadyOneSecondAfterAShot) {
    fireOnce(2, 5, 0);
    ASSERT_EQ(gRifleClip, 4);
    EXPECT_LT(body_->head->turnAboutY, -0.05f) << "the kick lifts the view";
    app.mouseButtons = 0;
    frames(18);  // 0.95 s since the shot
    EXPECT_TRUE(gUnsteady);
    frames(2);
    EXPECT_FALSE(gUnsteady);
}

// The kick comes once a shot: the same rolls turn the view as far at any frame rate.
TEST_F(Player, AShotKicksTheSameAngleAtAnyFrameRate) {
    float yaw[2], pitch[2];
    const int rates[2] = {30, 120};
    for (int k = 0; k < 2; ++k) {
        placePlayer(0, 0);
        body_->head->turnY(-body_->head->turnAboutY, 10, -10);
        // The kick draws random numbers, so the generator is seeded alike before each shot; any
        // difference left then comes from the frame rate.
        pf::srand(7);
        fireOnce(2, 5, 0, 1.0f / float(rates[k]));
        ASSERT_EQ(gRifleClip, 4);
        yaw[k] = std::atan2(body_->m[2], body_->m[0]);
        pitch[k] = body_->head->turnAboutY;
        app.mouseButtons = 0;
    }
    EXPECT_LT(pitch[0], -0.05f) << "the kick lifts the view";
    EXPECT_NEAR(yaw[0], yaw[1], 1e-5f);
    EXPECT_NEAR(pitch[0], pitch[1], 1e-5f);
}

TEST_F(Player, ReloadFillsTheClip) {
    struct Case {
        int weapon, clip, spare, clipAfter, spareAfter;
        bool starts;
    };
    // A reload moves the smaller of the room in the clip and the spare rounds. The rifle with 1 of
    // 5 takes 4 from 30 and leaves 26; the pistol with 2 of 10 and only 3 spare ends at 5 with
    // none left. A full clip or no spare rounds starts nothing.
    const Case cases[] = {{1, 0, 30, 10, 20, true},
                          {2, 1, 30, 5, 26, true},
                          {1, 2, 3, 5, 0, true},
                          {2, 5, 9, 5, 9, false},
                          {1, 4, 0, 4, 0, false}};
    frames(1);  // standing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon * 100 + c.clip);
        gReloading = false;
        arm(c.weapon, c.clip, c.spare);
        gReloadRequested = true;
        frames(1);
        // The request is used up even when no reload starts, so it cannot take effect later by
        // surprise.
        EXPECT_FALSE(gReloadRequested);
        EXPECT_EQ(bool(gReloading), c.starts);
        if (c.starts) {
            EXPECT_EQ(torso(), 9);
        }
        frames(18);  // 0.95 s
        EXPECT_EQ(bool(gReloading), c.starts);
        frames(3);
        EXPECT_FALSE(gReloading);
        EXPECT_EQ(c.weapon == 1 ? gPistolClip : gRifleClip, c.clipAfter);
        EXPECT_EQ(c.weapon == 1 ? gPistolAmmo : gRifleAmmo, c.spareAfter);
    }
}

TEST_F(Player, EmptyClipWithTheButtonHeldReloads) {
    fireOnce(1, 1, 4);
    EXPECT_EQ(gPistolClip, 0);
    // The button is still down from the shot, and that alone starts the reload, with no request
    // made.
    frames(1);
    EXPECT_TRUE(gReloading);
    frames(21);
    EXPECT_EQ(gPistolClip, 4);
    EXPECT_EQ(gPistolAmmo, 0);
}

// On the run a reload lasts past its second until the legs reach frame 156, so that the torso
// takes up its running animation in step with them.
TEST_F(Player, RunningReloadEndsOnTheSyncFrame) {
    arm(1, 0, 10);
    app.keys['W'] = 1;
    frames(1);
    ASSERT_EQ(body_->animation, 8);
    gReloadRequested = true;
    // Stays negative if the reload never ends within the loop's 2.4 s, and then the assertion
    // below fails.
    float ended = -1;
    for (int i = 0; i < 120 && ended < 0; ++i) {
        frames(1, 0.02f);
        if (!gReloading) ended = gElapsedTime;
    }
    ASSERT_GT(ended, 1.0f);
    EXPECT_EQ(body_->currentFrame, 156);
    EXPECT_EQ(torso(), 6);
    EXPECT_EQ(gPistolClip, 10);
}

TEST_F(Player, RunningLowersOnTheSyncFrame) {
    arm(2, 5, 0);
    app.keys['W'] = 1;
    app.mouseButtons = 1;
    frames(1);  // raised, running
    // Released after one frame, so the press has only raised the weapon and the seven seconds run
    // from the raise.
    app.mouseButtons = 0;
    ASSERT_TRUE(gWeaponRaised);
    frames(349, 0.02f);  // 6.98 s
    EXPECT_TRUE(gWeaponRaised);
    float lowered = -1;
    for (int i = 0; i < 60 && lowered < 0; ++i) {
        frames(1, 0.02f);
        if (!gWeaponRaised) lowered = gElapsedTime;
    }
    ASSERT_GT(lowered, 0.0f);
    EXPECT_EQ(body_->currentFrame, 156);
    EXPECT_EQ(torso(), 6);
}

// The free view stops the legs while the moving flag stays set.
TEST_F(Player, ReloadWithStandingLegsEndsAfterASecond) {
    arm(1, 0, 10);
    // The moving flags say he walks while the legs hold the standing animation. Waiting for the
    // running legs' sync frame would never end here, so the reload has to finish by its time
    // alone.
    gPlayerMoving = true;
    gMoveAnimationSet = true;
    scene.player.walking = true;
    body_->startAnimation(15, false);
    scene.flyView = true;
    gReloadRequested = true;
    frames(21);
    EXPECT_FALSE(gReloading);
    EXPECT_EQ(gPistolClip, 10);
}

// ---- whom a shot hits -----------------------------------------------------------

class PlayerShot : public Player {
protected:
    // Fires one rifle shot straight ahead from the origin.
    void shoot(int skill = 100) {
        placePlayer(0, 0);
        gEffectiveSkill = gShootingSkill = skill;
        // Gives an undeflected shot at any skill used here: at 80 the range is 13 and its half 6,
        // and a roll of 6 shifted down by 6 is 0. Both axes get the same roll.
        const int h = int((100 - skill) / 1.5) / 2;  // the middle of the spread
        pf::scriptRandom({h, h});
        fireOnce(2, 5, 0, 0.02f);
        app.mouseButtons = 0;
    }
    // The vector owns the targets through pointers, so the references returned stay good as it
    // grows; the list only borrows them.
    Target& add(int list, const char* name, float x, float z) {
        targets.push_back(std::make_unique<Target>(journal, name, lists.all, x, z));
        lists.lists[list].add(targets.back().get());
        return *targets.back();
    }
    std::vector<std::unique_ptr<Target>> targets;
};

// The near one at z -5 and the far one at z 5 both lie close enough to the line to be hit, while
// 40 aside is a miss. The walled one is straight ahead but behind the wall at 600.
TEST_F(PlayerShot, NearestInLineIsHitNotBehindAWall) {
    frames(2);
    add(kRoamingList, "far", 400, 5);
    add(0, "aside", 200, 40);
    add(0, "near", 200, -5);
    add(0, "walled", 800, 0);
    // The lists may hold empty entries, and the search for a target has to step over this one.
    lists.lists[0].add(nullptr);
    shoot();
    EXPECT_EQ(gRifleClip, 4);
    EXPECT_EQ(journal.starting("near.onHit").size(), 1u);
    EXPECT_EQ(journal.starting("far.onHit").size(), 0u);
    EXPECT_EQ(journal.starting("walled.onHit").size(), 0u);
    EXPECT_EQ(journal.starting("aside.onHit").size(), 0u);
    for (const char* who : {"far", "aside", "walled"})
        EXPECT_EQ(journal.starting(std::string(who) + ".hearShot").size(), 1u) << who;
    journal.clear();
    // Index 2 by the order of adding: far, aside, near, walled.
    targets[2]->dead = 1;  // the near one lies dead: the far one is next
    shoot();
    EXPECT_EQ(journal.starting("far.onHit").size(), 1u);
}

TEST_F(PlayerShot, KillGainsSkill) {
    gKillSkillGain = 5;
    gPoliceKillSkillGain = 10;
    struct Case {
        bool policeman, dies;
        int skill, energy, shooting, effective;
    };
    // An ordinary kill adds 5 and a policeman 10, held at 100 where 95 would reach 105. With no
    // energy the shooting skill still rises from 60 to 65 but the effective skill stays at 60, and
    // a hit that does not kill adds nothing.
    const Case cases[] = {{false, true, 80, 50, 85, 85},
                          {true, true, 80, 50, 90, 90},
                          {true, true, 95, 50, 100, 100},
                          {false, true, 60, 0, 65, 60},
                          {false, false, 60, 50, 60, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill * 10 + c.policeman);
        Target& t = add(0, "victim", 300, 0);
        t.isPoliceman = c.policeman;
        t.dies = c.dies;
        gPlayerEnergy = c.energy;
        shoot(c.skill);
        EXPECT_EQ(journal.starting("victim.onHit").size(), 1u);
        journal.clear();
        EXPECT_EQ(gShootingSkill, c.shooting);
        EXPECT_EQ(gEffectiveSkill, c.effective);
        // Takes the victim off the list so that the next one stands alone in the line of fire; the
        // vector keeps him alive until the test ends.
        lists.lists[0].clear();
    }
}

// ---- the player hit -------------------------------------------------------------

TEST_F(Player, HitDamageByDistanceAndWeapon) {
    struct Case {
        bool pistol;
        float distance;
        int roll, damage;
    };
    // Damage does not simply fall with distance: with a roll of 0 the pistol does 20 from 100, 10
    // from 500 and 15 from 2000. The rifle does 60, 40 and 30 from 80, 200 and 1500.
    const Case cases[] = {
        {true, 100, 0, 20},   {true, 100, 5, 30},   {true, 500, 0, 10},   {true, 500, 10, 20}, {true, 2000, 0, 15},
        {false, 80, 0, 60},   {false, 80, 10, 70},  {false, 80, 20, 80},  {false, 200, 0, 40}, {false, 200, 15, 60},
        {false, 1000, 5, 40}, {false, 1500, 0, 30}, {false, 1500, 5, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pistol) + " " + std::to_string(c.distance));
        gPlayerHealth = 100;
        clearStatus(1);
        // Two numbers are drawn for a hit and the damage uses the second, so the first may be
        // anything.
        pf::scriptRandom({7777, c.roll});
        playerHit(M3tVectorf(c.distance, 30, 0), c.pistol);
        EXPECT_EQ(gPlayerHealth, 100 - c.damage);
        EXPECT_EQ(gLastShotAtPlayer.x, c.distance);
        EXPECT_TRUE(gStatusSticky);
    }
}

TEST_F(Player, FatalHitFallsByBearingAndIsTheLast) {
    struct Case {
        float yaw, x, z;  // the body turned by yaw
        int fall;
    };
    // The last: facing at 3 rad and the shooter 0.3 rad beyond, across the fold.
    const Case cases[] = {{0, 300, 10, 0},
                          {0, -300, 10, 2},
                          {0, -300, -10, 2},
                          {0, 10, -300, 0},
                          {3.0f, 300 * std::cos(3.3f), 300 * std::sin(3.3f), 0}};
    for (const Case& c : cases) {
        placePlayer(0, 0);
        // A yaw of 3 with the shooter at 3.3 has him 0.3 off the front. As an angle between -pi
        // and pi 3.3 reads as about -2.98, so a plain difference would be near -6; folded back it
        // is 0.3 again, and he falls as from a hit in front.
        body_->rotateY(-c.yaw);
        gPlayerDead = false;
        // Less than the 30 a rifle does at the least in the damage table, so the hit takes more
        // than is left and the health has to stop at 0.
        gPlayerHealth = 20;
        clearStatus(1);
        showMessage(1, 1, -1, -1, -1);  // the death shows over it
        const std::string before = gStatusText;
        pf::scriptRandom({0, 20});
        playerHit(M3tVectorf(c.x, 30, c.z), false);
        EXPECT_NE(gStatusText, before);
        EXPECT_EQ(gPlayerHealth, 0) << "never below 0";
        EXPECT_TRUE(gPlayerDead);
        EXPECT_EQ(body_->animation, c.fall) << c.x << " " << c.z;
        EXPECT_EQ(torso(), c.fall);
    }
    const std::string last = gStatusText;
    const float lastShot = gLastShotAtPlayer.x;
    // Standing is set by hand as a marker: a second fall would replace it.
    body_->startAnimation(15, false);
    playerHit(M3tVectorf(5, 30, 5), true);
    EXPECT_EQ(body_->animation, 15) << "a dead player takes no hit";
    EXPECT_EQ(gLastShotAtPlayer.x, lastShot);
    EXPECT_EQ(gStatusText, last);
}

}  // namespace
