// Modal dialogs built from the templates in resources/, drawn inside the game
// window. The dialog procedure talks to its controls by id, as the engine expects.
#pragma once
#include <cstdint>
#include "platform/Window.h"

namespace pf {

using DialogProc = intptr_t (*)(WindowHandle dialog, uint32_t kind, WParam wParam, LParam lParam);

enum ButtonState : int { BUTTON_UNCHECKED = 0, BUTTON_CHECKED = 1 };

// Control messages the engine's dialog procedures send.
enum ControlMessage : uint32_t {
    LB_ADDSTRING = 0x0180,
    LB_INSERTSTRING = 0x0181,
    LB_SETCURSEL = 0x0186,
    LB_GETCURSEL = 0x0188,
    LB_GETTEXT = 0x0189,
    LB_GETTEXTLEN = 0x018A,
    LB_GETCOUNT = 0x018B,
    LB_FINDSTRING = 0x018F,
    STM_SETIMAGE = 0x0172,
};
constexpr intptr_t LB_ERR = -1;

// Runs the dialog modally: the procedure first receives MSG_INITDIALOG with
// param, then MSG_COMMAND for each button pressed (id 2 for Escape). Returns
// the result given to endDialog, or -1 when the template does not exist. A quit
// message waiting in the queue ends the dialog with the Escape command.
intptr_t dialogBox(int templateId, WindowHandle owner, DialogProc proc, LParam param);
bool endDialog(WindowHandle dialog, intptr_t result);

WindowHandle getDialogItem(WindowHandle dialog, int id);
bool checkDialogButton(WindowHandle dialog, int id, int state);
bool checkRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId);
int isDialogButtonChecked(WindowHandle dialog, int id);
LResult sendDialogItemMessage(WindowHandle dialog, int id, uint32_t kind, WParam wParam, LParam lParam);

}  // namespace pf
