/*
 * Resolves two XTEST functions from libXtst on first use, then makes a click from a pointer move,
 * a button press and a release, sent over a short-lived display connection.
 */
#include "tests/game_sdl/PointerWarp.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace test {
namespace {

// libXtst is loaded at run time: only its library, not its headers, is installed.
using FakeMotion = int (*)(Display*, int screen, int x, int y, unsigned long delay);
using FakeButton = int (*)(Display*, unsigned button, Bool press, unsigned long delay);

struct XTest {
    FakeMotion motion = nullptr;
    FakeButton button = nullptr;
    XTest() {
        // The handle is never closed, since both pointers lead into the library; if loading fails
        // they stay null.
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        motion = reinterpret_cast<FakeMotion>(dlsym(library, "XTestFakeMotionEvent"));
        button = reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent"));
    }
};

const XTest& xtest() {
    // Built once, even when threads race here, so a failed load is not retried.
    static const XTest loaded;
    return loaded;
}

}  // namespace

bool xtestAvailable() { return xtest().motion && xtest().button; }

bool clickOnScreen(int screenX, int screenY) {
    if (!xtestAvailable()) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // XSync pushes the buffered request out and waits until the server has handled it; the sleep
    // then gives the window time to react, so a click blocks for at least 450 ms.
    const auto pause = [display] {
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
    // Screen -1 means the one the pointer is on.
    xtest().motion(display, -1, screenX, screenY, 0);
    pause();
    xtest().button(display, 1, True, 0);
    pause();
    xtest().button(display, 1, False, 0);
    pause();
    XCloseDisplay(display);
    return true;
}

}  // namespace test
