// The dialog calls the engine's procedures make, on the shared dialog record.
#include "platform/Dialog.h"
#include "platform/DialogHandles.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"

namespace pf {

bool endDialog(WindowHandle dialog, intptr_t result) {
    DialogRecord* d = detail::dialogOf(dialog);
    if (!d) return false;
    // This marks the record and destroys nothing: the procedure that called goes on to its own
    // return, and runDialog reads the result from the record afterwards.
    d->end(result);
    return true;
}

WindowHandle getDialogItem(WindowHandle dialog, int id) {
    DialogRecord* d = detail::dialogOf(dialog);
    // A foreign handle and an unknown id both end as -1, and so as a null handle.
    int index = d ? d->indexOf(id) : -1;
    return index < 0 ? nullptr : detail::controlHandle(dialog, size_t(index));
}

bool checkDialogButton(WindowHandle dialog, int id, int state) {
    DialogRecord* d = detail::dialogOf(dialog);
    return d && d->setChecked(id, state);
}

bool checkRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId) {
    DialogRecord* d = detail::dialogOf(dialog);
    return d && d->checkRadio(firstId, lastId, checkId);
}

int isDialogButtonChecked(WindowHandle dialog, int id) {
    DialogRecord* d = detail::dialogOf(dialog);
    return d ? d->isChecked(id) : BUTTON_UNCHECKED;
}

LResult sendDialogItemMessage(WindowHandle dialog, int id, uint32_t kind, WParam wParam, LParam lParam) {
    DialogRecord* d = detail::dialogOf(dialog);
    // For a handle that is no dialog the answer is LB_ERR whatever the message kind.
    return d ? d->itemMessage(id, kind, wParam, lParam) : LB_ERR;
}

}  // namespace pf

namespace pf {

void sendDialogCommand(WindowHandle dialog, int id, int code) {
    DialogRecord* d = detail::dialogOf(dialog);
    // Once ended, a dialog gets no more commands, so its procedure cannot act on a late key or
    // click.
    if (!d || !d->proc() || d->ended()) return;
    int index = d->indexOf(id);
    // An id without a control is still sent, with a null control handle. Escape needs this in a
    // dialog that has no cancel button.
    WindowHandle control = index < 0 ? nullptr : detail::controlHandle(dialog, size_t(index));
    d->proc()(dialog, MSG_COMMAND, makeWParam(id, code), LParam(control));
}

bool pressDialogControl(WindowHandle dialog, int id) {
    DialogRecord* d = detail::dialogOf(dialog);
    int index = d ? d->indexOf(id) : -1;
    if (index < 0) return false;
    // The control changes before the command goes out, so a procedure that asks for the check mark
    // while handling it reads the new state.
    d->click(size_t(index));
    sendDialogCommand(dialog, id, BN_CLICKED);
    return true;
}

bool pressDialogKey(WindowHandle dialog, int virtualKey, bool shift) {
    DialogRecord* d = detail::dialogOf(dialog);
    if (!d || d->ended()) return false;
    const int focus = d->focus();
    // The pointer stays valid through the calls below because the record's control list does not
    // change size after construction.
    const ControlTemplate* focused = focus < 0 ? nullptr : &d->control(size_t(focus)).layout;
    switch (virtualKey) {
        case VK_TAB:
            d->moveFocus(!shift);
            return true;
        case VK_DOWN:
        case VK_RIGHT:
        case VK_UP:
        case VK_LEFT:
            // Down and right go forward, up and left back, in the same order as Tab. Arrows move
            // the focus without checking a radio button.
            d->moveFocus(virtualKey == VK_DOWN || virtualKey == VK_RIGHT);
            return true;
        case VK_SPACE:
            // With nothing in focus Space does nothing but still counts as handled.
            if (focused) pressDialogControl(dialog, focused->id);
            return true;
        case VK_RETURN:
            if (focused && focused->kind == ControlKind::PushButton) {
                pressDialogControl(dialog, focused->id);
                return true;
            }
            // Chosen by Enter, a radio button is the choice the default button takes.
            if (focused && focused->kind == ControlKind::RadioButton) pressDialogControl(dialog, focused->id);
            // The procedure may have ended the dialog on the radio button's command, and then no
            // default command follows.
            if (!d->ended()) sendDialogCommand(dialog, d->defaultButtonId(), BN_CLICKED);
            return true;
        case VK_ESCAPE:
            sendDialogCommand(dialog, ID_CANCEL, BN_CLICKED);
            return true;
        default:
            return false;
    }
}

}  // namespace pf
