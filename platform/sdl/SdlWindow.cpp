// The SDL2 backend: the window, its GL context and the message queue.
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/IconImage.h"
#include "platform/Keys.h"
#include "platform/QuitSignal.h"
#include "platform/Timing.h"
#include "platform/sdl/SdlBackend.h"

namespace pf {
namespace sdl {

// One State is shared by the window, context, message and presenting code. It is built on the
// first call and lives to the end of the process, so references to it stay valid.
State& state() {
    static State s;
    return s;
}

// Video starts with the first window and stays for the process: a display
// connection opened again and again is not always granted.
bool startVideo() {
    State& s = state();
    // Set only once everything below has succeeded, so after a failed start the next createWindow
    // tries again.
    if (s.video) return true;
    // The engine's window procedure closes the program; SDL is not to do it alone.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The click that brings the window to the front also arrives as a mouse event instead of being
    // swallowed.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL's own handlers make a signal a quit event that does not say which
    // signal it was; ours keep the number for the exit code.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL reads the signal hint while its event subsystem starts, so the hint has to be set before
    // this call.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "video: %s\n", SDL_GetError());
        return false;
    }
    catchQuitSignals();
    // SDL falls back to drivers that show nothing; the game wants a screen unless told otherwise.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // An explicit SDL_VIDEODRIVER is obeyed, so a run without a screen can ask for "dummy". An
    // empty variable counts as not asked.
    if (driver && (!asked || !*asked) && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "video: no display to open a window on\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // SDL2 turns text input on with video where there is no on-screen keyboard. Until it is
    // started again, key presses come without text events.
    SDL_StopTextInput();
    s.video = true;
    return true;
}

namespace {

// The icon is optional: with no resource, or one that fails to load, the window simply keeps its
// default.
void setIcon(WindowRecord* w) {
    IconImage icon;
    std::string error;
    if (!w->iconResource || !loadIcon(w->iconResource, icon, error)) return;
    // The surface borrows icon.rgba instead of copying it, so icon must outlive the surface. The
    // pitch is in bytes: a 32-pixel row is 128. SDL_SetWindowIcon keeps its own copy, which is why
    // the surface can be freed straight after.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(w->sdl, surface);
    SDL_FreeSurface(surface);
}

// SDL takes these sizes as minimums. 32 or 24 colour bits ask for 8-8-8, 16 for 5-6-5 and 15 for
// 5-5-5; fewer bits, or anyColour, leave zeros, which any visual meets. Negative depth or stencil
// requests count as 0.
void setAttributes(const PixelFormatRequest& r, bool anyColour) {
    // The attributes are global to SDL and outlast a window, so each attempt starts from the
    // defaults.
    SDL_GL_ResetAttributes();
    int red = 0, green = 0, blue = 0;
    if (!anyColour && r.colourBits >= 24)
        red = green = blue = 8;
    else if (!anyColour && r.colourBits >= 15)
        red = 5, green = r.colourBits >= 16 ? 6 : 5, blue = 5;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, std::max(r.depthBits, 0));
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, std::max(r.stencilBits, 0));
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, r.doubleBuffer ? 1 : 0);
    // The frame is drawn with glBegin and the matrix stacks, which a core profile lacks. 1.1 is
    // only the least version wanted; probeContext reads what the driver gave. These attributes are
    // used again when createContext makes the context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

// The visual is fixed when an SDL window is made, so the window is made here,
// hidden, once the engine says what it needs.
bool makeSdlWindow(WindowRecord* w, const PixelFormatRequest& request) {
    // Only the SDL window is replaced; the WindowRecord stays, so the engine's handle remains
    // valid. choosePixelFormat does not come here once a context exists for the window.
    if (w->sdl) {
        SDL_DestroyWindow(w->sdl);
        w->sdl = nullptr;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (w->maximized) flags |= SDL_WINDOW_MAXIMIZED;
    // Any colour depth the display has will do when the one asked for is not there.
    for (int attempt = 0; attempt < 2 && !w->sdl; ++attempt) {
        // The second attempt relaxes colour alone, while depth and stencil stay as asked. The
        // attributes must be set before SDL_CreateWindow, which picks the visual from them.
        setAttributes(request, attempt == 1);
        w->sdl = SDL_CreateWindow(w->title.c_str(), 0, 0, w->width, w->height, flags);
    }
    if (!w->sdl) {
        std::fprintf(stderr, "video: no pixel format fits: %s\n", SDL_GetError());
        return false;
    }
    setIcon(w);
    if (w->minWidth > 0 || w->minHeight > 0) SDL_SetWindowMinimumSize(w->sdl, w->minWidth, w->minHeight);
    return true;
}

}  // namespace
}  // namespace sdl

using sdl::state;

// ---- window ---------------------------------------------------------------

bool registerWindowClass(const char* className, WindowProc proc, int iconResource) {
    // A name already registered is refused and its first registration stands.
    if (!className || state().classes.count(className)) return false;
    state().classes[className] = {proc, iconResource};
    return true;
}

// createWindow copies the procedure and icon number out of the class, so removing the class leaves
// an open window working.
bool unregisterWindowClass(const char* className) { return className && state().classes.erase(className) > 0; }

bool isWindowClassRegistered(const char* className) { return className && state().classes.count(className) > 0; }

// Makes the record only; the SDL window follows in choosePixelFormat or, failing that, in
// showWindow. There is one window at a time, so a second call returns null until destroyWindow has
// run.
WindowHandle createWindow(const char* className, const char* title, int width, int height, bool maximized,
                          void* createParam) {
    sdl::State& s = state();
    if (!className || s.window) return nullptr;
    auto it = s.classes.find(className);
    // The class is looked up first, so an unknown name does not start video.
    if (it == s.classes.end() || !sdl::startVideo()) return nullptr;
    auto* w = new WindowRecord;
    w->title = title ? title : "";
    w->proc = it->second.first;
    w->iconResource = it->second.second;
    w->maximized = maximized;
    w->width = std::clamp(width, 1, 16384);
    w->height = std::clamp(height, 1, 16384);
    // Set before MSG_CREATE is sent, because the window procedure may call getDeviceContext or
    // setMinimumClientSize, and both refuse a window that is not s.window.
    s.window = w;
    // State outlives windows, so what the last one left of sizes, buttons and keys is reset here.
    // The cursor starts in the middle: 640 x 480 gives 320, 240.
    s.clientWidth = w->width;
    s.clientHeight = w->height;
    s.sizeKind = s.activeSent = s.minimizedSent = -1;
    s.cursorX = s.baseX = w->width / 2;
    s.cursorY = s.baseY = w->height / 2;
    s.mouseTaken = s.warpLast = false;
    s.buttons = 0;
    std::fill(std::begin(s.keyDown), std::end(s.keyDown), 0);
    s.queue.releaseKeys();
    if (w->proc) w->proc(w, MSG_CREATE, 0, LParam(createParam));
    return w;
}

bool destroyWindow(WindowHandle window) {
    sdl::State& s = state();
    if (!window || window != s.window) return false;
    // Sent while the window, its contexts and the device context still exist, so the procedure can
    // release them itself.
    if (window->proc) window->proc(window, MSG_DESTROY, 0, 0);
    if (s.relative) SDL_SetRelativeMouseMode(SDL_FALSE);
    s.relative = false;
    // A context or device context that outlives its window no longer reaches it.
    for (ContextRecord* c : s.contexts) {
        if (c->window != window) continue;
        // GL objects can be deleted only with their own context current. The contexts themselves
        // are not deleted here; each waits for deleteContext.
        if (window->sdl && SDL_GL_MakeCurrent(window->sdl, c->gl) == 0) {
            sdl::releaseBoxLayer(c);
            sdl::releaseFrame(c);
            SDL_GL_MakeCurrent(window->sdl, nullptr);
        }
        if (s.current == c) s.current = nullptr;
        // With no window, makeCurrent refuses the context, and deleteContext skips the cleanup
        // done above.
        c->window = nullptr;
    }
    // The device record is still the caller's to return through releaseDeviceContext. Without a
    // window, choosePixelFormat, createContext and swapBuffers turn it away.
    if (s.device && s.device->window == window) s.device->window = nullptr;
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    s.window = nullptr;
    // Queued messages can carry this window's handle, and dispatchMessage would follow it into the
    // deleted record.
    s.queue.messages.clear();
    delete window;
    return true;
}

void setMinimumClientSize(WindowHandle window, int width, int height) {
    if (!window || window != state().window) return;
    window->minWidth = std::clamp(width, 0, 16384);
    window->minHeight = std::clamp(height, 0, 16384);
    if (!window->sdl) return;  // made later, with the bound
    SDL_SetWindowMinimumSize(window->sdl, window->minWidth, window->minHeight);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    // Only the side that falls short grows: 640 x 480 under a minimum of 800 x 400 becomes 800 x
    // 480.
    if (w < window->minWidth || h < window->minHeight)
        SDL_SetWindowSize(window->sdl, std::max(w, window->minWidth), std::max(h, window->minHeight));
}

void showWindow(WindowHandle window) {
    sdl::State& s = state();
    if (!window || window != s.window || window->shown) return;
    // An engine that never chose a pixel format gets a window made from the default request.
    if (!window->sdl && !sdl::makeSdlWindow(window, PixelFormatRequest())) return;
    // Maximized was asked for at creation, before the window was mapped: that is
    // when a window manager reads it. Without one the window keeps the asked size.
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    // What the window manager made of the window on mapping it (SDL's events stay queued).
    SDL_PumpEvents();
    // Both flags are set before the notices below, so whatever those lead to already finds the
    // window shown and active.
    window->shown = true;
    s.focused = true;
    // As a shown window would be told at once: active, and its size.
    sdl::sendActivate(window, true, false);
    sdl::sendSize(window);
    sdl::applyMouseMode();
}

void setForegroundWindow(WindowHandle window) {
    if (window && window->sdl) SDL_RaiseWindow(window->sdl);
}

void setFocus(WindowHandle window) {
    if (window && window->sdl) SDL_SetWindowInputFocus(window->sdl);
}

WindowHandle activeWindow() { return state().focused ? state().window : nullptr; }

// Only one device context is out at a time: a second request returns null until
// releaseDeviceContext gives the first back.
DeviceContext getDeviceContext(WindowHandle window) {
    sdl::State& s = state();
    if (!window || window != s.window || s.device) return nullptr;
    s.device = new DeviceRecord;
    s.device->window = window;
    return s.device;
}

bool releaseDeviceContext(WindowHandle, DeviceContext dc) {
    sdl::State& s = state();
    if (!dc || dc != s.device) return false;
    delete dc;
    s.device = nullptr;
    return true;
}

// The only format number is 1, and 0 means failure. Choosing is what creates the SDL window, so
// the order is choosePixelFormat, setPixelFormat, createContext, makeCurrent; each step refuses if
// the one before it has not been done.
int choosePixelFormat(DeviceContext dc, const PixelFormatRequest& request) {
    if (!dc || !dc->window) return 0;
    // A window whose context exists keeps its visual.
    for (ContextRecord* c : state().contexts)
        if (c->window == dc->window) return dc->format ? dc->format : 1;
    if (!sdl::makeSdlWindow(dc->window, request)) return 0;
    dc->request = request;
    return 1;
}

bool setPixelFormat(DeviceContext dc, int format) {
    if (!dc || format != 1 || !dc->window || !dc->window->sdl) return false;
    dc->format = format;
    return true;
}

PixelFormatInfo describePixelFormat(DeviceContext dc) {
    PixelFormatInfo info;
    // The sizes come from the live context, so without one current for this window the defaults
    // are returned.
    if (!dc || !state().current || state().current->window != dc->window) return info;
    // GL answers these queries for the bound framebuffer, which may be the ramp's target. This
    // binds the window's own buffers until the function returns, then puts the target back.
    const sdl::WindowBuffersBound window;
    GLint v = 0;
    glGetIntegerv(GL_RED_BITS, &v), info.redBits = v;
    glGetIntegerv(GL_GREEN_BITS, &v), info.greenBits = v;
    glGetIntegerv(GL_BLUE_BITS, &v), info.blueBits = v;
    glGetIntegerv(GL_ALPHA_BITS, &v), info.alphaBits = v;
    glGetIntegerv(GL_DEPTH_BITS, &v), info.depthBits = v;
    glGetIntegerv(GL_STENCIL_BITS, &v), info.stencilBits = v;
    GLboolean doubled = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
    info.doubleBuffer = doubled == GL_TRUE;
    return info;
}

GLContext createContext(DeviceContext dc) {
    if (!dc || !dc->format || !dc->window || !dc->window->sdl) return nullptr;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    // SDL makes the new context current, which is why the previous pair is saved first. If none
    // was current, none is afterwards.
    SDL_GLContext gl = SDL_GL_CreateContext(dc->window->sdl);
    if (!gl) {
        std::fprintf(stderr, "video: no GL context: %s\n", SDL_GetError());
        return nullptr;
    }
    // Making a context does not make it current.
    SDL_GL_MakeCurrent(previousWindow, previous);
    auto* c = new ContextRecord;
    c->gl = gl;
    c->window = dc->window;
    state().contexts.push_back(c);
    return c;
}

bool makeCurrent(DeviceContext dc, GLContext context) {
    sdl::State& s = state();
    // A null context releases the current one, whatever dc is.
    if (!context) {
        SDL_GL_MakeCurrent(s.window ? s.window->sdl : nullptr, nullptr);
        s.current = nullptr;
        return true;
    }
    if (!dc || !dc->window || dc->window != context->window || !dc->window->sdl) return false;
    if (SDL_GL_MakeCurrent(dc->window->sdl, context->gl) != 0) return false;
    // Reached only after SDL has switched, so a failed call leaves s.current naming the context
    // that was set before.
    s.current = context;
    // The capabilities are read once per context, and only now, since GL queries answer for the
    // current context.
    if (!context->probed) sdl::probeContext(context);
    return true;
}

bool deleteContext(GLContext context) {
    sdl::State& s = state();
    // The handle is compared with the known contexts before it is followed, so an unknown or
    // already deleted one is refused.
    auto it = std::find(s.contexts.begin(), s.contexts.end(), context);
    if (!context || it == s.contexts.end()) return false;
    // The backend's own GL objects go with the context: make it current to free them.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    if (context->window && context->window->sdl && SDL_GL_MakeCurrent(context->window->sdl, context->gl) == 0) {
        sdl::releaseBoxLayer(context);
        sdl::releaseFrame(context);
    }
    // Whatever was current before comes back, unless it was this very context; then none stays
    // current while it is deleted.
    if (previous != context->gl)
        SDL_GL_MakeCurrent(previousWindow, previous);
    else
        SDL_GL_MakeCurrent(previousWindow, nullptr);
    if (s.current == context) s.current = nullptr;
    SDL_GL_DeleteContext(context->gl);
    s.contexts.erase(it);
    delete context;
    return true;
}

bool swapBuffers(DeviceContext dc) {
    sdl::State& s = state();
    if (!dc || !dc->window || !dc->window->sdl || !s.current || s.current->window != dc->window) return false;
    // The order matters: presentFrame puts the finished frame through the ramp into the back
    // buffer, the swap shows it, and only then may directNextFrame bind the target. presentFrame
    // learns from that binding where the finished frame was drawn.
    sdl::presentFrame();
    SDL_GL_SwapWindow(dc->window->sdl);
    sdl::directNextFrame();
    return true;
}

void* getProcAddress(const char* name) {
    if (!name || !state().video) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

bool setSwapInterval(int interval) {
    ContextRecord* c = state().current;
    return c && c->swapControl && SDL_GL_SetSwapInterval(interval) == 0;
}

bool hasSwapInterval() { return state().current && state().current->swapControl; }

namespace sdl {
void probeContext(ContextRecord* c) {
    c->probed = true;
    // Setting the interval it already has tells whether the driver lets it be set.
    int now = SDL_GL_GetSwapInterval();
    // A negative interval, SDL's sign for adaptive sync, is tried as 0.
    c->swapControl = SDL_GL_SetSwapInterval(now < 0 ? 0 : now) == 0;
    SDL_ClearError();
    auto has = [](const char* name) { return SDL_GL_ExtensionSupported(name) == SDL_TRUE; };
    int major = 1, minor = 0;
    // "2.1 Mesa" reads as 2 and 1, so version becomes 21 and passes the checks for 13 and 20. A
    // missing string leaves 1.0.
    if (const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION))) std::sscanf(v, "%d.%d", &major, &minor);
    const int version = major * 10 + minor;
    ContextCaps& k = c->caps;
    k.multitexture = version >= 13 || has("GL_ARB_multitexture");
    if (k.multitexture) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        k.textureUnits = std::clamp(int(units), 1, 32);
    }
    k.texture3D = version >= 12;
    k.cubeMap = version >= 13 || has("GL_ARB_texture_cube_map");
    k.bufferObjects = version >= 15;
    k.glslProgram = version >= 20;
    // Set only where GLSL is not in the core version, so the two flags are never both true.
    k.arbShaderObjects = !k.glslProgram && has("GL_ARB_shader_objects");
    k.vertexProgram = has("GL_ARB_vertex_program");
    k.fragmentProgram = has("GL_ARB_fragment_program");
    if (k.vertexProgram || k.glslProgram) {
        GLint attribs = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
        k.vertexAttribs = std::clamp(int(attribs), 0, 64);
    }
    k.fogCoordArrays = version >= 14;
    // 64 is the smallest limit GL allows, and it stands if the query gives nothing.
    GLint size = 64;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    k.maxTextureSize = std::max(int(size), 64);
    // The ramp's target has the window's exact size, say 1366 x 768, so framebuffer objects count
    // only where textures need not be powers of two.
    const bool anySize = version >= 20 || has("GL_ARB_texture_non_power_of_two");
    const bool coreFramebuffers = version >= 30 || has("GL_ARB_framebuffer_object");
    k.framebufferObject = anySize && (coreFramebuffers || has("GL_EXT_framebuffer_object"));
    // The core and ARB functions share unsuffixed names; this flag makes framebufferEntries take
    // the EXT ones instead.
    k.framebufferObjectExt = k.framebufferObject && !coreFramebuffers;
    k.packedDepthStencil = coreFramebuffers || has("GL_EXT_packed_depth_stencil");
    // Errors raised by the queries above are drained, so that later glGetError calls do not report
    // them.
    while (glGetError() != GL_NO_ERROR) {
    }
}
}  // namespace sdl

// ---- messages -------------------------------------------------------------

bool peekMessage(Message& out) {
    sdl::State& s = state();
    sdl::pumpEvents();
    if (!s.queue.take(out)) return false;
    // Position and buttons follow the message being taken, not the newest event, so getKeyState
    // agrees with what the engine is handling.
    if (sdl::isMouseMessage(out.kind)) {
        // x is the low word and y the high one: 0x00F00140 is 320, 240. They are signed, so a
        // point left of or above the client area comes out negative.
        s.baseX = signedLowWord(uintptr_t(out.lParam));
        s.baseY = signedHighWord(uintptr_t(out.lParam));
        s.mouseTaken = true;
        s.queue.keyState[VK_LBUTTON] = (out.wParam & MK_LBUTTON) != 0;
        s.queue.keyState[VK_RBUTTON] = (out.wParam & MK_RBUTTON) != 0;
        s.queue.keyState[VK_MBUTTON] = (out.wParam & MK_MBUTTON) != 0;
    }
    return true;
}

bool waitMessage(unsigned timeoutMs) {
    sdl::State& s = state();
    sdl::pumpEvents();
    // Returns at once when a message is already waiting, or when video never started and no event
    // can come.
    if (!s.queue.empty() || !s.video) return !s.queue.empty();
    SDL_Event e;
    // The cap keeps a huge timeout from turning into a negative int, which SDL takes as no limit:
    // 0xFFFFFFFF becomes 60000. A longer wait can thus end early with false.
    if (SDL_WaitEventTimeout(&e, int(std::min(timeoutMs, 1000u * 60u)))) {
        // The wait has already removed this event from SDL's queue, so it is translated here,
        // ahead of those pumpEvents collects.
        std::vector<Message> messages;
        sdl::translateEvent(e, messages);
        for (const Message& m : messages) sdl::queueMessage(m);
        sdl::pumpEvents();
    }
    // An event may translate to no message at all, so the queue decides the answer, not the wait.
    return !s.queue.empty();
}

void translateMessage(const Message&) {}

LResult dispatchMessage(const Message& message) {
    // A message that names no window goes to the current one; with none open the result is 0.
    WindowHandle w = message.window ? message.window : state().window;
    if (!w || !w->proc) return 0;
    return w->proc(w, message.kind, message.wParam, message.lParam);
}

LResult sendMessage(WindowHandle window, uint32_t kind, WParam wParam, LParam lParam) {
    if (!window) return 0;
    // Delivered at once, past the queue. A control inside a dialog is answered by that dialog, a
    // dialog by its own procedure, and anything else by its window procedure.
    if (window->parentDialog) return window->parentDialog->dialog->itemMessage(window->controlId, kind, wParam, lParam);
    if (window->dialogProc) return window->dialogProc(window, kind, wParam, lParam);
    if (window->proc) return window->proc(window, kind, wParam, lParam);
    return 0;
}

void postQuitMessage(int exitCode) { state().queue.postQuit(exitCode); }

// Looks without taking: messages pumped here stay queued for peekMessage.
bool quitPosted() {
    // Within a box the events are the box's own: they are not taken here.
    if (state().modalDepth == 0) sdl::pumpEvents();
    return state().queue.quitWaiting();
}

LResult defWindowProc(WindowHandle, uint32_t, WParam, LParam) { return 0; }

short getKeyState(int virtualKey) { return state().queue.keyStateWord(virtualKey); }

// ---- timing ---------------------------------------------------------------

int64_t queryPerformanceCounter() { return int64_t(SDL_GetPerformanceCounter()); }
// Counter ticks per second: a difference of two counter readings divided by this gives seconds.
int64_t queryPerformanceFrequency() { return int64_t(SDL_GetPerformanceFrequency()); }
void sleepMilliseconds(unsigned ms) { SDL_Delay(ms); }
// The system clock can be set back or forward, so intervals belong to the performance counter.
int64_t wallClockSeconds() { return int64_t(std::time(nullptr)); }

}  // namespace pf
