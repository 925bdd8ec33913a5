/*
 * Drives the application window on the headless backend by passing messages straight to its window
 * procedure, then reads the application's fields, its event log and what the backend recorded. The
 * Window fixture creates a window with one recording scene and takes it down again; the tests of
 * failed creation build their own application instead. Answers to message boxes are scripted
 * before the step that shows the box. State carries over from one message to the next within a
 * test, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "platform/Gamma.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "tests/core/TestApp.h"

namespace {

using namespace pf;

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        // A global flag: setting it here makes the first mouse message of each test the one that
        // is dropped, whatever ran before.
        gIgnoreNextMouse = 1;
        app = new test::TestApp;
        app->width = 200;
        app->height = 100;
        ASSERT_TRUE(app->createWindow());
        // Comes after createWindow, during which initScene runs. The scene keeps a reference to
        // app->log, so it must not be used once app is deleted.
        app->installScenes({new test::RecordingScene(app->log, "s")});
    }
    void TearDown() override {
        app->killWindow();
        delete app;
    }
    // Calls the window procedure directly, so the effect and the result are there on return,
    // without a trip through the message queue.
    LResult send(uint32_t kind, WParam w, LParam l) { return GLWin::windowProc(app->windowHandle, kind, w, l); }
    // repeat sets the bit that marks a key already held; system sends the message kind used for
    // Alt combinations and F10.
    void keyDown(int key, bool repeat = false, bool system = false) {
        send(system ? MSG_SYSKEYDOWN : MSG_KEYDOWN, WParam(key), repeat ? KEY_REPEAT_BIT : 0);
    }
    void mouse(int x, int y, unsigned buttons = 0) { send(MSG_MOUSEMOVE, buttons, makeLParam(x, y)); }
    test::TestApp* app = nullptr;
};

}  // namespace

TEST_F(Window, CreationStateAndTheSizeMessage) {
    EXPECT_TRUE(app->active);  // shown: activated
    EXPECT_EQ(gMaximized, 1);
    EXPECT_EQ(app->width, 200);  // the restored size, not the screen's
    EXPECT_EQ(app->centreX, 100);
    EXPECT_EQ(app->centreY, 50);
    EXPECT_TRUE(app->mouseCaptured);
    EXPECT_EQ(headless::cursorCounter(), -1);
    int x, y;
    headless::cursorClientPos(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(app->log.events.front(), "initScene");
    // The window allows no client area too small for the HUD.
    int minWidth = 0, minHeight = 0;
    ASSERT_TRUE(headless::minimumClientSize(minWidth, minHeight));
    EXPECT_EQ(minWidth, 640);
    EXPECT_EQ(minHeight, 480);

    // A height of 0 is raised to 1, which keeps a ratio of the sides from dividing by zero. In
    // whole numbers the centre is then 0.
    EXPECT_EQ(send(MSG_SIZE, SIZE_RESTORED, makeLParam(320, 0)), 0);
    EXPECT_EQ(app->width, 320);
    EXPECT_EQ(app->height, 1);
    EXPECT_EQ(app->centreY, 0);
    EXPECT_EQ(gMaximized, 0);
    EXPECT_EQ(app->camera->viewport[2], 320);
    EXPECT_EQ(app->camera->viewport[3], 1);
    send(MSG_SIZE, SIZE_MINIMIZED, makeLParam(0, 0));
    EXPECT_EQ(gMaximized, 0);  // minimized leaves it
    // The high word says whether the window is minimized, and active follows that alone: WA_ACTIVE
    // with 1 clears it, WA_INACTIVE with 0 sets it.
    send(MSG_ACTIVATE, makeWParam(WA_ACTIVE, 1), 0);
    EXPECT_FALSE(app->active);
    send(MSG_ACTIVATE, makeWParam(WA_INACTIVE, 0), 0);  // focus lost, not minimized
    EXPECT_TRUE(app->active);
}

TEST_F(Window, CloseAndSystemCommands) {
    EXPECT_EQ(send(MSG_CLOSE, 0, 0), 0);
    // Closing posts a quit message with code 0 and leaves the window standing for the commands
    // sent next.
    Message m;
    ASSERT_TRUE(peekMessage(m));
    EXPECT_EQ(m.kind, MSG_QUIT);
    EXPECT_EQ(m.wParam, 0u);
    // A result of 0 swallows the request, so the screen saver and the monitor's power saving do
    // not start.
    EXPECT_EQ(send(MSG_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(send(MSG_SYSCOMMAND, SC_MONITORPOWER, 0), 0);
}

TEST_F(Window, KeyTable) {
    keyDown('W');
    EXPECT_EQ(app->keys['W'], 1);
    EXPECT_EQ(app->log.events.back(), "s.key 87");
    keyDown('W', true);  // a repeat is not passed on
    EXPECT_EQ(app->log.events.back(), "s.key 87");
    // The two entries are initScene and the first press, so the repeat added none.
    EXPECT_EQ(app->log.events.size(), 2u);
    send(MSG_KEYUP, 'W', 0);
    EXPECT_EQ(app->keys['W'], 0);

    // A key released while Alt is held keeps its byte until a plain key-up.
    keyDown('D', false, true);
    EXPECT_EQ(app->keys['D'], 1);
    send(MSG_SYSKEYUP, 'D', 0);
    EXPECT_EQ(app->keys['D'], 1);
    send(MSG_KEYUP, 'D', 0);
    EXPECT_EQ(app->keys['D'], 0);

    keyDown(VK_PAUSE);
    EXPECT_EQ(app->keys[VK_PAUSE], 1);
    // The newest entry is still the one for D, 68, which also shows that the system key press was
    // passed on to the scene.
    EXPECT_EQ(app->log.events.back(), "s.key 68");  // Pause is not passed on
}

TEST_F(Window, HelpTogglesOncePerPress) {
    EXPECT_EQ(app->helpMode, 1);
    keyDown(VK_F1);
    EXPECT_EQ(app->helpMode, 3);
    keyDown(VK_F1, true);
    keyDown(VK_F1, true);
    EXPECT_EQ(app->helpMode, 3);
    send(MSG_KEYUP, VK_F1, 0);
    keyDown(VK_F1);
    EXPECT_EQ(app->helpMode, 0);
    EXPECT_EQ(app->keys[VK_F1], 1);
}

TEST_F(Window, GammaRampValues) {
    struct Case {
        float gamma;
        int index;
        int entry;
    };
    // An entry is about 65280 * (i / 255)^gamma: for gamma 2 and i = 128 that is 16448, for gamma
    // 0.5 and i = 64 it is 32703. The tolerance of 1 allows for rounding.
    const Case cases[] = {{1.0f, 0, 0},   {1.0f, 255, 65280}, {1.0f, 128, 32768},
                          {1.0f, 1, 256}, {2.0f, 128, 16448}, {0.5f, 64, 32703}};
    for (const Case& c : cases) {
        ASSERT_TRUE(app->setGamma(c.gamma));
        GammaRamp ramp;
        getGammaRamp(app->deviceContext, ramp);
        EXPECT_NEAR(ramp[0][c.index], c.entry, 1) << c.gamma << " at " << c.index;
        EXPECT_EQ(ramp[0][c.index], ramp[2][c.index]);
    }
}

// The swap shows the picture through the ramp, each channel through its own row;
// a ramp that maps every byte to itself (gamma 1 gives i * 256, not i * 257)
// leaves the picture untouched and is not applied at all.
TEST_F(Window, SwapAppliesOnlyARampThatChangesThePicture) {
    const struct {
        const char* name;
        int (*entry)(int channel, int i);
        bool applied;
    } cases[] = {
        {"gamma 1", [](int, int i) { return i * 256; }, false},
        {"identity", [](int, int i) { return i * 256 + 255; }, false},
        {"one row turned", [](int c, int i) { return (c == 1 ? 255 - i : i) * 256; }, true},
        {"a row each", [](int c, int i) { return c == 0   ? 65535 - i * 257
                                                 : c == 1 ? i * 128
                                                          : (i / 2 + 128) * 256; },
         true},
    };
    // With these values the last ramp gives 55255 >> 8 = 215 for red, 16384 >> 8 = 64 for green
    // and 253 for blue. The three rows differ, so a channel sent through the wrong one would show.
    const uint8_t colour[3] = {40, 128, 250};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GammaRamp ramp;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 256; ++i) ramp[k][i] = uint16_t(c.entry(k, i));
        ASSERT_TRUE(setGammaRamp(app->deviceContext, ramp));
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const int before = headless::rampedSwapCount();
        ASSERT_TRUE(swapBuffers(app->deviceContext));
        EXPECT_EQ(headless::rampedSwapCount() - before, c.applied ? 1 : 0);
        int w = 0, h = 0;
        const uint8_t* p = headless::colourBuffer(w, h);
        ASSERT_TRUE(p);
        ASSERT_EQ(w * h, 200 * 100);
        // Checks the first, middle and last pixel, at four bytes each. The high byte of the ramp
        // entry is what is shown; for the first two ramps it equals the colour itself.
        for (int i : {0, w * h / 2, w * h - 1})
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(p[4 * i + k], ramp[k][colour[k]] >> 8) << "pixel " << i << " channel " << k;
    }
}

TEST_F(Window, EscapeAsksAndNoLeavesTheKeySet) {
    headless::scriptBoxAnswers({ID_NO});
    keyDown(VK_ESCAPE);
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_EQ(headless::boxes()[0].caption, "Game Paused");
    EXPECT_EQ(headless::boxes()[0].flags, unsigned(BOX_YESNOCANCEL | BOX_ICONQUESTION));
    EXPECT_TRUE(app->running);
    EXPECT_EQ(app->keys[VK_ESCAPE], 1);
    keyDown(VK_ESCAPE, true);  // held: not asked again
    EXPECT_EQ(headless::boxes().size(), 1u);
    send(MSG_KEYUP, VK_ESCAPE, 0);
    headless::scriptBoxAnswers({ID_YES});
    keyDown(VK_ESCAPE);
    EXPECT_FALSE(app->running);
}

TEST_F(Window, MouseLook) {
    mouse(150, 20);  // the very first mouse message is dropped
    EXPECT_EQ(app->mouseX, 0);
    EXPECT_EQ(app->mouseY, 0);
    // Movement adds up: mouseX grows by x - 100 and mouseY by 50 - y, so up is positive. A handled
    // move is followed by one that is dropped, the echo of putting the cursor back in the centre,
    // hence the extra messages below.
    mouse(110, 45, MK_LBUTTON);  // 10 right, 5 up from the centre (100, 50)
    EXPECT_EQ(app->mouseX, 10);
    EXPECT_EQ(app->mouseY, 5);
    EXPECT_EQ(app->mouseButtons, int(MK_LBUTTON));
    mouse(100, 50);  // the recentring move is dropped
    EXPECT_EQ(app->mouseX, 10);
    mouse(-5, 60, MK_RBUTTON | MK_SHIFT);  // left of the window: signed coordinates
    // -5 - 100 is -105 and 50 - 60 is -10; read as an unsigned 16-bit number, -5 would have become
    // 65531.
    EXPECT_EQ(app->mouseX, 10 - 105);
    EXPECT_EQ(app->mouseY, 5 - 10);
    EXPECT_EQ(app->mouseButtons, int(MK_RBUTTON | MK_SHIFT));
    mouse(0, 0);                                                    // dropped
    // The position is the centre, so nothing is added to the movement. The wheel step comes in the
    // high word, -120 for one notch towards the user.
    send(MSG_MOUSEMOVE, makeWParam(0, -120), makeLParam(100, 50));  // wheel only
    EXPECT_EQ(app->mouseWheel, -120);

    keyDown(VK_F10, false, true);  // F10 arrives as a system key: mouse look off, cursor shown
    EXPECT_FALSE(app->mouseCaptured);
    EXPECT_EQ(headless::cursorCounter(), 1);
    int before = app->mouseX;
    // Two moves, because the first might be dropped as a recentring echo anyway; the second proves
    // that movement is off.
    mouse(0, 0);
    mouse(30, 30);
    EXPECT_EQ(app->mouseX, before);
    keyDown(VK_F10, true, true);  // held: no toggle
    EXPECT_FALSE(app->mouseCaptured);
    send(MSG_KEYUP, VK_F10, 0);
    keyDown(VK_F10, false, true);
    EXPECT_TRUE(app->mouseCaptured);
    EXPECT_EQ(headless::cursorCounter(), -1);
}

TEST_F(Window, TearDownReleasesEverythingOnce) {
    // With the fixture's TearDown, killWindow runs three times in this test, so it must cope with
    // an application already torn down.
    app->killWindow();
    EXPECT_EQ(app->renderContext, nullptr);
    EXPECT_EQ(app->windowHandle, nullptr);
    EXPECT_EQ(app->camera, nullptr);
    EXPECT_FALSE(isWindowClassRegistered("GLWin"));
    app->killWindow();  // finds nothing left and shows nothing
    EXPECT_TRUE(headless::boxes().empty());
}

struct FailCase {
    headless::Fail step;
    const char* text;
};

class WindowCreationFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(WindowCreationFailure, ShowsItsBoxAndTearsDown) {
    // The steps before the chosen one have been done by then and must be undone: neither the
    // window nor its registered class may remain.
    headless::failAt(GetParam().step);
    headless::scriptBoxAnswers({ID_OK});
    test::TestApp app;
    app.width = 64;
    app.height = 48;
    EXPECT_FALSE(app.createWindow());
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_EQ(headless::boxes()[0].text, GetParam().text);
    EXPECT_EQ(headless::boxes()[0].caption, "ERROR");
    EXPECT_EQ(headless::window(), nullptr);
    EXPECT_FALSE(isWindowClassRegistered("GLWin"));
    // Cleaning up again after the failed creation must not show a second box.
    app.killWindow();
    EXPECT_EQ(headless::boxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WindowCreationFailure,
    ::testing::Values(FailCase{headless::Fail::RegisterClass, "Failed To Register The Window Class"},
                      FailCase{headless::Fail::CreateWindow, "Window Creation Error"},
                      FailCase{headless::Fail::GetDC, "Can't Create A GL Device Context"},
                      FailCase{headless::Fail::ChooseFormat, "Can't Find A Suitable PixelFormat"},
                      FailCase{headless::Fail::SetFormat, "Can't Set The PixelFormat"},
                      FailCase{headless::Fail::CreateContext, "Can't Create A GL Rendering Context"},
                      FailCase{headless::Fail::MakeCurrent, "Can't Activate The GL Rendering Context"}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return "Step" + std::to_string(info.index); });

TEST(WindowScene, FailedSceneInitialisationFailsTheWindow) {
    headless::scriptBoxAnswers({ID_OK});
    test::TestApp app;
    app.width = 64;
    app.height = 48;
    app.initResult = false;
    EXPECT_FALSE(app.createWindow());
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_EQ(headless::boxes()[0].text, "Can't Initialize The Scene");
    EXPECT_EQ(headless::window(), nullptr);

    // An application that said why it failed is not followed by the vaguer box.
    struct Explaining : test::TestApp {
        bool initScene() override {
            showError("The data is missing.");
            // Tells createWindow that a box has been shown, so that it leaves out its own.
            failureShown = 1;
            return false;
        }
    } explaining;
    explaining.width = 64;
    explaining.height = 48;
    headless::scriptBoxAnswers({ID_OK});
    EXPECT_FALSE(explaining.createWindow());
    // The list still holds the first application's box, so 2 means one new box; a general one
    // after it would make 3.
    ASSERT_EQ(headless::boxes().size(), 2u);
    EXPECT_EQ(headless::boxes()[1].text, "The data is missing.");
    EXPECT_EQ(headless::window(), nullptr);
}
