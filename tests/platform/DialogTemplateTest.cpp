/*
 * Checks the readers of two line-based text formats, dialog templates and palette icons, both on
 * text written here and on the resources loaded by number. The loaded dialogs are compared control
 * by control with tables, then checked for layout, so a change to a template must be matched in
 * its table. The parsers fill an output object and an error string and return false on bad input.
 * A table of broken dialog texts also pins the line number that the error starts with.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/DialogTemplate.h"
#include "platform/IconImage.h"

namespace {

// Passes the length along with the data, so a zero byte inside the text reaches the parser instead
// of ending the input.
bool parse(const std::string& text, pf::DialogTemplate& out, std::string& error) {
    return pf::parseDialogTemplate(text.data(), text.size(), out, error);
}

struct ExpectedControl {
    int id;
    pf::ControlKind kind;
    const char* caption;
    int x, y, w, h;
    unsigned style;
};

void expectControls(const pf::DialogTemplate& d, const ExpectedControl* expected, size_t n) {
    // An ASSERT leaves only this helper, not the calling test. It has to come before the loop,
    // which indexes d.controls up to n.
    ASSERT_EQ(d.controls.size(), n);
    for (size_t i = 0; i < n; ++i) {
        const pf::ControlTemplate& c = d.controls[i];
        const ExpectedControl& e = expected[i];
        // Adds the control's id to a failure message, since the index alone is hard to match to a
        // table row.
        SCOPED_TRACE("control " + std::to_string(e.id));
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.caption, e.caption);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.width, e.w);
        EXPECT_EQ(c.height, e.h);
        EXPECT_EQ(c.style, e.style);
    }
}

using K = pf::ControlKind;

TEST(DialogTemplate, DisplaySettingsDialogIsAsTheEngineExpects) {
    pf::DialogTemplate d;
    std::string error;
    ASSERT_TRUE(pf::loadDialogTemplate(1, d, error)) << error;
    EXPECT_EQ(d.caption, "");
    EXPECT_EQ(d.width, 127);
    EXPECT_EQ(d.height, 230);
    EXPECT_EQ(d.fontFace, "Verdana");
    EXPECT_EQ(d.fontPoints, 8);
    EXPECT_EQ(d.style, unsigned(pf::DS_POPUP | pf::DS_CAPTION | pf::DS_CENTRE));
    // G marks the first radio button of a set and A the ones after it. Button 108 opens the Mode
    // set and 107 follows it; 109 carries the group flag again, so On and Off form a set of their
    // own.
    const unsigned G = pf::CS_GROUP | pf::CS_AUTO, A = pf::CS_AUTO;
    // Rows are matched by position, so they must stand in the template's order, which is not the
    // order of the ids: 108 comes before 107, and 113 after 115.
    const ExpectedControl expected[] = {
        {111, K::Picture, "", 4, 3, 120, 32, pf::CS_SUNKEN | pf::CS_CENTRE},
        {112, K::Text, "Select Display Settings", 4, 38, 120, 12, pf::CS_CENTRE | pf::CS_SUNKEN},
        {200, K::GroupBox, "Size and Color Bits", 4, 52, 120, 51, 0},
        {117, K::ListBox, "", 7, 63, 114, 38, pf::CS_NOTIFY | pf::CS_VSCROLL | pf::CS_BORDER},
        {300, K::GroupBox, "Mode", 4, 104, 62, 34, 0},
        {108, K::RadioButton, "Windowed", 10, 114, 48, 10, G},
        {107, K::RadioButton, "Fullscreen", 10, 124, 48, 10, A},
        {400, K::GroupBox, "VSync", 70, 104, 54, 34, 0},
        {109, K::RadioButton, "On", 76, 114, 24, 9, G},
        {110, K::RadioButton, "Off", 76, 124, 24, 9, A},
        {500, K::GroupBox, "Depth Buffer", 4, 140, 62, 46, 0},
        {114, K::RadioButton, "16 bits", 10, 151, 40, 10, G},
        {115, K::RadioButton, "24 bits", 10, 161, 40, 10, A},
        {113, K::RadioButton, "32 bits", 10, 171, 40, 10, A},
        {600, K::GroupBox, "Stencil Buffer", 70, 140, 54, 46, 0},
        {101, K::RadioButton, "none", 76, 151, 40, 10, G},
        {102, K::RadioButton, "8 bits", 76, 161, 40, 10, A},
        {100, K::GroupBox, "Frame", 4, 190, 120, 24, 0},
        {1, K::PushButton, "&Ok", 8, 194, 59, 16, 0},
        {2, K::PushButton, "C&ancel", 69, 194, 51, 16, 0},
        {118, K::CheckBox, "Don't show this dialog again", 14, 218, 110, 10, A},
    };
    expectControls(d, expected, sizeof expected / sizeof expected[0]);
}

TEST(DialogTemplate, DifficultyDialogIsAsTheGameExpects) {
    pf::DialogTemplate d;
    std::string error;
    ASSERT_TRUE(pf::loadDialogTemplate(500, d, error)) << error;
    EXPECT_EQ(d.width, 187);
    EXPECT_EQ(d.height, 95);
    EXPECT_EQ(d.fontFace, "Arial");
    EXPECT_EQ(d.style, unsigned(pf::DS_POPUP | pf::DS_BORDER | pf::DS_CENTRE));
    // The id -1 on the text is the lowest one the parser takes; the error cases below refuse -2.
    const ExpectedControl expected[] = {
        {1, K::PushButton, "OK", 130, 74, 50, 14, pf::CS_TABSTOP | pf::CS_DEFAULT},
        {1000, K::RadioButton, "EASY", 24, 35, 109, 10, pf::CS_AUTO},
        {1001, K::RadioButton, "NORMAL", 24, 51, 43, 10, pf::CS_AUTO},
        {1002, K::RadioButton, "HARD", 24, 67, 35, 10, pf::CS_AUTO},
        {-1, K::Text, "First... CHOOSE DIFFICULTY LEVEL", 27, 15, 132, 9, pf::CS_GROUP | pf::CS_SUNKEN | pf::CS_CENTRE},
    };
    expectControls(d, expected, sizeof expected / sizeof expected[0]);
}

// A group box's caption is drawn in the top of its frame, as high as the
// template's font (8 units): a control that starts in a group box stays in
// it, and none lies over the caption of a group it does not start in.
TEST(DialogTemplate, ControlsKeepToTheirGroupsAndOffOtherCaptions) {
    // Dialog 500 has no group box in its table above, so for it the loop checks only that it
    // loads; the layout checks bite on dialog 1.
    for (int id : {1, 500}) {
        pf::DialogTemplate d;
        std::string error;
        ASSERT_TRUE(pf::loadDialogTemplate(id, d, error)) << error;
        for (const pf::ControlTemplate& g : d.controls) {
            if (g.kind != K::GroupBox) continue;
            // Both edges are exclusive. Group 300 has x 4 and width 62, so right is 66, and y 104
            // and height 34, so bottom is 138; button 108 ends at 58 and 124 and fits.
            const int right = g.x + g.width, bottom = g.y + g.height;
            for (const pf::ControlTemplate& c : d.controls) {
                // Other group boxes are left out, so frames are not tested against each other.
                if (&c == &g || c.kind == K::GroupBox) continue;
                SCOPED_TRACE("dialog " + std::to_string(id) + ", control " + std::to_string(c.id) + ", group " +
                             std::to_string(g.id));
                // Only the top-left corner decides which group a control belongs to. A control
                // that begins inside and runs over the edge is therefore reported instead of being
                // taken for an outsider.
                const bool startsIn = c.x >= g.x && c.x < right && c.y >= g.y && c.y < bottom;
                if (startsIn) {
                    EXPECT_LE(c.x + c.width, right);
                    EXPECT_LE(c.y + c.height, bottom);
                } else {
                    // The comparisons are strict, so touching edges do not count as overlap. Group
                    // 200 begins at y 52 and its caption ends at 60; text 112 runs from 38 to 50
                    // and stays clear of it.
                    const bool overCaption =
                        c.x < right && c.x + c.width > g.x && c.y < g.y + d.fontPoints && c.y + c.height > g.y;
                    EXPECT_FALSE(overCaption);
                }
            }
        }
    }
}

TEST(DialogTemplate, ReadsCommentsEscapesAndLineEndings) {
    pf::DialogTemplate d;
    std::string error;
    // Each trap sits on its own line: an unclosed quote in a comment, escaped quotes and a
    // backslash, CRLF and bare LF endings, a blank line, and a # inside quotes that must not start
    // a comment. After C++ unescaping, the dialog caption holds \" and \\, which the parser
    // reduces to a quote and a backslash.
    const std::string text =
        "  # a comment with an \"open quote\r\n"
        "dialog 7 \"Say \\\"hi\\\" \\\\ bye\" -3 4 50 60\r\n"
        "\r\n"
        "text 3 \"a # b\" 1 2 3 4\r\n"
        "radio 65535 \"\" 0 0 0 0 group default\n";
    ASSERT_TRUE(parse(text, d, error)) << error;
    EXPECT_EQ(d.caption, "Say \"hi\" \\ bye");
    EXPECT_EQ(d.x, -3);
    ASSERT_EQ(d.controls.size(), 2u);
    EXPECT_EQ(d.controls[0].caption, "a # b");
    // 65535 is the highest id accepted; 65536 is among the refused cases.
    EXPECT_EQ(d.controls[1].id, 65535);
    EXPECT_EQ(d.controls[1].style, unsigned(pf::CS_GROUP | pf::CS_DEFAULT));
    // A single ampersand is dropped and a doubled one becomes one, so "Salt && pepper&" loses its
    // last character and keeps one ampersand in the middle.
    EXPECT_EQ(pf::displayCaption("&Ok"), "Ok");
    EXPECT_EQ(pf::displayCaption("C&ancel"), "Cancel");
    EXPECT_EQ(pf::displayCaption("Salt && pepper&"), "Salt & pepper");
}

// One refused text. The name becomes the test's suffix, so it must be unique and made of letters,
// digits or underscores. The text is a std::string because one case holds a zero byte.
struct BadTemplate {
    const char* name;
    std::string text;
    const char* where;  // the start of the error
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of a dump of the object's bytes.
void PrintTo(const BadTemplate& b, std::ostream* os) { *os << b.name; }

class DialogTemplateErrors : public ::testing::TestWithParam<BadTemplate> {};

TEST_P(DialogTemplateErrors, AreRefusedWithTheLine) {
    pf::DialogTemplate d;
    std::string error;
    EXPECT_FALSE(parse(GetParam().text, d, error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the message is free to change.
    EXPECT_EQ(error.rfind(GetParam().where, 0), 0u) << error;
}

const std::string kHead = "dialog 9 \"\" 0 0 10 10\n";
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogTemplateErrors,
    ::testing::Values(BadTemplate{"empty", "", "line 0"}, BadTemplate{"onlyComments", "# x\n\n", "line 0"},
                      BadTemplate{"controlFirst", "text 1 \"a\" 0 0 1 1\n" + kHead, "line 1"},
                      BadTemplate{"secondDialog", kHead + kHead, "line 2"},
                      BadTemplate{"unterminated", kHead + "text 1 \"abc 0 0 1 1\n", "line 2"},
                      BadTemplate{"badEscape", kHead + "text 1 \"a\\n\" 0 0 1 1\n", "line 2"},
                      BadTemplate{"quoteInWord", kHead + "text 1 a\"b\" 0 0 1 1\n", "line 2"},
                      BadTemplate{"unknownKind", kHead + "slider 1 \"\" 0 0 1 1\n", "line 2"},
                      BadTemplate{"unknownFlag", kHead + "text 1 \"\" 0 0 1 1 bold\n", "line 2"},
                      BadTemplate{"captionUnquoted", kHead + "text 1 abc 0 0 1 1\n", "line 2"},
                      BadTemplate{"tooFewFields", kHead + "text 1 \"\" 0 0 1\n", "line 2"},
                      BadTemplate{"idTooLarge", kHead + "text 65536 \"\" 0 0 1 1\n", "line 2"},
                      BadTemplate{"idTooSmall", kHead + "text -2 \"\" 0 0 1 1\n", "line 2"},
                      BadTemplate{"negativeWidth", kHead + "text 1 \"\" 0 0 -1 1\n", "line 2"},
                      BadTemplate{"coordinateTooLarge", kHead + "text 1 \"\" 40000 0 1 1\n", "line 2"},
                      BadTemplate{"trailingJunk", kHead + "text 1 \"\" 0 0 12x 1\n", "line 2"},
                      BadTemplate{"hugeNumber", kHead + "text 1 \"\" 0 0 99999999999999999999 1\n", "line 2"},
                      BadTemplate{"fontSize", kHead + "font \"Arial\" 0\n", "line 2"},
                      BadTemplate{"dialogStyle", kHead + "style popup sideways\n", "line 2"},
                      BadTemplate{"dialogIdZero", "dialog 0 \"\" 0 0 1 1\n", "line 1"},
                      BadTemplate{"nulByte", kHead + std::string("text 1 \"a\0b\" 0 0 1 1\n", 22), "line 2"}),
    [](const ::testing::TestParamInfo<BadTemplate>& info) { return std::string(info.param.name); });

TEST(DialogTemplate, MissingTemplateIsReported) {
    pf::DialogTemplate d;
    std::string error;
    EXPECT_FALSE(pf::loadDialogTemplate(4242, d, error));
    // The message has to name the id that was asked for.
    EXPECT_NE(error.find("4242"), std::string::npos);
}

bool parseIcon(const std::string& text, pf::IconImage& out, std::string& error) {
    return pf::parseIcon(text.data(), text.size(), out, error);
}

TEST(IconImage, ProgramIconParses) {
    pf::IconImage icon;
    std::string error;
    ASSERT_TRUE(pf::loadIcon(1, icon, error)) << error;
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 16);
    // Four bytes a pixel, 1024 in total. This is asserted because the last check below reads byte
    // (15 * 16 + 15) * 4 + 1 = 1021.
    ASSERT_EQ(icon.rgba.size(), 16u * 16u * 4u);
    // Top-left is the night sky, bottom-right the grass.
    EXPECT_EQ(icon.rgba[0], 0x14);
    EXPECT_EQ(icon.rgba[3], 0xff);
    EXPECT_EQ(icon.rgba[(15 * 16 + 15) * 4 + 1], 0x4a);
}

TEST(IconImage, ReadsPaletteAndRows) {
    pf::IconImage icon;
    std::string error;
    // Colours are eight hex digits in either case, in the order red, green, blue, alpha: FFfe0080
    // gives 255, 254, 0, 128. Rows run from the top, so "ab" fills the first eight bytes, and a
    // blank line after the last row is allowed.
    ASSERT_TRUE(parseIcon("icon 2 2\r\ncolour a 01020304\ncolour b FFfe0080\npixels\nab\r\nba\n\n", icon, error))
        << error;
    const uint8_t expected[] = {1, 2, 3, 4, 255, 254, 0, 128, 255, 254, 0, 128, 1, 2, 3, 4};
    ASSERT_EQ(icon.rgba.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(icon.rgba.data(), expected, sizeof expected), 0);
}

TEST(IconImage, BadIconsAreRefused) {
    // Among these are a width of zero, a digit that is not hex, a colour without its alpha, rows
    // one letter too short or too long, a letter with no colour, and one row too few or too many.
    const char* const bad[] = {
        "",
        "icon 0 4\npixels\n",
        "icon 257 1\n",
        "icon 2 1 extra\n",
        "colour a 00000000\n",
        "icon 2 1\ncolour a 0000000g\npixels\naa\n",
        "icon 2 1\ncolour a 000000\npixels\naa\n",
        "icon 2 1\ncolour a 00000000\npixels\na\n",
        "icon 2 1\ncolour a 00000000\npixels\naaa\n",
        "icon 2 1\ncolour a 00000000\npixels\nab\n",
        "icon 2 2\ncolour a 00000000\npixels\naa\n",
        "icon 2 1\ncolour a 00000000\npixels\naa\naa\n",
        "icon 2 1\npixels before\n",
        "pixels\n",
    };
    for (const char* text : bad) {
        pf::IconImage icon;
        std::string error;
        EXPECT_FALSE(parseIcon(text, icon, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // A refused icon leaves no pixels behind, even where good rows came before the error, as
        // in the case with one row too many.
        EXPECT_TRUE(icon.rgba.empty()) << text;
    }
}

}  // namespace
