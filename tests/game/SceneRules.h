// The main scene's rules without its entry: the stand-in player body, the real
// registry's clock, a policeman who can be set after the player, the key table
// of an application that has no window, and the status line read back as the
// texts it shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ai/AIPoliceman.h"
#include "ai/AIPopulation.h"
#include "core/GLApp.h"
#include "core/GLCamera.h"
#include "game/MainScene.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "tests/gamekit/GameTest.h"
#include "tests/gamekit/StandinBodies.h"
#include "tests/support/Offscreen.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGraph.h"
#include "world/GLBot.h"

namespace scenerules {

struct TestApp : GLApp {
    bool initScene() override { return true; }
    void shutdown() override {}
};

// The status line as the table writes text id; the line itself is left as it was.
inline std::string messageText(int id, int a = -1, int b = -1) {
    const std::string shown = gStatusText;
    const uint8_t flags[] = {gStatusShown, gStatusSticky, gPubOfferShown, gStatusAlarm};
    const int64_t expiry = gStatusExpiry;
    gStatusSticky = 0;
    showMessage(id, 0, a, b, -1);
    const std::string text = gStatusText;
    snprintf(gStatusText, sizeof gStatusText, "%s", shown.c_str());
    gStatusShown = flags[0], gStatusSticky = flags[1], gPubOfferShown = flags[2], gStatusAlarm = flags[3];
    gStatusExpiry = expiry;
    return text;
}

// What the status line shows: empty when nothing is up.
inline std::string status() { return gStatusShown ? gStatusText : ""; }

class SceneRules : public gamekit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(context_.ok());
        std::string error;
        body_ = gamekit::standinBody("player", &error);
        ASSERT_TRUE(body_ && body_->torso) << error;
        gPlayerModel = body_.get();
        for (int i = 0; i < kHumanLists; ++i) scene.lists[i] = lists.all[i];
        scene.population = &population;
        scene.camera = &camera;
        applyDifficulty(1);
        gPlayerEnergy = gPlayerMaxEnergy;
        gPlayerHealth = gPlayerMaxHealth = 100;
        gPistolClipSize = 10;
        gRifleClipSize = 5;
        setClock(1, 12);
    }
    void TearDown() override {
        if (body_ && body_->torso) body_->torso->attach("tag_weapon", nullptr);
        gPlayerModel = nullptr;
        GameTest::TearDown();
    }

    // The registry's clock and its copy.
    void setClock(int day, int hour, int minute = 0) {
        population.day = gDay = day;
        population.hour = gHour = hour;
        population.minute = gMinute = minute;
    }
    // Ctrl down, as the window's last message left it.
    static void holdCtrl() {
        pf::headless::postMessage(pf::MSG_KEYDOWN, pf::VK_CONTROL, 0);
        pf::Message m;
        while (pf::peekMessage(m)) {
        }
    }
    // The key as the window enters it, then handed to the scene.
    void press(int key) {
        app.keys[key & 0xFF] = 1;
        scene.keyDown(&app, key);
    }
    // A policeman out on the street with nobody else to chase is after the
    // player; off, he is back inside his station.
    void chase(bool on) {
        if (!chaser_) {
            chaserBody_ = gamekit::bareBody();
            const Place* home = nullptr;
            for (int r = 1; r < kCellsPerSide && !home; ++r)
                for (int c = 1; c < kCellsPerSide && !home; ++c)
                    if (gamekit::cellPlace(0, c, r, kPlaceAccess)) home = gamekit::cellPlace(0, c, r, kPlaceBuilding);
            ASSERT_TRUE(home);
            chaser_ = std::make_unique<AIPoliceman>(nullptr, chaserBody_.get(), "Cop", 0, home->column, home->row,
                                                    nullptr, &population, lists.all, false, 0.0f);
            scene.policemen[0] = chaser_.get();
        }
        chaser_->active = on;
    }
    // One step of the player to (x, z), his height kept.
    void stepTo(float x, float z) {
        gPlayerPos.x = x;
        gPlayerPos.z = z;
        scene.locationTriggers(&app);
    }

    test::OffscreenContext context_{16, 16};
    TestApp app;
    GLCamera camera;
    MainScene scene;
    AIPopulation population{nullptr};
    std::unique_ptr<GLBot> body_;
    std::unique_ptr<GLBot> chaserBody_;
    std::unique_ptr<AIPoliceman> chaser_;
};

}  // namespace scenerules
