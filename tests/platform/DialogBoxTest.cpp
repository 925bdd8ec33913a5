// Dialogs on the headless backend: built from their templates, driven by a script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"

namespace {

// A procedure like the game's difficulty dialog: NORMAL preset, OK reads the group.
int gChoice = -1;
std::vector<int> gCommands;

intptr_t difficultyProc(pf::WindowHandle dialog, uint32_t kind, pf::WParam wParam, pf::LParam) {
    if (kind == pf::MSG_INITDIALOG) {
        pf::checkRadioButton(dialog, 1000, 1002, 1001);
        return 1;
    }
    if (kind != pf::MSG_COMMAND) return 0;
    int id = pf::lowWord(wParam);
    gCommands.push_back(id);
    if (id == 1) {
        gChoice = pf::isDialogButtonChecked(dialog, 1000) ? 0 : pf::isDialogButtonChecked(dialog, 1001) ? 1 : 2;
        pf::endDialog(dialog, 1);
        return 1;
    }
    if (id == 2) {
        gChoice = 1;
        pf::endDialog(dialog, 2);
        return 1;
    }
    return 0;
}

intptr_t idleProc(pf::WindowHandle, uint32_t, pf::WParam, pf::LParam) { return 0; }

class HeadlessDialog : public ::testing::Test {
protected:
    void SetUp() override {
        gChoice = -1;
        gCommands.clear();
    }
};

TEST_F(HeadlessDialog, MissingTemplateGivesMinusOneWithoutCallingTheProcedure) {
    bool called = false;
    pf::headless::scriptDialog([&](pf::WindowHandle) { called = true; });
    EXPECT_EQ(pf::dialogBox(4242, nullptr, difficultyProc, 0), -1);
    EXPECT_TRUE(gCommands.empty());
    EXPECT_FALSE(called);
    EXPECT_EQ(pf::dialogBox(500, nullptr, nullptr, 0), -1);
}

TEST_F(HeadlessDialog, ClickingARadioButtonMovesTheCheckWithinItsGroup) {
    pf::headless::scriptDialog([](pf::WindowHandle d) {
        EXPECT_EQ(pf::isDialogButtonChecked(d, 1001), pf::BUTTON_CHECKED);
        EXPECT_TRUE(pf::headless::pressDialogItem(d, 1002));
        EXPECT_EQ(pf::isDialogButtonChecked(d, 1001), pf::BUTTON_UNCHECKED);
        EXPECT_EQ(pf::isDialogButtonChecked(d, 1002), pf::BUTTON_CHECKED);
        EXPECT_FALSE(pf::headless::pressDialogItem(d, 1003));
        EXPECT_TRUE(pf::headless::pressDialogItem(d, 1));
    });
    EXPECT_EQ(pf::dialogBox(500, nullptr, difficultyProc, 0), 1);
    EXPECT_EQ(gChoice, 2);
    EXPECT_EQ(gCommands, (std::vector<int>{1002, 1}));
}

TEST_F(HeadlessDialog, AnOpenDialogAfterTheScriptGetsEscape) {
    pf::headless::scriptDialog([](pf::WindowHandle) {});
    EXPECT_EQ(pf::dialogBox(500, nullptr, difficultyProc, 0), 2);
    EXPECT_EQ(gChoice, 1);
    // A procedure that never ends its dialog gives -1.
    EXPECT_EQ(pf::dialogBox(500, nullptr, idleProc, 0), -1);
}

// With nothing checked and no default button the focus starts on the first
// control that takes it; the list box and the frames never take it; Space
// toggles a check box, Enter on one presses OK, and a radio button chosen
// by Enter is checked first.
TEST_F(HeadlessDialog, KeysWalkTheControlsInReadingOrder) {
    using namespace pf;
    std::vector<int> focus;
    headless::scriptDialog([&](WindowHandle d) {
        focus.push_back(headless::focusedDialogItem(d));
        headless::pressDialogKey(d, VK_TAB, true);  // back, round to the last row
        focus.push_back(headless::focusedDialogItem(d));
        EXPECT_TRUE(headless::pressDialogKey(d, VK_SPACE));
        EXPECT_EQ(isDialogButtonChecked(d, 118), BUTTON_CHECKED);
        headless::pressDialogKey(d, VK_TAB);
        headless::pressDialogKey(d, VK_TAB);  // along the row, left to right
        focus.push_back(headless::focusedDialogItem(d));
        headless::pressDialogKey(d, VK_RETURN);
    });
    EXPECT_EQ(dialogBox(1, nullptr, difficultyProc, 0), 1);
    EXPECT_EQ(focus, (std::vector<int>{108, 118, 109}));
    EXPECT_EQ(gCommands, (std::vector<int>{118, 109, 1}));

    // Enter on a focused push button presses that one, not the default.
    gCommands.clear();
    headless::scriptDialog([](WindowHandle d) {
        headless::pressDialogKey(d, VK_DOWN);  // NORMAL to HARD
        headless::pressDialogKey(d, VK_DOWN);  // to OK
        EXPECT_EQ(headless::focusedDialogItem(d), 1);
        headless::pressDialogKey(d, VK_RETURN);
    });
    EXPECT_EQ(dialogBox(500, nullptr, difficultyProc, 0), 1);
    EXPECT_EQ(gCommands, (std::vector<int>{1}));
    EXPECT_EQ(gChoice, 1);
}

TEST_F(HeadlessDialog, ControlsAreThoseOfTheTemplate) {
    pf::headless::scriptDialog([](pf::WindowHandle d) {
        EXPECT_NE(pf::getDialogItem(d, 117), nullptr);
        EXPECT_NE(pf::getDialogItem(d, 118), nullptr);
        EXPECT_EQ(pf::getDialogItem(d, 999), nullptr);
        EXPECT_FALSE(pf::checkDialogButton(d, 999, pf::BUTTON_CHECKED));
        EXPECT_EQ(pf::isDialogButtonChecked(d, 999), pf::BUTTON_UNCHECKED);
        // The groups of the display-settings dialog are independent.
        pf::checkRadioButton(d, 107, 108, 108);
        pf::checkRadioButton(d, 109, 110, 110);
        pf::headless::pressDialogItem(d, 107);
        EXPECT_EQ(pf::isDialogButtonChecked(d, 108), pf::BUTTON_UNCHECKED);
        EXPECT_EQ(pf::isDialogButtonChecked(d, 107), pf::BUTTON_CHECKED);
        EXPECT_EQ(pf::isDialogButtonChecked(d, 110), pf::BUTTON_CHECKED);
        // The check box toggles; a push button holds no check.
        pf::headless::pressDialogItem(d, 118);
        EXPECT_EQ(pf::isDialogButtonChecked(d, 118), pf::BUTTON_CHECKED);
        pf::headless::pressDialogItem(d, 118);
        EXPECT_EQ(pf::isDialogButtonChecked(d, 118), pf::BUTTON_UNCHECKED);
        EXPECT_TRUE(pf::checkDialogButton(d, 1, pf::BUTTON_CHECKED));
        EXPECT_EQ(pf::isDialogButtonChecked(d, 1), pf::BUTTON_UNCHECKED);
        pf::endDialog(d, 7);
    });
    EXPECT_EQ(pf::dialogBox(1, nullptr, idleProc, 0), 7);
}

TEST_F(HeadlessDialog, ListBoxMessages) {
    pf::headless::scriptDialog([](pf::WindowHandle d) {
        auto send = [d](uint32_t kind, intptr_t w, const char* text) {
            return pf::sendDialogItemMessage(d, 117, kind, pf::WParam(w), pf::LParam(text));
        };
        EXPECT_EQ(send(pf::LB_GETCURSEL, 0, nullptr), pf::LB_ERR);
        EXPECT_EQ(send(pf::LB_ADDSTRING, 0, "800x600x32"), 0);
        EXPECT_EQ(send(pf::LB_INSERTSTRING, 0, "640x480x16"), 0);
        EXPECT_EQ(send(pf::LB_INSERTSTRING, -1, "1024x768x32"), 2);
        EXPECT_EQ(send(pf::LB_INSERTSTRING, 99, "1280x1024x32"), 3);
        EXPECT_EQ(send(pf::LB_GETCOUNT, 0, nullptr), 4);
        EXPECT_EQ(send(pf::LB_SETCURSEL, 1, nullptr), 1);
        // An insert above the selection keeps the same item selected.
        EXPECT_EQ(send(pf::LB_INSERTSTRING, 0, "320x200x16"), 0);
        EXPECT_EQ(send(pf::LB_GETCURSEL, 0, nullptr), 2);
        char text[32] = {};
        EXPECT_EQ(send(pf::LB_GETTEXT, 2, text), 10);
        EXPECT_STREQ(text, "800x600x32");
        EXPECT_EQ(send(pf::LB_GETTEXTLEN, 4, nullptr), 12);
        EXPECT_EQ(send(pf::LB_GETTEXTLEN, 5, nullptr), pf::LB_ERR);
        EXPECT_EQ(send(pf::LB_GETTEXT, -1, text), pf::LB_ERR);
        // Prefix search, case-insensitive, after the start item and wrapping round.
        EXPECT_EQ(send(pf::LB_FINDSTRING, -1, "1"), 3);
        EXPECT_EQ(send(pf::LB_FINDSTRING, 3, "1"), 4);
        EXPECT_EQ(send(pf::LB_FINDSTRING, 4, "1"), 3);
        EXPECT_EQ(send(pf::LB_FINDSTRING, 0, "640X"), 1);
        EXPECT_EQ(send(pf::LB_FINDSTRING, -1, "9"), pf::LB_ERR);
        // An index out of range clears the selection.
        EXPECT_EQ(send(pf::LB_SETCURSEL, 9, nullptr), pf::LB_ERR);
        EXPECT_EQ(send(pf::LB_GETCURSEL, 0, nullptr), pf::LB_ERR);
        // The same messages reach the list through its own handle; other controls refuse them.
        EXPECT_EQ(pf::sendMessage(pf::getDialogItem(d, 117), pf::LB_GETCOUNT, 0, 0), 5);
        EXPECT_EQ(pf::sendDialogItemMessage(d, 112, pf::LB_GETCOUNT, 0, 0), pf::LB_ERR);
        EXPECT_EQ(pf::sendDialogItemMessage(d, 999, pf::LB_GETCOUNT, 0, 0), pf::LB_ERR);
        pf::endDialog(d, 1);
    });
    EXPECT_EQ(pf::dialogBox(1, nullptr, idleProc, 0), 1);
}

}  // namespace

// The echo on standard error drops the blanks that centre a caption on screen;
// the box itself keeps its caption as given.
TEST(MessageBoxEcho, WritesTheCaptionTrimmed) {
    struct Case {
        const char* caption;
        const char* text;
        const char* line;
    } const cases[] = {
        {"     GAME OVER", "You are dead.", "[GAME OVER] You are dead.\n"},
        {"ERROR", "Window Creation Error", "[ERROR] Window Creation Error\n"},
        {" Game Paused \t", "Are you sure you want to quit?", "[Game Paused] Are you sure you want to quit?\n"},
        {"   ", "text", "[] text\n"},
        {nullptr, nullptr, "[] \n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        pf::headless::reset();
        pf::headless::scriptBoxAnswers({pf::ID_OK});
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(pf::messageBox(nullptr, c.text, c.caption, pf::BOX_OK), pf::ID_OK);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        ASSERT_EQ(pf::headless::boxes().size(), 1u);
        EXPECT_EQ(pf::headless::boxes()[0].caption, c.caption ? c.caption : "");
    }
}
