// The SDL2 backend on a real X server (Xvfb): real SDL events in, window
// messages out, and the picture read back after the swap.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Gamma.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/sdl/SdlBackend.h"
#include "tests/support/ReadPixelsCounter.h"

namespace {

// What a window procedure hears, and the key table the engine's would keep.
struct Recorder {
    std::vector<pf::Message> messages;
    uint8_t keys[256] = {};
    void* createParam = nullptr;
};
Recorder* gRecorder = nullptr;

pf::LResult recordingProc(pf::WindowHandle w, uint32_t kind, pf::WParam wParam, pf::LParam lParam) {
    Recorder& r = *gRecorder;
    r.messages.push_back({w, kind, wParam, lParam});
    if (kind == pf::MSG_CREATE) r.createParam = reinterpret_cast<void*>(lParam);
    if (kind == pf::MSG_KEYDOWN || kind == pf::MSG_SYSKEYDOWN) r.keys[wParam & 0xFF] = 1;
    if (kind == pf::MSG_KEYUP) r.keys[wParam & 0xFF] = 0;
    return 0;
}

class SdlWindow : public ::testing::Test {
protected:
    Recorder recorder;
    pf::WindowHandle window = nullptr;
    pf::DeviceContext dc = nullptr;
    pf::GLContext context = nullptr;

    void SetUp() override { gRecorder = &recorder; }

    void open(bool maximized, int stencilBits = 0, bool forget = true) {
        ASSERT_TRUE(pf::registerWindowClass("test", recordingProc, 1));
        window = pf::createWindow("test", "Sallowmere test", 640, 480, maximized, &recorder);
        ASSERT_NE(window, nullptr) << "no display: run under xvfb-run";
        dc = pf::getDeviceContext(window);
        pf::PixelFormatRequest request;
        request.stencilBits = stencilBits;
        int format = pf::choosePixelFormat(dc, request);
        ASSERT_GT(format, 0);
        ASSERT_TRUE(pf::setPixelFormat(dc, format));
        context = pf::createContext(dc);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(pf::makeCurrent(dc, context));
        pf::showWindow(window);
        pf::setForegroundWindow(window);
        pf::setFocus(window);
        if (forget) {
            drain();
            recorder.messages.clear();
        }
    }

    void TearDown() override {
        if (context) {
            pf::makeCurrent(nullptr, nullptr);
            pf::deleteContext(context);
        }
        if (dc) pf::releaseDeviceContext(window, dc);
        if (window) pf::destroyWindow(window);
        pf::unregisterWindowClass("test");
        while (pf::showCursor(true) < 0) {
        }
        while (pf::showCursor(false) >= 0) {
        }
        pf::showCursor(true);  // back to 0
        gRecorder = nullptr;
    }

    // Takes and dispatches every message there is, as the frame loop would.
    void drain() {
        SDL_PumpEvents();
        pf::Message m;
        while (pf::peekMessage(m)) pf::dispatchMessage(m);
    }

    std::vector<pf::Message> take(uint32_t kind) {
        std::vector<pf::Message> out;
        for (const pf::Message& m : recorder.messages)
            if (m.kind == kind) out.push_back(m);
        return out;
    }
};

// What the window shows after a swap: its own back buffer (the driver swaps by
// copying under Xvfb), not the framebuffer the engine's next frame may go into.
void readShown(int x, int y, int width, int height, GLenum format, void* out) {
    const pf::sdl::WindowBuffersBound window;
    glReadPixels(x, y, width, height, format, GL_UNSIGNED_BYTE, out);
}

void pushKey(bool down, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushMotion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushButton(bool down, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(SdlWindow, OpensAsTheEngineAsksAndSaysWhatItGot) {
    ASSERT_NO_FATAL_FAILURE(open(true, 8, false));
    // Create reached the procedure with its parameter; showing told it active and its restored size.
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_EQ(recorder.messages[0].kind, pf::MSG_CREATE);
    EXPECT_EQ(recorder.createParam, &recorder);
    auto activates = take(pf::MSG_ACTIVATE);
    auto sizes = take(pf::MSG_SIZE);
    ASSERT_EQ(activates.size(), 1u);
    EXPECT_EQ(pf::lowWord(activates[0].wParam), int(pf::WA_ACTIVE));
    EXPECT_EQ(pf::highWord(activates[0].wParam), 0);
    // Asked maximized, but no window manager answers (the suite's Xvfb runs
    // none): the window keeps the asked size and says restored, now and later.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, pf::WParam(pf::SIZE_RESTORED));
    EXPECT_EQ(pf::lowWord(uintptr_t(sizes[0].lParam)), 640);
    EXPECT_EQ(pf::highWord(uintptr_t(sizes[0].lParam)), 480);
    recorder.messages.clear();
    drain();
    for (const pf::Message& m : take(pf::MSG_SIZE)) {
        EXPECT_EQ(m.wParam, pf::WParam(pf::SIZE_RESTORED));
        EXPECT_EQ(m.lParam, pf::makeLParam(640, 480));
    }

    pf::PixelFormatInfo info = pf::describePixelFormat(dc);
    EXPECT_GE(info.redBits, 5);
    EXPECT_GE(info.depthBits, 16);
    EXPECT_GE(info.stencilBits, 8);
    EXPECT_TRUE(info.doubleBuffer);
    EXPECT_NE(pf::getProcAddress("glActiveTextureARB"), nullptr);
    // Xvfb's GL cannot set the swap interval: said so, and swapping goes on.
    EXPECT_FALSE(pf::hasSwapInterval());
    EXPECT_FALSE(pf::setSwapInterval(1));
    EXPECT_TRUE(pf::swapBuffers(dc));
}

// The bound holds on the SDL window made later and on one already there: a
// smaller size is refused and the procedure hears the size the window kept.
TEST_F(SdlWindow, MinimumClientSizeHoldsBeforeAndAfterTheWindowIsMade) {
    ASSERT_TRUE(pf::registerWindowClass("test", recordingProc, 1));
    window = pf::createWindow("test", "Sallowmere test", 640, 480, false, &recorder);
    ASSERT_NE(window, nullptr) << "no display: run under xvfb-run";
    pf::setMinimumClientSize(window, 600, 400);
    pf::showWindow(window);
    SDL_Window* sdl = pf::sdl::state().window->sdl;
    ASSERT_NE(sdl, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(sdl, &w, &h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 400);
    pf::setMinimumClientSize(window, 640, 480);
    SDL_SetWindowSize(sdl, 320, 200);
    recorder.messages.clear();
    drain();
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    for (const pf::Message& m : take(pf::MSG_SIZE)) EXPECT_EQ(m.lParam, pf::makeLParam(640, 480));
}

void pushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(pf::sdl::state().window->sdl);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(SdlWindow, MinimizeRestoreAndCloseReachTheProcedure) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    drain();
    auto sizes = take(pf::MSG_SIZE), activates = take(pf::MSG_ACTIVATE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, pf::WParam(pf::SIZE_MINIMIZED));
    ASSERT_EQ(activates.size(), 1u);
    EXPECT_EQ(pf::highWord(activates[0].wParam), 1);  // the minimized flag

    recorder.messages.clear();
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    drain();
    sizes = take(pf::MSG_SIZE), activates = take(pf::MSG_ACTIVATE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, pf::WParam(pf::SIZE_RESTORED));
    EXPECT_EQ(sizes[0].lParam, pf::makeLParam(640, 480));
    ASSERT_EQ(activates.size(), 1u);
    EXPECT_EQ(activates[0].wParam, pf::makeWParam(pf::WA_ACTIVE, 0));
    EXPECT_EQ(take(pf::MSG_CLOSE).size(), 1u);
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The minimized game's wait: asleep on the queue while nothing comes, awake
// as soon as something does.
TEST_F(SdlWindow, WaitingForAMessageSleepsUntilOneComes) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600)) pf::waitMessage(100);
    // A loop polling the queue would spend the whole time on the processor.
    EXPECT_LT(threadCpuSeconds() - cpuStart, 0.2);

    std::thread typist([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pushKey(true, SDLK_a, SDL_SCANCODE_A);
    });
    const auto waitStart = std::chrono::steady_clock::now();
    const bool came = pf::waitMessage(10000);
    const auto waited = std::chrono::steady_clock::now() - waitStart;
    typist.join();
    EXPECT_TRUE(came);
    EXPECT_LT(waited, std::chrono::seconds(5)) << "the wait ends with the message, not its timeout";
    pf::Message m;
    ASSERT_TRUE(pf::peekMessage(m));
    EXPECT_EQ(m.kind, uint32_t(pf::MSG_KEYDOWN));
    EXPECT_EQ(m.wParam, pf::WParam('A'));
}

struct KeyCase {
    const char* name;
    bool down;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    bool repeat;
    uint32_t kind;
    int virtualKey;
    bool repeatBit;
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << k.name; }

class SdlKeys : public SdlWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SdlKeys, ArriveAsWindowsKeyMessages) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    const KeyCase& k = GetParam();
    pushKey(k.down, k.sym, k.scancode, k.mod, k.repeat);
    pf::Message m;
    SDL_PumpEvents();
    ASSERT_TRUE(pf::peekMessage(m));
    EXPECT_EQ(m.kind, k.kind);
    EXPECT_EQ(int(m.wParam), k.virtualKey);
    EXPECT_EQ((m.lParam & pf::KEY_REPEAT_BIT) != 0, k.repeatBit);
    EXPECT_EQ(pf::getKeyState(k.virtualKey) < 0, k.down);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdlKeys,
    ::testing::Values(
        KeyCase{"letter", true, SDLK_w, SDL_SCANCODE_W, KMOD_NONE, false, pf::MSG_KEYDOWN, 'W', false},
        KeyCase{"letterRepeat", true, SDLK_w, SDL_SCANCODE_W, KMOD_NONE, true, pf::MSG_KEYDOWN, 'W', true},
        KeyCase{"letterUp", false, SDLK_w, SDL_SCANCODE_W, KMOD_NONE, false, pf::MSG_KEYUP, 'W', true},
        // Letters and digits by the layout's character, the rest by the physical key.
        KeyCase{"layoutLetter", true, SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, false, pf::MSG_KEYDOWN, 'A', false},
        KeyCase{"layoutDigitRow", true, SDLK_AMPERSAND, SDL_SCANCODE_1, KMOD_NONE, false, pf::MSG_KEYDOWN, '1', false},
        KeyCase{"keypad", true, SDLK_KP_4, SDL_SCANCODE_KP_4, KMOD_NONE, false, pf::MSG_KEYDOWN, pf::VK_NUMPAD0 + 4,
                false},
        KeyCase{"escape", true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, false, pf::MSG_KEYDOWN, pf::VK_ESCAPE,
                false},
        KeyCase{"arrow", true, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, false, pf::MSG_KEYDOWN, pf::VK_LEFT, false},
        KeyCase{"rightShift", true, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, false, pf::MSG_KEYDOWN, pf::VK_SHIFT,
                false},
        // F10 and Alt combinations are system keys, down and up.
        KeyCase{"f10", true, SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, false, pf::MSG_SYSKEYDOWN, pf::VK_F10, false},
        KeyCase{"f10Up", false, SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, false, pf::MSG_SYSKEYUP, pf::VK_F10, true},
        KeyCase{"alt", true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, false, pf::MSG_SYSKEYDOWN, pf::VK_MENU, false},
        KeyCase{"altUp", false, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE, false, pf::MSG_SYSKEYUP, pf::VK_MENU, true},
        KeyCase{"altF4", true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT, false, pf::MSG_SYSKEYDOWN, pf::VK_F4, false},
        KeyCase{"altLetterUp", false, SDLK_x, SDL_SCANCODE_X, KMOD_LALT, false, pf::MSG_SYSKEYUP, 'X', true},
        // With Control held Alt is AltGr: a plain key.
        KeyCase{"ctrlAlt", true, SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT, false, pf::MSG_KEYDOWN, 'Q', false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(SdlWindow, HeldKeyRepeatsAndTheTableFollows) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    // A second key-down without SDL's repeat flag still says the key was down.
    pushKey(true, SDLK_SPACE, SDL_SCANCODE_SPACE);
    pushKey(true, SDLK_SPACE, SDL_SCANCODE_SPACE);
    pushKey(true, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
    pushKey(false, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
    pushKey(false, SDLK_SPACE, SDL_SCANCODE_SPACE);
    drain();
    auto downs = take(pf::MSG_KEYDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_FALSE(downs[0].lParam & pf::KEY_REPEAT_BIT);
    EXPECT_TRUE(downs[1].lParam & pf::KEY_REPEAT_BIT);
    // A key released while Alt is held comes as a system key-up, which the engine's table ignores.
    EXPECT_EQ(recorder.keys['X'], 1);
    EXPECT_EQ(recorder.keys[pf::VK_SPACE], 0);
    EXPECT_EQ(take(pf::MSG_SYSKEYUP).size(), 1u);
}

TEST_F(SdlWindow, MouseLookGetsRelativeMotionAndWarpsInClientCoordinates) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    EXPECT_EQ(pf::showCursor(false), -1);
    EXPECT_TRUE(pf::sdl::state().relative) << "relative mouse mode refused";
    pf::setCursorClientPos(window, 320, 240);
    pushMotion(0, 0, 10, -5);
    pushKey(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    pushButton(true, SDL_BUTTON_LEFT, 0, 0);
    pushMotion(0, 0, -400, 0);
    pushButton(false, SDL_BUTTON_LEFT, 0, 0);
    drain();
    auto moves = take(pf::MSG_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 3u);
    // The warp is heard as a move to the new point, as the engine expects.
    EXPECT_EQ(moves[0].lParam, pf::makeLParam(320, 240));
    EXPECT_EQ(moves[1].lParam, pf::makeLParam(330, 235));
    EXPECT_EQ(pf::signedLowWord(uintptr_t(moves[2].lParam)), -70);
    EXPECT_EQ(moves[2].wParam, pf::WParam(pf::MK_LBUTTON | pf::MK_SHIFT));
    auto down = take(pf::MSG_LBUTTONDOWN), up = take(pf::MSG_LBUTTONUP);
    ASSERT_EQ(down.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(down[0].wParam, pf::WParam(pf::MK_LBUTTON | pf::MK_SHIFT));
    EXPECT_EQ(down[0].lParam, pf::makeLParam(330, 235));
    EXPECT_EQ(up[0].wParam, pf::WParam(pf::MK_SHIFT));

    // With the cursor shown again the pointer's own position counts.
    EXPECT_EQ(pf::showCursor(true), 0);
    EXPECT_FALSE(pf::sdl::state().relative);
    drain();  // the pointer put back where it shows
    recorder.messages.clear();
    pushMotion(100, 50, 0, 0);
    drain();
    moves = take(pf::MSG_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, pf::makeLParam(100, 50));
}

TEST_F(SdlWindow, GammaRampShowsInTheReadBackAndLeavesTheEngineState) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    pf::GammaRamp ramp;
    ASSERT_TRUE(pf::getGammaRamp(dc, ramp));
    for (int i = 0; i < 256; i += 51) EXPECT_EQ(ramp[0][i], i * 257);

    // Red inverted, green halved, blue as it was.
    for (int i = 0; i < 256; ++i) {
        ramp[0][i] = uint16_t((255 - i) * 257);
        ramp[1][i] = uint16_t(i / 2 * 257);
    }
    ASSERT_TRUE(pf::setGammaRamp(dc, ramp));
    glViewport(0, 0, 640, 480);
    glClearColor(200 / 255.0f, 100 / 255.0f, 60 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Engine state the pass must leave alone.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glViewport(10, 20, 300, 200);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 7, 0, 9, -1, 1);
    GLfloat before[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, before);
    ASSERT_TRUE(pf::swapBuffers(dc));

    uint8_t px[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    readShown(320, 240, 1, 1, GL_RGBA, px);
    EXPECT_NEAR(px[0], 55, 1);
    EXPECT_NEAR(px[1], 50, 1);
    EXPECT_NEAR(px[2], 60, 1);

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint viewport[4], mode = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[3], 200);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after[i], before[i]);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_NEAR(clear[0], 200 / 255.0f, 1e-3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The identity ramp puts the picture back as drawn.
    for (int i = 0; i < 256; ++i) ramp[0][i] = ramp[1][i] = ramp[2][i] = uint16_t(i * 257);
    pf::setGammaRamp(dc, ramp);
    glViewport(0, 0, 640, 480);
    glClear(GL_COLOR_BUFFER_BIT);
    pf::swapBuffers(dc);
    readShown(320, 240, 1, 1, GL_RGBA, px);
    EXPECT_NEAR(px[0], 200, 1);
    EXPECT_NEAR(px[1], 100, 1);

    // Ramps that map every pixel to itself skip the read-back, whatever the
    // low bytes: the engine's exponent 1.0 writes i x 256.
    struct Case {
        const char* what;
        int scale, add;
        bool identity;
    };
    // The last one leaves the ramp as the next test expects it.
    const Case cases[] = {{"one step dark", 256, -1, false},
                          {"i x 256", 256, 0, true},
                          {"i x 256 + 255", 256, 255, true},
                          {"i x 257", 257, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 256; ++i) ramp[0][i] = ramp[1][i] = ramp[2][i] = uint16_t(std::max(0, i * c.scale + c.add));
        ASSERT_TRUE(pf::setGammaRamp(dc, ramp));
        EXPECT_EQ(pf::sdl::state().rampIdentity, c.identity);
    }
}

// Every channel value through a ramp that sends neighbours far apart, so a
// look-up one entry off shows; the present step reads nothing back to the CPU.
TEST_F(SdlWindow, TheRampMapsEveryValueWithoutReadingTheFrameBack) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    pf::GammaRamp ramp;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ramp[c][i] = uint16_t(((i * 7 + c * 31) % 256) * 256 + 0x7F);
    ASSERT_TRUE(pf::setGammaRamp(dc, ramp));
    uint8_t row[256 * 3];
    for (int i = 0; i < 256; ++i)
        row[i * 3] = uint8_t(i), row[i * 3 + 1] = uint8_t(255 - i), row[i * 3 + 2] = uint8_t(i ^ 0x55);
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(100, 300);
    glDrawPixels(256, 1, GL_RGB, GL_UNSIGNED_BYTE, row);
    const long reads = test::readPixelsCalls();
    ASSERT_TRUE(pf::swapBuffers(dc));
    EXPECT_EQ(test::readPixelsCalls(), reads) << "the present step read the frame back";

    uint8_t shown[256 * 3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    readShown(100, 300, 256, 1, GL_RGB, shown);
    int wrong = 0;
    for (int i = 0; i < 256 * 3; ++i) wrong += shown[i] != ramp[i % 3][row[i]] >> 8;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(shown[3 * 10], ramp[0][10] >> 8);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A frame that shows where the engine's buffers differ from the window's: every
// channel value, two faces a 24-bit depth buffer tells apart and a 16-bit one
// does not, a stencilled quad, and a blend by the destination's alpha.
void drawBufferProbe() {
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.1f, 0.2f, 0.3f, 0);
    glClearDepth(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    uint8_t row[256 * 3];
    for (int i = 0; i < 256; ++i)
        row[i * 3] = uint8_t(i), row[i * 3 + 1] = uint8_t(255 - i), row[i * 3 + 2] = uint8_t(i ^ 0x55);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(100, 300);
    glDrawPixels(256, 1, GL_RGB, GL_UNSIGNED_BYTE, row);
    auto quad = [](float x0, float y0, float x1, float y1, float z) {
        glBegin(GL_QUADS);
        glVertex3f(x0, y0, z), glVertex3f(x1, y0, z), glVertex3f(x1, y1, z), glVertex3f(x0, y1, z);
        glEnd();
    };
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glColor3f(1, 0, 0);
    quad(10, 10, 110, 110, -0.5f);
    glColor3f(0, 1, 0);
    quad(10, 10, 110, 110, -0.5f + 4e-6f);  // glOrtho's far is -z: nearer by 2e-6 of the range
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    quad(200, 10, 260, 70, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glColor3f(0, 0, 1);
    quad(180, 0, 280, 100, 0);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glColor4f(1, 1, 1, 1);
    quad(300, 10, 400, 110, 0);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

// The frame drawn into a framebuffer object and shown through the ramp gives the
// same pixels as the frame copied out of the back buffer; the identity goes back
// to a plain swap, and shows the last frame drawn into the target as it was drawn.
// With and without a stencil buffer, whose depth buffers differ in kind.
class SdlFrameTarget : public SdlWindow, public ::testing::WithParamInterface<int> {};

TEST_P(SdlFrameTarget, ShowsTheSamePixelsAsTheCopiedFrame) {
    ASSERT_NO_FATAL_FAILURE(open(false, GetParam()));
    pf::ContextRecord* c = pf::sdl::state().current;
    ASSERT_TRUE(c->caps.framebufferObject) << "the driver has no framebuffer objects";
    pf::GammaRamp ramp, identity;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i) {
            ramp[k][i] = uint16_t(((i * 7 + k * 31) % 256) * 256 + 0x7F);
            identity[k][i] = uint16_t(i * 257);
        }
    std::vector<uint8_t> shown[2];
    for (const bool target : {true, false}) {
        SCOPED_TRACE(target ? "target" : "copy");
        c->caps.framebufferObject = target;
        ASSERT_TRUE(pf::setGammaRamp(dc, ramp));
        ASSERT_TRUE(pf::swapBuffers(dc));  // the frame before went to the back buffer
        EXPECT_EQ(c->target.bound, target);
        // The window's pixel format is still the window's.
        EXPECT_TRUE(pf::describePixelFormat(dc).doubleBuffer);
        EXPECT_EQ(pf::describePixelFormat(dc).stencilBits, GetParam());
        drawBufferProbe();
        const long reads = test::readPixelsCalls();
        ASSERT_TRUE(pf::swapBuffers(dc));
        EXPECT_EQ(test::readPixelsCalls(), reads);
        EXPECT_EQ(c->frameInTarget, target);
        std::vector<uint8_t>& picture = shown[target ? 0 : 1];
        picture.assign(640 * 480 * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        readShown(0, 0, 640, 480, GL_RGB, picture.data());
        // The nearer face, through the ramp.
        const uint8_t* p = &picture[(50 * 640 + 50) * 3];
        EXPECT_EQ(p[0], ramp[0][0] >> 8);
        EXPECT_EQ(p[1], ramp[1][255] >> 8);
        ASSERT_TRUE(pf::setGammaRamp(dc, identity));
        ASSERT_TRUE(pf::swapBuffers(dc));
        EXPECT_FALSE(c->target.bound);
    }
    int different = 0;
    for (size_t i = 0; i < shown[0].size(); i += 3)
        different +=
            shown[0][i] != shown[1][i] || shown[0][i + 1] != shown[1][i + 1] || shown[0][i + 2] != shown[1][i + 2];
    EXPECT_EQ(different, 0);

    // A frame drawn into the target just before the ramp goes back to the identity.
    c->caps.framebufferObject = true;
    ASSERT_TRUE(pf::setGammaRamp(dc, ramp));
    ASSERT_TRUE(pf::swapBuffers(dc));
    ASSERT_TRUE(c->target.bound);
    drawBufferProbe();
    ASSERT_TRUE(pf::setGammaRamp(dc, identity));
    ASSERT_TRUE(pf::swapBuffers(dc));
    uint8_t px[3] = {};
    readShown(50, 50, 1, 1, GL_RGB, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255);
    EXPECT_FALSE(c->target.bound);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(StencilBits, SdlFrameTarget, ::testing::Values(8, 0));

// A box opened while the frames go to the target is drawn in the window, over the
// last frame through the ramp, and the frames go back to the target after it.
TEST_F(SdlWindow, ABoxUnderARampShowsInTheWindowAndTheFramesGoBackToTheTarget) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    pf::ContextRecord* c = pf::sdl::state().current;
    pf::GammaRamp ramp;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i) ramp[k][i] = uint16_t((255 - i) * 257);
    ASSERT_TRUE(pf::setGammaRamp(dc, ramp));
    ASSERT_TRUE(pf::swapBuffers(dc));
    ASSERT_TRUE(c->target.bound);
    glViewport(0, 0, 640, 480);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(pf::swapBuffers(dc));

    // A box is sized in its first frame and shown from its second: the second box shows at once.
    for (int box = 0; box < 2; ++box) {
        pushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN);
        EXPECT_EQ(pf::messageBox(window, "Are you sure you want to quit?", "Game Paused", pf::BOX_OK), pf::ID_OK);
    }
    uint8_t corner[3] = {}, centre[3] = {};
    readShown(5, 5, 1, 1, GL_RGB, corner);
    readShown(320, 240, 1, 1, GL_RGB, centre);
    EXPECT_EQ(corner[0], 255);  // green through the inverting ramp
    EXPECT_EQ(corner[1], 0);
    EXPECT_FALSE(centre[0] == 255 && centre[1] == 0 && centre[2] == 255) << "no box in the window";
    EXPECT_TRUE(c->target.bound);
    // The next test starts at the identity.
    for (int i = 0; i < 256; ++i) ramp[0][i] = ramp[1][i] = ramp[2][i] = uint16_t(i * 257);
    ASSERT_TRUE(pf::setGammaRamp(dc, ramp));
}

TEST_F(SdlWindow, AResizedWindowTellsItsRealSizeAndShowsTheFrameUnscaled) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    // The frames go to the target when the size changes: it follows the window.
    pf::GammaRamp ramp;
    for (int i = 0; i < 256; ++i) ramp[0][i] = ramp[1][i] = ramp[2][i] = uint16_t((255 - i) * 257);
    ASSERT_TRUE(pf::setGammaRamp(dc, ramp));
    ASSERT_TRUE(pf::swapBuffers(dc));
    // As the screen would resize it: the procedure hears the new drawable size.
    SDL_Window* sdlWindow = pf::sdl::state().window->sdl;
    SDL_SetWindowSize(sdlWindow, 1000, 500);
    std::vector<pf::Message> sizes;
    for (int i = 0; i < 100 && sizes.empty(); ++i) {
        SDL_Delay(10);
        drain();
        sizes = take(pf::MSG_SIZE);
    }
    ASSERT_EQ(sizes.size(), 1u) << "the server did not resize the window";
    EXPECT_EQ(sizes[0].wParam, pf::WParam(pf::SIZE_RESTORED));
    EXPECT_EQ(sizes[0].lParam, pf::makeLParam(1000, 500));

    // A frame drawn at that size is shown as drawn, pixel for pixel: a
    // one-pixel column and row survive at the far edges, through a ramp too.
    for (const bool identity : {false, true}) {
        SCOPED_TRACE(identity ? "identity" : "ramp");
        for (int i = 0; i < 256; ++i)
            ramp[0][i] = ramp[1][i] = ramp[2][i] = uint16_t(identity ? i * 257 : (255 - i) * 257);
        ASSERT_TRUE(pf::setGammaRamp(dc, ramp));
        // The first swap after a resize gives the driver its new buffers; the
        // target, made anew when the size was told, needs none.
        if (identity) {
            ASSERT_TRUE(pf::swapBuffers(dc));
        }
        glViewport(0, 0, 1000, 500);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 0, 1);
        glScissor(999, 0, 1, 500);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, 499, 1000, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        ASSERT_TRUE(pf::swapBuffers(dc));
        const uint8_t lit = identity ? 255 : 0, dark = identity ? 0 : 255;
        struct Probe {
            int x, y;
            uint8_t red;
        } const probes[] = {{999, 10, lit}, {998, 10, dark}, {10, 499, lit}, {10, 498, dark}, {0, 0, dark}};
        for (const Probe& p : probes) {
            uint8_t px[4] = {};
            readShown(p.x, p.y, 1, 1, GL_RGBA, px);
            EXPECT_EQ(px[0], p.red) << p.x << ", " << p.y;
        }
    }

    // The pointer maps one to one.
    recorder.messages.clear();
    pushMotion(280, 50, 0, 0);
    drain();
    auto moves = take(pf::MSG_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, pf::makeLParam(280, 50));
}

struct BoxCase {
    const char* name;
    unsigned flags;
    SDL_Keycode key;
    int answer;
};

void PrintTo(const BoxCase& b, std::ostream* os) { *os << b.name; }

class SdlBoxes : public SdlWindow, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(SdlBoxes, AreAnsweredByKeysWhileTheWindowHearsKeyUps) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    pf::showCursor(false);
    ASSERT_TRUE(pf::sdl::state().relative);
    // Keys pressed while the box is open belong to it; their releases still reach the window.
    pushKey(true, SDLK_w, SDL_SCANCODE_W);
    pushKey(false, SDLK_w, SDL_SCANCODE_W);
    SDL_Keycode key = GetParam().key;
    pushKey(true, key, SDL_GetScancodeFromKey(key));
    EXPECT_EQ(pf::messageBox(window, "Are you sure you want to quit?", "Game Paused", GetParam().flags),
              GetParam().answer);
    EXPECT_TRUE(take(pf::MSG_KEYDOWN).empty());
    auto ups = take(pf::MSG_KEYUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].wParam, pf::WParam('W'));
    // Mouse look is back once the box is gone.
    EXPECT_TRUE(pf::sdl::state().relative);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdlBoxes,
    ::testing::Values(BoxCase{"enterYes", pf::BOX_YESNOCANCEL | pf::BOX_ICONQUESTION, SDLK_RETURN, pf::ID_YES},
                      BoxCase{"escapeCancel", pf::BOX_YESNOCANCEL | pf::BOX_ICONQUESTION, SDLK_ESCAPE, pf::ID_CANCEL},
                      BoxCase{"escapeNo", pf::BOX_YESNO, SDLK_ESCAPE, pf::ID_NO},
                      BoxCase{"escapeOk", pf::BOX_OK | pf::BOX_ICONSTOP, SDLK_ESCAPE, pf::ID_OK},
                      BoxCase{"keypadEnterOk", pf::BOX_OKCANCEL | pf::BOX_ICONWARNING, SDLK_KP_ENTER, pf::ID_OK}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST_F(SdlWindow, AWindowDestroyedBeforeItsContextLeavesNothingDangling) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    pushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_EQ(pf::messageBox(window, "text", "caption", pf::BOX_OK), pf::ID_OK);  // the box layer now exists
    ASSERT_TRUE(pf::destroyWindow(window));
    window = nullptr;
    EXPECT_FALSE(pf::swapBuffers(dc));
    EXPECT_FALSE(pf::makeCurrent(dc, context));
    EXPECT_TRUE(pf::deleteContext(context));
    context = nullptr;
    EXPECT_TRUE(pf::releaseDeviceContext(nullptr, dc));
    dc = nullptr;
}

int gDifficulty = -1;

intptr_t difficultyProc(pf::WindowHandle dialog, uint32_t kind, pf::WParam wParam, pf::LParam) {
    if (kind == pf::MSG_INITDIALOG) {
        pf::checkRadioButton(dialog, 1000, 1002, 1001);
        return 1;
    }
    if (kind != pf::MSG_COMMAND) return 0;
    if (pf::lowWord(wParam) == 1) {
        gDifficulty = pf::isDialogButtonChecked(dialog, 1000) ? 0 : pf::isDialogButtonChecked(dialog, 1001) ? 1 : 2;
        pf::endDialog(dialog, 1);
        return 1;
    }
    if (pf::lowWord(wParam) == 2) {
        gDifficulty = 1;
        pf::endDialog(dialog, 2);
        return 1;
    }
    return 0;
}

// The keys as SDL delivers them: arrows (held ones repeating), Tab with and
// without Shift, Space and both Enters; the focus starts on the preset NORMAL.
TEST_F(SdlWindow, DialogTakesItsKeys) {
    ASSERT_NO_FATAL_FAILURE(open(false));
    EXPECT_EQ(pf::dialogBox(4242, window, difficultyProc, 0), -1);
    struct Key {
        SDL_Keycode sym;
        Uint16 mod;
        bool repeat;
    };
    const Key enter{SDLK_RETURN, KMOD_NONE, false}, padEnter{SDLK_KP_ENTER, KMOD_NONE, false},
        escape{SDLK_ESCAPE, KMOD_NONE, false}, up{SDLK_UP, KMOD_NONE, false}, heldDown{SDLK_DOWN, KMOD_NONE, true},
        tab{SDLK_TAB, KMOD_NONE, false}, backTab{SDLK_TAB, KMOD_LSHIFT, false}, space{SDLK_SPACE, KMOD_NONE, false},
        heldSpace{SDLK_SPACE, KMOD_NONE, true};
    const struct {
        const char* name;
        std::vector<Key> keys;
        intptr_t result;
        int difficulty;
    } cases[] = {{"Enter", {enter}, 1, 1},
                 {"Escape", {escape}, 2, 1},
                 {"up, Enter", {up, enter}, 1, 0},
                 {"held down, keypad Enter", {heldDown, padEnter}, 1, 2},
                 {"Tab, Enter", {tab, enter}, 1, 2},
                 {"Shift+Tab, Enter", {backTab, enter}, 1, 0},
                 {"up, Space, to OK, Space", {up, space, tab, tab, tab, space}, 1, 0},
                 {"a held Space presses nothing", {tab, tab, heldSpace, enter}, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDifficulty = -1;
        for (const Key& k : c.keys) pushKey(true, k.sym, SDL_GetScancodeFromKey(k.sym), k.mod, k.repeat);
        EXPECT_EQ(pf::dialogBox(500, window, difficultyProc, 0), c.result);
        EXPECT_EQ(gDifficulty, c.difficulty);
    }
}

}  // namespace
