// The HUD text pass: the clock, the player's values, the ammunition, the
// status and speech lines, the help text and the frame rate, drawn with the
// application font after the overlay.
#pragma once
#include <cstdint>

#include "core/M3tMath.h"

class GLWin;
class GLFont;

// Where the help text goes on a canvas, and where the speech lines go beside
// it: the lines that fit, bottom up, none over another HUD line.
struct HelpBlock {
    static constexpr int kMaxRows = 64;
    struct Row {
        const char* text;
        bool windowLine;  // one of the window's own lines (drawn yellow)
        int y;
    };
    Row rows[kMaxRows] = {};
    int count = 0;
    int speech1Y = 0, speech2Y = 0;
    int speechStep = 0;  // at least this far under the row above (a status line broken in two)
};

// The help of the mode (2: the scene's lines, 3: the window's lines too, any
// other: none) on a canvas of that height, with the font height h, its rows
// all under the ceiling. The speech lines' places are filled whatever the
// mode, as the window's state puts them.
HelpBlock layOutHelp(int helpMode, const char* const* sceneLines, int sceneCount, int canvasHeight, int h,
                     bool maximized, int ceiling = 1 << 30);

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
    char fpsRow[64] = {};  // empty until the first figure
    int frames = 0;
    float fpsStamp = 0.0f;
    float fpsLastFrame = 0.0f;  // the time of the last frame counted
    uint8_t fpsStarted = 0;     // the time stamp was taken
    uint8_t fpsFirst = 0;       // the count runs towards its first, short span

private:
    void drawDisplayModes(GLWin& window, GLFont& font, int h, int half);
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
