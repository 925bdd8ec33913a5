// What each backend tells the shared dialog calls (platform/DialogApi.cpp,
// compiled into every backend) about its handles.
#pragma once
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

}  // namespace pf
