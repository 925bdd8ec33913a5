// The window, its device context and OpenGL context, and the message queue.
// One window exists at a time; the backend (SDL2 or headless) is chosen at link time.
#pragma once
#include "platform/Messages.h"

namespace pf {

struct DeviceRecord;
struct ContextRecord;
using DeviceContext = DeviceRecord*;
using GLContext = ContextRecord*;

using WindowProc = LResult (*)(WindowHandle window, uint32_t kind, WParam wParam, LParam lParam);

struct PixelFormatRequest {
    int colourBits = 16;
    int depthBits = 16;
    int stencilBits = 0;
    bool doubleBuffer = true;
};

// What the driver actually gave (it may give more than was asked).
struct PixelFormatInfo {
    int redBits = 0, greenBits = 0, blueBits = 0, alphaBits = 0;
    int depthBits = 0, stencilBits = 0;
    bool doubleBuffer = false;
};

bool registerWindowClass(const char* className, WindowProc proc, int iconResource);
bool unregisterWindowClass(const char* className);
bool isWindowClassRegistered(const char* className);

// Creates the window with a client area of width x height (its restored size)
// and sends the create message, with createParam, to the class's procedure
// before it returns. Size messages tell the window's real client size in
// drawable pixels: what the screen gives a maximized window, the restored size
// otherwise; maximized is said only where the screen maximized the window.
WindowHandle createWindow(const char* className, const char* title, int width, int height, bool maximized,
                          void* createParam);
bool destroyWindow(WindowHandle window);
// The smallest client area the user or the window manager can give the
// window; a shown window that is smaller grows to it. 0 x 0 lifts the bound.
void setMinimumClientSize(WindowHandle window, int width, int height);

// Shows the window; the procedure receives activate and size messages.
void showWindow(WindowHandle window);
void setForegroundWindow(WindowHandle window);
void setFocus(WindowHandle window);
WindowHandle activeWindow();

DeviceContext getDeviceContext(WindowHandle window);
bool releaseDeviceContext(WindowHandle window, DeviceContext dc);
// Returns a format number (> 0), or 0 when no format fits.
int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request);
bool setPixelFormat(DeviceContext dc, int format);
PixelFormatInfo describePixelFormat(DeviceContext dc);
GLContext createContext(DeviceContext dc);
// A null dc and context release the current context.
bool makeCurrent(DeviceContext dc, GLContext context);
bool deleteContext(GLContext context);
bool swapBuffers(DeviceContext dc);
// Extension entry points; null when the implementation has none of that name.
void* getProcAddress(const char* name);
// The swap interval; false when the driver cannot set it (never fatal).
bool setSwapInterval(int interval);
bool hasSwapInterval();

// Message queue of the program's one thread.
bool peekMessage(Message& out);  // takes one message without waiting
// Sleeps until a message is there to take or timeoutMs have passed, without
// spinning: the loop's wait while it has nothing to draw. True when one waits.
bool waitMessage(unsigned timeoutMs);
void translateMessage(const Message& message);
LResult dispatchMessage(const Message& message);
LResult sendMessage(WindowHandle window, uint32_t kind, WParam wParam, LParam lParam);
void postQuitMessage(int exitCode);
// Whether a quit message waits in the queue; it stays there. Boxes and
// dialogs end when one does, and long work may stop for it.
bool quitPosted();
LResult defWindowProc(WindowHandle window, uint32_t kind, WParam wParam, LParam lParam);

// Cursor: a display counter as the engine expects (shown while >= 0).
int showCursor(bool show);
void setCursorClientPos(WindowHandle window, int x, int y);

// The key state of the last message taken (high bit set while down).
short getKeyState(int virtualKey);

}  // namespace pf
