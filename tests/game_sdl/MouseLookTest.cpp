// Mouse look through the engine's own window procedure on the SDL2 backend
// (Xvfb): each motion counted once however many events a frame brings, and
// no swing when a box closes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "core/GLWin.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "platform/sdl/SdlBackend.h"
#include "tests/core/TestApp.h"

namespace {

void pushMotion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(pf::sdl::state().window->sdl);
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushKey(bool down, SDL_Keycode sym, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

class SdlMouseLook : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        gIgnoreNextMouse = 1;
        app = new test::TestApp;
        app->width = 640;
        app->height = 480;
        ASSERT_TRUE(app->createWindow()) << "no display: run under xvfb-run";
        app->installScenes({new test::RecordingScene(app->log, "s")});
        frame();
        ASSERT_TRUE(pf::sdl::state().relative) << "relative mouse mode refused";
        ASSERT_TRUE(app->mouseCaptured);
    }
    void TearDown() override {
        app->killWindow();
        delete app;
    }
    // The frame loop's message pump.
    void frame() {
        SDL_PumpEvents();
        pf::Message m;
        while (pf::peekMessage(m)) pf::dispatchMessage(m);
    }
    test::TestApp* app = nullptr;
};

// Ten frames of n motion events each, 3 right and 2 up per event.
TEST_P(SdlMouseLook, CountsEachMotionOnce) {
    const int n = GetParam();
    const int x0 = app->mouseX, y0 = app->mouseY;
    const int frames = 10;
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < n; ++i) ASSERT_NO_FATAL_FAILURE(pushMotion(0, 0, 3, -2));
        frame();
    }
    const int real = frames * n * 3;
    EXPECT_EQ(app->mouseX - x0, real) << "counted " << double(app->mouseX - x0) / real << " times the motion";
    EXPECT_EQ(app->mouseY - y0, frames * n * 2);
}

INSTANTIATE_TEST_SUITE_P(EventsAFrame, SdlMouseLook, ::testing::Values(1, 2, 3, 5, 16));

// While the box is open the free pointer goes where it likes; once it is
// answered, a one-pixel move counts as one pixel.
TEST_F(SdlMouseLook, NoSwingAfterABox) {
    for (int i = 0; i < 2; ++i) {  // past the move the engine drops at the start
        ASSERT_NO_FATAL_FAILURE(pushMotion(0, 0, 1, 0));
        frame();
    }
    ASSERT_NO_FATAL_FAILURE(pushMotion(500, 100, 0, 0));
    ASSERT_NO_FATAL_FAILURE(pushKey(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
    ASSERT_NO_FATAL_FAILURE(pushKey(false, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
    GLWin::windowProc(app->windowHandle, pf::MSG_KEYDOWN, pf::VK_ESCAPE, 0);  // "Game Paused", cancelled
    ASSERT_TRUE(app->running);
    ASSERT_TRUE(pf::sdl::state().relative);
    const int x0 = app->mouseX, y0 = app->mouseY;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(pushMotion(0, 0, 1, 0));
        frame();
    }
    EXPECT_EQ(app->mouseX - x0, 3);
    EXPECT_EQ(app->mouseY - y0, 0);
}

}  // namespace
