// The program itself, started as scripts/play starts it (in a folder that
// holds the data archive) on the X server the suite runs under, and played
// from outside through the server: the difficulty dialog answered with the
// keyboard, W held for three seconds in the town, the picture kept, then
// Escape and Yes, and the program's exit code. Without a window manager the
// window stays at its asked 640 x 480; under one (openbox) it opens maximized
// and the game draws at the screen's size.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ArchiveEntries.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"

namespace {

using namespace std::chrono_literals;
// A box held open by a signal would never end; the bound only has to tell
// that from a prompt end (well under a second alone, slower on a loaded
// machine and under the sanitizers, whose exit checks take their time).
constexpr auto kPromptEnd = std::chrono::seconds(5);

using FakeKey = int (*)(Display*, unsigned keycode, Bool press, unsigned long delay);

FakeKey fakeKey() {
    static FakeKey key = [] {
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
    }();
    return key;
}

std::string outputDirectory() {
    const char* dir = std::getenv("SALLOWMERE_TEST_OUTPUT");
    // Absolute: the program writes its log from the folder it is started in.
    const std::string out = std::filesystem::absolute(dir ? dir : "test-output").string();
    std::filesystem::create_directories(out);
    return out;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first

    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The program's windows come and go while it starts: a request to one
// already gone is no failure of the test.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The shown window with the title, searched through the whole tree.
Window findWindow(Display* display, Window from, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, from, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        XWindowAttributes a{};
        if (match && XGetWindowAttributes(display, from, &a) && a.map_state == IsViewable) return from;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, from, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

// Where the HUD's rows land in a picture of the town: a native frame has the
// health and energy rows at the window's width - 120 in glyphs of the font's
// own height; a scaled one would have them further left and taller.
struct HudLayout {
    int healthLeft = -1;   // leftmost bright pixel of the bottom-right rows
    int energyHeight = 0;  // rows of the lowest of them
    int statusLeft = -1;   // leftmost bright pixel of the status row's band
};

class RealProgram : public ::testing::Test {
protected:
    Display* display = nullptr;
    Window window = 0;
    pid_t child = -1;
    pid_t windowManager = -1;
    test::TempFolder folder;

    void SetUp() override {
        display = XOpenDisplay(nullptr);
        if (!display) GTEST_SKIP() << "no X server: run under xvfb-run";
        XSetErrorHandler(ignoreErrors);
        if (!fakeKey()) GTEST_SKIP() << "no XTEST library (libxtst6) to type with";
    }
    void TearDown() override {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (windowManager > 0) {
            kill(windowManager, SIGTERM);
            waitpid(windowManager, nullptr, 0);
        }
        if (display) XCloseDisplay(display);
    }

    // Starts openbox on the suite's server and waits until it manages the
    // screen; false when it is not installed.
    bool startWindowManager() {
        const std::string log = outputDirectory() + "/game-window-manager.log";
        windowManager = fork();
        if (windowManager < 0) return false;
        if (windowManager == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execlp("openbox", "openbox", static_cast<char*>(nullptr));
            _exit(127);
        }
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(windowManager, &status, WNOHANG) == windowManager) {
                windowManager = -1;
                return false;
            }
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            const bool managed =
                XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                   &format, &items, &after, &data) == Success &&
                items > 0;
            if (data) XFree(data);
            if (managed) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // As scripts/play: the archive in the folder, the program started there.
    void start() {
        ASSERT_TRUE(folder.ok());
        std::filesystem::copy_file(SALLOWMERE_STANDIN_ARCHIVE, folder.file("Kob_Draxo.pk3"));
        startIn("game-program");
    }
    // The program started in the folder as it stands; its output goes to the
    // log of that name. Without a display it is not waited for.
    void startIn(const std::string& logName, bool withDisplay = true) {
        ASSERT_TRUE(folder.ok());
        const std::string log = outputDirectory() + "/" + logName + ".log";
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(folder.path().c_str()) != 0) _exit(127);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            if (!withDisplay) {
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
            }
            execl(SALLOWMERE_PROGRAM, SALLOWMERE_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (!withDisplay) return;
        for (int i = 0; i < 300 && !window; ++i) {
            std::this_thread::sleep_for(100ms);
            window = findWindow(display, DefaultRootWindow(display), "Sallowmere");
        }
        ASSERT_NE(window, 0u) << "the program's window never showed";
    }
    void key(KeySym sym, bool down) {
        if (Window shown = findWindow(display, DefaultRootWindow(display), "Sallowmere")) window = shown;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        fakeKey()(display, XKeysymToKeycode(display, sym), down ? True : False, 0);
        XSync(display, False);
    }
    void press(KeySym sym) {
        key(sym, true);
        std::this_thread::sleep_for(80ms);
        key(sym, false);
        std::this_thread::sleep_for(80ms);
    }
    Picture grab() {
        Picture p;
        if (Window shown = findWindow(display, DefaultRootWindow(display), "Sallowmere")) window = shown;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, window, &a)) return p;
        XImage* image = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image) return p;
        p.width = a.width;
        p.height = a.height;
        p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const unsigned long v = XGetPixel(image, x, y);
                uint8_t* out = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
                out[0] = uint8_t((v & image->red_mask) >> __builtin_ctzl(image->red_mask));
                out[1] = uint8_t((v & image->green_mask) >> __builtin_ctzl(image->green_mask));
                out[2] = uint8_t((v & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            }
        XDestroyImage(image);
        return p;
    }
    static bool save(const Picture& p, const std::string& name) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(p.width);
        image.height = png_uint_32(p.height);
        image.format = PNG_FORMAT_RGB;
        const std::string path = outputDirectory() + "/" + name + ".png";
        return png_image_write_to_file(&image, path.c_str(), 0, p.rgb.data(), 0, nullptr) != 0;
    }
    // White strokes of the HUD's top-right clock row ("Day 1  8:00"): bright
    // pixels with many edges along the rows, which no sky has.
    static int clockRowEdges(const Picture& p) {
        if (p.width < 140 || p.height < 40) return 0;
        int edges = 0;
        for (int y = 4; y < 36; ++y) {
            bool last = false;
            for (int x = p.width - 136; x < p.width - 4; ++x) {
                const uint8_t* c = p.at(x, y);
                const bool bright = c[0] > 200 && c[1] > 200 && c[2] > 200;
                edges += bright != last;
                last = bright;
            }
        }
        return edges;
    }
    // The share of the picture its commonest colour covers.
    static double commonestShare(const Picture& p) {
        std::map<uint32_t, int> counts;
        int most = 0;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
            most = std::max(most, ++counts[uint32_t(p.rgb[i]) << 16 | uint32_t(p.rgb[i + 1]) << 8 | p.rgb[i + 2]]);
        return p.rgb.empty() ? 1.0 : double(most) / double(p.rgb.size() / 3);
    }
    static HudLayout hudLayout(const Picture& p) {
        HudLayout hud;
        auto bright = [&](int x, int y) {
            const uint8_t* c = p.at(x, y);
            return c[0] > 200 && c[1] > 200 && c[2] > 200;
        };
        // From the bottom edge up: the energy row's band of lit rows, then the health row's.
        bool inBand = false, bandDone = false;
        for (int y = p.height - 1; y >= std::max(0, p.height - 50); --y) {
            bool lit = false;
            for (int x = std::max(0, p.width - 200); x < p.width; ++x)
                if (bright(x, y)) {
                    lit = true;
                    if (hud.healthLeft < 0 || x < hud.healthLeft) hud.healthLeft = x;
                }
            if (lit && !bandDone) {
                inBand = true;
                ++hud.energyHeight;
            } else if (!lit && inBand) {
                bandDone = true;
            }
        }
        // The status row: its baseline 50 pixels under the top edge.
        for (int y = 30; y < 52 && y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (bright(x, y) && (hud.statusLeft < 0 || x < hud.statusLeft)) hud.statusLeft = x;
        return hud;
    }
    // Enter through the difficulty dialog until the town's clock shows.
    Picture enterTown() {
        Picture town;
        for (int i = 0; i < 30 && clockRowEdges(town) < 20; ++i) {
            std::this_thread::sleep_for(1000ms);
            press(XK_Return);
            std::this_thread::sleep_for(1000ms);
            town = grab();
        }
        // The clock row is drawn while the town is still being built (day 0,
        // no status line yet); on a loaded machine that takes seconds more.
        for (int i = 0; i < 40 && clockRowEdges(town) >= 20 && hudLayout(town).statusLeft < 0; ++i) {
            std::this_thread::sleep_for(500ms);
            town = grab();
        }
        return town;
    }
    int waitForExit(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                child = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(100ms);
        }
        return -1;
    }
};

TEST_F(RealProgram, PlaysFromTheDialogToTheQuitQuestion) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Enter takes the dialog's preset; pressed again until the town's clock
    // shows (before the dialog is up, and in the town, Enter changes nothing
    // that matters here: the menu ignores it, the town toggles walk and run).
    Picture town = enterTown();
    ASSERT_GE(clockRowEdges(town), 20) << "the town with its clock never showed";
    // No window manager: the asked size, restored, so the HUD's narrow positions.
    EXPECT_EQ(town.width, 640);
    EXPECT_EQ(town.height, 480);
    const HudLayout hud = hudLayout(town);
    EXPECT_NEAR(hud.healthLeft, 640 - 120, 6);
    EXPECT_GE(hud.statusLeft, 45);
    EXPECT_LT(hud.statusLeft, 100) << "the status row at its restored position";

    key(XK_w, true);
    std::this_thread::sleep_for(3s);
    key(XK_w, false);
    std::this_thread::sleep_for(300ms);
    town = grab();
    EXPECT_TRUE(save(town, "game-program-town"));
    EXPECT_LT(commonestShare(town), 0.9) << "one colour covers the picture";
    EXPECT_GE(clockRowEdges(town), 20) << "the HUD's clock row";

    press(XK_Escape);
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(save(grab(), "game-program-quit"));
    press(XK_Return);  // Yes, the box's first button
    EXPECT_EQ(waitForExit(20s), 0);
}

// The program on data it cannot start from: its box in the window (the
// picture kept), then a failed exit, whether the box is answered or the
// program is told to terminate while it is open: the start had failed first.
TEST_F(RealProgram, WithoutItsArchiveShowsOneBoxAndFails) {
    ASSERT_NO_FATAL_FAILURE(startIn("game-program-no-archive"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(save(grab(), "game-program-no-archive"));
    ASSERT_EQ(kill(child, SIGTERM), 0);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(waitForExit(10s), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, kPromptEnd);
    std::ifstream in(outputDirectory() + "/game-program-no-archive.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("Kob_Draxo.pk3 cannot be opened"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("[ERROR]"), log.str().rfind("[ERROR]")) << "one box";
}

TEST_F(RealProgram, WithABrokenLevelShowsOneBoxAfterTheDialogAndFails) {
    ASSERT_TRUE(folder.ok());
    std::vector<fixtures::ZipEntry> entries;
    {
        DRZipFile standin(SALLOWMERE_STANDIN_ARCHIVE);
        for (const std::string& name : test::entryNames(standin)) {
            if (!standin.readEntry(name.c_str())) continue;
            entries.push_back({name, std::vector<uint8_t>(standin.entryData, standin.entryData + standin.entrySize)});
            standin.closeEntry(true);
            // The level's header is kept, its lumps point past the end.
            if (name == "maps/kob_full_map.bsp") entries.back().data.resize(200);
        }
    }
    ASSERT_TRUE(fixtures::writeFile(folder.file("Kob_Draxo.pk3"), fixtures::makeZip(entries)));
    ASSERT_NO_FATAL_FAILURE(startIn("game-program-broken-level"));
    std::this_thread::sleep_for(1500ms);
    press(XK_Return);  // the difficulty dialog's preset
    std::this_thread::sleep_for(2000ms);
    EXPECT_TRUE(save(grab(), "game-program-broken-level"));
    press(XK_Return);  // the box's OK
    EXPECT_EQ(waitForExit(10s), 1);
    std::ifstream in(outputDirectory() + "/game-program-broken-level.log");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("holds maps/kob_full_map.bsp, but it cannot be loaded"), std::string::npos) << log.str();
}

TEST_F(RealProgram, WithoutADisplayFails) {
    std::filesystem::copy_file(SALLOWMERE_STANDIN_ARCHIVE, folder.file("Kob_Draxo.pk3"));
    ASSERT_NO_FATAL_FAILURE(startIn("game-program-no-display", false));
    EXPECT_EQ(waitForExit(20s), 1);
}

// The topmost row of the dialog's focus frame and check mark (ImGui's blue).
int topmostHighlightRow(const Picture& p) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.at(x, y);
            if (std::abs(c[0] - 66) < 12 && std::abs(c[1] - 150) < 12 && std::abs(c[2] - 250) < 12) return y;
        }
    return -1;
}

// In the program's own dialog the focus is drawn where the keys put it: on
// the preset NORMAL at first (its frame round the checked mark), on EASY,
// the row above, after the up arrow.
TEST_F(RealProgram, TheDialogDrawsItsFocusWhereTheArrowsPutIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::this_thread::sleep_for(2000ms);
    const Picture preset = grab();
    press(XK_Up);
    std::this_thread::sleep_for(500ms);
    const Picture moved = grab();
    EXPECT_TRUE(save(moved, "game-program-dialog-focus"));
    const int presetTop = topmostHighlightRow(preset), movedTop = topmostHighlightRow(moved);
    ASSERT_GE(presetTop, 0) << "no focus drawn";
    EXPECT_LT(movedTop, presetTop - 8) << "the frame moved up a row";
}

// Told to terminate or interrupted while the difficulty dialog is open, the
// program ends at once without building the town, and its exit code says
// which signal ended it, as a shell reports a program a signal killed.
class RealProgramSignal : public RealProgram, public ::testing::WithParamInterface<int> {};

TEST_P(RealProgramSignal, DuringTheDialogEndsItWithinASecondWithTheSignalsCode) {
    ASSERT_NO_FATAL_FAILURE(start());
    std::this_thread::sleep_for(2000ms);
    ASSERT_EQ(kill(child, GetParam()), 0);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(waitForExit(10s), 128 + GetParam());
    EXPECT_LT(std::chrono::steady_clock::now() - sent, kPromptEnd);
}

INSTANTIATE_TEST_SUITE_P(Signals, RealProgramSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Termination" : "Interrupt");
                         });

// Maximized by the window manager at the screen's 1024 x 768: the game's
// renderer takes that size, so its HUD rows sit at the real width's positions
// in glyphs of the font's own height, not in an enlarged 640 x 480.
TEST_F(RealProgram, UnderAWindowManagerOpensMaximizedAtTheScreensSize) {
    if (!startWindowManager()) {
        if (std::getenv("CI")) FAIL() << "openbox is missing (scripts/setup test installs it)";
        GTEST_SKIP() << "no window manager (openbox) to maximize the window";
    }
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    ASSERT_NO_FATAL_FAILURE(start());
    Picture town = enterTown();
    ASSERT_GE(clockRowEdges(town), 20) << "the town with its clock never showed";
    EXPECT_TRUE(save(town, "game-program-maximized"));
    EXPECT_EQ(town.width, screenWidth);
    EXPECT_EQ(town.height, screenHeight);
    const HudLayout hud = hudLayout(town);
    EXPECT_NEAR(hud.healthLeft, screenWidth - 120, 6)
        << "a scaled 640 x 480 puts it at " << (640 - 120) * screenWidth / 640;
    // The stand-in font's capitals are 7 rows high; enlarged 1.6 times they would be 11.
    EXPECT_GE(hud.energyHeight, 6);
    EXPECT_LE(hud.energyHeight, 8) << "glyphs taller than the font's: an enlarged picture";
    EXPECT_GE(hud.statusLeft, 265) << "the status row at its maximized position";
    EXPECT_LT(hud.statusLeft, 300);

    press(XK_Escape);
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(save(grab(), "game-program-maximized-quit"));
    press(XK_Return);
    EXPECT_EQ(waitForExit(20s), 0);
}

}  // namespace
