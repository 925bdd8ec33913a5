// What each backend tells the shared dialog calls (platform/DialogApi.cpp,
// compiled into every backend) about its handles.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "platform/DialogRecord.h"
#include "platform/Window.h"

namespace pf::detail {

// The dialog a dialog handle names, or null for any other handle.
DialogRecord* dialogOf(WindowHandle dialog);
// The handle of one of the dialog's controls.
WindowHandle controlHandle(WindowHandle dialog, size_t index);

}  // namespace pf::detail

namespace pf {

// A user's click on a control: what the control does by itself, then its
// command to the dialog procedure. False when the dialog has no such control.
bool pressDialogControl(WindowHandle dialog, int id);
// A command to the dialog procedure, as a key sends it (Escape sends 2).
void sendDialogCommand(WindowHandle dialog, int id, int code);
// A key pressed in the dialog: Tab (Shift + Tab back) and the arrows move the
// focus, Space clicks the focused control, Enter chooses it (a focused push
// button is pressed; otherwise a focused radio button is checked and the
// default button pressed), Escape cancels. False for a key a dialog ignores.
bool pressDialogKey(WindowHandle dialog, int virtualKey, bool shift);

}  // namespace pf

namespace pf::detail {

// A dialog on a backend's own window records: the dialog and its controls
// built from the template, the initialisation sent, then the backend's loop
// (run(dialog, record)) until the dialog ends. -1 when there is no such
// template or the dialog never ended.
template <typename Window, typename Run>
intptr_t runDialog(int templateId, DialogProc proc, LParam param, Run run) {
    DialogTemplate layout;
    std::string error;
    if (!proc) return -1;
    if (!loadDialogTemplate(templateId, layout, error)) {
        std::fprintf(stderr, "dialog: %s\n", error.c_str());
        return -1;
    }
    DialogRecord record(std::move(layout), proc);
    Window dialog;
    dialog.dialogProc = proc;
    dialog.dialog = &record;
    for (size_t i = 0; i < record.count(); ++i) {
        dialog.controls.push_back(std::make_unique<Window>());
        dialog.controls.back()->parentDialog = &dialog;
        dialog.controls.back()->controlId = record.control(i).layout.id;
    }
    proc(&dialog, MSG_INITDIALOG, 0, param);
    if (!record.ended()) run(&dialog, record);
    return record.ended() ? record.result() : -1;
}

}  // namespace pf::detail
