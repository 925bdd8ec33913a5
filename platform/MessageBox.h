// Modal message boxes drawn inside the game window. Every box is also written
// to standard error, so a failure is never silent.
#pragma once
#include "platform/Window.h"

namespace pf {

enum BoxFlags : unsigned {
    BOX_OK = 0x0000,
    BOX_OKCANCEL = 0x0001,
    BOX_YESNOCANCEL = 0x0003,
    BOX_YESNO = 0x0004,
    BOX_ICONSTOP = 0x0010,
    BOX_ICONQUESTION = 0x0020,
    BOX_ICONWARNING = 0x0030,
    BOX_ICONINFORMATION = 0x0040,
};
constexpr unsigned BOX_BUTTONS_MASK = 0x000F;
constexpr unsigned BOX_ICON_MASK = 0x00F0;

enum BoxAnswer : int { ID_OK = 1, ID_CANCEL = 2, ID_YES = 6, ID_NO = 7 };

// A quit message waiting in the queue (a signal, the window closed) ends an
// open box as Escape would: this is its answer.
int messageBox(WindowHandle owner, const char* text, const char* caption, unsigned flags);

// What Escape answers: Cancel, or No where there is no Cancel, or OK alone.
inline int escapeAnswer(unsigned flags) {
    switch (flags & BOX_BUTTONS_MASK) {
        case BOX_OKCANCEL:
        case BOX_YESNOCANCEL:
            return ID_CANCEL;
        case BOX_YESNO:
            return ID_NO;
        default:
            return ID_OK;
    }
}

}  // namespace pf
