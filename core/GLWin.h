// The window and its OpenGL context: the window procedure turns keyboard and
// mouse messages into the key table, mouse motion and the window keys.
#pragma once
#include <cstdint>

#include "core/GLRenderer.h"
#include "platform/Gamma.h"
#include "platform/Window.h"

class GLFont;

// The exponent of the ramp at start, and how far F5 and F6 may take it from there.
constexpr float kStartGamma = 1.0f;
constexpr float kGammaKeyLowest = 0.3f;
constexpr float kGammaKeyHighest = 3.0f;

class GLWin : public GLRenderer {
public:
    pf::DeviceContext deviceContext = nullptr;
    pf::WindowHandle windowHandle = nullptr;
    pf::GLContext renderContext = nullptr;
    uint8_t classRegistered = 0;  // the window class "GLWin" is registered
    uint8_t active = 0;
    uint8_t running = 1;
    int32_t mouseButtons = 0;
    int32_t mouseX = 0, mouseY = 0;
    int32_t centreX = 0, centreY = 0;
    int32_t mouseWheel = 0;
    uint8_t mouseCaptured = 0;
    uint8_t keys[256] = {};
    uint8_t fullscreen = 0;
    int32_t displayWidth = 0, displayHeight = 0;
    uint16_t savedGammaRamp[3][256] = {};
    uint8_t gammaSaved = 0;
    float gamma = kStartGamma;
    char* settingsPath = nullptr;
    GLFont* font = nullptr;
    int32_t helpMode = 1;
    uint8_t showFps = 1;
    // The HUD's display-mode list: shown when set, with the selected entry marked.
    // Nothing in this program sets them.
    uint8_t showDisplayModes = 0;
    int32_t selectedDisplayMode = 0;
    // The application has told the user why its start failed (initScene's
    // false): the window's own, vaguer box is not shown after it.
    uint8_t failureShown = 0;
    // While set the frame loop updates but neither draws nor swaps, so the
    // picture on the screen (the title) stays until the scene has a frame worth
    // showing.
    uint8_t holdFrames = 0;

    GLWin();
    virtual ~GLWin();

    GLFont* getFont() override { return font; }
    bool hasOverlayText() override { return font && (helpMode != 0 || showFps); }
    virtual const char* helpLine(int) { return nullptr; }
    virtual const char* title() { return ""; }
    virtual bool initScene() = 0;
    virtual void shutdown() = 0;
    virtual void keyDown(int) {}
    virtual void update() = 0;
    // Whether F5 and F6 change the gamma now; a game may hold them back (by
    // night its clock owns the ramp).
    virtual bool gammaKeysAct() { return true; }
    // F5 or F6 has set the gamma; a game that puts the ramp back later keeps it.
    virtual void gammaKeysSet(float) {}

    bool createWindow();
    void killWindow();
    void failWindow(const char* text);
    void resize(int width, int height);
    void setMouseCapture(bool on);
    void centreCursor();
    bool setGamma(float exponent);
    void setFont(GLFont* font);

    static pf::LResult windowProc(pf::WindowHandle window, uint32_t kind, pf::WParam wParam, pf::LParam lParam);

private:
    pf::LResult handleMessage(pf::WindowHandle window, uint32_t kind, pf::WParam wParam, pf::LParam lParam);
    void keyMessage(pf::WParam key, pf::LParam lParam);
    void mouseMessage(pf::WParam wParam, pf::LParam lParam);
};

extern GLWin* gWindow;
extern GLWin* gWindowProcTarget;
extern uint8_t gIgnoreNextMouse;
extern uint8_t gMaximized;
extern uint8_t gGLReady;

// The box of a start-up failure, without a tear-down.
void showError(const char* text);

// The bitmap font the window makes when the application has none (the fonts
// module provides it; null when no system font is available).
GLFont* createDefaultFont(pf::DeviceContext dc);
