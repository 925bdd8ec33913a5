// A whole game on the headless backend with the build's stand-in archive,
// played to 09:00 of the first day: the town's people are on screen. The
// camera is put in front of each character and the frame read back, then read
// again with the character's body taken out of the world (and those near him
// out of both): the two differ for
// everyone out in the street and for the dead, and not for those inside;
// and someone who steps between the follow camera and the player is left out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIHuman.h"
#include "core/GLCamera.h"
#include "core/GLFrame.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "game/ProgramState.h"
#include "platform/Headless.h"
#include "tests/gamekit/Frames.h"
#include "tests/support/Offscreen.h"
#include "town/GameState.h"
#include "world/GLBot.h"
#include "world/GLBsp.h"
#include "world/GLWorld.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

class CharactersOnScreen : public ::testing::Test {
protected:
    Kob_Draxo* app = nullptr;
    gamekit::FrameClock clock;

    void SetUp() override {
        resetProgramState();
        gElapsedTime = 0;
        gLastCounter = 0;
        pf::headless::scriptDialog([](pf::WindowHandle dialog) {
            EXPECT_TRUE(pf::headless::pressDialogItem(dialog, 1001));  // normal
            EXPECT_TRUE(pf::headless::pressDialogItem(dialog, 1));
        });
        gArchiveName = SALLOWMERE_STANDIN_ARCHIVE;
        app = makeApplication();
        app->width = app->displayWidth = kWidth;
        app->height = app->displayHeight = kHeight;
        ASSERT_TRUE(app->createWindow());
        clock.frame(app, 0);
        scene = dynamic_cast<MainScene*>(app->scenes.at(1));
        ASSERT_TRUE(scene && scene->entered);
    }
    void TearDown() override {
        if (!app) return;
        app->shutdown();
        app->killWindow();
        delete app;
        app = nullptr;
        gArchiveName = "Kob_Draxo.pk3";
    }

    void playTo(int day, int hour) {
        for (int n = 0; n < 20000 && !(gDay > day || (gDay == day && gHour >= hour)); ++n) clock.frame(app, 0.09);
    }

    std::vector<AIHuman*> everyone() const {
        std::vector<AIHuman*> out;
        for (const HumanList& list : scene->humans)
            for (int i = 0; i < list.count; ++i)
                if (list.data[i] && list.data[i]->body) out.push_back(list.data[i]);
        return out;
    }

    // The camera a little way off the character, clear of the walls, looking
    // at his middle; false when no side leaves room for it.
    bool face(const AIHuman& h) {
        const M3tVectorf target(h.position.x, h.position.y + 10.0f, h.position.z);
        for (int k = 0; k < 8; ++k) {
            const float a = float(k) * 0.785398f;
            M3tVectorf eye(target.x, target.y + 25.0f, target.z);
            const M3tVectorf away(140.0f * std::cos(a), 0.0f, 140.0f * std::sin(a));
            scene->level->moveBox(eye, away, M3tVectorf(3, 3, 3));
            const float dx = eye.x - target.x, dz = eye.z - target.z;
            if (dx * dx + dz * dz < 70.0f * 70.0f) continue;
            look(eye, target);
            return true;
        }
        return false;
    }
    void look(const M3tVectorf& eye, const M3tVectorf& target) {
        GLCamera& c = *app->camera;
        M3tVectorf f(target.x - eye.x, target.y - eye.y, target.z - eye.z);
        f = f * (1.0f / std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z));
        M3tVectorf r(-f.z, 0.0f, f.x);  // f x up, on the ground
        r = r * (1.0f / std::sqrt(r.x * r.x + r.z * r.z));
        const M3tVectorf u(r.y * f.z - r.z * f.y, r.z * f.x - r.x * f.z, r.x * f.y - r.y * f.x);
        const float m[16] = {r.x, r.y, r.z, 0, u.x, u.y, u.z, 0, f.x, f.y, f.z, 0, eye.x, eye.y, eye.z, 1};
        for (int i = 0; i < 16; ++i) c.m[i] = m[i];
    }
    std::vector<test::Rgba> render() {
        app->renderFrame();
        return test::readPixels(kWidth, kHeight);
    }
    static bool takeOut(GLWorld& world, GLObject* body) {
        return world.opaqueObjects.remove(body) || world.transparentObjects.remove(body);
    }
    // The frame as the game draws it, and the frame with the body taken out
    // of the world (whatever its own flags say): how many pixels differ.
    // Whoever stands near him is out of both, so that nobody hides him.
    int bodyPixels(AIHuman& h, const std::vector<AIHuman*>& people) {
        GLWorld& world = *app->world;
        std::vector<GLObject*> near;
        for (AIHuman* other : people)
            if (other != &h && other->isWithinBox(h.position, 150.0f) && takeOut(world, other->body))
                near.push_back(other->body);
        const std::vector<test::Rgba> with = render();
        EXPECT_TRUE(takeOut(world, h.body)) << h.name << "'s body is in the world";
        const std::vector<test::Rgba> without = render();
        world.addObject(h.body);
        for (GLObject* body : near) world.addObject(body);
        int differ = 0;
        for (size_t i = 0; i < with.size(); ++i)
            differ += with[i].r != without[i].r || with[i].g != without[i].g || with[i].b != without[i].b;
        return differ;
    }

    MainScene* scene = nullptr;
};

TEST_F(CharactersOnScreen, InTheStreetAndDeadShownInsideNot) {
    playTo(1, 9);
    ASSERT_EQ(gDay, 1);
    ASSERT_EQ(gHour, 9);
    ASSERT_FALSE(gPlayerDead);
    const std::vector<AIHuman*> people = everyone();
    ASSERT_EQ(people.size(), 200u);

    int street = 0, inside = 0, unseen = 0;
    AIHuman* victim = nullptr;
    for (AIHuman* h : people) {
        ASSERT_FALSE(h->dead) << h->name;
        if (!face(*h)) {
            ++unseen;
            continue;
        }
        const int pixels = bodyPixels(*h, people);
        if (h->active) {
            ++street;
            EXPECT_GT(pixels, 20) << h->name << " in the street at " << h->position.x << ", " << h->position.z;
            if (!victim && h->district == 0 && !h->isHunter && !h->isBarman) victim = h;
        } else {
            ++inside;
            EXPECT_EQ(pixels, 0) << h->name << " is inside, yet drawn at " << h->position.x << ", " << h->position.z;
        }
    }
    EXPECT_GT(street, 100) << "at nine most are out";
    EXPECT_GT(inside, 0) << "some have gone in";
    EXPECT_LT(unseen, 5) << "nearly everyone stands where a camera fits";

    // Shot dead by the player, he lies where he fell and is drawn there.
    ASSERT_NE(victim, nullptr);
    for (int i = 0; i < 10 && !victim->dead; ++i) victim->onHit(gPlayerPos, false, nullptr);
    ASSERT_TRUE(victim->dead);
    for (int i = 0; i < 40; ++i) clock.frame(app, 0.05);
    EXPECT_FALSE(victim->active);
    ASSERT_TRUE(face(*victim));
    EXPECT_GT(bodyPixels(*victim, people), 20) << "the dead lie where they fell";
}

// The player stands on the open ground of the gym facing east, the follow
// camera 90 behind him; someone steps in between. He is left out of the frame
// the game draws, which is then the frame without him, and the player shows.
TEST_F(CharactersOnScreen, SomeoneBetweenTheCameraAndThePlayerLeavesHimInSight) {
    ASSERT_TRUE(gPlayerModel && gPlayerModel->head);
    gPlayerPos.x = 5950, gPlayerPos.z = -643;
    gPlayerModel->m[12] = gPlayerPos.x, gPlayerModel->m[14] = gPlayerPos.z;
    const M3tVectorf facing(gPlayerModel->m[0], 0, gPlayerModel->m[2]);
    gPlayerModel->rotateY(std::atan2(facing.z, facing.x));  // to face +x
    for (int i = 0; i < 3; ++i) clock.frame(app, 0.05);
    ASSERT_NEAR(app->camera->m[12], gPlayerPos.x - 90, 1.0f) << "the camera is behind him in the open";

    AIHuman* between = nullptr;
    for (AIHuman* h : everyone())
        if (h->active && !h->dead && !h->isHunter) between = h;
    ASSERT_NE(between, nullptr);
    between->position.set(gPlayerPos.x - 45, 30, gPlayerPos.z);
    between->body->m[12] = between->position.x, between->body->m[13] = 30, between->body->m[14] = gPlayerPos.z;
    clock.frame(app, 0);
    ASSERT_NEAR(between->body->m[12], gPlayerPos.x - 45, 0.5f) << "he stays put for the frame";

    GLWorld& world = *app->world;
    const std::vector<test::Rgba> drawn = render();
    ASSERT_TRUE(takeOut(world, between->body));
    const std::vector<test::Rgba> withoutHim = render();
    ASSERT_TRUE(takeOut(world, gPlayerModel));
    const std::vector<test::Rgba> withoutEither = render();
    world.addObject(between->body);
    world.addObject(gPlayerModel);
    int differ = 0, player = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        differ += drawn[i].r != withoutHim[i].r || drawn[i].g != withoutHim[i].g || drawn[i].b != withoutHim[i].b;
        player +=
            drawn[i].r != withoutEither[i].r || drawn[i].g != withoutEither[i].g || drawn[i].b != withoutEither[i].b;
    }
    EXPECT_EQ(differ, 0) << between->name << " between the camera and the player is drawn";
    EXPECT_GT(player, 500) << "the player shows";
}

}  // namespace
