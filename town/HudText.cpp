#include "town/HudText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/GLFont.h"
#include "core/GLFrame.h"
#include "core/GLHeaders.h"
#include "core/GLOverlay.h"
#include "core/GLTexture.h"
#include "core/GLWin.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "world/GLBot.h"

namespace {

void row(GLFont& font, float x, float y, const char* text, int length) {
    font.place(x, y, 0);
    font.callLists(text, length);
}

void row(GLFont& font, float x, float y, const char* text) { row(font, x, y, text, int(std::strlen(text))); }

// The HUD's own rows keep this far from the canvas's edges.
constexpr float kMargin = 10;
// A line broken in two goes on this far below, as the windowed speech lines are spaced.
constexpr float kRowStep = 20;
constexpr int kMaxRows = 12;
// The clock and the frame rate sit this far below the top.
constexpr int kTopRow = 25;
// Frame-rate timing, seconds: a longer pause between frames restarts the
// count; the first figure's span and every later one's.
constexpr float kFpsGap = 1.0f, kFpsFirstSpan = 0.5f, kFpsSpan = 2.0f;

struct Row {
    float x, y;
    int from, length;  // of the line's text
};

// Pen travel over text[from, to).
float pen(GLFont& font, const char* text, int from, int to) {
    float travel = 0;
    for (int i = from; i < to; ++i) travel += font.advance(uint8_t(text[i]));
    return travel;
}

// Where a line's rows go so that none runs past the canvas: at (x, y) when
// it fits; else moved left as far as it has to, its leading blanks given up;
// else broken at blanks into rows one below the other. The first row is at y.
int layOut(GLFont& font, const char* text, float x, float y, float canvasWidth, Row rows[kMaxRows]) {
    int n = int(std::strlen(text));
    while (n > 0 && text[n - 1] == ' ') --n;
    int lead = 0;
    while (lead < n && text[lead] == ' ') ++lead;
    if (lead == n) return 0;
    // A textured glyph's quad ends one pixel short of its width.
    const float ink = float(font.width - (font.isTextured() ? 1 : 0));
    const auto extent = [&](int from, int to) { return pen(font, text, from, to - 1) + ink; };
    const float start = x + pen(font, text, 0, lead), wide = extent(lead, n);
    if (start + wide <= canvasWidth) {
        rows[0] = {x, y, 0, n};
        return 1;
    }
    const float right = canvasWidth - kMargin;
    if (right - wide >= kMargin) {
        rows[0] = {right - wide, y, lead, n - lead};
        return 1;
    }
    // Rows start under the line's own first glyph while that leaves room for half a canvas.
    const float left = right - start >= (canvasWidth - 2 * kMargin) / 2 ? start : kMargin;
    int count = 0;
    for (int i = lead; i < n && count < kMaxRows;) {
        int end = i + 1, lastBlank = -1;
        for (int j = i + 1; j <= n && left + extent(i, j) <= right; ++j) {
            end = j;
            if (j < n && text[j] == ' ') lastBlank = j;
        }
        if (end < n && text[end] != ' ' && lastBlank > i) end = lastBlank;
        int last = end;
        while (last > i && text[last - 1] == ' ') --last;
        rows[count] = {left, y - float(count) * kRowStep, i, last - i};
        ++count;
        i = end;
        while (i < n && text[i] == ' ') ++i;
    }
    return count;
}

// Draws a line laid out as above; answers the height of its lowest row (y when it draws nothing).
float line(GLFont& font, float x, float y, const char* text, float canvasWidth) {
    Row rows[kMaxRows];
    const int count = layOut(font, text, x, y, canvasWidth, rows);
    for (int i = 0; i < count; ++i) row(font, rows[i].x, rows[i].y, text + rows[i].from, rows[i].length);
    return count > 0 ? rows[count - 1].y : y;
}

const char* const kWindowHelp[6] = {
    "",
    "  Pause, Quit           - Esc",
    "  Release/Acquire Mouse - F10",
    "  Gamma Correction -5% (at daytime) - F5",
    "  Gamma Correction +5% (at daytime) - F6",
    "  Show/Hide Help        - F1",
};

const char* const kMainSceneHelp[21] = {
    "  Fly / Follow (only once)        - F",
    "  Warped time walk to district    - Ctrl +  1 / 2 / 3 / 4",
    "  Buy gun / rifle / ammo (in pub) - G / R / A",
    "  Bribe bartender (in pub) - B",
    "  Use gym / shooting club  - Y",
    "  Sleep (at home)          - 8, 0",
    "  Home direction - H",
    "  Reload         - R",
    "  Rifle          - 2",
    "  Pistol         - 1",
    "  Walk / Run     - Enter",
    "  Strafe Right   - D, X",
    "  Strafe Left    - A, Z",
    "  Backpedal      - S, Middle Mouse Button",
    "  Move Forward   - W, Right Mouse Button",
    "  Aim, Shoot     - Left Mouse Button",
    "  Free Look      - Mouse",
    "--------------- keys: ------------------------------",
    "            www.sallowmere.example/game             ",
    "             Sallowmere   v. 1.01              ",
    "----------------------------------------------------",
};

// The angle of a ground direction; 0 for one too short to have one.
float groundAngle(float x, float z) {
    const float lengthSquared = x * x + z * z;
    if (lengthSquared <= 0.001f * 0.001f) return 0.0f;
    return std::atan2(z, x);
}

}  // namespace

HelpBlock layOutHelp(int helpMode, const char* const* sceneLines, int sceneCount, int canvasHeight, int h,
                     bool maximized, int ceiling) {
    HelpBlock block;
    // The block stands under the status and speech lines, whether they show
    // or not, so that it keeps its shape while messages come and go.
    const int statusY = canvasHeight - 50;
    block.speech1Y = canvasHeight - (maximized ? 80 : 70);
    block.speech2Y = canvasHeight - (maximized ? 110 : 90);
    block.speechStep = int(kRowStep);
    if (helpMode != 2 && helpMode != 3) return block;
    const int half = h >> 1;
    // Mode 3's window lines (their first, empty line draws nothing) and an
    // empty row, then the scene's lines.
    struct Entry {
        const char* text;
        bool windowLine;
    };
    Entry all[HelpBlock::kMaxRows];
    int n = 0;
    if (helpMode == 3) {
        for (int i = 1; i < 6; ++i) all[n++] = {kWindowHelp[i], true};
        all[n++] = {nullptr, false};
    }
    for (int i = 0; i < sceneCount && n < HelpBlock::kMaxRows; ++i) all[n++] = {sceneLines[i], false};

    // Mode 2's first line would sit on the money row.
    int start = std::max(half + 2 * h + (helpMode == 3 ? h : 0), 30 + h);
    bool blanks = true, keyless = true;
    // The title, the address and the rules under them name no key.
    const auto shows = [&](const Entry& e) { return e.text ? keyless || std::strstr(e.text, " - ") : blanks; };
    const auto top = [&] { return std::min(block.speech2Y, ceiling); };
    const auto fits = [&] { return start + int(std::count_if(all, all + n, shows)) * h <= top(); };
    if (!fits()) {
        // Short of room the block starts right over the money row, then gives
        // up its empty row, then the lines that name no key, and at last the
        // speech lines close up under the status line.
        start = 30 + h;
        if (!fits()) blanks = false;
        if (!fits()) keyless = false;
        if (!fits()) {
            block.speech1Y = std::max(block.speech1Y, statusY - h);
            block.speech2Y = std::max(block.speech2Y, statusY - 2 * h);
            block.speechStep = h;
        }
    }
    const int count = int(std::count_if(all, all + n, shows));
    int pitch = h;
    // Only messages broken into rows, or a canvas smaller than the window
    // allows, get here: the rows close up.
    if (!fits() && count > 1) pitch = std::max(1, (top() - start - h) / (count - 1));
    for (int i = 0, y = start; i < n; ++i) {
        if (!shows(all[i])) continue;
        if (all[i].text) block.rows[block.count++] = {all[i].text, all[i].windowLine, y};
        y += pitch;
    }
    return block;
}

void HudTextPass::drawHudPass(GLWin& window) {
    GLFont* font = window.getFont();
    if (!font) return;
    font->bind();
    const int h = font->height;
    const int half = h >> 1;
    const bool textured = font->isTextured();
    GLint magnification = 0;
    // Scaled up, glyphs blend with their neighbours in the picture when
    // filtered: each texel becomes a whole block of pixels instead.
    const bool blocky = textured && window.overlayScale() > 1;
    if (textured) {
        GLTexture* glyphs = static_cast<GLTexturedFont*>(font)->texture;
        if (glyphs) glyphs->bind();
        glEnable(GL_ALPHA_TEST);
        if (blocky) {
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnification);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    } else {
        glDisable(GL_TEXTURE_2D);
    }

    if (window.overlay && window.overlay->current)
        window.overlay->current->visible = gWeaponRaised && !gPlayerDead && !gFlyMode;

    // The layout is the canvas's: the renderer scales it to the window.
    const int canvasWidth = window.canvasWidth(), canvasHeight = window.canvasHeight();
    const float width = float(canvasWidth), height = float(canvasHeight);
    glColor3f(1, 1, 1);
    std::snprintf(clockRow, sizeof clockRow, "Day %d  %d:%02d", gDay, gHour, gMinute);
    line(*font, width - 130, height - kTopRow, clockRow, width);

    std::snprintf(healthRow, sizeof healthRow, "HEALTH %d", gPlayerHealth);
    std::snprintf(skillRow, sizeof skillRow, "SHOOTING SKILL %d", gEffectiveSkill);
    std::snprintf(moneyRow, sizeof moneyRow, "MONEY  %d", gPlayerMoney);
    std::snprintf(energyRow, sizeof energyRow, "ENERGY %d", gPlayerEnergy);

    bool low = false;
    if (gCurrentWeapon == 1) {
        std::snprintf(ammoRow, sizeof ammoRow, "AMMO %d (%d)", gPistolClip, gPistolAmmo);
        low = gPistolClip <= 2 || gPistolAmmo <= 0;
    } else if (gCurrentWeapon == 2) {
        std::snprintf(ammoRow, sizeof ammoRow, "AMMO  %d  (%d)", gRifleClip, gRifleAmmo);
        low = gRifleClip <= 1 || gRifleAmmo <= 0;
    } else {
        ammoRow[0] = 0;
    }
    if (gCurrentWeapon == 1 || gCurrentWeapon == 2) {
        const float bright = gWeaponRaised ? 1.0f : 0.7f;
        if (low)
            glColor3f(bright, 0, 0);
        else
            glColor3f(bright, bright, bright);
    }
    line(*font, float(canvasWidth / 2 - 50), 10, ammoRow, width);

    glColor3f(1, 1, 1);
    line(*font, 10, 30, moneyRow, width);
    line(*font, 10, 10, skillRow, width);
    if (gPlayerHealth <= 50) glColor3f(1, 0, 0);
    line(*font, width - 120, 30, healthRow, width);
    if (gPlayerEnergy <= 20)
        glColor3f(1, 0, 0);
    else
        glColor3f(1, 1, 1);
    line(*font, width - 120, 10, energyRow, width);

    const char* scene[HelpBlock::kMaxRows];
    int lines = 0;
    // The scenes' lists are short; the bound keeps a list without its null in check.
    while (lines < HelpBlock::kMaxRows && (scene[lines] = window.helpLine(lines))) ++lines;
    // The display-mode list stands in for the help.
    const int helpMode = window.showDisplayModes ? 0 : window.helpMode;
    HelpBlock help = layOutHelp(helpMode, scene, lines, canvasHeight, h, gMaximized);

    // A line broken into rows pushes the lines under it down.
    float lowest = height;
    if (gStatusShown) {
        if (gStatusAlarm)
            glColor3f(1, 0.2f, 0.2f);
        else
            glColor3f(1, 1, 1);
        lowest = line(*font, gMaximized ? 270 : 50, height - 50, gStatusText, width);
    }

    if (gSpeechShown) {
        if (gSpeakerKind == 2)
            glColor3f(0.7f, 0.7f, 1);
        else if (gSpeakerKind == 1)
            glColor3f(1, 0.2f, 0.2f);
        else
            glColor3f(0.8f, 0.8f, 0);
        const float x = gMaximized ? 250 : 50;
        const float step = float(help.speechStep);
        lowest = line(*font, x, std::min(float(help.speech1Y), lowest - step), gSpeechLine1, width);
        lowest = line(*font, x, std::min(float(help.speech2Y), lowest - step), gSpeechLine2, width);
    }
    // Messages broken into rows reach lower than their places: the help stays under them.
    if (help.count > 0 && int(lowest) < help.speech2Y)
        help = layOutHelp(helpMode, scene, lines, canvasHeight, h, gMaximized, int(lowest));

    if (window.showDisplayModes)
        drawDisplayModes(window, *font, h, half);
    else
        for (int i = 0; i < help.count; ++i) {
            const HelpBlock::Row& r = help.rows[i];
            if (r.windowLine)
                glColor3f(1, 1, 0);
            else
                glColor3f(1, 1, 1);
            line(*font, float(half), float(r.y), r.text, width);
        }

    if (window.showFps) {
        const float now = gElapsedTime;
        // A gap since the last frame drawn (the scene's build, a dialog, a
        // minimized spell) is no frame rate: the count starts again after it.
        if (!fpsStarted || now - fpsLastFrame > kFpsGap) {
            fpsStarted = 1;
            fpsStamp = now;
            frames = 0;
            fpsFirst = 1;
        } else {
            ++frames;
        }
        fpsLastFrame = now;
        // The first figure half a second into play, then one every two
        // seconds, each the frames over the time they really took.
        const float span = now - fpsStamp;
        if (frames > 0 && span >= (fpsFirst ? kFpsFirstSpan : kFpsSpan)) {
            std::snprintf(fpsRow, sizeof fpsRow, "%d fps   F1: Help", int(float(frames) / span));
            frames = 0;
            fpsStamp = now;
            fpsFirst = 0;
        }
        glColor3f(0.7f, 0.7f, 0.7f);
        line(*font, 10, height - kTopRow, fpsRow, width);
    }

    if (blocky) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification);
    if (textured)
        glDisable(GL_ALPHA_TEST);
    else
        glEnable(GL_TEXTURE_2D);
}

void HudTextPass::drawDisplayModes(GLWin& window, GLFont& font, int h, int half) {
    // Nothing in this program sets the flag; the walk stays within the list.
    glColor3f(1, 1, 0);
    const float x = float((window.canvasWidth() + half) / 2);
    row(font, x, float(half), "[ESC] Cancel");
    row(font, x, float(half + h), "[F11] Accept");
    row(font, x, float(half + 2 * h), "[F12] Select");
    glColor3f(1, 1, 1);
    if (!window.displayModes) return;
    char text[64];
    for (int i = 0; i < window.displayModeCount; ++i) {
        const int32_t* mode = window.displayModes + 3 * i;
        std::snprintf(text, sizeof text, "  %s%dx%dx%d", i == window.selectedDisplayMode ? "--> " : "    ", mode[0],
                      mode[1], mode[2]);
        row(font, x, float(half + (3 + i) * h), text);
    }
}

const char* mainSceneHelpLine(int index) { return index >= 0 && index < 21 ? kMainSceneHelp[index] : nullptr; }

float bearingTo(const M3tVectorf& point) {
    const float a = groundAngle(point.x - gPlayerPos.x, point.z - gPlayerPos.z);
    const float b = gPlayerModel ? groundAngle(gPlayerModel->m[0], gPlayerModel->m[2]) : 0.0f;
    return a - b;
}

int homeDirectionMessage(float a) {
    if (a > 6.283f) a -= 6.283f;
    if (a < -6.283f) a += 6.283f;
    if ((a > -0.785f && a < 0.785f) || a > 5.495f || a < -5.495f) return kMsgHomeAhead;
    if ((a >= 0.785f && a < 2.355f) || (a >= -5.495f && a < -3.925f)) return kMsgHomeRight;
    if ((a > -2.355f && a <= -0.785f) || (a > 3.925f && a <= 5.495f)) return kMsgHomeLeft;
    return kMsgHomeBehind;
}

void showHomeDirection() {
    const int id = homeDirectionMessage(bearingTo(gHomePosition));
    clearStatus(1);
    showMessage(id, 1, -1, -1, -1);
}
