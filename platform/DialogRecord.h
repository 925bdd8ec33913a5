// The state of one running dialog, built from its template: the controls with
// their check marks, list items and selection, and how the dialog ended. Both
// backends keep their dialogs in this; only the drawing differs.
#pragma once
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"

namespace pf {

// Notification codes in the high word of a control's command.
enum ControlNotify : int { BN_CLICKED = 0, LBN_SELCHANGE = 1 };

struct ControlState {
    ControlTemplate layout;
    int checked = BUTTON_UNCHECKED;
    std::vector<std::string> items;
    int selection = -1;
};

class DialogRecord {
public:
    DialogRecord(DialogTemplate layout, DialogProc proc);

    const DialogTemplate& layout() const { return layout_; }
    DialogProc proc() const { return proc_; }
    size_t count() const { return controls_.size(); }
    ControlState& control(size_t index) { return controls_[index]; }
    // The first control with that id, or -1.
    int indexOf(int id) const;

    bool setChecked(int id, int state);
    bool checkRadio(int firstId, int lastId, int checkId);
    int isChecked(int id) const;
    LResult itemMessage(int id, uint32_t kind, WParam wParam, LParam lParam);

    // What a click does by itself: an automatic radio button checks itself and
    // clears the other radio buttons of its group, an automatic check box
    // toggles. The caller then sends the control's command.
    void click(size_t index);
    // Enter presses the default push button, or OK when there is none.
    int defaultButtonId() const;

    // The keyboard's focus: the control Space and Enter work on. Before the
    // keys or the mouse move it, it is on the checked radio button, else on
    // the default push button (-1 when no control takes it).
    int focus() const;
    bool takesFocus(size_t index) const;
    void setFocus(size_t index);
    // To the next control that takes the focus in reading order (top to
    // bottom, then left to right), or the one before, wrapping round.
    void moveFocus(bool forward);

    void end(intptr_t result);
    bool ended() const { return ended_; }
    intptr_t result() const { return result_; }

private:
    DialogTemplate layout_;
    DialogProc proc_;
    std::vector<ControlState> controls_;
    bool ended_ = false;
    intptr_t result_ = 0;
    int focus_ = -1;  // -1: not moved yet
};

}  // namespace pf
