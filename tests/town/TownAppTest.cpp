// The town's answers to the engine: the end-of-game question after a frame,
// and the gamma keys by day and night.
#include <gtest/gtest.h>

#include <string>

#include "core/GLFrame.h"
#include "platform/Gamma.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "tests/core/TestApp.h"
#include "town/GameState.h"
#include "town/TownApp.h"

namespace {

using namespace pf;
using pf::headless::boxes;
using App = TownApp<test::TestApp>;

// Each test gets a small window of its own. The five end-of-game flags are globals that outlive
// the app, so they are cleared on both sides of a test; one left set would carry over into the
// next.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        gGameEnded = gPlayerDead = gAntagonistDead = gAntagonistKilledBySkinhead = gAntagonistKilledByPolice = 0;
        app = new App;
        app->width = app->displayWidth = 64;
        app->height = app->displayHeight = 48;
        ASSERT_TRUE(app->createWindow());
    }
    void TearDown() override {
        app->killWindow();
        delete app;
        gGameEnded = gPlayerDead = gAntagonistDead = gAntagonistKilledBySkinhead = gAntagonistKilledByPolice = 0;
    }
    // Runs loop passes as the program does.
    void passes(int n) {
        // last carries over from pass to pass within one call and starts at 0 again with the next
        // call.
        uintptr_t last = 0;
        for (int i = 0; i < n; ++i) framePass(app, last);
    }
    App* app = nullptr;
};

// Key messages go straight to the window procedure, so their effect on gamma and key state can be
// checked on the next line without a loop pass. Daylight and the gamma copy are globals, so they
// are put back to day and 1.0 afterwards.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        gIgnoreNextMouse = 1;
        gDaylight = true;
        app = new App;
        app->width = 200;
        app->height = 100;
        ASSERT_TRUE(app->createWindow());
        app->installScenes({new test::RecordingScene(app->log, "s")});
    }
    void TearDown() override {
        app->killWindow();
        delete app;
        gDaylight = true;
        gGammaCopy = 1.0f;
    }
    LResult send(uint32_t kind, WParam w, LParam l) { return GLWin::windowProc(app->windowHandle, kind, w, l); }
    // Only the repeat bit in l tells a held key from a fresh press.
    void keyDown(int key, bool repeat = false) { send(MSG_KEYDOWN, WParam(key), repeat ? KEY_REPEAT_BIT : 0); }
    App* app = nullptr;
};

}  // namespace

struct EndCase {
    uint8_t antagonistDead, playerDead, bySkinhead, byPolice;
    const char* caption;  // null: no question
    const char* text;
};

class EndOfGame : public Frame, public ::testing::WithParamInterface<EndCase> {};

// With both dead the joint question comes whatever the killer flags say. A skinhead outranks the
// police when both flags are set, and neither flag counts while Draxo lives.
TEST_P(EndOfGame, QuestionFollowsTheFlags) {
    const EndCase& c = GetParam();
    gGameEnded = 1;
    gAntagonistDead = c.antagonistDead;
    gPlayerDead = c.playerDead;
    gAntagonistKilledBySkinhead = c.bySkinhead;
    gAntagonistKilledByPolice = c.byPolice;
    if (!c.caption) {
        passes(3);
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(gGameEnded, 1);  // stays set
        EXPECT_TRUE(app->running);
        return;
    }
    // The answer is queued before the pass, because the box opens and is answered inside it.
    pf::headless::scriptBoxAnswers({pf::ID_NO});
    passes(1);
    // Asserted rather than expected, since the lines below index the first box.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, c.caption);
    EXPECT_EQ(boxes()[0].text, c.text);
    EXPECT_EQ(boxes()[0].flags, unsigned(pf::BOX_YESNOCANCEL | pf::BOX_ICONQUESTION));
    EXPECT_TRUE(boxes()[0].owned);
    // No lets play go on, and the question does not come back by itself.
    EXPECT_EQ(gGameEnded, 0);
    EXPECT_TRUE(app->running);
    passes(3);
    EXPECT_EQ(boxes().size(), 1u);
    // Once the game raises the flag anew, Cancel acts as No and Yes ends the loop.
    gGameEnded = 1;
    pf::headless::scriptBoxAnswers({pf::ID_CANCEL, pf::ID_YES});
    passes(1);
    EXPECT_TRUE(app->running);
    gGameEnded = 1;
    passes(1);
    EXPECT_FALSE(app->running);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndOfGame,
    ::testing::Values(EndCase{1, 1, 1, 1, "     GAME OVER", "Both you and Draxo are dead. Do you wish to quit?"},
                      EndCase{1, 0, 1, 1, "     YOU WIN!", "Draxo got killed by a skinhead.  Do you wish to quit?"},
                      EndCase{1, 0, 0, 1, "     YOU WIN!", "Draxo got killed by police.  Do you wish to quit?"},
                      EndCase{1, 0, 0, 0, "     YOU WIN!", "You killed Draxo!  Do you wish to quit?"},
                      EndCase{0, 1, 1, 0, "     GAME OVER", "You got killed. Do you wish to quit?"},
                      EndCase{0, 0, 1, 1, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(Window, GammaKeysByDayAndNight) {
    GammaRamp ramp;
    ASSERT_TRUE(getGammaRamp(app->deviceContext, ramp));
    for (int i = 0; i < 256; i += 51) EXPECT_EQ(app->savedGammaRamp[0][i], i * 257);  // identity saved at start

    keyDown(VK_F5);
    keyDown(VK_F5, true);
    keyDown(VK_F5, true);  // every repeat darkens again
    // Three steps of 5 percent: 1.05 cubed is about 1.1576. A higher gamma darkens, so the middle
    // entry of the ramp falls below 32768.
    EXPECT_NEAR(app->gamma, 1.05f * 1.05f * 1.05f, 1e-5f);
    EXPECT_FLOAT_EQ(gGammaCopy, app->gamma);
    ASSERT_TRUE(getGammaRamp(app->deviceContext, ramp));
    EXPECT_LT(ramp[1][128], 32768);
    // The top entry is 255 * 256 = 65280, a little under the 65535 of the identity ramp.
    EXPECT_EQ(ramp[2][255], 65280);

    // One step back divides by 1.05, from 1.1576 to 1.1025, and a repeat does so even without a
    // first press of F6.
    keyDown(VK_F6, true);
    EXPECT_NEAR(app->gamma, 1.05f * 1.05f, 1e-5f);

    // At night the keys are still recorded as down but leave gamma exactly as it was. F5 is let go
    // first so that its next press is a fresh one.
    gDaylight = false;
    float before = app->gamma;
    send(MSG_KEYUP, VK_F5, 0);
    keyDown(VK_F5);
    keyDown(VK_F6);
    EXPECT_EQ(app->gamma, before);
    EXPECT_EQ(app->keys[VK_F5], 1);
    EXPECT_EQ(app->keys[VK_F6], 1);
}

// Held down, either key stops at its bound, and the other key walks back from there at once.
TEST_F(Window, GammaKeysStopWithinTheirBound) {
    const struct {
        int key, back;
        float bound;
    } cases[] = {{VK_F6, VK_F5, 0.3f}, {VK_F5, VK_F6, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key == VK_F6 ? "F6" : "F5");
        // The case before leaves gamma near its own bound, so each one starts again from 1.0.
        app->setGamma(1.0f);
        // From 1.0, steps of 5 percent reach 3.0 at the 23rd press and 0.3 at the 25th, so the
        // rest of the 100 push against the bound.
        for (int i = 0; i < 100; ++i) keyDown(c.key, i > 0);
        EXPECT_FLOAT_EQ(app->gamma, c.bound);
        EXPECT_FLOAT_EQ(gGammaCopy, c.bound);
        GammaRamp ramp;
        ASSERT_TRUE(getGammaRamp(app->deviceContext, ramp));
        // The mid grey is still neither white nor black.
        EXPECT_GT(ramp[0][128], 3000);
        EXPECT_LT(ramp[0][128], 62000);
        // One press back gives 0.315 or about 2.857. If the held key had gone on counting past its
        // bound, this press would not show.
        keyDown(c.back);
        EXPECT_NEAR(app->gamma, c.key == VK_F6 ? c.bound * 1.05f : c.bound / 1.05f, 1e-5f);
    }
}
