// The display-settings dialog (template 1): a display mode, windowed or full
// screen, vertical sync, depth and stencil bits, remembered in a settings file.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Dialog.h"

class GLWin;

// The dialog procedure; run modally with the application object as parameter.
// Result 1 when settings were taken, 2 on Cancel, -1 for OK with an
// incomplete choice.
intptr_t DisplaySettingsDialog(pf::WindowHandle dialog, uint32_t message, pf::WParam wParam, pf::LParam lParam);

// The settings file: GLWin::settingsPath when set, else "setup.ini" in the
// user's configuration folder; empty when the user has no home.
std::string displaySettingsPath(const GLWin* app);

// Forgets the settings remembered from the last file read.
void resetDisplaySettings();
