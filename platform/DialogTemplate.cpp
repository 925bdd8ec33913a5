/*
 * Turns the text of a dialog template into a DialogTemplate in one pass over its lines. Each line
 * that is neither blank nor a comment is split into tokens, its first word picks the branch, and
 * small checkers convert the remaining tokens by position. Loading by number finds the text among
 * the resources, runs the same parser and then compares the ids. A failure returns false with
 * error set, and out keeps what was read before the bad line.
 */
#include "platform/DialogTemplate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Resources.h"
#include "platform/TextLines.h"

namespace pf {
namespace {

// quoted keeps "12" in quotes apart from a bare 12, so a caption can't pass as a number, keyword
// or flag, nor a bare word as a caption.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line into words and quoted strings.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
    out.clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash escapes only a quote or another backslash. i is already past it
                // here, so i >= n means the line ended on the backslash.
                if (d == '\\') {
                    if (i >= n || (line[i] != '"' && line[i] != '\\')) {
                        error = "bad escape in string";
                        return false;
                    }
                    d = line[i++];
                }
                t.text += d;
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"') {
                    error = "quote inside a word";
                    return false;
                }
                t.text += line[i++];
            }
        }
        // An empty string "" is pushed as well, so an empty caption still holds its position among
        // the tokens.
        out.push_back(t);
    }
    return true;
}

// The whole token must be a decimal number: *end rejects 12px, and errno catches a value too large
// for long. The range is checked before narrowing to int, and out is unchanged on failure.
bool number(const Token& t, long lo, long hi, int& out) {
    if (t.quoted || t.text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.text.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

struct Named {
    const char* name;
    unsigned value;
};

const Named kKinds[] = {
    {"text", unsigned(ControlKind::Text)},
    {"picture", unsigned(ControlKind::Picture)},
    {"groupbox", unsigned(ControlKind::GroupBox)},
    {"listbox", unsigned(ControlKind::ListBox)},
    {"pushbutton", unsigned(ControlKind::PushButton)},
    {"radio", unsigned(ControlKind::RadioButton)},
    {"checkbox", unsigned(ControlKind::CheckBox)},
};
const Named kControlFlags[] = {
    {"group", CS_GROUP},     {"default", CS_DEFAULT}, {"auto", CS_AUTO},
    {"sunken", CS_SUNKEN},   {"centre", CS_CENTRE},   {"notify", CS_NOTIFY},
    {"vscroll", CS_VSCROLL}, {"border", CS_BORDER},   {"tabstop", CS_TABSTOP},
};
const Named kDialogFlags[] = {
    {"popup", DS_POPUP}, {"caption", DS_CAPTION}, {"border", DS_BORDER}, {"centre", DS_CENTRE}};

// Matches case-sensitively and takes the table's size from its type, so an entry can be added
// without touching a count.
template <size_t N>
bool lookup(const Named (&table)[N], const Token& t, unsigned& out) {
    if (t.quoted) return false;
    for (const Named& e : table)
        if (t.text == e.name) {
            out = e.value;
            return true;
        }
    return false;
}

// Dialog units are 16-bit in the binary form the engine was written against.
constexpr long kUnitMin = -32768, kUnitMax = 32767;

// The caller must have checked that tokens at to at + 3 exist. The position may be negative but
// the size may not: -5 0 100 20 passes, 0 0 -1 20 fails.
bool rectangle(const std::vector<Token>& t, size_t at, int& x, int& y, int& w, int& h) {
    return number(t[at], kUnitMin, kUnitMax, x) && number(t[at + 1], kUnitMin, kUnitMax, y) &&
           number(t[at + 2], 0, kUnitMax, w) && number(t[at + 3], 0, kUnitMax, h);
}

}  // namespace

bool parseDialogTemplate(const char* text, size_t length, DialogTemplate& out, std::string& error) {
    out = DialogTemplate();
    error.clear();
    if (!text) {
        error = "no text";
        return false;
    }
    bool haveDialog = false;
    TextLines lines(text, length);
    std::string line;
    std::vector<Token> t;
    auto fail = [&](const std::string& why) {
        error = lines.where(why);
        return false;
    };
    while (lines.next(line)) {
        // number() stops reading at a NUL, so a token with one inside would otherwise pass on its
        // leading digits alone.
        if (line.find('\0') != std::string::npos) return fail("NUL byte");
        size_t first = line.find_first_not_of(" \t\r");
        // Lines without a token end here, so t[0] exists below.
        if (first == std::string::npos || line[first] == '#') continue;
        std::string why;
        if (!tokenize(line, t, why)) return fail(why);
        const std::string& word = t[0].text;
        if (t[0].quoted) return fail("a line starts with a keyword");
        if (word == "dialog") {
            if (haveDialog) return fail("a second dialog line");
            // Seven tokens: the keyword, the id, the caption and the four numbers that rectangle()
            // reads from index 3.
            if (t.size() != 7 || !t[2].quoted) return fail("dialog <id> \"<caption>\" <x> <y> <width> <height>");
            if (!number(t[1], 1, 65535, out.id)) return fail("bad dialog id");
            if (!rectangle(t, 3, out.x, out.y, out.width, out.height)) return fail("bad dialog rectangle");
            out.caption = t[2].text;
            haveDialog = true;
            continue;
        }
        if (!haveDialog) return fail("the dialog line must come first");
        if (word == "font") {
            if (t.size() != 3 || !t[1].quoted) return fail("font \"<face>\" <points>");
            if (!number(t[2], 1, 72, out.fontPoints)) return fail("bad font size");
            out.fontFace = t[1].text;
            continue;
        }
        if (word == "style") {
            for (size_t i = 1; i < t.size(); ++i) {
                unsigned flag = 0;
                if (!lookup(kDialogFlags, t[i], flag)) return fail("unknown dialog style " + t[i].text);
                // Flags are combined, so several style lines add up and a repeated flag changes
                // nothing: popup and caption give 1 | 2 = 3.
                out.style |= flag;
            }
            continue;
        }
        unsigned kind = 0;
        if (!lookup(kKinds, t[0], kind)) return fail("unknown keyword " + word);
        // The same seven leading tokens as the dialog line, but more may follow; each one from
        // index 7 on must be a control flag.
        if (t.size() < 7 || !t[2].quoted) return fail("<kind> <id> \"<caption>\" <x> <y> <width> <height> <flag>...");
        ControlTemplate c;
        c.kind = ControlKind(kind);
        // Unlike the dialog's own id, a control's may be 0 or -1, and ids aren't checked for
        // duplicates.
        if (!number(t[1], -1, 65535, c.id)) return fail("bad control id");
        c.caption = t[2].text;
        if (!rectangle(t, 3, c.x, c.y, c.width, c.height)) return fail("bad control rectangle");
        for (size_t i = 7; i < t.size(); ++i) {
            unsigned flag = 0;
            if (!lookup(kControlFlags, t[i], flag)) return fail("unknown control flag " + t[i].text);
            c.style |= flag;
        }
        out.controls.push_back(c);
    }
    if (!haveDialog) {
        error = "line 0: no dialog line";
        return false;
    }
    return true;
}

bool loadDialogTemplate(int id, DialogTemplate& out, std::string& error) {
    const Resource* r = findResource(id, RES_DIALOG);
    if (!r) {
        error = "no dialog template " + std::to_string(id);
        return false;
    }
    if (!parseDialogTemplate(reinterpret_cast<const char*>(r->data), r->size, out, error)) {
        error = "dialog template " + std::to_string(id) + ": " + error;
        return false;
    }
    // The id inside the text must agree with the number it is stored under, or a caller would get
    // a dialog that identifies itself as another.
    if (out.id != id) {
        error = "dialog template " + std::to_string(id) + " calls itself " + std::to_string(out.id);
        return false;
    }
    return true;
}

std::string displayCaption(const std::string& caption) {
    std::string s;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // Steps over the second '&' of a pair so that it isn't read as a new mark: "&Save &&
            // Exit" gives "Save & Exit". A lone '&' at the end is dropped.
            if (i + 1 < caption.size() && caption[i + 1] == '&') s += caption[++i];
            continue;
        }
        s += caption[i];
    }
    return s;
}

}  // namespace pf
