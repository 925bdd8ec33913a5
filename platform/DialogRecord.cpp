/*
 * Holds the live state of a dialog's controls, apart from drawing and from the dialog procedure.
 * The constructor fills controls_ from the template, and its size and order then stay fixed, so an
 * index names a control for good while indexOf turns an id into one. Clicks, checks, focus moves
 * and list messages change just this state; sending the resulting command is the caller's part.
 * end notes the result, for the loop running the dialog to find through ended().
 */
#include "platform/DialogRecord.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/MessageBox.h"

namespace pf {

DialogRecord::DialogRecord(DialogTemplate layout, DialogProc proc) : layout_(std::move(layout)), proc_(proc) {
    for (const ControlTemplate& c : layout_.controls) {
        ControlState s;
        s.layout = c;
        controls_.push_back(s);
    }
}

// When ids repeat, the first control in template order answers for all of them.
int DialogRecord::indexOf(int id) const {
    for (size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].layout.id == id) return int(i);
    return -1;
}

namespace {
bool checkable(const ControlState& c) {
    return c.layout.kind == ControlKind::RadioButton || c.layout.kind == ControlKind::CheckBox;
}
}  // namespace

bool DialogRecord::setChecked(int id, int state) {
    int i = indexOf(id);
    if (i < 0) return false;
    // A control that cannot be checked is left alone, yet the answer is true: false means there is
    // no such id.
    if (checkable(controls_[size_t(i)])) controls_[size_t(i)].checked = state;
    return true;
}

// Clears by id range, not by group, and takes check boxes in the range along. checkId need not lie
// in the range; if no control has it, the range stays cleared and the answer is false.
bool DialogRecord::checkRadio(int firstId, int lastId, int checkId) {
    for (ControlState& c : controls_)
        if (checkable(c) && c.layout.id >= firstId && c.layout.id <= lastId) c.checked = BUTTON_UNCHECKED;
    return setChecked(checkId, BUTTON_CHECKED);
}

int DialogRecord::isChecked(int id) const {
    int i = indexOf(id);
    return i < 0 ? BUTTON_UNCHECKED : controls_[size_t(i)].checked;
}

void DialogRecord::click(size_t index) {
    if (index >= controls_.size()) return;
    ControlState& c = controls_[index];
    // Without the automatic style the mark does not change here; that is left to the procedure,
    // which gets the command.
    if (!(c.layout.style & CS_AUTO)) return;
    if (c.layout.kind == ControlKind::CheckBox) {
        c.checked = c.checked ? BUTTON_UNCHECKED : BUTTON_CHECKED;
    } else if (c.layout.kind == ControlKind::RadioButton) {
        // The group runs from the control that starts it to the next one that starts another.
        size_t first = index;
        while (first > 0 && !(controls_[first].layout.style & CS_GROUP)) --first;
        // Starts after the clicked control, so one that opens its group does not end it too. With
        // groups starting at 0 and 3 among 5 controls, a click on 1 covers 0 to 2 and a click on 4
        // covers 3 and 4.
        size_t last = index + 1;
        while (last < controls_.size() && !(controls_[last].layout.style & CS_GROUP)) ++last;
        for (size_t i = first; i < last; ++i)
            if (controls_[i].layout.kind == ControlKind::RadioButton) controls_[i].checked = BUTTON_UNCHECKED;
        // Must follow the loop, which clears the clicked button as well.
        c.checked = BUTTON_CHECKED;
    }
}

int DialogRecord::defaultButtonId() const {
    for (const ControlState& c : controls_)
        if (c.layout.kind == ControlKind::PushButton && (c.layout.style & CS_DEFAULT)) return c.layout.id;
    return ID_OK;
}

bool DialogRecord::takesFocus(size_t index) const {
    if (index >= controls_.size()) return false;
    const ControlKind kind = controls_[index].layout.kind;
    return kind == ControlKind::PushButton || kind == ControlKind::RadioButton || kind == ControlKind::CheckBox;
}

int DialogRecord::focus() const {
    // Until the focus has been moved it is worked out at each call, so it follows check marks the
    // procedure sets during initialisation.
    if (focus_ >= 0) return focus_;
    int defaultButton = -1;
    for (size_t i = 0; i < controls_.size(); ++i) {
        const ControlState& c = controls_[i];
        // Returns at once, so a checked radio button wins even over a default button found earlier
        // in the list.
        if (c.layout.kind == ControlKind::RadioButton && c.checked == BUTTON_CHECKED) return int(i);
        if (defaultButton < 0 && c.layout.kind == ControlKind::PushButton && (c.layout.style & CS_DEFAULT))
            defaultButton = int(i);
    }
    if (defaultButton >= 0) return defaultButton;
    for (size_t i = 0; i < controls_.size(); ++i)
        if (takesFocus(i)) return int(i);
    return -1;
}

void DialogRecord::setFocus(size_t index) {
    // A control that takes no focus, such as a list box, leaves it where it was.
    if (takesFocus(index)) focus_ = int(index);
}

void DialogRecord::moveFocus(bool forward) {
    std::vector<size_t> order;
    for (size_t i = 0; i < controls_.size(); ++i)
        if (takesFocus(i)) order.push_back(i);
    if (order.empty()) return;
    // Controls at the same position keep their template order. Controls at (10,20), (5,20) and
    // (0,10) are visited as third, second, first.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const ControlTemplate &p = controls_[a].layout, &q = controls_[b].layout;
        return p.y != q.y ? p.y < q.y : p.x < q.x;
    });
    // Going back adds size - 1 instead of subtracting 1, which would wrap below zero in an
    // unsigned type: from place 0 of 4, (0 + 3) % 4 gives 3, the last.
    const auto at = std::find(order.begin(), order.end(), size_t(focus()));
    size_t next = 0;
    if (at == order.end())
        next = forward ? 0 : order.size() - 1;
    else
        next = (size_t(at - order.begin()) + (forward ? 1 : order.size() - 1)) % order.size();
    focus_ = int(order[next]);
}

// A second call replaces the result of the first.
void DialogRecord::end(intptr_t result) {
    ended_ = true;
    result_ = result;
}

LResult DialogRecord::itemMessage(int id, uint32_t kind, WParam wParam, LParam lParam) {
    int index = indexOf(id);
    if (index < 0) return LB_ERR;
    ControlState& c = controls_[size_t(index)];
    if (kind == STM_SETIMAGE) return 0;  // no previous image: the program carries no bitmaps
    if (c.layout.kind != ControlKind::ListBox) return LB_ERR;
    auto& items = c.items;
    // Null text counts as an empty string for adding, inserting and searching. For LB_GETTEXT the
    // same parameter is the caller's output buffer.
    const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    // An index of -1 arrives as the all-ones word.
    const intptr_t at = intptr_t(wParam);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    const bool inRange = at >= 0 && size_t(at) < items.size();
    switch (kind) {
        case LB_ADDSTRING:
            items.push_back(text);
            return LResult(items.size() - 1);
        case LB_INSERTSTRING: {
            // A negative index or one past the end appends.
            size_t where = at < 0 || size_t(at) > items.size() ? items.size() : size_t(at);
            items.insert(items.begin() + long(where), text);
            // Keeps the selection on the same item: with 2 selected, inserting at 1 moves it to 3,
            // inserting at 3 leaves it.
            if (c.selection >= 0 && size_t(c.selection) >= where) ++c.selection;
            return LResult(where);
        }
        case LB_GETCOUNT:
            return LResult(items.size());
        case LB_SETCURSEL:
            // An index out of range, -1 included, clears the selection and so answers LB_ERR.
            c.selection = inRange ? int(at) : -1;
            return c.selection < 0 ? LB_ERR : c.selection;
        case LB_GETCURSEL:
            return c.selection < 0 ? LB_ERR : c.selection;
        case LB_GETTEXTLEN:
            // The length leaves out the terminator, so a buffer for LB_GETTEXT needs one byte
            // more.
            return inRange ? LResult(items[size_t(at)].size()) : LB_ERR;
        case LB_GETTEXT:
            // The caller's buffer holds the text and its terminator, as the message is defined.
            if (!inRange || !lParam) return LB_ERR;
            std::memcpy(reinterpret_cast<char*>(lParam), items[size_t(at)].c_str(), items[size_t(at)].size() + 1);
            return LResult(items[size_t(at)].size());
        case LB_FINDSTRING: {
            // Case-insensitive prefix search, starting after wParam and wrapping round.
            size_t n = items.size(), len = std::strlen(text);
            if (n == 0) return LB_ERR;
            // With 4 items and 2 as the index, the order is 3, 0, 1, 2: the given item is tried
            // last. Without a valid index the search starts at 0. An empty text matches the first
            // item tried.
            size_t start = inRange ? size_t(at) + 1 : 0;
            for (size_t k = 0; k < n; ++k) {
                size_t i = (start + k) % n;
                if (strncasecmp(items[i].c_str(), text, len) == 0) return LResult(i);
            }
            return LB_ERR;
        }
        default:
            return 0;
    }
}

}  // namespace pf
