// The game on the real window (SDL2 under Xvfb): the difficulty dialog drawn
// in the window and answered as a player would, by keyboard or by mouse, then
// the town seen from the player's start with the HUD over it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <functional>
#include <thread>

#include "core/GLApp.h"
#include "core/GLFont.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "game/ProgramState.h"
#include "platform/SystemFont.h"
#include "platform/sdl/SdlBackend.h"
#include "tests/game_sdl/PointerWarp.h"
#include "tests/support/Offscreen.h"
#include "town/GameState.h"

namespace {

using namespace std::chrono_literals;

void pushKey(SDL_Keycode sym, SDL_Scancode scancode) {
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
        std::this_thread::sleep_for(50ms);
    }
}

// A click at a point of the window.
void clickInWindow(int x, int y) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(pf::sdl::state().window->sdl, &wx, &wy);
    test::clickOnScreen(wx + x, wy + y);
}

// Horizontal dialog units in pixels, measured as the box layer measures them:
// a quarter of the average letter width of its 16-pixel font.
float dialogUnitWidth() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    ImFont* font = nullptr;
    if (pf::SystemFont sf = pf::openSystemFont("Arial", 16, 0, 400, false)) {
        if (const char* file = pf::systemFontFile(sf)) font = io.Fonts->AddFontFromFileTTF(file, 16.0f);
        pf::closeSystemFont(sf);
    }
    if (!font) font = io.Fonts->AddFontDefault();
    io.Fonts->Build();
    const char* sample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const float width = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, sample).x;
    ImGui::DestroyContext();
    return width / 52.0f / 4.0f;
}

class GameWindow : public ::testing::Test {
protected:
    Kob_Draxo* app = nullptr;
    std::atomic<bool> answered{false};

    void SetUp() override {
        resetProgramState();
        gArchiveName = SALLOWMERE_STANDIN_ARCHIVE;
    }
    void TearDown() override {
        if (app) {
            app->killWindow();
            delete app;
        }
        gArchiveName = "Kob_Draxo.pk3";
    }
    // Opens the game as the program entry does; the answer runs once the dialog is up.
    void play(std::function<void()> answer) {
        app = makeApplication();
        app->width = app->displayWidth = 640;
        app->height = app->displayHeight = 480;
        ASSERT_TRUE(app->createWindow()) << "no display: run under xvfb-run";
        std::thread player([this, answer] {
            const volatile int& depth = pf::sdl::state().modalDepth;
            for (int i = 0; i < 2000 && depth == 0; ++i) std::this_thread::sleep_for(10ms);
            std::this_thread::sleep_for(300ms);  // the dialog's first frames are drawn
            answer();
            answered = true;
            // A dialog the answer missed is closed, so that the test ends.
            for (int i = 0; i < 300 && depth != 0; ++i) std::this_thread::sleep_for(10ms);
            if (depth != 0) pushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        });
        // Frames until the town stands, then a few more so the view settles.
        uintptr_t last = 0;
        auto* scene = dynamic_cast<MainScene*>(app->scenes.at(1));
        int after = 0;
        for (int i = 0; i < 20000 && after < 30; ++i) {
            if (!framePass(app, last)) break;
            if (scene && app->currentScene() == scene && scene->entered) ++after;
        }
        player.join();
        ASSERT_TRUE(answered);
        ASSERT_EQ(app->currentScene(), scene);
        ASSERT_TRUE(scene->entered);
    }
    // The town as the player sees it: no flat picture, the HUD's white text on it.
    void expectTown(const char* pictureName) {
        test::savePicture(pictureName, app->width, app->height);
        const std::vector<test::Rgba> pixels = test::readPixels(app->width, app->height);
        int white = 0, coloured = 0;
        for (const test::Rgba& p : pixels) {
            white += p.r > 240 && p.g > 240 && p.b > 240;
            coloured += std::abs(p.r - p.g) > 20 || std::abs(p.g - p.b) > 20;
        }
        EXPECT_GT(white, 40) << "the HUD's rows";
        EXPECT_GT(coloured, int(pixels.size() / 4)) << "the town, not a blank screen";
        EXPECT_FLOAT_EQ(gPlayerPos.x, 511);
        EXPECT_FLOAT_EQ(gPlayerPos.z, -1279);
        ASSERT_NE(app->font, nullptr);
        EXPECT_TRUE(app->font->isTextured());
        EXPECT_EQ(app->helpMode, 1);
    }
};

TEST_F(GameWindow, TheDialogAnsweredByKeyboardLeadsIntoTheTown) {
    ASSERT_NO_FATAL_FAILURE(play([] { pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN); }));
    EXPECT_EQ(gDifficulty, 1) << "Enter takes the preset NORMAL";
    EXPECT_EQ(gPlayerMaxEnergy, 100);
    expectTown("game-town-keyboard");
}

TEST_F(GameWindow, TheArrowsAndEnterPickALevelOtherThanThePreset) {
    ASSERT_NO_FATAL_FAILURE(play([] {
        pushKey(SDLK_UP, SDL_SCANCODE_UP);  // from NORMAL to EASY
        pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
    }));
    EXPECT_EQ(gDifficulty, 0);
    EXPECT_EQ(gPlayerMaxEnergy, 120);
}

TEST_F(GameWindow, TheDialogAnsweredByMouseLeadsIntoTheTown) {
    if (!test::xtestAvailable()) GTEST_SKIP() << "no XTEST library (libxtst6) to click with";
    const float ux = dialogUnitWidth(), uy = 2.0f;  // the font's 16 pixels over 8 units
    ASSERT_NO_FATAL_FAILURE(play([ux, uy] {
        int w = 0, h = 0;
        SDL_GetWindowSize(pf::sdl::state().window->sdl, &w, &h);
        // The dialog (187 x 95 units) is centred in the window; a point of it in window pixels.
        auto at = [&](float x, float y, int& px, int& py) {
            px = int(float(w) / 2 + (x - 187.0f / 2) * ux);
            py = int(float(h) / 2 + (y - 95.0f / 2) * uy);
        };
        int x = 0, y = 0;
        at(24 + 4, 67 + 5, x, y);  // HARD's button
        clickInWindow(x, y);
        at(130 + 25, 74 + 7, x, y);  // OK
        clickInWindow(x, y);
    }));
    EXPECT_EQ(gDifficulty, 2);
    EXPECT_EQ(gPlayerMaxEnergy, 80);
    expectTown("game-town-mouse");
}

}  // namespace
