// SDL events as the engine's window procedure takes them: Windows virtual-key
// codes, key and system-key messages, client coordinates, size and activation.
#include <algorithm>

#include "platform/Keys.h"
#include "platform/sdl/SdlBackend.h"

namespace pf {
namespace sdl {

// Returns the Windows code for a key, or 0 where there is none, which keyEvent drops. The
// character is tried before the position: on a French layout the key in the Q position makes 'a',
// so the first test returns 'A'. A layout whose letters fall outside a to z, such as a Cyrillic
// one, gets past both character tests, and the scancode supplies the Latin letter of that
// position.
int virtualKeyFor(SDL_Keycode sym, SDL_Scancode sc) {
    // Letters and digits by the character the key makes in the user's layout.
    if (sym >= 'a' && sym <= 'z') return int(sym - 'a' + 'A');
    if (sym >= '0' && sym <= '9') return int(sym);
    // Everything else by the physical key.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    // SDL numbers the digit keys 1 to 9 and then 0, on the main row and the keypad alike, so zero
    // has its own case in the switch below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return 0x7C + (sc - SDL_SCANCODE_F13);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_KP_0:
            return VK_NUMPAD0;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER:
            return VK_RETURN;
        case SDL_SCANCODE_ESCAPE:
            return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE:
            return VK_BACK;
        case SDL_SCANCODE_TAB:
            return VK_TAB;
        case SDL_SCANCODE_SPACE:
            return VK_SPACE;
        case SDL_SCANCODE_MINUS:
            return VK_OEM_MINUS;
        case SDL_SCANCODE_EQUALS:
            return VK_OEM_PLUS;
        case SDL_SCANCODE_LEFTBRACKET:
            return VK_OEM_4;
        case SDL_SCANCODE_RIGHTBRACKET:
            return VK_OEM_6;
        case SDL_SCANCODE_BACKSLASH:
        case SDL_SCANCODE_NONUSHASH:
            return VK_OEM_5;
        case SDL_SCANCODE_SEMICOLON:
            return VK_OEM_1;
        case SDL_SCANCODE_APOSTROPHE:
            return VK_OEM_7;
        case SDL_SCANCODE_GRAVE:
            return VK_OEM_3;
        case SDL_SCANCODE_COMMA:
            return VK_OEM_COMMA;
        case SDL_SCANCODE_PERIOD:
            return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH:
            return VK_OEM_2;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return 0xE2;  // the extra key of ISO keyboards
        case SDL_SCANCODE_CAPSLOCK:
            return VK_CAPITAL;
        case SDL_SCANCODE_PRINTSCREEN:
            return VK_SNAPSHOT;
        case SDL_SCANCODE_SCROLLLOCK:
            return VK_SCROLL;
        case SDL_SCANCODE_PAUSE:
            return VK_PAUSE;
        case SDL_SCANCODE_INSERT:
            return VK_INSERT;
        case SDL_SCANCODE_HOME:
            return VK_HOME;
        case SDL_SCANCODE_PAGEUP:
            return VK_PRIOR;
        case SDL_SCANCODE_DELETE:
            return VK_DELETE;
        case SDL_SCANCODE_END:
            return VK_END;
        case SDL_SCANCODE_PAGEDOWN:
            return VK_NEXT;
        case SDL_SCANCODE_RIGHT:
            return VK_RIGHT;
        case SDL_SCANCODE_LEFT:
            return VK_LEFT;
        case SDL_SCANCODE_DOWN:
            return VK_DOWN;
        case SDL_SCANCODE_UP:
            return VK_UP;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return VK_NUMLOCK;
        case SDL_SCANCODE_KP_DIVIDE:
            return VK_DIVIDE;
        case SDL_SCANCODE_KP_MULTIPLY:
            return VK_MULTIPLY;
        case SDL_SCANCODE_KP_MINUS:
            return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS:
            return VK_ADD;
        case SDL_SCANCODE_KP_PERIOD:
            return VK_DECIMAL;
        case SDL_SCANCODE_APPLICATION:
            return 0x5D;
        case SDL_SCANCODE_LGUI:
            return 0x5B;
        case SDL_SCANCODE_RGUI:
            return 0x5C;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return VK_CONTROL;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return VK_SHIFT;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return VK_MENU;
        default:
            return 0;
    }
}

void drawableSize(int& width, int& height) {
    // The zeros stay when there is no window; the two coordinate conversions below take them as a
    // sign to pass values through unscaled.
    width = height = 0;
    const State& s = state();
    if (s.window && s.window->sdl) SDL_GL_GetDrawableSize(s.window->sdl, &width, &height);
}

int sizeKind(WindowRecord* w) {
    const Uint32 flags = SDL_GetWindowFlags(w->sdl);
    if (flags & SDL_WINDOW_MINIMIZED) return SIZE_MINIMIZED;
    if (!(flags & SDL_WINDOW_MAXIMIZED)) return SIZE_RESTORED;
    // SDL sets its flag when it asks; without a window manager nothing answers
    // and the window keeps the asked size. Maximized is what the screen made of it.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w->sdl, &ww, &wh);
    if (ww != w->width || wh != w->height) return SIZE_MAXIMIZED;
    SDL_Rect usable{};
    const int display = SDL_GetWindowDisplayIndex(w->sdl);
    // The size is still the one asked for, so it counts as maximized only if it fills the usable
    // area: on a usable 1280 x 1024, a window of that size does and one of 800 x 600 does not. A
    // failed display query counts as restored.
    const bool covers =
        display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 && ww >= usable.w && wh >= usable.h;
    return covers ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

namespace {

// Window coordinates (top down) to client coordinates in drawable pixels, and back.
void windowToClient(int wx, int wy, int& cx, int& cy) {
    State& s = state();
    int ww = 1, wh = 1, dw = 0, dh = 0;
    SDL_GetWindowSize(s.window->sdl, &ww, &wh);
    drawableSize(dw, dh);
    if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) {
        cx = wx, cy = wy;
        return;
    }
    cx = int(float(wx) * float(dw) / float(ww));
    cy = int(float(wy) * float(dh) / float(wh));
}

void clientToWindow(int cx, int cy, int& wx, int& wy) {
    State& s = state();
    int ww = 1, wh = 1, dw = 0, dh = 0;
    SDL_GetWindowSize(s.window->sdl, &ww, &wh);
    drawableSize(dw, dh);
    if (dw <= 0 || dh <= 0) {
        wx = cx, wy = cy;
        return;
    }
    // The half aims at the pixel's centre, so the trip back finds the same pixel where window
    // units are the finer grid. With 1000 units over 800 pixels, 3 gives 4.375, cut to 4, which
    // windowToClient turns into 3.2, so 3; without the half, 3.75 is cut to 3 and comes back as 2.
    wx = int((float(cx) + 0.5f) * float(ww) / float(dw));
    wy = int((float(cy) + 0.5f) * float(wh) / float(dh));
}

// Packed coordinates are 16-bit: keep the pointer where it still fits.
int clampCoordinate(long v) { return int(std::clamp(v, -32768L, 32767L)); }

WParam mouseBits() {
    State& s = state();
    WParam bits = s.buttons;
    if (s.keyDown[VK_SHIFT]) bits |= MK_SHIFT;
    if (s.keyDown[VK_CONTROL]) bits |= MK_CONTROL;
    return bits;
}

void keyEvent(const SDL_KeyboardEvent& e, std::vector<Message>& out) {
    State& s = state();
    int vk = virtualKeyFor(e.keysym.sym, e.keysym.scancode);
    // The limit keeps vk a valid index into the 256 entries of keyDown; 0 is a key with no code.
    if (vk <= 0 || vk > 0xFF) return;
    const bool down = e.type == SDL_KEYDOWN;
    // Alt's own release may arrive with the modifier already cleared, so the key itself counts
    // too.
    const bool alt = (e.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
    const bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
    // Alt combinations and F10 are the system's keys; with Control held Alt is not.
    const bool system = vk == VK_F10 || (alt && !ctrl);
    LParam lParam = 1;
    if (alt) lParam |= LParam(1) << 29;
    if (down) {
        // keyDown still holds the state before this event, so a second press without a release is
        // marked as a repeat even if SDL does not say so. The array must be updated after this
        // test, or each first press would look like a repeat.
        if (e.repeat || s.keyDown[vk]) lParam |= KEY_REPEAT_BIT;
    } else {
        // A release reports that the key was down before, and by bit 31 that it is now going up.
        lParam |= KEY_REPEAT_BIT | LParam(uint32_t(1) << 31);
    }
    s.keyDown[vk] = down;
    uint32_t kind = down ? (system ? MSG_SYSKEYDOWN : MSG_KEYDOWN) : (system ? MSG_SYSKEYUP : MSG_KEYUP);
    out.push_back({s.window, kind, WParam(vk), lParam});
}

// Size, activation and close go straight to the window procedure, not through the queue, so they
// can overtake key and mouse messages still waiting. Events of other windows are ignored.
void windowEvent(const SDL_WindowEvent& e) {
    State& s = state();
    WindowRecord* w = s.window;
    if (!w || !w->sdl || e.windowID != SDL_GetWindowID(w->sdl)) return;
    switch (e.event) {
        case SDL_WINDOWEVENT_SHOWN:
            sendActivate(w, true, false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            sendSize(w, true);
            sendActivate(w, false, true);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            sendSize(w);
            sendActivate(w, true, false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            sendSize(w);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            s.focused = true;
            // While minimized was the last state sent, focus changes send no activation; the
            // restored event does that. The initial -1 lets the first one through.
            if (s.minimizedSent != 1) sendActivate(w, true, false);
            applyMouseMode();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            s.focused = false;
            if (s.minimizedSent != 1) sendActivate(w, false, false);
            applyMouseMode();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (w->proc) w->proc(w, MSG_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

}  // namespace

void sendSize(WindowRecord* w, bool minimized) {
    State& s = state();
    if (!w->sdl) return;
    const int kind = minimized ? int(SIZE_MINIMIZED) : sizeKind(w);
    int width = 0, height = 0;
    if (kind != SIZE_MINIMIZED) SDL_GL_GetDrawableSize(w->sdl, &width, &height);
    // SDL may report one change by several events, such as a size change and a maximize; the first
    // sends the message and the rest stop here. The initial kind of -1 matches no real kind, so
    // the first call gets through.
    if (s.sizeKind == kind && s.clientWidth == width && s.clientHeight == height) return;
    s.sizeKind = kind;
    s.clientWidth = width;
    s.clientHeight = height;
    // The engine draws its next frame at the new size: a frame target follows at once.
    fitFrameTarget();
    if (w->proc) w->proc(w, MSG_SIZE, WParam(kind), makeLParam(width, height));
}

void sendActivate(WindowRecord* w, bool active, bool minimized) {
    State& s = state();
    // Both values start at -1, which equals neither 0 nor 1, so the first activation is sent. A
    // focus gain right after a shown event then sends nothing.
    if (s.activeSent == int(active) && s.minimizedSent == int(minimized)) return;
    s.activeSent = active;
    s.minimizedSent = minimized;
    if (w->proc) w->proc(w, MSG_ACTIVATE, makeWParam(active ? WA_ACTIVE : WA_INACTIVE, minimized ? 1 : 0), 0);
}

// Key and mouse events update the input state and append messages to out, for queueMessage to
// merge or post; window and quit events are acted on at once and append nothing.
void translateEvent(const SDL_Event& e, std::vector<Message>& out) {
    State& s = state();
    if (!s.window) return;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            keyEvent(e.key, out);
            break;
        case SDL_MOUSEMOTION:
            // Relative motion is added up, and may leave the client area or go negative; a free
            // pointer's position is converted afresh each time.
            if (s.relative) {
                s.cursorX = clampCoordinate(long(s.cursorX) + e.motion.xrel);
                s.cursorY = clampCoordinate(long(s.cursorY) + e.motion.yrel);
            } else if (s.window->sdl) {
                windowToClient(e.motion.x, e.motion.y, s.cursorX, s.cursorY);
            }
            out.push_back({s.window, MSG_MOUSEMOVE, mouseBits(), makeLParam(s.cursorX, s.cursorY)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            unsigned bit = e.button.button == SDL_BUTTON_LEFT     ? MK_LBUTTON
                           : e.button.button == SDL_BUTTON_RIGHT  ? MK_RBUTTON
                           : e.button.button == SDL_BUTTON_MIDDLE ? MK_MBUTTON
                                                                  : 0u;
            if (!bit) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down)
                s.buttons |= bit;
            else
                s.buttons &= ~bit;
            if (!s.relative && s.window->sdl) windowToClient(e.button.x, e.button.y, s.cursorX, s.cursorY);
            uint32_t kind = bit == MK_LBUTTON   ? (down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP)
                            : bit == MK_RBUTTON ? (down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP)
                                                : (down ? MSG_MBUTTONDOWN : MSG_MBUTTONUP);
            out.push_back({s.window, kind, mouseBits(), makeLParam(s.cursorX, s.cursorY)});
            break;
        }
        case SDL_WINDOWEVENT:
            windowEvent(e.window);
            break;
        case SDL_QUIT:
            // An interrupt from the terminal closes the window as its close button would.
            if (s.window->proc) s.window->proc(s.window, MSG_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

bool isMouseMessage(uint32_t kind) {
    switch (kind) {
        case MSG_MOUSEMOVE:
        case MSG_LBUTTONDOWN:
        case MSG_LBUTTONUP:
        case MSG_RBUTTONDOWN:
        case MSG_RBUTTONUP:
        case MSG_MBUTTONDOWN:
        case MSG_MBUTTONUP:
            return true;
        default:
            return false;
    }
}

// The engine counts each move from the centre and drops the one after it
// recentres: one move per motion event would count the same motion again.
// The free pointer's moves stay apart: a real warp's own motion event is
// among them, and it is the one the engine drops.
void queueMessage(const Message& m) {
    State& s = state();
    if (m.kind == MSG_MOUSEMOVE && s.relative && !s.warpLast) {
        // The search goes from newest to oldest and passes over messages that are not the mouse's.
        // A waiting move is overwritten, which loses nothing because positions are absolute: moves
        // to 100, 103 and 107 become one move to 107. A button message ends the search, so a later
        // move is not put ahead of a click.
        for (auto it = s.queue.messages.rbegin(); it != s.queue.messages.rend(); ++it) {
            if (!isMouseMessage(it->kind)) continue;
            if (it->kind == MSG_MOUSEMOVE && it->window == m.window) {
                it->wParam = m.wParam;
                it->lParam = m.lParam;
                return;
            }
            break;
        }
    }
    // A warp's move is left unmerged because the engine drops it. The first motion after it is
    // posted apart and clears the flag, so that the next can merge into that one.
    if (isMouseMessage(m.kind)) s.warpLast = false;
    s.queue.post(m);
}

void pumpEvents() {
    State& s = state();
    s.queue.postCaughtSignal();
    if (!s.video) return;
    SDL_Event e;
    std::vector<Message> messages;
    while (SDL_PollEvent(&e)) {
        messages.clear();
        translateEvent(e, messages);
        for (const Message& m : messages) queueMessage(m);
    }
}

void passModalMessage(const Message& m) {
    State& s = state();
    switch (m.kind) {
        case MSG_KEYUP:
        case MSG_SYSKEYUP:
            // A key held when the box opened would otherwise remain down in the queue's state
            // after its release. The mask keeps the index between 0 and 255.
            s.queue.keyState[m.wParam & 0xFF] = 0;
            dispatchMessage(m);
            break;
        default:
            break;  // key downs and the mouse belong to the box
    }
}

void applyMouseMode() {
    State& s = state();
    // The pointer shows at a count of 0 or more, and during a modal box whatever the count.
    const bool shown = s.cursorCounter >= 0 || s.modalDepth > 0;
    const bool wantRelative = !shown && s.window && s.window->shown;
    // If SDL refuses, relative stays false and still differs from what is wanted, so each later
    // call tries again.
    if (wantRelative != s.relative) {
        // Where the server cannot do relative motion, the warp to the centre does the work.
        s.relative = SDL_SetRelativeMouseMode(wantRelative ? SDL_TRUE : SDL_FALSE) == 0 && wantRelative;
        // Relative motion resumes from where the engine last put the pointer,
        // not from wherever the free pointer went (a box's button, say).
        if (s.relative) {
            s.cursorX = s.baseX;
            s.cursorY = s.baseY;
        }
    }
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace sdl

using sdl::state;

int showCursor(bool show) {
    sdl::State& s = state();
    // Calls nest: after two hides from 0 the count is -2, and one show leaves it at -1, still
    // hidden.
    s.cursorCounter += show ? 1 : -1;
    if (s.video) sdl::applyMouseMode();
    return s.cursorCounter;
}

void setCursorClientPos(WindowHandle window, int x, int y) {
    sdl::State& s = state();
    if (!window || window != s.window) return;
    // These comparisons must be made before the cursor and base change below. moved compares with
    // the translated pointer, dx and dy with the point the window procedure knows.
    const bool moved = x != s.cursorX || y != s.cursorY;
    const int dx = x - s.baseX, dy = y - s.baseY;
    // A warp to the same point with no mouse message taken since the last one has nothing to tell,
    // so repeated recentring with an idle mouse does not fill the queue.
    const bool heard = dx != 0 || dy != 0 || s.mouseTaken;
    s.baseX = x;
    s.baseY = y;
    s.mouseTaken = false;
    // During a box the new point is recorded and the real pointer left alone; applyMouseMode
    // starts from the base when relative motion resumes.
    if (s.modalDepth > 0) {
        s.cursorX = x;
        s.cursorY = y;
        return;
    }
    if (s.relative || !window->sdl || !window->shown) {
        // Motion still waiting is re-based on the new point, and the warp's
        // own move goes ahead of it: that is the move the engine drops.
        s.cursorX = sdl::clampCoordinate(long(s.cursorX) + dx);
        s.cursorY = sdl::clampCoordinate(long(s.cursorY) + dy);
        // Say the procedure took a move to x 410, one to 415 waits, and it warps to 400. dx is
        // -10, so the waiting move becomes 405, still 5 beyond the new base, and the warp's move
        // to 400 is inserted before it.
        std::deque<Message>& waiting = s.queue.messages;
        auto first = waiting.end();
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (!sdl::isMouseMessage(it->kind)) continue;
            if (first == waiting.end()) first = it;
            it->lParam = makeLParam(sdl::clampCoordinate(long(signedLowWord(uintptr_t(it->lParam))) + dx),
                                    sdl::clampCoordinate(long(signedHighWord(uintptr_t(it->lParam))) + dy));
        }
        if (!heard) return;
        // With no mouse message waiting, the warp's move goes last; the flag stops queueMessage
        // from merging the next motion into it, where it would be dropped with it.
        if (first == waiting.end()) s.warpLast = true;
        waiting.insert(first, {window, MSG_MOUSEMOVE, sdl::mouseBits(), makeLParam(x, y)});
        return;
    }
    s.cursorX = x;
    s.cursorY = y;
    // The pointer is already there, so a real warp would bring no motion.
    if (!moved) return;
    int wx = 0, wy = 0;
    sdl::clientToWindow(x, y, wx, wy);
    SDL_WarpMouseInWindow(window->sdl, wx, wy);
}

}  // namespace pf
