#include "game/HudText.h"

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

void row(GLFont& font, float x, float y, const char* text) {
    font.place(x, y, 0);
    font.callLists(text, int(std::strlen(text)));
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
    row(*font, width - 130, height - 25, clockRow);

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
    row(*font, float(window.width / 2 - 50), 10, ammoRow);

    glColor3f(1, 1, 1);
    row(*font, 10, 30, moneyRow);
    row(*font, 10, 10, skillRow);
    if (gPlayerHealth <= 50) glColor3f(1, 0, 0);
    row(*font, width - 120, 30, healthRow);
    if (gPlayerEnergy <= 20)
        glColor3f(1, 0, 0);
    else
        glColor3f(1, 1, 1);
    row(*font, width - 120, 10, energyRow);

    if (gStatusShown) {
        if (gStatusAlarm)
            glColor3f(1, 0.2f, 0.2f);
        else
            glColor3f(1, 1, 1);
        row(*font, gMaximized ? 270 : 50, height - 50, gStatusText);
    }

    if (gSpeechShown) {
        if (gSpeakerKind == 2)
            glColor3f(0.7f, 0.7f, 1);
        else if (gSpeakerKind == 1)
            glColor3f(1, 0.2f, 0.2f);
        else
            glColor3f(0.8f, 0.8f, 0);
        if (gMaximized) {
            row(*font, 250, height - 80, gSpeechLine1);
            row(*font, 250, height - 110, gSpeechLine2);
        } else {
            row(*font, 50, height - 70, gSpeechLine1);
            row(*font, 50, height - 90, gSpeechLine2);
        }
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
        row(*font, 10, height - 25, fpsRow);
    }

    if (textured)
        glDisable(GL_ALPHA_TEST);
    else
        glEnable(GL_TEXTURE_2D);
}

void HudTextPass::drawHelp(GLWin& window, GLFont& font, int h, int half) {
    char line[64];
    if (window.showDisplayModes) {
        // Nothing in this program sets the flag; the walk stays within the list.
        glColor3f(1, 1, 0);
        const float x = float((window.width + half) / 2);
        row(font, x, float(half), "[ESC] Cancel");
        row(font, x, float(half + h), "[F11] Accept");
        row(font, x, float(half + 2 * h), "[F12] Select");
        glColor3f(1, 1, 1);
        if (!window.displayModes) return;
        for (int i = 0; i < window.displayModeCount; ++i) {
            const int32_t* mode = window.displayModes + 3 * i;
            std::snprintf(line, sizeof line, "  %s%dx%dx%d", i == window.selectedDisplayMode ? "--> " : "    ", mode[0],
                          mode[1], mode[2]);
            row(font, x, float(half + (3 + i) * h), line);
        }
        return;
    }
    if (window.helpMode != 2 && window.helpMode != 3) return;
    int y = half + 2 * h;
    if (window.helpMode == 3) {
        glColor3f(1, 1, 0);
        for (const char* text : kWindowHelp) {
            row(font, float(half), float(y), text);
            y += h;
        }
        y += h;
    }
    glColor3f(1, 1, 1);
    // The scenes' lists are short; the bound keeps a list without its null in check.
    for (int i = 0; i < 256; ++i) {
        const char* text = window.helpLine(i);
        if (!text) break;
        row(font, float(half), float(y), text);
        y += h;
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
