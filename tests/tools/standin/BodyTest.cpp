// The people and the weapons of the stand-in archive, loaded and drawn as the
// game loads and draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "core/GLFrame.h"
#include "core/GLMaterial.h"
#include "tests/support/Offscreen.h"
#include "tests/tools/standin/GameContext.h"
#include "tests/tools/standin/StandinArchive.h"
#include "world/BotLoader.h"
#include "world/GLBone.h"
#include "world/GLBot.h"
#include "world/ModelLoader.h"

namespace {

constexpr int kSize = 192;
// The run's index in the legs' animation table, and a frame that has to lie within that
// animation's range. Renumbering the table means changing both.
constexpr int kRunAnimation = 8, kRunSyncFrame = 156;

// An offscreen window set up as the renderer sets it up, a camera a little
// above a body's head looking at it from ahead and to its left, and one light.
class StandinBodies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        const test::StandinArchive& archive = test::StandinArchive::get();
        ASSERT_TRUE(archive.ok()) << archive.error();
        zip_ = archive.open();
        // The clock is a global that outlives a test, and the tests here leave it at various
        // times, so each one starts it again from 0.
        gElapsedTime = 0;
    }
    // Collects a GL error from anywhere in the test. The context is a member of the fixture, so it
    // still exists at this point.
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    std::unique_ptr<GLBot> body(const char* name, bool ownScratch = false) {
        return std::unique_ptr<GLBot>(loadBot(*zip_, name, ownScratch));
    }
    std::unique_ptr<GLModel> weapon(const char* name, const char* skin) {
        return std::unique_ptr<GLModel>(loadModel(*zip_, name, skin, nullptr, false));
    }

    // Bodies stand with z up and face +x; the view sees them from ahead and to their left.
    std::vector<test::Rgba> drawn(GLBot& bot) {
        glViewport(0, 0, kSize, kSize);
        // isBackground depends on this colour: times 255 it gives about 115, 128 and 140. Change
        // the two together.
        glClearColor(0.45f, 0.5f, 0.55f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(50, 1, 10, 500);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(95, 72, 36, 0, 0, 13, 0, 0, 1);
        const float light[4] = {0.5f, 0.3f, 0.8f, 0}, white[4] = {1, 1, 1, 1}, dim[4] = {0.35f, 0.35f, 0.35f, 1};
        // GL transforms a light's position by the modelview matrix current at this call, so it has
        // to follow gluLookAt for the light to stay fixed relative to the body. The fourth
        // component of 0 makes it a direction, not a point.
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
        glEnable(GL_LIGHT0);
        // Tests that want motion change only the clock between pictures, so drawing itself has to
        // bring the frames up to date.
        bot.draw(context_.camera());
        glDisable(GL_LIGHT0);
        return test::readPixels(kSize, kSize);
    }

    std::unique_ptr<DRZipFile> zip_;

private:
    test::GameContext context_{kSize, kSize};
};

// Allows each channel to be off by 2, which covers rounding of the clear colour. A body pixel that
// happens to be this close counts as background too.
bool isBackground(const test::Rgba& p) {
    return std::abs(p.r - 115) < 3 && std::abs(p.g - 128) < 3 && std::abs(p.b - 140) < 3;
}

struct BodyCase {
    const char* what;
    const char* definition;
};

// gtest finds this by argument-dependent lookup, so it has to stay in BodyCase's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.what; }

// Adds the parameter to the shared fixture, so each TEST_P below runs once for every body in the
// list, while the TEST_F cases keep using the plain fixture.
class EveryBody : public StandinBodies, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(EveryBody, LoadsWithTheDefaultTableAndItsTags) {
    auto bot = body(GetParam().definition);
    ASSERT_TRUE(bot);
    ASSERT_TRUE(bot->torso && bot->head);
    // The counts are fatal checks because later tests index these tables by fixed numbers, such as
    // 8 for the run.
    ASSERT_EQ(bot->bone->animationCount, 18);
    ASSERT_EQ(bot->torso->bone->animationCount, 13);
    EXPECT_EQ(bot->animation, 15) << "standing";
    EXPECT_EQ(bot->torsoAnimation(), 11);
    // The engine trusts the table: every range lies inside its model.
    for (const GLBone* bone : {bot->bone, bot->torso->bone})
        for (int i = 0; i < bone->animationCount; ++i) {
            // last may be negative, so its magnitude is taken as the frame number. With 200
            // frames, 199 and -199 pass and 200 does not.
            const GLAnimationRange& a = bone->animations[i];
            EXPECT_GE(a.first, 0) << "animation " << i;
            EXPECT_LT(std::abs(a.last), bone->frameCount) << "animation " << i;
            EXPECT_LE(a.first, std::abs(a.last)) << "animation " << i;
        }
    ASSERT_NE(bot->material, nullptr);
    EXPECT_NE(bot->material->texture, nullptr) << "the skin loads";
    // The same pointer, not merely an equal skin: legs, torso and head share one material.
    EXPECT_EQ(bot->torso->material, bot->material);
    EXPECT_EQ(bot->head->material, bot->material);

    EXPECT_GE(bot->tagIndex("tag_torso"), 0);
    EXPECT_GE(bot->torso->tagIndex("tag_head"), 0);
    EXPECT_GE(bot->torso->tagIndex("tag_weapon"), 0);
    // The muzzle tags stand in for a weapon's when the hand holds none.
    M3tMatrixf head, hand, gun;
    // tag_head and tag_weapon belong to the torso, yet the whole body is asked, so the lookup has
    // to go on into the attached parts. Element 14 of the matrix is the tag's height.
    ASSERT_TRUE(bot->tagMatrix("tag_head", head));
    ASSERT_TRUE(bot->tagMatrix("tag_weapon", hand));
    ASSERT_TRUE(bot->tagMatrix("tag_gun", gun));
    EXPECT_TRUE(bot->tagMatrix("tag_rifle", gun));
    EXPECT_GT(head.m[14], 35) << "the neck at shoulder height";
    EXPECT_LT(head.m[14], 50);
    EXPECT_LT(hand.m[14], head.m[14] - 12) << "the hand below the shoulders";
}

TEST_P(EveryBody, RunsThroughTheFrameThePlayerWaitsFor) {
    auto bot = body(GetParam().definition);
    ASSERT_TRUE(bot);
    // Unlike the table check above, last is used with its sign here, so the run must have a
    // positive one.
    const GLAnimationRange run = bot->bone->animations[kRunAnimation];
    EXPECT_LE(run.first, kRunSyncFrame);
    EXPECT_GE(run.last, kRunSyncFrame);
    EXPECT_GT(run.loop, 0) << "a cycle";
    // Three seconds at 60 frames a second: once the legs have blended into
    // the cycle they stay in it and come by the frame again and again.
    bot->startAnimation(kRunAnimation, false);
    // previous starts at -1, which is no frame, so that the first sight of the awaited frame
    // counts.
    int passes = 0, previous = -1;
    bool inCycle = false;
    for (int step = 1; step <= 180; ++step) {
        gElapsedTime = float(step) / 60;
        bot->advanceAnimation();
        ASSERT_EQ(bot->animation, kRunAnimation);
        // Stays true once the legs first show the run's first frame. Before that they may show
        // frames outside the range while blending, so the range is not checked yet.
        inCycle = inCycle || bot->currentFrame == run.first;
        if (inCycle) {
            EXPECT_GE(bot->currentFrame, run.first);
            EXPECT_LE(bot->currentFrame, run.last);
        }
        // Counts arrivals, not steps, since a frame can last several steps: 155, 156, 156, 157 is
        // one pass.
        passes += bot->currentFrame == kRunSyncFrame && previous != kRunSyncFrame;
        previous = bot->currentFrame;
    }
    // Four arrivals span three full cycles, so a cycle has to take less than a second.
    EXPECT_GE(passes, 4);
}

TEST_P(EveryBody, StandsForItsPicture) {
    auto bot = body(GetParam().definition);
    ASSERT_TRUE(bot);
    const std::vector<test::Rgba> pixels = drawn(*bot);
    // Written before the checks, so the picture is there to look at when they fail.
    test::savePicture(std::string("standin-body-") + GetParam().what, kSize, kSize);
    int covered = 0;
    // Each channel is cut to 8 levels so that slight shading does not count as new colours: (200,
    // 130, 60) becomes 6, 4, 1 and the key 6 * 64 + 4 * 8 + 1 = 417.
    std::set<int> colours;
    for (const test::Rgba& p : pixels)
        if (!isBackground(p)) ++covered, colours.insert((p.r / 32) * 64 + (p.g / 32) * 8 + p.b / 32);
    EXPECT_GT(covered, kSize * kSize / 25) << "the body fills its part of the picture";
    EXPECT_GE(colours.size(), 6u) << "skin, clothes and hair in their colours";
}

// The last argument turns what into the end of the test's name, so each must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Standin, EveryBody,
                         ::testing::Values(BodyCase{"player", "models/player/player.mdl"},
                                           BodyCase{"man", "models/man/man.mdl"},
                                           BodyCase{"woman", "models/woman/woman.mdl"},
                                           BodyCase{"barman", "models/barman/barman.mdl"},
                                           BodyCase{"policeman", "models/policeman/policeman.mdl"},
                                           BodyCase{"skinhead", "models/skinhead/skinhead.mdl"},
                                           BodyCase{"draxo", "models/draxo/draxo.mdl"}),
                         [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.what); });

// The flash goes 30 units along the muzzle tag's x axis: ahead of the body,
// at the height of the raised weapon, with the weapon hung in the hand or not.
TEST_F(StandinBodies, WeaponsCarryTheirMuzzles) {
    // aim is the torso animation that raises the weapon, and tag the muzzle tag looked up both on
    // the weapon and on the body.
    const struct {
        const char *model, *skin, *tag;
        int aim;
    } weapons[] = {{"models/pistol/pistol.md3", "models/pistol/blackmetal.jpg", "tag_gun", 7},
                   {"models/rifle/rifle.md3", "models/rifle/blackmetal.jpg", "tag_rifle", 8}};
    for (const auto& w : weapons) {
        SCOPED_TRACE(w.model);
        auto gun = weapon(w.model, w.skin);
        ASSERT_TRUE(gun);
        EXPECT_GE(gun->tagIndex(w.tag), 0);
        ASSERT_NE(gun->material, nullptr);
        EXPECT_NE(gun->material->texture, nullptr);

        auto bot = body("models/player/player.mdl", true);
        ASSERT_TRUE(bot);
        // The pass before left the clock at 2. Back at 0, the aim starts there and has run for two
        // seconds when the tags are read.
        gElapsedTime = 0;
        bot->torso->startAnimation(w.aim, false);
        gElapsedTime = 2;  // the aim has settled
        M3tMatrixf bare, held;
        // With the hand empty this comes from the body's own muzzle tag; once the weapon is
        // attached, the same name has to give the same place.
        ASSERT_TRUE(bot->tagMatrix(w.tag, bare));
        bot->torso->attach("tag_weapon", gun.get());
        ASSERT_TRUE(bot->tagMatrix(w.tag, held));
        // gun is still owned by this test, so the body lets go of it before either is destroyed.
        bot->torso->attach("tag_weapon", nullptr);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(bare.m[i], held.m[i], 0.02f) << "element " << i;
        // Elements 0 to 2 are the tag's x axis and 12 to 14 its position. A muzzle at x 12 with an
        // axis of 0.95 puts the flash at 12 + 28.5 = 40.5, inside the limits below.
        const float flashX = held.m[12] + 30 * held.m[0], flashZ = held.m[14] + 30 * held.m[2];
        // The axis has length 1, so 0.9 allows about 25 degrees away from straight ahead.
        EXPECT_GT(held.m[0], 0.9f) << "the weapon points ahead";
        EXPECT_GT(flashX, 25) << "in front of the hands";
        EXPECT_LT(flashX, 60) << "at the barrel's end, not far beyond";
        EXPECT_GT(flashZ, 20);
        EXPECT_LT(flashZ, 50);
    }
}

TEST_F(StandinBodies, WalkingMovesPixels) {
    auto bot = body("models/man/man.mdl");
    ASSERT_TRUE(bot);
    bot->startAnimation(7, false);
    bot->torso->startAnimation(6, false);
    std::vector<test::Rgba> previous = drawn(*bot);
    for (int step = 1; step <= 10; ++step) {
        gElapsedTime = float(step) / 10;
        const std::vector<test::Rgba> now = drawn(*bot);
        int changed = 0;
        for (size_t i = 0; i < now.size(); ++i)
            changed += std::abs(now[i].r - previous[i].r) + std::abs(now[i].g - previous[i].g) > 24;
        EXPECT_GT(changed, 200) << "at " << gElapsedTime << " s";
        // Each picture is compared with the one a tenth of a second earlier, not with the first,
        // so a walk that freezes halfway fails.
        previous = now;
    }
    test::savePicture("standin-walking", kSize, kSize);
}

// The civilians' torso motions 9 (a gesture), 10 (arms up) and 11 (at rest),
// each drawn at its middle frame and kept as a picture; none looks like the
// plain stand.
TEST_F(StandinBodies, CiviliansGestureWithEmptyHands) {
    for (const char* kind : {"man", "woman"}) {
        // The joined string is a temporary that lasts until the end of this statement, long enough
        // for the load.
        auto bot = body((std::string("models/") + kind + "/" + kind + ".mdl").c_str());
        ASSERT_TRUE(bot);
        gElapsedTime = 0;
        // Only the torso's animation is chosen, here and in the loop, so the stand to compare with
        // differs from the gestures by that choice and the time.
        bot->torso->startAnimation(12, false);
        const std::vector<test::Rgba> standing = drawn(*bot);
        for (int torso : {9, 10, 11}) {
            SCOPED_TRACE(std::string(kind) + " torso " + std::to_string(torso));
            // The clock goes back before the start so that 0.45 is the time since this motion
            // began, whichever motion came before.
            gElapsedTime = 0;
            bot->torso->startAnimation(torso, false);
            gElapsedTime = 0.45f;
            const std::vector<test::Rgba> now = drawn(*bot);
            test::savePicture(std::string("standin-") + kind + "-torso-" + std::to_string(torso), kSize, kSize);
            int changed = 0;
            for (size_t i = 0; i < now.size(); ++i)
                changed += std::abs(now[i].r - standing[i].r) + std::abs(now[i].g - standing[i].g) > 24;
            EXPECT_GT(changed, 150) << "the arms are not where the stand holds them";
        }
    }
}

}  // namespace
