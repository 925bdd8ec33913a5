// Dialog templates in the text form of resources/: one line for the dialog,
// its font and its style, then one line per control. Shared by both backends.
//
//   dialog <id> "<caption>" <x> <y> <width> <height>     (dialog units)
//   font "<face>" <points>
//   style <flag>...                                      (popup caption border centre)
//   <kind> <id> "<caption>" <x> <y> <width> <height> <flag>...
//
// kinds: text picture groupbox listbox pushbutton radio checkbox
// control flags: group (first of a group) default auto sunken centre notify
// vscroll border tabstop. '#' starts a comment line; "\"" and "\\" escape.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

enum class ControlKind { Text, Picture, GroupBox, ListBox, PushButton, RadioButton, CheckBox };

enum ControlStyle : unsigned {
    CS_GROUP = 1u << 0,    // starts a group: radio buttons after it up to the next group belong together
    CS_DEFAULT = 1u << 1,  // the default push button (Enter)
    CS_AUTO = 1u << 2,     // a radio button or check box that checks itself when clicked
    CS_SUNKEN = 1u << 3,
    CS_CENTRE = 1u << 4,
    CS_NOTIFY = 1u << 5,  // a list box that tells its procedure about selection changes
    CS_VSCROLL = 1u << 6,
    CS_BORDER = 1u << 7,
    CS_TABSTOP = 1u << 8,
};

enum DialogStyle : unsigned {
    DS_POPUP = 1u << 0,
    DS_CAPTION = 1u << 1,  // a title bar, even with an empty caption
    DS_BORDER = 1u << 2,
    DS_CENTRE = 1u << 3,
};

struct ControlTemplate {
    ControlKind kind = ControlKind::Text;
    int id = 0;
    std::string caption;
    int x = 0, y = 0, width = 0, height = 0;
    unsigned style = 0;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int x = 0, y = 0, width = 0, height = 0;
    std::string fontFace;
    int fontPoints = 8;
    unsigned style = 0;
    std::vector<ControlTemplate> controls;
};

// Parses the text; on failure returns false and says where in error.
bool parseDialogTemplate(const char* text, size_t length, DialogTemplate& out, std::string& error);

// The compiled-in dialog template of that number; false when there is none or
// it does not parse (error says why).
bool loadDialogTemplate(int id, DialogTemplate& out, std::string& error);

// A caption as shown: "&&" is a literal '&', a single '&' marks the mnemonic and is dropped.
std::string displayCaption(const std::string& caption);

}  // namespace pf
