// Dialogs with no game window to draw in, and the display's modes, on a real
// X server (Xvfb).
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"

namespace {

// What the difficulty dialog's procedure saw when it was answered.
struct Answer {
    int difficulty = -1;
    bool ownWindowShown = false;
    int width = 0, height = 0;
};
Answer gAnswer;

intptr_t difficultyProc(pf::WindowHandle dialog, uint32_t kind, pf::WParam wParam, pf::LParam) {
    if (kind == pf::MSG_INITDIALOG) {
        pf::checkRadioButton(dialog, 1000, 1002, 1002);  // HARD, in the difficulty dialog
        return 1;
    }
    if (kind != pf::MSG_COMMAND || (pf::lowWord(wParam) != 1 && pf::lowWord(wParam) != 2)) return 0;
    // The dialog's own window is the one drawn in while it is open.
    if (SDL_Window* w = SDL_GL_GetCurrentWindow()) {
        gAnswer.ownWindowShown = (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0;
        SDL_GetWindowSize(w, &gAnswer.width, &gAnswer.height);
    }
    gAnswer.difficulty = pf::lowWord(wParam) == 2                  ? -2
                         : pf::isDialogButtonChecked(dialog, 1000) ? 0
                         : pf::isDialogButtonChecked(dialog, 1001) ? 1
                                                                   : 2;
    pf::endDialog(dialog, intptr_t(pf::lowWord(wParam)));
    return 1;
}

void pushKey(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST(SdlOwnerlessDialog, OpensAWindowOfItsOwnAndIsAnsweredByKeys) {
    // As the program starts SDL: the signals are the backend's to catch.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    struct Case {
        int dialog;
        std::vector<SDL_Keycode> keys;
        intptr_t result;
        int difficulty;
        int width, height;  // in dialog units
    };
    // 500: the difficulty dialog; 1: the display settings, which run before the game's window.
    // The focus starts on the preset HARD.
    const Case cases[] = {{500, {SDLK_RETURN}, 1, 2, 187, 95},
                          {500, {SDLK_KP_ENTER}, 1, 2, 187, 95},
                          {500, {SDLK_ESCAPE}, 2, -2, 187, 95},
                          {500, {SDLK_UP, SDLK_UP, SDLK_RETURN}, 1, 0, 187, 95},
                          {1, {SDLK_ESCAPE}, 2, -2, 127, 230}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dialog " + std::to_string(c.dialog) + ", " + std::to_string(c.keys.size()) + " keys");
        gAnswer = Answer();
        for (SDL_Keycode key : c.keys) pushKey(key);
        EXPECT_EQ(pf::dialogBox(c.dialog, nullptr, difficultyProc, 0), c.result);
        EXPECT_EQ(gAnswer.difficulty, c.difficulty);
        EXPECT_TRUE(gAnswer.ownWindowShown);
        // A few pixels a dialog unit.
        EXPECT_GT(gAnswer.width, c.width);
        EXPECT_GT(gAnswer.height, c.height);
        EXPECT_LT(gAnswer.width, c.width * 8);
        EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr) << "the window goes with the dialog";
        EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    }
    // A template that does not exist opens nothing.
    EXPECT_EQ(pf::dialogBox(4242, nullptr, difficultyProc, 0), -1);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(SdlDisplayModes, ThePrimaryDisplayListsSaneModes) {
    pf::DisplayMode mode;
    int count = 0;
    bool screenSize = false;
    while (pf::enumDisplayMode(count, mode)) {
        SCOPED_TRACE("mode " + std::to_string(count));
        EXPECT_TRUE(mode.bitsPerPixel == 16 || mode.bitsPerPixel == 24 || mode.bitsPerPixel == 32) << mode.bitsPerPixel;
        EXPECT_GE(mode.width, 1);
        EXPECT_LE(mode.width, 16384);
        EXPECT_GE(mode.height, 1);
        EXPECT_LE(mode.height, 16384);
        EXPECT_GE(mode.refreshRate, 0);
        EXPECT_LE(mode.refreshRate, 1000);
        screenSize |= mode.width == 1024 && mode.height == 768;  // the Xvfb screen the suite runs on
        ++count;
        ASSERT_LT(count, 10000);
    }
    EXPECT_GE(count, 1);
    EXPECT_TRUE(screenSize);
    EXPECT_FALSE(pf::enumDisplayMode(-1, mode));
    EXPECT_FALSE(pf::enumDisplayMode(count, mode));
}

}  // namespace
