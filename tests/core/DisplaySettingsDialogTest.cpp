// The display-settings dialog on the headless backend: the mode list, the
// settings file it reads and writes, and the choices it hands the window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/DisplaySettingsDialog.h"
#include "core/GLWin.h"
#include "platform/Headless.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Identifiers of the dialog's controls. The depth buttons do not run in order of their bits, 113
// being 32, 114 being 16 and 115 being 24, so an identifier cannot be worked out from a depth.
constexpr int kModes = 117, kDontShow = 118;
constexpr int kFullscreen = 107, kWindowed = 108, kVsyncOn = 109, kVsyncOff = 110;
constexpr int kDepth32 = 113, kDepth16 = 114, kDepth24 = 115, kStencilNone = 101, kStencil8 = 102;

// A missing file reads as an empty string; tests that need it to be absent ask fs::exists instead.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& bytes) {
    // The settings folder does not exist until something is saved, so a test that plants a file
    // has to make it first.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// An environment variable set for the test and put back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied, because the text getenv() points to may change with the
        // setenv() below.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An unset variable and an empty one are restored as different things, since old_ holds no
    // value for the first. Nested guards on one name have to end in reverse order, as scopes make
    // them do.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // The pointer is kept without a copy, so the name has to outlive the guard; the tests pass
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Gives the one checked button of a group, 0 if there is none and -1 if several are checked, so a
// group with two marks cannot pass for a correct one.
int checkedOf(pf::WindowHandle d, std::initializer_list<int> ids) {
    int found = 0;
    for (int id : ids)
        if (pf::isDialogButtonChecked(d, id) == pf::BUTTON_CHECKED) found = found ? -1 : id;
    return found;
}

// The state of the dialog as it opened. The defaults remain when the script did not run, which is
// how a test sees that the dialog stayed shut.
struct Shown {
    bool shown = false;
    intptr_t selection = -2;
    int mode = 0, vsync = 0, depth = 0, stencil = 0;
};

// The list the dialog fills: 8-bit and repeated modes are left out, the latest first.
const std::vector<pf::DisplayMode> kDisplay = {
    {800, 600, 32, 60}, {800, 600, 32, 75}, {640, 480, 8, 60}, {1024, 768, 32, 60}, {640, 480, 16, 60}};
// A window with an empty scene: the dialog needs a GLWin to hand its choices to, and no test here
// draws.
class DialogApp : public GLWin {
public:
    bool initScene() override { return true; }
    void shutdown() override {}
    void update() override {}
};

// kDisplay read backwards: the 8-bit mode drops out and the two rates of 800x600x32 become one
// entry, so 5 modes give 3. The selections checked below are indices into this list.
const char* const kList[] = {"640x480x16", "1024x768x32", "800x600x32"};

class DisplaySettingsTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    // Held as optionals because their values depend on tmp and are set in SetUp(). Declared after
    // tmp, they are destroyed before it, so the variables are restored while the folder still
    // exists.
    std::optional<ScopedEnv> xdg, home;
    DialogApp app;
    std::string file;

    void SetUp() override {
        ASSERT_TRUE(tmp.ok());
        xdg.emplace("XDG_CONFIG_HOME", tmp.path().c_str());
        home.emplace("HOME", tmp.file("home").c_str());
        file = tmp.file("sallowmere/setup.ini");
        // The dialog keeps settings outside the window object, so they are cleared before and
        // after a test; otherwise one test's choices would show up in the next.
        resetDisplaySettings();
        pf::headless::setDisplayModes(kDisplay);
        // No mode has a size of -7, so a field that still holds it was not written.
        app.width = app.height = app.displayWidth = app.displayHeight = -7;
    }
    void TearDown() override { resetDisplaySettings(); }

    // Runs the dialog; the script sees it open (and may press buttons), and what it showed is kept.
    intptr_t run(std::function<void(pf::WindowHandle)> script = nullptr) {
        shown = Shown();
        // The state is recorded before the test's own script runs, so shown describes what the
        // dialog offered and not what the script pressed.
        pf::headless::scriptDialog([this, script](pf::WindowHandle d) {
            shown.shown = true;
            shown.selection = pf::sendDialogItemMessage(d, kModes, pf::LB_GETCURSEL, 0, 0);
            shown.mode = checkedOf(d, {kFullscreen, kWindowed});
            shown.vsync = checkedOf(d, {kVsyncOn, kVsyncOff});
            shown.depth = checkedOf(d, {kDepth16, kDepth24, kDepth32});
            shown.stencil = checkedOf(d, {kStencilNone, kStencil8});
            if (script) script(d);
        });
        // The window goes in as the dialog's parameter. The result is 1 after a stored OK, 2 after
        // a cancel and -1 when the choice was incomplete.
        return pf::dialogBox(1, nullptr, DisplaySettingsDialog, pf::LParam(&app));
    }
    // A press that the dialog does not accept fails the test at once, instead of showing up later
    // as a wrong file.
    static void press(pf::WindowHandle d, int id) { EXPECT_TRUE(pf::headless::pressDialogItem(d, id)); }
    Shown shown;
};

TEST_F(DisplaySettingsTest, FirstStartShowsTheTopModeAndOkWritesTheFile) {
    EXPECT_EQ(run([](pf::WindowHandle d) {
                  EXPECT_EQ(pf::sendDialogItemMessage(d, kModes, pf::LB_GETCOUNT, 0, 0), 3);
                  for (int i = 0; i < 3; ++i) {
                      char text[32] = {};
                      pf::sendDialogItemMessage(d, kModes, pf::LB_GETTEXT, pf::WParam(i), pf::LParam(text));
                      EXPECT_STREQ(text, kList[i]);
                  }
                  press(d, 1);
              }),
              1);
    EXPECT_TRUE(shown.shown);
    EXPECT_EQ(shown.selection, 0);
    EXPECT_EQ(shown.mode, kWindowed);
    EXPECT_EQ(shown.vsync, kVsyncOff);
    EXPECT_EQ(shown.depth, kDepth16);
    EXPECT_EQ(shown.stencil, kStencil8);
    // The fields are mode, screen, vsync, depth, stencil and whether to show the dialog, each
    // closed by a comma.
    EXPECT_EQ(slurp(file), "640x480x16,WINDOWED,NO VSYNC,16,8,SHOW,");
    // The folder the dialog makes is open to its owner alone.
    EXPECT_EQ(fs::status(tmp.file("sallowmere")).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(app.width, 640);
    EXPECT_EQ(app.displayHeight, 480);
    EXPECT_EQ(app.colourBits, 16);
    EXPECT_EQ(app.stencilBits, 8);
    ASSERT_EQ(app.displayModeCount, 3);
    // The modes lie flat, three numbers for each: width, height and colour bits. Three modes
    // therefore fill 9 entries, in the order of the list.
    EXPECT_EQ(std::vector<int32_t>(app.displayModes, app.displayModes + 9),
              (std::vector<int32_t>{640, 480, 16, 1024, 768, 32, 800, 600, 32}));
}

TEST_F(DisplaySettingsTest, OkStoresEveryChoiceAndDontShowAppliesThemNextTime) {
    EXPECT_EQ(run([](pf::WindowHandle d) {
                  // Entry 1 is 1024x768x32. Pressing a button of a group also releases its
                  // neighbour, so the file below shows one choice per group.
                  pf::sendDialogItemMessage(d, kModes, pf::LB_SETCURSEL, 1, 0);
                  for (int id : {kFullscreen, kVsyncOn, kDepth24, kStencilNone, kDontShow}) press(d, id);
                  press(d, 1);
              }),
              1);
    EXPECT_EQ(slurp(file), "1024x768x32,FULLSCREEN,VSYNC,24,0,DON'T SHOW,");
    // The first run left its values in the window; they are spoilt here so that the checks below
    // prove they were set again from the stored choice.
    app.width = app.refreshRate = -7;
    // The second pass shows that applying the settings neither uses them up nor brings the dialog
    // back.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(run(), 1);
        EXPECT_FALSE(shown.shown);
        EXPECT_EQ(app.width, 1024);
        EXPECT_EQ(app.displayHeight, 768);
        EXPECT_EQ(app.colourBits, 32);
        // The stored mode names no rate, which is handed on as 0; the "@75" below gives 75.
        EXPECT_EQ(app.refreshRate, 0);
        EXPECT_EQ(app.depthBits, 24);
        EXPECT_EQ(app.stencilBits, 0);
        EXPECT_TRUE(app.fullscreen);
        EXPECT_TRUE(app.vsync);
        EXPECT_EQ(app.displayModeCount, 3);  // the list is still built
    }
    // Lower case and short forms are understood: "no" means no vsync and "dont" keeps the dialog
    // away. The new content counts without a reset, so the file is read again on each run.
    spit(file, "800x600x32@75,windowed,no,32,8,dont,");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(app.refreshRate, 75);
    EXPECT_FALSE(app.fullscreen);
    EXPECT_FALSE(app.vsync);
}

TEST_F(DisplaySettingsTest, OkWithNothingChangedLeavesTheFile) {
    // The spelling differs from what OK would write, "800X600X32" for "800x600x32" and small
    // letters for capitals, so any rewriting would show in the bytes.
    const std::string kept = "800X600X32,windowed,no vsync,16,8,show,";
    spit(file, kept);
    EXPECT_EQ(run([](pf::WindowHandle d) { press(d, 1); }), 1);
    EXPECT_EQ(shown.selection, 2);
    EXPECT_EQ(slurp(file), kept);
    EXPECT_EQ(app.width, 800);
}

TEST_F(DisplaySettingsTest, CancelAndIncompleteChoicesStoreNothing) {
    EXPECT_EQ(run([](pf::WindowHandle d) { press(d, 2); }), 2);
    EXPECT_FALSE(fs::exists(file));
    // Cancel leaves the window's values alone as well as the file.
    EXPECT_EQ(app.width, -7);
    // With any group left unchecked, nothing of the choice is stored.
    for (std::initializer_list<int> group : {std::initializer_list<int>{kDepth16, kDepth24, kDepth32},
                                             {kStencilNone, kStencil8},
                                             {kFullscreen, kWindowed},
                                             {kVsyncOn, kVsyncOff}}) {
        EXPECT_EQ(run([group](pf::WindowHandle d) {
                      // Unchecking directly gets round the rule that a group keeps one choice,
                      // which pressing buttons could not do.
                      for (int id : group) pf::checkDialogButton(d, id, pf::BUTTON_UNCHECKED);
                      press(d, 1);
                  }),
                  -1);
        EXPECT_EQ(app.width, -7);
        EXPECT_EQ(app.displayHeight, -7);
        EXPECT_FALSE(fs::exists(file));
    }
}

// A remembered mode the display does not offer is never applied unseen: the
// dialog shows, with the nearest offered mode selected, until the user says.
TEST_F(DisplaySettingsTest, AModeTheDisplayDoesNotOfferIsShownAsTheNearest) {
    // With a single mode on offer, even 16384x16384 falls to entry 0. 1280x1024x32 goes to
    // 1024x768x32, entry 1, and 640x480x24 keeps its size and changes depth, entry 0. The first
    // three files ask not to show the dialog, and it opens all the same.
    const struct {
        const char* file;
        std::vector<pf::DisplayMode> display;
        intptr_t selection;
    } cases[] = {
        {"16384x16384x32@1000,FULLSCREEN,VSYNC,32,8,DON'T SHOW,", {{1024, 768, 24, 60}}, 0},
        {"1280x1024x32,WINDOWED,NO VSYNC,16,8,DON'T SHOW,", kDisplay, 1},
        {"800x600x32@85,WINDOWED,NO VSYNC,16,8,DON'T SHOW,", kDisplay, 2},  // offered, but not at 85 Hz
        {"640x480x24,WINDOWED,NO VSYNC,16,8,SHOW,", kDisplay, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        pf::headless::setDisplayModes(c.display);
        spit(file, c.file);
        app.width = -7;
        EXPECT_EQ(run(), 2);
        EXPECT_TRUE(shown.shown);
        EXPECT_EQ(shown.selection, c.selection);
        EXPECT_EQ(app.width, -7) << "nothing applied";
    }
    // The file of the last case is still in place. OK now stores the mode that was selected, so
    // 640x480x24 becomes 640x480x16.
    EXPECT_EQ(run([](pf::WindowHandle d) { press(d, 1); }), 1);
    EXPECT_EQ(app.width, 640);
    EXPECT_EQ(slurp(file), "640x480x16,WINDOWED,NO VSYNC,16,8,SHOW,");
}

// The bytes of a settings file and what the dialog should show for them; a selection of LB_ERR
// means that no entry is selected.
struct FileCase {
    const char* name;
    std::string bytes;
    intptr_t selection;
    int mode, vsync, depth, stencil;
};

// Files that are not whole settings are shown, never applied unseen, with the
// selection the fields they hold give.
TEST_F(DisplaySettingsTest, CorruptFilesShowTheDialog) {
    // The 45-character record is valid by itself and is repeated up to a megabyte. Its first
    // fields still give the selection, but a file with more after them is not applied.
    std::string big;
    while (big.size() < (1 << 20)) big += "1024x768x32,FULLSCREEN,VSYNC,32,8,DON'T SHOW,";
    // A bad field costs that field and not the others: with depth 17 the dialog shows 16 but keeps
    // full screen and vsync from the same line. A mode that cannot be read leaves the list without
    // a selection. An empty file is not the same as none: it selects entry 1 and no stencil, where
    // a first start gives entry 0 and 8 bits.
    const FileCase cases[] = {
        {"empty", "", 1, kWindowed, kVsyncOff, kDepth16, kStencilNone},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\0\0,DON'T",
                     14),
         pf::LB_ERR, kWindowed, kVsyncOff, kDepth16, kStencilNone},
        {"1 MB", big, 1, kFullscreen, kVsyncOn, kDepth32, kStencil8},
        {"zero mode", "0x0x0,WINDOWED,NO VSYNC,16,8,DON'T SHOW,", pf::LB_ERR, kWindowed, kVsyncOff, kDepth16,
         kStencil8},
        {"huge width", "99999999999x1x32,WINDOWED,NO VSYNC,16,8,DON'T SHOW,", pf::LB_ERR, kWindowed, kVsyncOff,
         kDepth16, kStencil8},
        {"depth 17", "800x600x32,FULLSCREEN,VSYNC,17,8,DON'T SHOW,", 2, kFullscreen, kVsyncOn, kDepth16, kStencil8},
        {"stencil 3", "800x600x32,WINDOWED,NO VSYNC,24,3,DON'T SHOW,", 2, kWindowed, kVsyncOff, kDepth24, kStencil8},
        {"no commas", "800x600x32 FULLSCREEN VSYNC 32 8 DON'T SHOW", pf::LB_ERR, kWindowed, kVsyncOff, kDepth16,
         kStencilNone},
        {"mode only", "800x600x32,", 2, kWindowed, kVsyncOff, kDepth16, kStencilNone},
        {"bad rate", "800x600x32@-1,WINDOWED,NO VSYNC,16,8,DON'T SHOW,", pf::LB_ERR, kWindowed, kVsyncOff, kDepth16,
         kStencil8},
        {"number tail", "800x600x32,WINDOWED,NO VSYNC,16x,8,DON'T SHOW,", 2, kWindowed, kVsyncOff, kDepth16, kStencil8},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        spit(file, c.bytes);
        app.width = -7;
        EXPECT_EQ(run(), 2);  // the script leaves it open: Escape
        EXPECT_TRUE(shown.shown);
        EXPECT_EQ(shown.selection, c.selection);
        EXPECT_EQ(shown.mode, c.mode);
        EXPECT_EQ(shown.vsync, c.vsync);
        EXPECT_EQ(shown.depth, c.depth);
        EXPECT_EQ(shown.stencil, c.stencil);
        // Several of these files say not to show the dialog, so an untouched width proves that
        // none of their values slipped through.
        EXPECT_EQ(app.width, -7);
    }
}

TEST_F(DisplaySettingsTest, AFifoOrAFolderIsNoFile) {
    fs::create_directories(tmp.file("sallowmere"));
    // Opening a FIFO for reading normally waits for a writer, so a dialog that opened it like a
    // file would hang here.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(run(), 2);
    // The defaults are those of a first start, not those of an empty file.
    EXPECT_EQ(shown.selection, 0);
    EXPECT_EQ(shown.stencil, kStencil8);
    fs::remove(file);
    fs::create_directory(file);
    // OK succeeds although nothing can be saved at a path taken by a folder; the choice still
    // holds for this run.
    EXPECT_EQ(run([](pf::WindowHandle d) { press(d, 1); }), 1);
    EXPECT_EQ(shown.selection, 0);
    EXPECT_TRUE(fs::is_directory(file));  // not replaced
}

TEST_F(DisplaySettingsTest, TheFileFollowsTheConfigurationFolder) {
    EXPECT_EQ(displaySettingsPath(&app), file);
    {
        // A relative path would depend on the working folder, so it is passed over in favour of
        // .config under HOME.
        ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(displaySettingsPath(&app), tmp.file("home/.config/sallowmere/setup.ini"));
    }
    {
        ScopedEnv unset("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(displaySettingsPath(&app), tmp.file("home/.config/sallowmere/setup.ini"));
        // Just the home folder is made here; .config and the folder below it have to come from the
        // dialog when it saves.
        fs::create_directories(tmp.file("home"));
        run([](pf::WindowHandle d) { press(d, 1); });
        EXPECT_EQ(slurp(tmp.file("home/.config/sallowmere/setup.ini")), "640x480x16,WINDOWED,NO VSYNC,16,8,SHOW,");
    }
    {
        // An empty value counts as unset; taken literally, it would put the file directly under
        // the root of the file system.
        ScopedEnv empty("XDG_CONFIG_HOME", "");
        EXPECT_EQ(displaySettingsPath(&app), tmp.file("home/.config/sallowmere/setup.ini"));
    }
    // A path the window names wins, and its folder is not made.
    app.settingsPath = strdup(tmp.file("mine.ini").c_str());
    EXPECT_EQ(displaySettingsPath(&app), tmp.file("mine.ini"));
    run([](pf::WindowHandle d) { press(d, 1); });
    EXPECT_EQ(slurp(tmp.file("mine.ini")), "640x480x16,WINDOWED,NO VSYNC,16,8,SHOW,");
}

TEST_F(DisplaySettingsTest, NoModesLeavesTheRendererList) {
    // The one mode has 8 bits and is left out, so the list is empty. OK then has no mode to store
    // and ends with -1, and the window gets a null array with a count of 0.
    pf::headless::setDisplayModes({{320, 200, 8, 70}});
    EXPECT_EQ(run([](pf::WindowHandle d) { press(d, 1); }), -1);
    EXPECT_EQ(app.displayModeCount, 0);
    EXPECT_EQ(app.displayModes, nullptr);
}

}  // namespace
