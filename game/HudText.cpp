#include "game/HudText.h"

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
#include "game/GameState.h"
#include "game/HudMessages.h"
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

void HudTextPass::drawHudPass(GLWin& window) {
    GLFont* font = window.getFont();
    if (!font) return;
    font->bind();
    const int h = font->height;
    const int half = h >> 1;
    const bool textured = font->isTextured();
    if (textured) {
        GLTexture* glyphs = static_cast<GLTexturedFont*>(font)->texture;
        if (glyphs) glyphs->bind();
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_TEXTURE_2D);
    }

    if (window.overlay && window.overlay->current)
        window.overlay->current->visible = gWeaponRaised && !gPlayerDead && !gFlyMode;

    const float width = float(window.width), height = float(window.height);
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
    line(*font, float(window.width / 2 - 50), 10, ammoRow, width);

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
        lowest = line(*font, x, std::min(height - (gMaximized ? 80 : 70), lowest - kRowStep), gSpeechLine1, width);
        line(*font, x, std::min(height - (gMaximized ? 110 : 90), lowest - kRowStep), gSpeechLine2, width);
    }

    drawHelp(window, *font, h, half);

    if (window.showFps) {
        if (!fpsStarted) {
            fpsStarted = 1;
            fpsStamp = gElapsedTime;
        }
        ++frames;
        if (gElapsedTime - fpsStamp >= 2.0f) {
            std::snprintf(fpsRow, sizeof fpsRow, "%d fps   F1: Help", frames / 2);
            frames = 0;
            fpsStamp = gElapsedTime;
        }
        glColor3f(0.7f, 0.7f, 0.7f);
        line(*font, 10, height - kTopRow, fpsRow, width);
    }

    if (textured)
        glDisable(GL_ALPHA_TEST);
    else
        glEnable(GL_TEXTURE_2D);
}

void HudTextPass::drawHelp(GLWin& window, GLFont& font, int h, int half) {
    if (window.showDisplayModes) {
        // Nothing in this program sets the flag; the walk stays within the list.
        glColor3f(1, 1, 0);
        const float x = float((window.width + half) / 2);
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
        return;
    }
    if (window.helpMode != 2 && window.helpMode != 3) return;
    // The scenes' lists are short; the bound keeps a list without its null in check.
    int lines = 0;
    while (lines < 256 && window.helpLine(lines)) ++lines;
    // Rows from the block's foot: mode 3's six window lines (the first one
    // empty) and an empty row, then the scene's lines.
    const bool withWindowLines = window.helpMode == 3;
    const int rows = (withWindowLines ? 7 : 0) + lines, first = withWindowLines ? 1 : 0;
    int y = half + 2 * h + first * h, pitch = h;
    // A block that would reach the frame rate and the clock comes down to the
    // money row and closes up, so that it ends under them.
    const int top = window.height - kTopRow, spans = rows - 1 - first;
    if (spans > 0 && y + spans * h + h > top) {
        y = std::min(y, 30 + h);
        pitch = std::max(1, std::min(h, (top - h - y) / spans));
    }
    const float width = float(window.width);
    if (withWindowLines) {
        glColor3f(1, 1, 0);
        for (int i = first; i < 6; ++i, y += pitch) line(font, float(half), float(y), kWindowHelp[i], width);
        y += pitch;
    }
    glColor3f(1, 1, 1);
    for (int i = 0; i < lines; ++i, y += pitch) line(font, float(half), float(y), window.helpLine(i), width);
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
    if ((a > -0.785f && a < 0.785f) || a > 5.495f || a < -5.495f) return 55;
    if ((a >= 0.785f && a < 2.355f) || (a >= -5.495f && a < -3.925f)) return 57;
    if ((a > -2.355f && a <= -0.785f) || (a > 3.925f && a <= 5.495f)) return 56;
    return 58;
}

void showHomeDirection() {
    const int id = homeDirectionMessage(bearingTo(gHomePosition));
    clearStatus(1);
    showMessage(id, 1, -1, -1, -1);
}
