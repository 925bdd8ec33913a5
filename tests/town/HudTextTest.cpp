// The HUD text pass drawn on an offscreen window with the stand-in's font
// grid, read back row by row; the help lines and the bearing helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/DRImage.h"
#include "core/DRPngReader.h"
#include "core/GLFont.h"
#include "core/GLFrame.h"
#include "core/GLOverlay.h"
#include "core/GLTexture.h"
#include "game/ProgramState.h"
#include "platform/Headless.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"
#include "tools/standin/Pictures.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/HudText.h"
#include "world/GLBot.h"

namespace {

// Renders the HUD into an offscreen window, reads the pixels back and judges each row by the
// brightest pixel in the box where its text should lie. The HudPass fixture sets the game's
// globals to a quiet state, frame() draws and captures, and ink(), inked() and expectColour() turn
// the capture into checks. The scaled tests make larger windows of their own and count or measure
// pixels directly. The last tests need no drawing: they check the help lines, the bearing to the
// home and the message chosen for it.
constexpr int kWidth = 640, kHeight = 480;

// The font picture as the stand-in archive holds it; made once.
const std::vector<uint8_t>& fontPng() {
    // A function static, so the glyphs are drawn once for the whole run. If the lettering cannot
    // be opened the picture stays empty, and makeFont() then returns null.
    static const std::vector<uint8_t> png = [] {
        std::unique_ptr<standin::Lettering> glyphs = standin::Lettering::open(standin::kFontGlyphHeight);
        return glyphs ? standin::pngOf(standin::fontGrid(*glyphs)) : std::vector<uint8_t>();
    }();
    return png;
}

// As the game makes its font: the grey level is the alpha as well.
GLTexturedFont* makeFont() {
    const std::vector<uint8_t>& png = fontPng();
    if (png.empty()) return nullptr;
    DRPngReader reader;
    // The reader works straight on the bytes of the static picture, which outlive it.
    reader.readPosition = png.data();
    reader.readEnd = png.data() + png.size();
    std::unique_ptr<DRImage> grid(reinterpret_cast<DRImage*>(reader.decode()));
    if (!grid || !grid->combineAlpha(*grid, -1, 0)) return nullptr;
    GLTexture* texture = new GLTexture(*grid, false, true, GL_TEXTURE_2D);
    // The last number is the advance from one character to the next; rowBox() counts on the same
    // 10 pixels.
    return new GLTexturedFont(16, 16, 10, texture);
}

// Connects the renderer's hooks to the code under test: the HUD hook runs the text pass, and the
// help hook hands out the main scene's lines until it returns null.
class HudWindow : public test::RendererWindow {
public:
    HudTextPass pass;
    HudWindow(int width = kWidth, int height = kHeight) : RendererWindow(width, height) {}
    void drawHud() override { pass.drawHudPass(*this); }
    const char* helpLine(int index) override { return mainSceneHelpLine(index); }
};

// Stands for the crosshair.
struct Marker : GLOverlayObject {
    // Draws nothing, so it leaves no ink in the pixel checks; the tests look only at its visible
    // flag.
    void draw(GLCamera*) override {}
};

struct Box {
    int x0, y0, x1, y1;  // window pixels, y up, [x0, x1) x [y0, y1)
};
// Where a row of n characters placed at (x, y) can ink: 16-pixel cells 10 apart.
Box rowBox(int x, int y, int n) { return {x, y, x + 10 * n + 6, y + 16}; }

// Holds the context, the window and the last captured frame. The elapsed time and the maximized
// flag are saved and put back by hand, apart from the program state, which is reset on both sides
// of a test.
class HudPass : public ::testing::Test {
protected:
    void SetUp() override {
        // Making the window and the font texture needs a working context, so nothing else is set
        // up without one. TearDown() still runs after a failure here, hence its check of window_.
        ASSERT_TRUE(context_.ok());
        resetProgramState();
        savedElapsed_ = gElapsedTime;
        savedMaximized_ = gMaximized;
        gElapsedTime = 0;
        gMaximized = 0;
        window_ = std::make_unique<HudWindow>();
        GLTexturedFont* font = makeFont();
        ASSERT_NE(font, nullptr) << "the stand-in font's face is missing";
        window_->setFont(font);
        window_->showFps = 0;
        window_->helpMode = 1;
        window_->overlay->current = &marker_;
        gPlayerHealth = 100;
        gPlayerEnergy = 100;
    }
    void TearDown() override {
        if (window_) {
            // The marker is a member of the fixture, so the overlay lets go of it before the
            // window is destroyed.
            window_->overlay->current = nullptr;
            window_->setFont(nullptr);
        }
        window_.reset();
        gElapsedTime = savedElapsed_;
        gMaximized = savedMaximized_;
        resetProgramState();
    }

    void frame() {
        // The background must be black, since ink() takes the brightest pixel for the text.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        window_->renderFrame();
        pixels_ = test::readPixels(kWidth, kHeight);
    }
    // The brightest pixel in the box: the colour of the ink's core.
    test::Rgba ink(const Box& b) const {
        // Glyph edges blend into the background, so only the brightest pixel gives the text's true
        // colour. Starting from -1 lets a black pixel count as the first find. The box is clipped
        // to the window, and one wholly outside gives zeros.
        test::Rgba best{0, 0, 0, 0};
        int bestSum = -1;
        for (int y = std::max(b.y0, 0); y < std::min(b.y1, kHeight); ++y)
            for (int x = std::max(b.x0, 0); x < std::min(b.x1, kWidth); ++x) {
                const test::Rgba& p = pixels_[size_t(y) * kWidth + size_t(x)];
                if (p.r + p.g + p.b > bestSum) best = p, bestSum = p.r + p.g + p.b;
            }
        return best;
    }
    // Any one channel above 40 of 255 counts as ink, so pure red text is found as well as white.
    bool inked(const Box& b) const {
        const test::Rgba p = ink(b);
        return p.r > 40 || p.g > 40 || p.b > 40;
    }
    // The tolerance of 30 still keeps the shades apart: 0.7 means about 178, which accepts 149 to
    // 208 and so rejects full white.
    static void expectColour(const test::Rgba& p, float r, float g, float b, const char* what) {
        EXPECT_NEAR(p.r, r * 255, 30) << what;
        EXPECT_NEAR(p.g, g * 255, 30) << what;
        EXPECT_NEAR(p.b, b * 255, 30) << what;
    }

    // Declared before window_, so it is made first and destroyed last, and the window's GL objects
    // do not outlive their context.
    test::OffscreenContext context_{kWidth, kHeight};
    std::unique_ptr<HudWindow> window_;
    Marker marker_;
    std::vector<test::Rgba> pixels_;
    float savedElapsed_ = 0;
    uint8_t savedMaximized_ = 0;
};

// Both sides of each limit: health is white at 51 and red at 50, energy white at 21 and red at 20.
// The other rows are read in the red frame to show that the colour does not spill over to them.
TEST_F(HudPass, HealthAndEnergyTurnRedAtTheirLimits) {
    const Box health = rowBox(kWidth - 120, 30, 10), energy = rowBox(kWidth - 120, 10, 10);
    gPlayerHealth = 51;
    gPlayerEnergy = 21;
    frame();
    expectColour(ink(health), 1, 1, 1, "health 51");
    expectColour(ink(energy), 1, 1, 1, "energy 21");
    gPlayerHealth = 50;
    gPlayerEnergy = 20;
    frame();
    expectColour(ink(health), 1, 0, 0, "health 50");
    expectColour(ink(energy), 1, 0, 0, "energy 20");
    expectColour(ink(rowBox(kWidth - 130, kHeight - 25, 12)), 1, 1, 1, "the clock stays white");
    expectColour(ink(rowBox(10, 30, 9)), 1, 1, 1, "money");
    expectColour(ink(rowBox(10, 10, 17)), 1, 1, 1, "skill");
}

// Clip and spare are the rounds in the weapon and those carried besides; raised tells whether the
// player is aiming.
struct AmmoCase {
    const char* name;
    int weapon, clip, spare;
    uint8_t raised;
    float r, g, b;  // the row's colour; negative: no ink at all
};

class AmmoRow : public HudPass, public ::testing::WithParamInterface<AmmoCase> {};

TEST_P(AmmoRow, ColourByClipAndAim) {
    const AmmoCase& c = GetParam();
    gCurrentWeapon = c.weapon;
    // Both weapons get the same counts, so the colour depends on which one is current: two rounds
    // are red for the pistol and white for the rifle.
    gPistolClip = gRifleClip = c.clip;
    gPistolAmmo = gRifleAmmo = c.spare;
    gWeaponRaised = c.raised;
    frame();
    const Box row = rowBox(kWidth / 2 - 50, 10, 16);
    if (c.r < 0)
        EXPECT_FALSE(inked(row));
    else
        expectColour(ink(row), c.r, c.g, c.b, c.name);
}

// The row turns red at two rounds or fewer for the pistol, at one for the rifle, or when no spare
// rounds are left. Lowering the weapon dims either colour to 0.7, so a low pistol that is lowered
// gives a red of 0.7.
INSTANTIATE_TEST_SUITE_P(
    Table, AmmoRow,
    ::testing::Values(AmmoCase{"PistolFull", 1, 10, 20, 1, 1, 1, 1}, AmmoCase{"PistolThree", 1, 3, 20, 1, 1, 1, 1},
                      AmmoCase{"PistolTwo", 1, 2, 20, 1, 1, 0, 0}, AmmoCase{"PistolNoSpare", 1, 10, 0, 1, 1, 0, 0},
                      AmmoCase{"PistolLowered", 1, 10, 20, 0, 0.7f, 0.7f, 0.7f},
                      AmmoCase{"PistolLowLowered", 1, 2, 20, 0, 0.7f, 0, 0}, AmmoCase{"RifleTwo", 2, 2, 20, 1, 1, 1, 1},
                      AmmoCase{"RifleOne", 2, 1, 20, 1, 1, 0, 0},
                      AmmoCase{"RifleLowered", 2, 5, 20, 0, 0.7f, 0.7f, 0.7f},
                      AmmoCase{"Unarmed", 0, 10, 20, 1, -1, 0, 0}),
    [](const ::testing::TestParamInfo<AmmoCase>& info) { return std::string(info.param.name); });

TEST_F(HudPass, StatusLineByShownFlagAlarmAndWindow) {
    // The line starts at x 50 in a window and at 270 when maximized, at the same height.
    const Box windowed = rowBox(50, kHeight - 50, 30), maximized = rowBox(270, kHeight - 50, 30);
    std::strcpy(gStatusText, "STATUS LINE HERE");
    frame();
    EXPECT_FALSE(inked(windowed)) << "not shown";
    gStatusShown = 1;
    frame();
    expectColour(ink(windowed), 1, 1, 1, "plain status");
    gStatusAlarm = 1;
    gMaximized = 1;
    frame();
    expectColour(ink(maximized), 1, 0.2f, 0.2f, "alarm status");
    // Twenty characters from 50 end at 256, short of the maximized line's start at 270. The
    // 30-character box would reach 356 and catch that line's ink.
    EXPECT_FALSE(inked(rowBox(50, kHeight - 50, 20)));
}

TEST_F(HudPass, SpeechLinesColouredBySpeaker) {
    say2("FIRST", "SECOND", 5);
    const struct {
        int kind;
        float r, g, b;
    } speakers[] = {{0, 0.8f, 0.8f, 0}, {1, 1, 0.2f, 0.2f}, {2, 0.7f, 0.7f, 1}, {5, 0.8f, 0.8f, 0}};
    // Kind 5 has no colour of its own and gets the same yellow as kind 0.
    for (const auto& s : speakers) {
        gSpeakerKind = s.kind;
        frame();
        expectColour(ink(rowBox(50, kHeight - 70, 5)), s.r, s.g, s.b, "first line");
        expectColour(ink(rowBox(50, kHeight - 90, 6)), s.r, s.g, s.b, "second line");
    }
    gMaximized = 1;
    frame();
    // Maximized, the lines move to x 250 and lie 30 pixels apart instead of 20.
    EXPECT_TRUE(inked(rowBox(250, kHeight - 80, 5)));
    EXPECT_TRUE(inked(rowBox(250, kHeight - 110, 6)));
    EXPECT_FALSE(inked(rowBox(50, kHeight - 70, 5)));
    clearSpeech();
    frame();
    EXPECT_FALSE(inked(rowBox(250, kHeight - 80, 5)));
}

TEST_F(HudPass, HelpByMode) {
    const int half = 8, h = 16;
    // Mode 2 draws the 21 lines from half + 2h up; mode 3 draws the window's six
    // lines there and the application's from half + 9h.
    const Box windowLine = rowBox(half, half + 3 * h, 28);  // "  Pause, Quit ..." in mode 3
    const Box lastLine = rowBox(half, half + 2 * h + 20 * h, 52);
    const Box pastTheList = rowBox(half, half + 2 * h + 21 * h, 52);  // line 14 in mode 3
    for (int mode : {0, 1}) {
        window_->helpMode = mode;
        frame();
        EXPECT_FALSE(inked(windowLine)) << mode;
        EXPECT_FALSE(inked(lastLine)) << mode;
        EXPECT_FALSE(inked(pastTheList)) << mode;
    }
    window_->helpMode = 2;
    frame();
    expectColour(ink(windowLine), 1, 1, 1, "line 1 in mode 2");
    EXPECT_TRUE(inked(lastLine)) << "line 20, a row of dashes, in mode 2";
    EXPECT_FALSE(inked(pastTheList)) << "nothing past the list";
    window_->helpMode = 3;
    frame();
    expectColour(ink(windowLine), 1, 1, 0, "the window's lines");
    expectColour(ink(pastTheList), 1, 1, 1, "line 14 in mode 3");
}

TEST_F(HudPass, DisplayModeListStaysWithinItsModes) {
    const int half = 8, h = 16, x = (kWidth + half) / 2;
    window_->showDisplayModes = 1;
    window_->helpMode = 3;
    frame();
    expectColour(ink(rowBox(x, half, 12)), 1, 1, 0, "[ESC] Cancel without any modes");
    // With no modes set the list must stay empty; only the window's own rows are drawn.
    EXPECT_FALSE(inked(rowBox(x, half + 3 * h, 20)));

    // Three numbers to a mode, while displayModeCount counts modes, so two modes take six
    // integers.
    window_->displayModes = static_cast<int32_t*>(std::malloc(2 * 3 * sizeof(int32_t)));
    const int32_t modes[6] = {640, 480, 16, 800, 600, 32};
    std::memcpy(window_->displayModes, modes, sizeof modes);
    window_->displayModeCount = 2;
    frame();
    expectColour(ink(rowBox(x, half + 3 * h, 20)), 1, 1, 1, "first mode");
    EXPECT_TRUE(inked(rowBox(x, half + 4 * h, 20)));
    // The row after the second mode, where reading past the count would show.
    EXPECT_FALSE(inked(rowBox(x, half + 5 * h, 20)));
    EXPECT_FALSE(inked(rowBox(half, half + 3 * h, 28))) << "no help text meanwhile";
}

// The crosshair needs all three at once: weapon raised, player alive and not flying. Each later
// case breaks just one of them.
TEST_F(HudPass, CrosshairShowsOnlyWhileAimingAlive) {
    const struct {
        uint8_t raised, dead, flying, visible;
    } cases[] = {{1, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}};
    for (const auto& c : cases) {
        gWeaponRaised = c.raised;
        gPlayerDead = c.dead;
        gFlyMode = c.flying;
        // Starts from the opposite of what is expected, so the pass has to write the flag for the
        // case to succeed.
        marker_.visible = !c.visible;
        window_->pass.drawHudPass(*window_);
        EXPECT_EQ(marker_.visible, c.visible) << int(c.raised) << int(c.dead) << int(c.flying);
    }
}

TEST_F(HudPass, WithoutAFontNothingIsDrawn) {
    window_->setFont(nullptr);
    // With a font this would turn the marker on. It stays 0 below, so the pass gives up before it
    // reaches the crosshair.
    gWeaponRaised = 1;
    marker_.visible = 0;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    window_->pass.drawHudPass(*window_);
    EXPECT_EQ(marker_.visible, 0);
    pixels_ = test::readPixels(kWidth, kHeight);
    EXPECT_FALSE(inked({0, 0, kWidth, kHeight}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The first figure half a second into play, the frames over the time they
// took; then one every two seconds; a pause between frames (a build, a dialog)
// is left out and the count starts again after it.
TEST_F(HudPass, FrameRateFromTheFirstSecond) {
    window_->showFps = 1;
    const Box fps = rowBox(10, kHeight - 25, 16);
    // The steps are binary fractions, so the times add up exactly. Four frames up to 0.5 s make 8
    // fps. The next eight, from 0.75 to 2.5, span the two seconds since then and make 4. After the
    // pause the count starts at 6.0, and eight frames in half a second make 16.
    const struct {
        float from, step, to;
        const char* before;  // the text up to the step that reaches "to"
        const char* after;
    } spans[] = {
        {0.0f, 0.125f, 0.5f, "", "8 fps   F1: Help"},
        {0.75f, 0.25f, 2.5f, "8 fps   F1: Help", "4 fps   F1: Help"},
        {6.0f, 0.0625f, 6.5f, "4 fps   F1: Help", "16 fps   F1: Help"},  // 3.5 s after the last frame
    };
    for (const auto& s : spans) {
        for (float t = s.from; t < s.to; t += s.step) {
            gElapsedTime = t;
            frame();
            EXPECT_STREQ(window_->pass.fpsRow, s.before) << t;
        }
        gElapsedTime = s.to;
        frame();
        EXPECT_STREQ(window_->pass.fpsRow, s.after) << s.to;
    }
    expectColour(ink(fps), 0.7f, 0.7f, 0.7f, "fps");
}

// At 1080 lines the renderer draws the HUD at twice its size: the only
// warning of Draxo reads with glyphs at least 14 pixels high, at twice its
// place on the canvas.
TEST(HudScaled, ReadableAt1080Lines) {
    constexpr int kW = 1920, kH = 1080;
    test::OffscreenContext context(kW, kH);
    ASSERT_TRUE(context.ok());
    resetProgramState();
    const uint8_t savedMaximized = gMaximized;
    {
        // The inner scope destroys the window before the context it draws in.
        HudWindow window(kW, kH);
        GLTexturedFont* font = makeFont();
        ASSERT_NE(font, nullptr) << "the stand-in font's face is missing";
        window.setFont(font);
        window.showFps = 0;
        gMaximized = 1;
        gPlayerHealth = gPlayerEnergy = 100;
        std::strcpy(gStatusText, "YOU HEAR A RIFLE SHOT!");
        gStatusShown = gStatusAlarm = 1;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        window.renderFrame();
        const std::vector<test::Rgba> pixels = test::readPixels(kW, kH);
        // The alarm's colour is the only red with some green in it.
        int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const test::Rgba& p = pixels[size_t(y) * kW + size_t(x)];
                // Keeps the alarm's colour, about (255, 51, 51). White text has too much green and
                // blue, and pure red has too little green.
                if (p.r < 160 || p.g < 20 || p.g > 90 || p.b > 90) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        ASSERT_GE(x1, 0) << "no alarm drawn";
        EXPECT_GE(y1 - y0 + 1, 14) << "capitals of a 16-pixel font, doubled";
        // The 22 characters advance 220 canvas pixels, 440 when doubled; asking for 400 leaves
        // room for the blank edges of the first and last glyphs.
        EXPECT_GE(x1 - x0 + 1, 2 * 200) << "22 glyphs 10 apart, doubled";
        // The text starts at canvas x 270, so its ink begins at 540 or up to 8 pixels later,
        // allowing for the blank margin of the first glyph.
        EXPECT_GE(x0, 2 * 270);
        EXPECT_LE(x0, 2 * 270 + 8);
        EXPECT_GE(y0, kH - 2 * 50);
        EXPECT_LE(y1, kH - 2 * 50 + 2 * 16);
        window.setFont(nullptr);
    }
    gMaximized = savedMaximized;
    resetProgramState();
}

// Scaled up, a glyph takes nothing from its neighbours in the font picture:
// an empty glyph amid solid ones draws nothing.
TEST(HudScaled, GlyphsKeepToTheirCells) {
    constexpr int kW = 1280, kH = 960;
    test::OffscreenContext context(kW, kH);
    ASSERT_TRUE(context.ok());
    resetProgramState();
    const uint8_t savedMaximized = gMaximized;
    {
        HudWindow window(kW, kH);
        // The pixel ranges below are canvas coordinates times two, so they hold only at this
        // scale.
        ASSERT_EQ(window.overlayScale(), 2);
        // Every cell solid but that of 'A' (column 1 of row 2, counted from either end).
        std::vector<uint8_t> rgba(256 * 256 * 4, 255);
        // Column 1 covers x 16 to 31. Row 13 is row 2 counted from the other end, as 15 - 2, so
        // the empty cell is found whichever way up the picture is read.
        for (int y = 0; y < 256; ++y)
            for (int x = 16; x < 32; ++x)
                if (y / 16 == 2 || y / 16 == 13) std::fill_n(&rgba[(size_t(y) * 256 + size_t(x)) * 4], 4, uint8_t(0));
        DRImage image(256, 256, rgba.data(), true, false, false);
        window.setFont(new GLTexturedFont(16, 16, 10, new GLTexture(image, false, true, GL_TEXTURE_2D)));
        window.showFps = 0;
        gMaximized = 0;
        std::strcpy(gStatusText, "A");
        gStatusShown = 1;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        window.renderFrame();
        const std::vector<test::Rgba> pixels = test::readPixels(kW, kH);
        int lit = 0;
        // The glyph's whole cell at twice its size: x 100 to 131 and y 860 to 891. Scaling that
        // blends in the solid cells around the empty one would light pixels along its edges.
        for (int y = 2 * (480 - 50); y < 2 * (480 - 50 + 16); ++y)
            for (int x = 2 * 50; x < 2 * (50 + 16); ++x) lit += pixels[size_t(y) * kW + size_t(x)].r > 8;
        EXPECT_EQ(lit, 0);
        window.setFont(nullptr);
    }
    gMaximized = savedMaximized;
    resetProgramState();
}

TEST(HelpLines, MainSceneListsTwentyOneLines) {
    EXPECT_STREQ(mainSceneHelpLine(0), "  Fly / Follow (only once)        - F");
    EXPECT_STREQ(mainSceneHelpLine(17), "--------------- keys: ------------------------------");
    EXPECT_EQ(std::strlen(mainSceneHelpLine(18)), 52u);
    EXPECT_STREQ(mainSceneHelpLine(19), "             Sallowmere   v. 1.01              ");
    EXPECT_STREQ(mainSceneHelpLine(20), "----------------------------------------------------");
    EXPECT_EQ(mainSceneHelpLine(21), nullptr);
    EXPECT_EQ(mainSceneHelpLine(-1), nullptr);
}

struct BearingCase {
    const char* name;
    float x, z;   // the home point; the player at the origin
    bool turned;  // the player faces -x instead of +x
    float bearing;
    int message;
};

class Bearing : public ::testing::TestWithParam<BearingCase> {
protected:
    void SetUp() override {
        resetProgramState();
        pf::headless::advanceWallClock(50);
    }
    void TearDown() override {
        // The model pointer refers to a local of the test body, which is gone by now, so it must
        // not be left for the next test.
        gPlayerModel = nullptr;
        resetProgramState();
    }
};

TEST_P(Bearing, AngleAndHomeMessage) {
    const BearingCase& c = GetParam();
    GLBot body(false);
    // The facing is read from these two entries of the matrix; (-1, 0) turns the player about to
    // face -x.
    if (c.turned) body.m[0] = -1, body.m[2] = 0;
    gPlayerModel = &body;
    gHomePosition.set(c.x, 7, c.z);
    // The bearing is the home's angle less the player's and is not brought back into one turn. For
    // TurnedRight that is -pi/2 - pi = -4.712389, which is the same direction as pi/2 and so still
    // means right.
    EXPECT_NEAR(bearingTo(gHomePosition), c.bearing, 1e-4f);
    showMessage(2, 1, -1, -1, -1);  // a timed message up: the H key replaces it
    showHomeDirection();
    // Cuts off the 14 leading spaces. Message 58 is padded with 15, so one space remains in front
    // of its text.
    EXPECT_EQ(std::string(gStatusText).substr(14),
              std::string(c.message == 58 ? " " : "") + (c.message == 55   ? "YOUR HOME IS STRAIGHT AHEAD"
                                                         : c.message == 56 ? "YOUR HOME IS ON YOUR LEFT"
                                                         : c.message == 57 ? "YOUR HOME IS ON YOUR RIGHT"
                                                                           : "YOUR HOME IS BEHIND YOU"));
    EXPECT_TRUE(gStatusSticky);
    EXPECT_EQ(gStatusExpiry, 52);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Bearing,
    ::testing::Values(BearingCase{"Ahead", 10, 0, false, 0, 55}, BearingCase{"Right", 0, 10, false, 1.5707963f, 57},
                      BearingCase{"Left", 0, -10, false, -1.5707963f, 56},
                      BearingCase{"Behind", -10, 0.001f, false, 3.1414926f, 58},
                      BearingCase{"OnThePoint", 0, 0, false, 0, 55}, BearingCase{"TurnedAhead", -10, 0, true, 0, 55},
                      BearingCase{"TurnedBehind", 10, 0, true, -3.1415927f, 58},
                      BearingCase{"TurnedRight", 0, -10, true, -4.712389f, 57},
                      BearingCase{"TurnedLeft", 0, 10, true, -1.5707963f, 56}),
    [](const ::testing::TestParamInfo<BearingCase>& info) { return std::string(info.param.name); });

// The quarters meet near odd multiples of pi/4. The limits 0.785 and 5.495 belong to the sides,
// 2.355 and 3.925 to behind, and negative bearings mirror them. Whole turns are taken off first:
// 6.283 + 1.57 gives the same answer as 1.57, message 57.
TEST(HomeDirection, BearingRanges) {
    const struct {
        float bearing;
        int message;
    } cases[] = {{0, 55},       {0.7849f, 55},  {0.785f, 57},  {2.3549f, 57},        {2.355f, 58},
                 {3.925f, 58},  {3.9251f, 56},  {5.495f, 56},  {5.4951f, 55},        {-0.7849f, 55},
                 {-0.785f, 56}, {-2.3549f, 56}, {-2.355f, 58}, {-3.925f, 58},        {-3.9251f, 57},
                 {-5.495f, 57}, {-5.4951f, 55}, {6.3f, 55},    {6.283f + 1.57f, 57}, {-6.283f - 1.57f, 56}};
    for (const auto& c : cases) EXPECT_EQ(homeDirectionMessage(c.bearing), c.message) << c.bearing;
}

}  // namespace
