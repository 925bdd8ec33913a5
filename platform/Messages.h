// Window messages as the engine's window procedure takes them: a kind and two
// parameters, packed the way the engine unpacks them.
#pragma once
#include <cstdint>

namespace pf {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
struct WindowRecord;
using WindowHandle = WindowRecord*;

enum MessageKind : uint32_t {
    MSG_NULL = 0x0000,
    MSG_CREATE = 0x0001,    // lParam: the creation parameter (void*)
    MSG_DESTROY = 0x0002,
    MSG_SIZE = 0x0005,      // wParam: SIZE_*; lParam: width | height << 16
    MSG_ACTIVATE = 0x0006,  // wParam: low word WA_*, high word the minimized flag
    MSG_CLOSE = 0x0010,
    MSG_QUIT = 0x0012,      // wParam: the exit code
    MSG_KEYDOWN = 0x0100,   // wParam: virtual key; lParam bit 30: the key was already down
    MSG_KEYUP = 0x0101,
    MSG_SYSKEYDOWN = 0x0104,
    MSG_SYSKEYUP = 0x0105,
    MSG_SYSCOMMAND = 0x0112,  // wParam: SC_*
    MSG_INITDIALOG = 0x0110,  // dialogs: lParam the creation parameter
    MSG_COMMAND = 0x0111,     // dialogs: low word of wParam the control id
    MSG_MOUSEMOVE = 0x0200,   // wParam: MK_* bits, high word the wheel delta; lParam: x | y << 16
    MSG_LBUTTONDOWN = 0x0201,
    MSG_LBUTTONUP = 0x0202,
    MSG_RBUTTONDOWN = 0x0204,
    MSG_RBUTTONUP = 0x0205,
    MSG_MBUTTONDOWN = 0x0207,
    MSG_MBUTTONUP = 0x0208,
};

enum SizeKind : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum ActivateKind : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
enum SysCommand : uint32_t { SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170, SC_CLOSE = 0xF060 };
enum MouseBits : uint32_t { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16 };

// The previous-state bit of a key message's second parameter: the key was down already.
constexpr LParam KEY_REPEAT_BIT = LParam(1) << 30;

struct Message {
    WindowHandle window = nullptr;
    uint32_t kind = MSG_NULL;
    WParam wParam = 0;
    LParam lParam = 0;
};

inline LParam makeLParam(int low, int high) {
    return LParam(uint32_t((uint32_t(uint16_t(low))) | (uint32_t(uint16_t(high)) << 16)));
}
inline WParam makeWParam(int low, int high) {
    return WParam(uint32_t((uint32_t(uint16_t(low))) | (uint32_t(uint16_t(high)) << 16)));
}
inline int lowWord(uintptr_t v) { return int(uint16_t(v & 0xFFFF)); }
inline int highWord(uintptr_t v) { return int(uint16_t((v >> 16) & 0xFFFF)); }
// Client coordinates and the wheel delta are signed 16-bit values.
inline int signedLowWord(uintptr_t v) { return int(int16_t(uint16_t(v & 0xFFFF))); }
inline int signedHighWord(uintptr_t v) { return int(int16_t(uint16_t((v >> 16) & 0xFFFF))); }

}  // namespace pf
