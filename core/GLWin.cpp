/*
 * Opens the window and its GL context, hands over to the subclass's initScene, and takes
 * everything down again. createWindow passes this to the platform layer, so windowProc can route
 * messages to the object from MSG_CREATE onwards; handleMessage then splits them into size, key
 * and mouse work. A failure after the window class is registered goes through killWindow, which
 * skips handles that were not made. The mouse is read as offsets from the window's centre, which
 * resize keeps up to date.
 */
#include "core/GLWin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/GLCamera.h"
#include "core/GLFont.h"
#include "core/GLFrame.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "platform/Timing.h"

GLWin* gWindow = nullptr;
GLWin* gWindowProcTarget = nullptr;
// Starts at 1 because createWindow centres the cursor, and the first mouse message after that is
// not motion by the player.
uint8_t gIgnoreNextMouse = 1;
uint8_t gMaximized = 0;
uint8_t gGLReady = 0;

namespace {
const char* const kClassName = "GLWin";

void errorBox(const char* text) { pf::messageBox(nullptr, text, "ERROR", pf::BOX_OK | pf::BOX_ICONSTOP); }
}  // namespace

void showError(const char* text) { errorBox(text); }

GLWin::GLWin() {
    gWindow = this;
    int64_t frequency = pf::queryPerformanceFrequency();
    gSecondsPerTick = 1.0f / float(frequency > 0 ? frequency : 1);
}

// Does not take the window down: killWindow calls shutdown, which is pure virtual here, so it has
// to run before destruction begins. settingsPath must be null or come from malloc.
GLWin::~GLWin() {
    std::free(settingsPath);
    settingsPath = nullptr;
    if (gWindow == this) gWindow = nullptr;
    if (gWindowProcTarget == this) gWindowProcTarget = nullptr;
}

bool GLWin::createWindow() {
    if (!pf::registerWindowClass(kClassName, &GLWin::windowProc, 1)) {
        errorBox("Failed To Register The Window Class");
        return false;
    }
    classRegistered = 1;

    windowHandle = pf::createWindow(kClassName, title(), width, height, true, this);
    if (!windowHandle) {
        killWindow();
        errorBox("Window Creation Error");
        return false;
    }
    pf::setMinimumClientSize(windowHandle, kCanvasWidth, kCanvasHeight);
    deviceContext = pf::getDeviceContext(windowHandle);
    if (!deviceContext) {
        killWindow();
        errorBox("Can't Create A GL Device Context");
        return false;
    }
    pf::PixelFormatRequest request;
    request.colourBits = colourBits;
    request.depthBits = depthBits;
    request.stencilBits = stencilBits;
    int format = pf::choosePixelFormat(deviceContext, request);
    if (!format) {
        killWindow();
        errorBox("Can't Find A Suitable PixelFormat");
        return false;
    }
    gHasStencil = stencilBits > 0;
    if (!pf::setPixelFormat(deviceContext, format)) {
        failWindow("Can't Set The PixelFormat");
        return false;
    }
    renderContext = pf::createContext(deviceContext);
    if (!renderContext) {
        failWindow("Can't Create A GL Rendering Context");
        return false;
    }
    if (!pf::makeCurrent(deviceContext, renderContext)) {
        failWindow("Can't Activate The GL Rendering Context");
        return false;
    }
    if (!initGL()) {
        failWindow("Can't Initialize The GL Rendering");
        return false;
    }
    // Must come before the resize below, which passes the size to the camera only once this is
    // set; size messages that arrive earlier just store the size and centre.
    gGLReady = 1;

    pf::showWindow(windowHandle);
    pf::setForegroundWindow(windowHandle);
    pf::setFocus(windowHandle);
    resize(width, height);

    if (!getFont()) {
        GLFont* fallback = createDefaultFont(deviceContext);
        if (fallback) setFont(fallback);
    }
    if (pf::getGammaRamp(deviceContext, savedGammaRamp)) gammaSaved = 1;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pf::swapBuffers(deviceContext);

    mouseCaptured = 1;
    pf::showCursor(false);
    centreCursor();

    failureShown = 0;
    if (!initScene()) {
        if (failureShown)
            killWindow();
        else
            failWindow("Can't Initialize The Scene");
        return false;
    }
    return true;
}

// Also runs after a start that failed halfway, so a subclass's shutdown must cope with initScene
// not having run. GL objects are freed before the context goes, and the saved ramp is put back
// while there is still a device context. A second call skips the cleared handles, but runs
// shutdown and releaseGL again.
void GLWin::killWindow() {
    shutdown();
    releaseGL();
    if (font) dmRelease(font);
    if (gammaSaved && deviceContext) {
        pf::setGammaRamp(deviceContext, savedGammaRamp);
        gammaSaved = 0;
    }
    if (fullscreen) {
        pf::showCursor(true);
        fullscreen = 0;
    }
    if (renderContext) {
        if (!pf::makeCurrent(nullptr, nullptr)) errorBox("Release Of DC And RC Failed");
        if (!pf::deleteContext(renderContext)) errorBox("Release Rendering Context Failed");
        renderContext = nullptr;
        gGLReady = 0;
    }
    if (deviceContext) {
        if (!pf::releaseDeviceContext(windowHandle, deviceContext)) errorBox("Release Device Context Failed");
        deviceContext = nullptr;
    }
    if (windowHandle) {
        if (!pf::destroyWindow(windowHandle)) errorBox("Could Not Release The Window");
        windowHandle = nullptr;
    }
    if (classRegistered) {
        pf::unregisterWindowClass(kClassName);
        classRegistered = 0;
    }
}

void GLWin::failWindow(const char* text) {
    killWindow();
    errorBox(text);
}

void GLWin::resize(int w, int h) {
    width = w;
    // A minimised window reports 0 by 0; the height is raised to 1 so that a width-to-height ratio
    // has no zero divisor.
    height = h == 0 ? 1 : h;
    centreX = w / 2;
    centreY = height / 2;
    if (mouseCaptured) centreCursor();
    if (gGLReady && camera) camera->resize(float(w), float(height));
}

void GLWin::setMouseCapture(bool on) {
    mouseCaptured = on;
    pf::showCursor(!on);
    if (on) centreCursor();
}

void GLWin::centreCursor() {
    if (windowHandle) pf::setCursorClientPos(windowHandle, centreX, centreY);
}

// Gives all three channels the same curve and stores g even when the ramp can't be set. With g = 1
// entry 128 is about 32768; with g = 2 it falls to about 16448, so a larger exponent darkens the
// middle tones.
bool GLWin::setGamma(float g) {
    gamma = g;
    pf::GammaRamp ramp;
    const float step = 1.0f / 255.0f;
    for (int i = 0; i < 256; ++i) {
        // The integer part of the scaled power; flooring before the scale would zero every entry below 255.
        double v = std::pow(double(float(i) * step), double(g)) * 65280.0;
        // Written this way round so that NaN becomes 0 too.
        if (!(v >= 0)) v = 0;
        if (v > 65535) v = 65535;
        uint16_t e = uint16_t(v);
        ramp[0][i] = ramp[1][i] = ramp[2][i] = e;
    }
    return deviceContext && pf::setGammaRamp(deviceContext, ramp);
}

void GLWin::setFont(GLFont* f) {
    // Acquired before the old one is released, so setting the font already held can't drop its
    // last reference.
    if (f) f->acquire();
    GLFont* old = font;
    font = f;
    if (old) old->release();
}

pf::LResult GLWin::windowProc(pf::WindowHandle window, uint32_t kind, pf::WParam wParam, pf::LParam lParam) {
    if (kind == pf::MSG_CREATE) gWindowProcTarget = reinterpret_cast<GLWin*>(lParam);
    if (!gWindowProcTarget) return pf::defWindowProc(window, kind, wParam, lParam);
    return gWindowProcTarget->handleMessage(window, kind, wParam, lParam);
}

pf::LResult GLWin::handleMessage(pf::WindowHandle window, uint32_t kind, pf::WParam wParam, pf::LParam lParam) {
    switch (kind) {
        case pf::MSG_ACTIVATE:
            // The high word is the minimised flag, so active stays 1 when the window only loses
            // the focus.
            active = pf::highWord(wParam) == 0;
            break;
        case pf::MSG_SIZE:
            if (wParam == pf::SIZE_MAXIMIZED) gMaximized = 1;
            if (wParam == pf::SIZE_RESTORED) gMaximized = 0;
            resize(pf::lowWord(uintptr_t(lParam)), pf::highWord(uintptr_t(lParam)));
            return 0;
        case pf::MSG_CLOSE:
            // Only asks the message loop to end; returning 0 keeps the default procedure from
            // destroying the window while its context is in use.
            pf::postQuitMessage(0);
            return 0;
        case pf::MSG_SYSCOMMAND:
            if (wParam == pf::SC_SCREENSAVE || wParam == pf::SC_MONITORPOWER) return 0;
            break;
        case pf::MSG_KEYDOWN:
        case pf::MSG_SYSKEYDOWN:
            keyMessage(wParam, lParam);
            return 0;
        case pf::MSG_KEYUP:
            keys[wParam & 0xFF] = 0;
            break;
        case pf::MSG_MOUSEMOVE:
        case pf::MSG_LBUTTONDOWN:
        case pf::MSG_LBUTTONUP:
        case pf::MSG_RBUTTONDOWN:
        case pf::MSG_RBUTTONUP:
        case pf::MSG_MBUTTONDOWN:
        case pf::MSG_MBUTTONUP:
            mouseMessage(wParam, lParam);
            return 0;
        default:
            break;
    }
    return pf::defWindowProc(window, kind, wParam, lParam);
}

void GLWin::keyMessage(pf::WParam wParam, pf::LParam lParam) {
    int key = int(wParam & 0xFF);
    bool repeat = (lParam & pf::KEY_REPEAT_BIT) != 0;
    switch (key) {
        case pf::VK_F5:
        case pf::VK_F6:
            // Sits ahead of the repeat test, so holding the key keeps stepping the gamma. From
            // 1.0, F5 gives 1.05; at 3.0 it would give 3.15 and is clamped back to 3.0.
            if (gammaKeysAct()) {
                // Held pressed, the keys would wash the picture and the HUD out to
                // white or black: the player's own setting stays within a bound.
                const float wanted = key == pf::VK_F5 ? gamma * 1.05f : gamma / 1.05f;
                setGamma(std::clamp(wanted, kStartGamma * kGammaKeyLowest, kStartGamma * kGammaKeyHighest));
                gammaKeysSet(gamma);
            }
            keys[key] = 1;
            return;
        default:
            break;
    }
    // Auto-repeat stops here, so keyDown gets one call per press.
    if (repeat) return;
    keys[key] = 1;
    switch (key) {
        case pf::VK_PAUSE:
            break;
        case pf::VK_ESCAPE:
            if (pf::messageBox(windowHandle, "Are you sure you want to quit?", "Game Paused",
                               pf::BOX_YESNOCANCEL | pf::BOX_ICONQUESTION) == pf::ID_YES)
                running = 0;
            break;
        case pf::VK_F1:
            // helpMode starts at 1, so the first press gives 3 and the next 0; this key does not
            // bring back 1.
            helpMode = helpMode == 3 ? 0 : 3;
            break;
        case pf::VK_F10:
            setMouseCapture(!mouseCaptured);
            pf::showCursor(!mouseCaptured);
            break;
        default:
            keyDown(key);
            break;
    }
}

void GLWin::mouseMessage(pf::WParam wParam, pf::LParam lParam) {
    if (!mouseCaptured) return;
    if (gIgnoreNextMouse) {
        gIgnoreNextMouse = 0;
        return;
    }
    mouseButtons = pf::lowWord(wParam);
    int x = pf::signedLowWord(uintptr_t(lParam));
    int y = pf::signedHighWord(uintptr_t(lParam));
    // Motion is the distance from the centre, with up positive: with the centre at (400, 300), a
    // cursor at (410, 290) adds 10 to both.
    mouseX += x - centreX;
    mouseY += centreY - y;
    mouseWheel += pf::signedHighWord(wParam);
    centreCursor();
    // Moving the cursor back brings a mouse message of its own, which must not count as motion.
    gIgnoreNextMouse = 1;
}
