/*
 * Lets the player choose display mode, windowed or full screen, vertical sync, depth and stencil
 * bits, and stores the choice in the application object. The init message runs initialise, which
 * reads the settings file, fills the mode list and either applies the file at once or presets the
 * controls. OK runs confirm, which reads the controls back, stores them and rewrites the file if
 * something differs from what was read. Both share one static state, so the init message has to
 * come before OK: without the application pointer it leaves behind, OK ends with -1.
 */
#include "core/DisplaySettingsDialog.h"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/GLWin.h"
#include "platform/Display.h"

namespace {

enum Control : int {
    ID_OK = 1,
    ID_CANCEL = 2,
    ID_STENCIL_NONE = 101,
    ID_STENCIL_8 = 102,
    ID_FULLSCREEN = 107,
    ID_WINDOWED = 108,
    ID_VSYNC_ON = 109,
    ID_VSYNC_OFF = 110,
    ID_PICTURE = 111,
    ID_DEPTH_32 = 113,
    ID_DEPTH_16 = 114,
    ID_DEPTH_24 = 115,
    ID_MODES = 117,
    ID_DONT_SHOW = 118,
};

// Ample for a mode in range: "16384x16384x32@1000" has 19 characters.
constexpr size_t kMaxModeText = 31;
// The line confirm writes is well below this: with a 16384x16384x32 mode it is at most 51 bytes.
constexpr size_t kMaxFileBytes = 128;

// The settings last read from the file; they last as long as the program.
struct Remembered {
    // The file's first field as read, cut to kMaxModeText; confirm compares the chosen list item
    // with it.
    std::string modeText;
    bool fullscreen = false;
    bool vsync = false;
    // With no file read, these defaults decide which buttons are preset: windowed, no vertical
    // sync, 16 depth bits, 8 stencil bits.
    int32_t depthBits = 16;
    int32_t stencilBits = 8;
};

struct DialogState {
    Remembered remembered;
    // Not owned. Command messages do not carry the application, so initialise keeps it here for
    // confirm.
    GLWin* app = nullptr;
};

DialogState& state() {
    static DialogState s;
    return s;
}

// A rate of 0 means that no particular refresh rate is asked for.
struct Mode {
    int width = 640, height = 480, bits = 16, rate = 0;
};

// A whole decimal number within [low, high].
bool parseNumber(const std::string& text, long low, long high, long& out) {
    if (text.empty()) return false;
    // strtol sets errno on overflow but never clears it, so an older error would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Text left after the digits is refused, so "24x" fails; out is written only on success.
    if (errno != 0 || *end != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

// A mode as the list writes it; parts that are missing keep their defaults.
Mode splitMode(const char* text) {
    Mode m;
    int* parts[] = {&m.width, &m.height, &m.bits};
    const char* p = text;
    // "1280x720x32" fills the three parts in turn, while "1280" alone gives 1280x480x16. A refresh
    // rate after '@' is not read, so rate stays 0.
    for (int i = 0; i < 3 && p && *p && *p != '@'; ++i) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end != p && v >= INT_MIN && v <= INT_MAX) *parts[i] = int(v);
        p = std::strchr(p, 'x');
        if (p) ++p;
    }
    return m;
}

// "WxHxB" or "WxHxB@R" with every part in range; anything else is refused.
bool parseFileMode(const std::string& text, Mode& out) {
    std::string size = text, rate;
    size_t at = text.find('@');
    if (at != std::string::npos) {
        size = text.substr(0, at);
        rate = text.substr(at + 1);
        // An empty rate stands for "none given" below, so "800x600x32@" has to be refused here.
        if (rate.empty()) return false;
    }
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        size_t x = size.find('x', from);
        // Empty pieces are kept: "800x600x" gives three parts, and parseNumber then refuses the
        // empty last one.
        parts.push_back(size.substr(from, x == std::string::npos ? std::string::npos : x - from));
        if (x == std::string::npos) break;
        from = x + 1;
    }
    long w, h, b, r = 0;
    if (parts.size() != 3 || !parseNumber(parts[0], 1, 16384, w) || !parseNumber(parts[1], 1, 16384, h) ||
        !parseNumber(parts[2], 16, 32, b) || (b != 16 && b != 24 && b != 32))
        return false;
    if (!rate.empty() && !parseNumber(rate, 0, 1000, r)) return false;
    out = {int(w), int(h), int(b), int(r)};
    return true;
}

// One letter is enough to tell the written words apart: F or W, V or N, D or S. The argument c
// must be upper case, and the cast is needed because toupper is undefined for negative characters.
bool startsWithCaseless(const std::string& text, char c) {
    return !text.empty() && std::toupper((unsigned char)text[0]) == c;
}

// HOME wins over the password database; the result is empty when neither names a folder.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (passwd* pw = ::getpwuid(::getuid()))
        if (pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return std::string();
}

// The first bytes of the settings file; false when there is no regular file.
// complete tells whether they are the whole file.
bool readSettingsFile(const std::string& path, std::string& text, bool& complete) {
    if (path.empty()) return false;
    // Not blocking: a FIFO at the path would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The check is made on the open descriptor, so it concerns the very file that is read next.
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[kMaxFileBytes];
    ssize_t n = regular ? ::read(fd, buf, sizeof buf) : -1;
    ::close(fd);
    if (n < 0) return false;
    // A file of 200 bytes still yields its first 128 as text, but complete becomes false, which
    // keeps it from being applied unseen.
    complete = st.st_size <= off_t(kMaxFileBytes);
    text.assign(buf, size_t(n));
    text.resize(std::strlen(text.c_str()));  // text ends at the first NUL
    return true;
}

// A folder that already exists counts as success.
bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

// Replaces the file through a temporary one beside it, so a failed write keeps the old file.
void writeSettingsFile(const GLWin* app, const std::string& line) {
    std::string path = displaySettingsPath(app);
    if (path.empty()) return;
    // Folders are created only for the default location; a path set by the application is used as
    // it stands.
    if (!(app && app->settingsPath && *app->settingsPath)) {
        // mkdir makes one level at a time, so for "/home/u/.config/sallowmere/setup.ini" first
        // "/home/u/.config" and then "/home/u/.config/sallowmere" is made. If a folder above those
        // is absent, nothing is written.
        std::string folder = path.substr(0, path.rfind('/'));
        std::string base = folder.substr(0, folder.rfind('/'));
        if (!makeFolder(base) || !makeFolder(folder)) return;
    }
    // Being in the same folder keeps the rename within one file system, where it replaces the old
    // file in a single step.
    std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
    // O_EXCL refuses a name that already exists, so this open never truncates or reuses another
    // file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // A short write counts as a failure, since half a line must not replace the old file.
    bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    // close stands left of && so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

pf::LResult listMessage(pf::WindowHandle dialog, uint32_t kind, pf::WParam wParam, pf::LParam lParam) {
    return pf::sendDialogItemMessage(dialog, ID_MODES, kind, wParam, lParam);
}

std::string listText(pf::WindowHandle dialog, int index) {
    pf::LResult len = listMessage(dialog, pf::LB_GETTEXTLEN, pf::WParam(index), 0);
    // A negative length means the index names no item; callers then get an empty string, which
    // splitMode turns into its defaults.
    if (len < 0) return std::string();
    std::vector<char> buf(size_t(len) + 1, 0);
    listMessage(dialog, pf::LB_GETTEXT, pf::WParam(index), pf::LParam(buf.data()));
    return buf.data();
}

// The display offers the size and colour bits, and the refresh rate when one is asked for.
bool isOffered(const std::vector<pf::DisplayMode>& offered, const Mode& m) {
    for (const pf::DisplayMode& d : offered)
        if (d.width == m.width && d.height == m.height && d.bitsPerPixel == m.bits &&
            (m.rate == 0 || d.refreshRate == m.rate))
            return true;
    return false;
}

// The list item closest to the mode in size, then in colour bits; the first of equals.
pf::LResult nearestItem(pf::WindowHandle dialog, int count, const Mode& m) {
    // Stays LB_ERR when the list is empty.
    pf::LResult best = pf::LB_ERR;
    long long bestSize = 0, bestBits = 0;
    for (int i = 0; i < count; ++i) {
        const Mode item = splitMode(listText(dialog, i).c_str());
        // Multiplying by 1LL widens the operands before the subtraction, so extreme numbers cannot
        // overflow. For a wanted 1300x720, an item of 1280x720 scores 20 and one of 1366x768
        // scores 66 + 48 = 114, so the first wins.
        const long long size = std::llabs(1LL * item.width - m.width) + std::llabs(1LL * item.height - m.height);
        const long long bits = std::llabs(1LL * item.bits - m.bits);
        if (best == pf::LB_ERR || size < bestSize || (size == bestSize && bits < bestBits)) {
            best = i;
            bestSize = size;
            bestBits = bits;
        }
    }
    return best;
}

// Works in three stages: read the file into the remembered settings, publish the display's modes
// to the list and the application, then apply the file or preset the controls. A file that fails
// the strict check still presets the controls as far as it can be read.
void initialise(pf::WindowHandle dialog, GLWin* app) {
    DialogState& s = state();
    s.app = app;
    Remembered& r = s.remembered;
    std::string text;
    bool complete = false;
    const bool fileRead = readSettingsFile(displaySettingsPath(app), text, complete);
    bool valid = false, dontShow = false, modeParsed = false;
    Mode mode;
    if (fileRead) {
        std::vector<std::string> fields(1);
        for (char c : text) {
            if (c == ',')
                fields.emplace_back();
            else
                fields.back() += c;
        }
        // Missing fields become empty strings, so the indexing below stays in range and an empty
        // number makes the file invalid. The trailing comma of a written line gives a seventh,
        // empty field that is ignored.
        if (fields.size() < 6) fields.resize(6);
        r.modeText = fields[0].substr(0, kMaxModeText);
        r.fullscreen = startsWithCaseless(fields[1], 'F');
        r.vsync = startsWithCaseless(fields[2], 'V');
        long depth = 0, stencil = 0;
        const bool depthOk = parseNumber(fields[3], LONG_MIN, LONG_MAX, depth);
        const bool stencilOk = parseNumber(fields[4], LONG_MIN, LONG_MAX, stencil);
        // A number that failed to parse or does not fit 32 bits becomes 0, which later selects the
        // 16-bit depth button.
        r.depthBits = depth >= INT32_MIN && depth <= INT32_MAX ? int32_t(depth) : 0;
        r.stencilBits = stencil >= INT32_MIN && stencil <= INT32_MAX ? int32_t(stencil) : 0;
        dontShow = startsWithCaseless(fields[5], 'D');
        // A settings file is one short line: a longer one is not what this dialog wrote.
        modeParsed = parseFileMode(r.modeText, mode);
        valid = complete && modeParsed && depthOk && stencilOk && (depth == 16 || depth == 24 || depth == 32) &&
                (stencil == 0 || stencil == 8);
    }
    pf::sendDialogItemMessage(dialog, ID_PICTURE, pf::STM_SETIMAGE, 0, 0);

    // The display's modes come first: a remembered mode is only taken unseen
    // when the display offers it.
    std::vector<pf::DisplayMode> offered;
    pf::DisplayMode dm;
    for (int i = 0; pf::enumDisplayMode(i, dm); ++i) {
        if (dm.bitsPerPixel < 16) continue;
        // Every refresh rate is kept here, while the list below shows modes that differ only in
        // rate as one item.
        offered.push_back(dm);
        char item[48];
        std::snprintf(item, sizeof item, "%dx%dx%d", dm.width, dm.height, dm.bitsPerPixel);
        // Starting from -1 searches the whole list. New items go in at position 0, so modes
        // enumerated later stand above earlier ones.
        if (listMessage(dialog, pf::LB_FINDSTRING, pf::WParam(-1), pf::LParam(item)) == pf::LB_ERR)
            listMessage(dialog, pf::LB_INSERTSTRING, 0, pf::LParam(item));
    }
    const int count = int(listMessage(dialog, pf::LB_GETCOUNT, 0, 0));
    if (app && count > 0) {
        // Three numbers per item, in list order: width, height, bits. The block belongs to the
        // application and is released with free, hence malloc.
        auto* modes = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 3 * size_t(count)));
        if (modes) {
            for (int i = 0; i < count; ++i) {
                Mode m = splitMode(listText(dialog, i).c_str());
                modes[3 * i] = m.width;
                modes[3 * i + 1] = m.height;
                modes[3 * i + 2] = m.bits;
            }
            // The old table is freed only once the new one exists, so a failed allocation leaves
            // the application's table and count as they were.
            std::free(app->displayModes);
            app->displayModes = modes;
            app->displayModeCount = count;
        }
    }

    // Only a file that reads as a whole, asking for a mode the display offers,
    // is applied unseen; any other shows the dialog.
    if (app && valid && dontShow && isOffered(offered, mode)) {
        app->colourBits = mode.bits;
        app->refreshRate = mode.rate;
        app->depthBits = r.depthBits;
        app->stencilBits = r.stencilBits;
        app->displayWidth = app->width = mode.width;
        app->displayHeight = app->height = mode.height;
        app->fullscreen = r.fullscreen;
        app->vsync = r.vsync;
        // This does not leave the function: the controls below are still set. The result is the
        // same 1 that OK gives.
        pf::endDialog(dialog, 1);
    }

    if (fileRead) {
        pf::LResult found = listMessage(dialog, pf::LB_FINDSTRING, 0, pf::LParam(r.modeText.c_str()));
        // A mode the display does not offer is shown as the nearest one it does.
        if (found == pf::LB_ERR && modeParsed) found = nearestItem(dialog, count, mode);
        listMessage(dialog, pf::LB_SETCURSEL, pf::WParam(found), 0);
    } else {
        listMessage(dialog, pf::LB_SETCURSEL, 0, 0);
    }

    // Checks one button and clears the others between the first and last identifier, so each
    // group's identifiers must stay consecutive.
    pf::checkRadioButton(dialog, ID_FULLSCREEN, ID_WINDOWED, r.fullscreen ? ID_FULLSCREEN : ID_WINDOWED);
    pf::checkRadioButton(dialog, ID_VSYNC_ON, ID_VSYNC_OFF, r.vsync ? ID_VSYNC_ON : ID_VSYNC_OFF);
    pf::checkRadioButton(dialog, ID_DEPTH_32, ID_DEPTH_24,
                         r.depthBits == 32   ? ID_DEPTH_32
                         : r.depthBits == 24 ? ID_DEPTH_24
                                             : ID_DEPTH_16);
    // Any stencil value other than 0 is shown as 8.
    pf::checkRadioButton(dialog, ID_STENCIL_NONE, ID_STENCIL_8, r.stencilBits ? ID_STENCIL_8 : ID_STENCIL_NONE);
}

bool checked(pf::WindowHandle dialog, int id) { return pf::isDialogButtonChecked(dialog, id) == pf::BUTTON_CHECKED; }

// Stores the controls in the application and notes on the way whether anything differs from the
// remembered settings, which decides if the file is written.
void confirm(pf::WindowHandle dialog) {
    DialogState& s = state();
    const Remembered& r = s.remembered;
    GLWin* app = s.app;
    const pf::LResult selected = listMessage(dialog, pf::LB_GETCURSEL, 0, 0);
    // Every group is checked before anything is stored, so an incomplete choice stores nothing.
    const bool depthChosen =
        checked(dialog, ID_DEPTH_32) || checked(dialog, ID_DEPTH_24) || checked(dialog, ID_DEPTH_16);
    const bool stencilChosen = checked(dialog, ID_STENCIL_8) || checked(dialog, ID_STENCIL_NONE);
    const bool modeChosen = checked(dialog, ID_FULLSCREEN) || checked(dialog, ID_WINDOWED);
    const bool vsyncChosen = checked(dialog, ID_VSYNC_ON) || checked(dialog, ID_VSYNC_OFF);
    if (!app || selected < 0 || !depthChosen || !stencilChosen || !modeChosen || !vsyncChosen) {
        pf::endDialog(dialog, -1);
        return;
    }
    const std::string item = listText(dialog, int(selected));
    // With no file read the remembered text is empty, so a listed mode counts as a change and the
    // first OK creates the file. So does a remembered mode with a rate.
    bool changed = strcasecmp(item.c_str(), r.modeText.c_str()) != 0;
    Mode m = splitMode(item.c_str());
    app->displayHeight = app->height = m.height;
    app->displayWidth = app->width = m.width;
    app->colourBits = m.bits;
    app->refreshRate = 0;  // the list carries no refresh rates
    app->depthBits = checked(dialog, ID_DEPTH_32) ? 32 : checked(dialog, ID_DEPTH_24) ? 24 : 16;
    changed |= app->depthBits != r.depthBits;
    app->stencilBits = checked(dialog, ID_STENCIL_8) ? 8 : 0;
    changed |= app->stencilBits != r.stencilBits;
    app->fullscreen = checked(dialog, ID_FULLSCREEN);
    changed |= bool(app->fullscreen) != r.fullscreen;
    app->vsync = checked(dialog, ID_VSYNC_ON);
    changed |= bool(app->vsync) != r.vsync;
    const bool dontShow = checked(dialog, ID_DONT_SHOW);
    // The remembered settings hold no such flag, so a ticked box always causes a write.
    changed |= dontShow;
    // The controls have all been read by now. The result is 1 whether or not the file can be
    // written afterwards.
    pf::endDialog(dialog, 1);
    if (!changed) return;
    char line[160];
    // The field order must match what initialise splits, for example
    // "1280x720x32,FULLSCREEN,VSYNC,24,8,SHOW,".
    std::snprintf(line, sizeof line, "%s,%s,%s,%d,%d,%s,", item.c_str(), app->fullscreen ? "FULLSCREEN" : "WINDOWED",
                  app->vsync ? "VSYNC" : "NO VSYNC", int(app->depthBits), int(app->stencilBits),
                  dontShow ? "DON'T SHOW" : "SHOW");
    writeSettingsFile(app, line);
}

}  // namespace

// Returns 1 for a message it handled and 0 for one left to the default handling.
intptr_t DisplaySettingsDialog(pf::WindowHandle dialog, uint32_t message, pf::WParam wParam, pf::LParam lParam) {
    if (message == pf::MSG_INITDIALOG) {
        initialise(dialog, reinterpret_cast<GLWin*>(lParam));
        return 1;
    }
    if (message != pf::MSG_COMMAND) return 0;
    switch (pf::lowWord(wParam)) {
        case ID_OK:
            confirm(dialog);
            return 1;
        case ID_CANCEL:
            // Cancel stores no choice and writes no file.
            pf::endDialog(dialog, 2);
            return 1;
        default:
            return 0;
    }
}

std::string displaySettingsPath(const GLWin* app) {
    if (app && app->settingsPath && *app->settingsPath) return app->settingsPath;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG convention asks, and the home folder is
    // used instead.
    if (config && config[0] == '/') return std::string(config) + "/sallowmere/setup.ini";
    std::string home = homeFolder();
    // Reading and writing both give up quietly on an empty path.
    if (home.empty()) return std::string();
    return home + "/.config/sallowmere/setup.ini";
}

// Also drops the application pointer, so OK ends with -1 until the next init message.
void resetDisplaySettings() { state() = DialogState(); }
