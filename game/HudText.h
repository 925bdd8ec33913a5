// The HUD text pass: the clock, the player's values, the ammunition, the
// status and speech lines, the help text and the frame rate, drawn with the
// application font after the overlay.
#pragma once
#include <cstdint>

#include "core/M3tMath.h"

class GLWin;
class GLFont;

class HudTextPass {
public:
    // Called by the application's drawHud. Also decides whether the
    // crosshair (the overlay's current item) shows.
    void drawHudPass(GLWin& window);

    char clockRow[64] = {};
    char healthRow[64] = {};
    char skillRow[64] = {};
    char moneyRow[64] = {};
    char energyRow[64] = {};
    char ammoRow[64] = {};
    char fpsRow[64] = {};  // empty until the first two seconds have passed
    int frames = 0;
    float fpsStamp = 0.0f;
    uint8_t fpsStarted = 0;  // the time stamp was taken

private:
    void drawHelp(GLWin& window, GLFont& font, int h, int half);
};

// The main scene's help lines, index 0 drawn lowest; null past the last.
const char* mainSceneHelpLine(int index);

// Where the point lies seen from the player, in radians, not wrapped
// (-2 pi to 2 pi); positive to the right.
float bearingTo(const M3tVectorf& point);

// The status message (55 ahead, 56 left, 57 right, 58 behind) for a bearing.
int homeDirectionMessage(float bearing);

// The H key: which way home is, as a timed status message.
void showHomeDirection();
