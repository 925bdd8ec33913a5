// The HUD's lines fit the canvas at every window size the game runs at (the
// canvas is the window over its whole-number scale). The
// pass draws into a larger buffer with the canvas set in it, so that ink past
// the canvas's edges shows in the read-back. Its font is a block font of the
// game's metrics (16-pixel cells 10 apart): each glyph one solid block and a
// blank a gap, so that the words of each line can be read back from the
// picture by their lengths, and a glyph cut off or left out shows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/AIHuman.h"
#include "core/DRImage.h"
#include "core/GLFont.h"
#include "core/GLFrame.h"
#include "core/GLTexture.h"
#include "game/ProgramState.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/HudText.h"

namespace {

// The canvas sits at (kOffset, kOffset) in the buffer.
constexpr int kOffset = 40, kBufferWidth = 1920 + 2 * kOffset, kBufferHeight = 1080 + 2 * kOffset;

// Every cell but the blank's is ink over its middle rows, edge to edge across.
GLTexturedFont* makeBlockFont() {
    std::vector<uint8_t> rgba(256 * 256 * 4, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int column = x / 16, row = y / 16, inY = y % 16;
            // The blank's cell is the first one; its mirror (past code 255) is unused.
            const bool blank = column == 0 && (row == 0 || row == 15);
            if (blank || inY < 3 || inY > 12) continue;
            uint8_t* p = &rgba[(size_t(y) * 256 + size_t(x)) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    DRImage image(256, 256, rgba.data(), true, false, false);
    GLTexture* texture = new GLTexture(image, false, false, GL_TEXTURE_2D);
    texture->bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return new GLTexturedFont(16, 16, 10, texture);
}

// A block glyph's ink: its rows, from this far over the row's foot.
constexpr int kInkFoot = 3, kInkRows = 9;

class HudWindow : public test::RendererWindow {
public:
    HudTextPass pass;
    HudWindow() : RendererWindow(kBufferWidth, kBufferHeight) {}
    void drawHud() override { pass.drawHudPass(*this); }
    const char* helpLine(int index) override { return mainSceneHelpLine(index); }
};

enum class Ink { None, Alarm, Speech, WindowHelp, White, Grey, Other };

Ink inkOf(const test::Rgba& p) {
    const auto near = [&](int r, int g, int b) { return abs(p.r - r) < 12 && abs(p.g - g) < 12 && abs(p.b - b) < 12; };
    if (p.r + p.g + p.b < 24) return Ink::None;
    if (near(255, 51, 51)) return Ink::Alarm;
    if (near(204, 204, 0)) return Ink::Speech;
    if (near(255, 255, 0)) return Ink::WindowHelp;
    if (near(255, 255, 255)) return Ink::White;
    if (near(178, 178, 178)) return Ink::Grey;
    return Ink::Other;
}

// A row of ink read back: canvas coordinates of its foot and its words (the
// glyph counts of the solid runs, left to right), by ink.
struct Band {
    int y0 = 0, y1 = 0;  // [y0, y1)
    struct Run {
        Ink ink;
        int x0, x1;
        int glyphs() const { return (x1 - x0 - 15) / 10 + 1; }
        bool whole() const { return (x1 - x0 - 15) % 10 == 0 && x1 - x0 >= 15; }
    };
    std::vector<Run> runs;
};

struct Picture {
    std::vector<test::Rgba> pixels;
    int width = 0, height = 0;  // the canvas
    const test::Rgba& at(int x, int y) const {
        return pixels[size_t(y + kOffset) * kBufferWidth + size_t(x + kOffset)];
    }
    // Any ink outside the canvas, as "x, y".
    std::string outside() const {
        for (int y = -kOffset; y < kBufferHeight - kOffset; ++y)
            for (int x = -kOffset; x < kBufferWidth - kOffset; ++x)
                if ((x < 0 || y < 0 || x >= width || y >= height) && inkOf(at(x, y)) != Ink::None)
                    return std::to_string(x) + ", " + std::to_string(y);
        return "";
    }
    // The rows of ink from the top down.
    std::vector<Band> bands() const {
        std::vector<Band> out;
        for (int y = height - 1; y >= 0; --y) {
            bool lit = false;
            for (int x = 0; x < width && !lit; ++x) lit = inkOf(at(x, y)) != Ink::None;
            if (!lit) continue;
            if (out.empty() || out.back().y0 != y + 1) out.push_back({y, y + 1, {}});
            out.back().y0 = y;
        }
        for (Band& b : out)
            for (int x = 0; x < width; ++x) {
                Ink ink = Ink::None;
                for (int y = b.y0; y < b.y1 && ink == Ink::None; ++y) ink = inkOf(at(x, y));
                if (ink == Ink::None) continue;
                if (!b.runs.empty() && b.runs.back().x1 == x && b.runs.back().ink == ink)
                    b.runs.back().x1 = x + 1;
                else
                    b.runs.push_back({ink, x, x + 1});
            }
        return out;
    }
};

// The glyph counts of a text's words, as the picture shows them.
std::vector<int> wordsOf(const std::string& text) {
    std::vector<int> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(int(word.size()));
    return out;
}

std::string show(const std::vector<int>& words) {
    std::string s;
    for (int w : words) s += std::to_string(w) + " ";
    return s;
}

struct Canvas {
    const char* name;
    int width, height;  // the window's
    uint8_t maximized;
    bool wholeHelp;  // the help's canvas has room for its lines that name no key
};

class HudFit : public ::testing::TestWithParam<Canvas> {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        resetProgramState();
        savedElapsed_ = gElapsedTime;
        gElapsedTime = 0;
        window_ = std::make_unique<HudWindow>();
        window_->setFont(makeBlockFont());
        window_->showFps = 0;
        window_->helpMode = 1;
        gMaximized = GetParam().maximized;
        gPlayerHealth = gPlayerMaxHealth = 100;
        gPlayerEnergy = 100;
        gPistolClipSize = 10;
        gRifleClipSize = 5;
    }
    void TearDown() override {
        if (window_) window_->setFont(nullptr);
        window_.reset();
        gElapsedTime = savedElapsed_;
        resetProgramState();
    }

    // The pass on the canvas of the case's window, read back with what lies around it.
    Picture draw() {
        const Canvas& c = GetParam();
        window_->width = c.width;
        window_->height = c.height;
        // The renderer scales the canvas to the window; here it is read back unscaled.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glViewport(0, 0, kBufferWidth, kBufferHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-kOffset, kBufferWidth - kOffset, -kOffset, kBufferHeight - kOffset, 0, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        window_->pass.drawHudPass(*window_);
        Picture p;
        p.pixels = test::readPixels(kBufferWidth, kBufferHeight);
        p.width = window_->canvasWidth();
        p.height = window_->canvasHeight();
        return p;
    }

    // Nothing past the canvas; every row of ink one glyph high, so no two
    // rows run into each other; each run whole glyphs.
    static void expectFitted(const Picture& p, const std::string& what) {
        EXPECT_EQ(p.outside(), "") << what << ": ink past the canvas";
        for (const Band& b : p.bands()) {
            EXPECT_EQ(b.y1 - b.y0, kInkRows) << what << ": rows meet at y " << b.y0;
            for (const Band::Run& r : b.runs) EXPECT_TRUE(r.whole()) << what << ": a cut glyph at " << r.x0;
        }
    }
    // The words of one ink, top row first, left to right.
    static std::vector<int> words(const Picture& p, Ink ink, std::vector<Band>* rows = nullptr) {
        std::vector<int> out;
        for (const Band& b : p.bands()) {
            bool any = false;
            for (const Band::Run& r : b.runs)
                if (r.ink == ink) out.push_back(r.glyphs()), any = true;
            if (any && rows) rows->push_back(b);
        }
        return out;
    }

    test::OffscreenContext context_{kBufferWidth, kBufferHeight};
    std::unique_ptr<HudWindow> window_;
    float savedElapsed_ = 0;
};

TEST_P(HudFit, EveryStatusTextWholeInsideTheCanvas) {
    const Canvas& c = GetParam();
    window_->width = c.width;
    window_->height = c.height;
    const int canvasWidth = window_->canvasWidth();
    const int x = c.maximized ? 270 : 50, y = window_->canvasHeight() - 50;
    // Each text once, the second texts too: those of the rifle in hand and
    // those of the pubs without money.
    for (int id = 0; id <= 68; ++id)
        for (int second : {0, 1}) {
            const bool byWeapon = id == 20 || id == 26 || id == 28 || id == 30, pub = id >= 10 && id <= 12;
            if (second && !byWeapon && !pub) continue;
            gStatusSticky = 0;
            std::memset(gStatusText, 0, sizeof gStatusText);
            showMessageFor(byWeapon && second ? 2 : 1, id, 0, pub && second ? -1 : 9999, 9999, 9999);
            gStatusAlarm = 1;  // an ink of its own
            const std::string text = gStatusText, what = "status " + std::to_string(id) + " \"" + text + "\"";
            const Picture p = draw();
            expectFitted(p, what);
            std::vector<Band> rows;
            EXPECT_EQ(show(words(p, Ink::Alarm, &rows)), show(wordsOf(text))) << what;
            // Where it fits, it stands where it always did.
            const size_t lead = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
            if (rows.empty() || x + 10 * int(last) + 15 > canvasWidth) continue;
            EXPECT_EQ(rows.size(), 1u) << what;
            EXPECT_EQ(rows[0].y0, y + kInkFoot) << what;
            EXPECT_EQ(rows[0].runs[0].x0, x + 10 * int(lead)) << what;
        }
}

struct Lines {
    const char* first;
    const char* second;
};

TEST_P(HudFit, SpeechLinesWholeUnderALongStatus) {
    // A barman's news, his phone call and his advice, centred as he says them.
    const Lines said[] = {
        {"Did you hear that Draxo has just killed someone in", "the blockers' district? No wonder. Those skinheads..."},
        {"Did you hear that Draxo was killed by one of the skinheads",
         "in the blockers' district? I guess it is over for you now."},
        {"(phone) 'Halo, is it you? Draxo is in my 'Blue 3' pub in the blockers district!'",
         "I just gave him a bad drink... he should be pretty sick for a while."},
        {"Neutrals are OK, but watch for those hostile bartenders.",
         "They might even call Draxo or Police against you."},
    };
    for (bool status : {false, true})
        for (const Lines& l : said) {
            char a[kHudLineLength + 1], b[kHudLineLength + 1];
            AIHuman::centredLine(l.first, a, sizeof a);
            AIHuman::centredLine(l.second, b, sizeof b);
            say2(a, b, 10);
            gSpeakerKind = 0;
            gStatusSticky = 0;
            showMessageFor(1, 18, 0, 3500, 1000, 150);  // the longest pub offer
            gStatusShown = status;
            gStatusAlarm = 1;
            const std::string what = std::string(status ? "under the offer: " : "") + l.first;
            const Picture p = draw();
            expectFitted(p, what);
            EXPECT_EQ(show(words(p, Ink::Speech)), show(wordsOf(std::string(a) + " " + b))) << what;
            if (status) {
                EXPECT_EQ(show(words(p, Ink::Alarm)), show(wordsOf(gStatusText))) << what;
            }
        }
}

TEST_P(HudFit, ClockValuesAmmunitionAndFrameRate) {
    gDay = 12, gHour = 23, gMinute = 59;
    gPlayerHealth = gPlayerMaxHealth = 150;
    gPlayerEnergy = 127;
    gPlayerMoney = 99999;
    gEffectiveSkill = 100;
    gCurrentWeapon = 2, gRifleClip = 5, gRifleAmmo = 120, gWeaponRaised = 1;
    window_->showFps = 1;
    std::strcpy(window_->pass.fpsRow, "120 fps   F1: Help");
    window_->pass.fpsStarted = 1;
    const Picture p = draw();
    expectFitted(p, "values");
    EXPECT_EQ(show(words(p, Ink::White)), show(wordsOf("Day 12  23:59  MONEY 99999  HEALTH 150"
                                                       "  SHOOTING SKILL 100  AMMO 5 (120)  ENERGY 127")));
    EXPECT_EQ(show(words(p, Ink::Grey)), show(wordsOf("120 fps   F1: Help")));
}

// The help between the values at the foot and the messages at the top, all of
// them up at once; where the canvas is short, the help keeps the lines that
// name a key.
TEST_P(HudFit, HelpStandsBetweenTheValuesAndTheMessages) {
    const Canvas& c = GetParam();
    window_->showFps = 1;
    std::strcpy(window_->pass.fpsRow, "120 fps   F1: Help");
    window_->pass.fpsStarted = 1;
    gDay = 1, gHour = 9;
    gStatusSticky = 0;
    showMessageFor(1, 18, 0, 3500, 1000, 150);  // the longest pub offer
    gStatusAlarm = 1;
    say2("Neutrals are OK, but watch for those hostile bartenders.",
         "They might even call Draxo or Police against you.", 10);
    gSpeakerKind = 0;
    std::string windowLines, sceneLines;
    for (const char* text :
         {"  Pause, Quit           - Esc", "  Release/Acquire Mouse - F10", "  Gamma Correction -5% (at daytime) - F5",
          "  Gamma Correction +5% (at daytime) - F6", "  Show/Hide Help        - F1"})
        windowLines = std::string(text) + " " + windowLines;
    for (int i = 20; i >= 0; --i)
        if (c.wholeHelp || std::strstr(mainSceneHelpLine(i), " - "))
            sceneLines += std::string(mainSceneHelpLine(i)) + " ";
    window_->helpMode = 3;  // F1's
    {
        const std::string what = "help";
        const Picture p = draw();
        expectFitted(p, what);
        EXPECT_EQ(show(words(p, Ink::WindowHelp)), show(wordsOf(windowLines))) << what;
        EXPECT_EQ(show(words(p, Ink::Alarm)), show(wordsOf(gStatusText))) << what;
        EXPECT_EQ(show(words(p, Ink::Speech)), show(wordsOf(std::string(gSpeechLine1) + " " + gSpeechLine2))) << what;
        EXPECT_EQ(show(words(p, Ink::White)),
                  show(wordsOf("Day 1  9:00 " + sceneLines + "MONEY 0  HEALTH 100 SHOOTING SKILL 0  ENERGY 100")))
            << what;
        const std::vector<Band> bands = p.bands();
        ASSERT_GE(bands.size(), 3u);
        // The top band holds the frame rate and the clock alone, at their place.
        EXPECT_EQ(bands[0].y0, p.height - 25 + kInkFoot) << what;
        EXPECT_EQ(bands[0].runs.front().ink, Ink::Grey) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudFit,
                         ::testing::Values(Canvas{"Restored640x480", 640, 480, 0, false},
                                           Canvas{"Maximized1024x768", 1024, 768, 1, true},
                                           Canvas{"Maximized1280x1024", 1280, 1024, 1, false},
                                           Canvas{"Maximized1920x1080", 1920, 1080, 1, false},
                                           Canvas{"Maximized2560x1440", 2560, 1440, 1, false}),
                         [](const ::testing::TestParamInfo<Canvas>& info) { return std::string(info.param.name); });

}  // namespace
