// Whole games on the headless backend with the build's stand-in archive: the
// start through the menu scene, the main scene's entry, its frames, the end
// question and the shutdown, and the start on archives that lack a part.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLApp.h"
#include "core/GLCamera.h"
#include "core/GLFont.h"
#include "core/GLFrame.h"
#include "core/GLOverlay.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "game/MenuScene.h"
#include "game/ProgramState.h"
#include "platform/Dialog.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "tests/gamekit/Frames.h"
#include "tests/support/ArchiveEntries.h"
#include "tests/support/Offscreen.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGraph.h"
#include "world/GLBot.h"
#include "world/GLBsp.h"
#include "world/GLEmitter.h"
#include "world/GLSkybox.h"
#include "world/GLWorld.h"

// The program entry makes the game as the program does.
GLApp* createApplication(const char*) { return makeApplication(); }

namespace {

using pf::headless::boxes;

// Every entry of the build's stand-in archive, in archive order, stored
// without compression so that variants are written quickly.
const std::vector<fixtures::ZipEntry>& standinEntries() {
    static const std::vector<fixtures::ZipEntry> entries = [] {
        std::vector<fixtures::ZipEntry> out;
        DRZipFile zip(SALLOWMERE_STANDIN_ARCHIVE);
        const std::vector<std::string> names = test::entryNames(zip);
        for (const std::string& name : names) {
            if (!zip.readEntry(name.c_str())) continue;
            out.push_back({name, std::vector<uint8_t>(zip.entryData, zip.entryData + zip.entrySize), false});
            zip.closeEntry(true);
        }
        return out;
    }();
    return entries;
}

// A closed room; with a start when one is given.
std::vector<uint8_t> roomLevel(bool withStart) {
    level::LevelBuilder b;
    const double t = 16;
    const level::Vec3 lo{0, 0, 0}, hi{256, 128, 256};
    b.addBox({lo.x - t, lo.y - t, lo.z - t}, {hi.x + t, lo.y, hi.z + t}, {});
    b.addBox({lo.x - t, hi.y, lo.z - t}, {hi.x + t, hi.y + t, hi.z + t}, {});
    b.addBox({lo.x - t, lo.y, lo.z - t}, {lo.x, hi.y, hi.z + t}, {});
    b.addBox({hi.x, lo.y, lo.z - t}, {hi.x + t, hi.y, hi.z + t}, {});
    b.addBox({lo.x, lo.y, lo.z - t}, {hi.x, hi.y, lo.z}, {});
    b.addBox({lo.x, lo.y, hi.z}, {hi.x, hi.y, hi.z + t}, {});
    if (withStart) b.addEntity("info_player_start", {64, 40, 64});
    level::LevelFile file;
    EXPECT_TRUE(b.build(file)) << b.error();
    return level::writeBsp(file);
}

std::vector<fixtures::ZipEntry> without(std::vector<fixtures::ZipEntry> entries, const std::string& name) {
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [&](const fixtures::ZipEntry& e) { return e.name == name; }),
        entries.end());
    return entries;
}

bool holds(const DSSortableArray<GLObject>& list, const GLObject* object) {
    for (int i = 0; i < list.count; ++i)
        if (list.data[i] == object) return true;
    return false;
}

class Game : public ::testing::Test {
protected:
    Kob_Draxo* app = nullptr;
    std::string archive = SALLOWMERE_STANDIN_ARCHIVE;
    test::TempFolder folder;
    // What the difficulty dialog saw.
    int dialogRuns = 0;
    int cursorDuringDialog = -100;
    gamekit::FrameClock clock;

    void SetUp() override {
        resetProgramState();
        gElapsedTime = 0;
        gLastCounter = 0;  // the headless counter starts at 0: the first frame lasts 0
    }
    void TearDown() override {
        if (app) close();
    }

    // The difficulty dialog answers with the radio button, then OK; 0 gives Escape.
    void scriptDifficulty(int radio) {
        pf::headless::scriptDialog([this, radio](pf::WindowHandle dialog) {
            ++dialogRuns;
            cursorDuringDialog = pf::headless::cursorCounter();
            if (radio == 0) return;
            EXPECT_TRUE(pf::headless::pressDialogItem(dialog, radio));
            EXPECT_TRUE(pf::headless::pressDialogItem(dialog, 1));
        });
    }
    void useArchive(const std::vector<fixtures::ZipEntry>& entries) {
        archive = folder.file("variant.pk3");
        ASSERT_TRUE(fixtures::writeFile(archive, fixtures::makeZip(entries)));
    }
    void start(int width = 320, int height = 240) {
        gArchiveName = archive.c_str();
        app = makeApplication();
        app->width = app->displayWidth = width;
        app->height = app->displayHeight = height;
        ASSERT_TRUE(app->createWindow());
    }
    void close() {
        app->killWindow();
        delete app;
        app = nullptr;
        gArchiveName = "Kob_Draxo.pk3";
    }
    // One pass of the loop that runs a frame (messages first), the wall clock
    // following the summed frame time.
    void frame(double dt) { clock.frame(app, dt); }
    MainScene* mainScene() { return dynamic_cast<MainScene*>(app->scenes.at(1)); }
};

struct DifficultyCase {
    int radio;  // 0: Escape
    int difficulty;
    int maxEnergy, startWage;
};

class WholeGame : public Game, public ::testing::WithParamInterface<DifficultyCase> {};

TEST_P(WholeGame, StartsPlaysEndsAndShutsDown) {
    const DifficultyCase& c = GetParam();
    scriptDifficulty(c.radio);
    start();
    ASSERT_NE(app, nullptr);
    EXPECT_NE(dynamic_cast<MenuScene*>(app->currentScene()), nullptr);
    EXPECT_EQ(app->helpMode, 2);
    EXPECT_EQ(app->helpLine(0), nullptr);
    ASSERT_NE(gMapNames[0], nullptr);
    EXPECT_STREQ(gMapNames[0], "maps/kob_full_map.bsp");
    ASSERT_NE(app->font, nullptr);
    EXPECT_TRUE(app->font->isTextured());
    EXPECT_EQ(dialogRuns, 0);

    const int swaps = pf::headless::swapCount();
    frame(0);
    MainScene* scene = mainScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(app->currentScene(), scene);
    EXPECT_TRUE(scene->entered);
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_GE(cursorDuringDialog, 0) << "the cursor shows during the dialog";
    EXPECT_EQ(pf::headless::cursorCounter(), -1);
    EXPECT_EQ(gDifficulty, c.difficulty);
    EXPECT_EQ(gPlayerMaxEnergy, c.maxEnergy);
    EXPECT_EQ(gPlayerEnergy, c.maxEnergy);
    EXPECT_EQ(gDailyWage, c.startWage);
    EXPECT_EQ(app->helpMode, 1);
    EXPECT_NE(app->helpLine(0), nullptr);
    EXPECT_EQ(pf::headless::swapCount(), swaps + 1) << "the title picture; the town waits for its first update";
    EXPECT_FLOAT_EQ(app->camera->fieldOfView, 60);
    EXPECT_FLOAT_EQ(app->camera->nearDistance, 3);
    EXPECT_FLOAT_EQ(app->camera->farDistance, 12000);

    GLWorld* world = app->world;
    ASSERT_EQ(world->backgrounds.count, 1);
    EXPECT_NE(dynamic_cast<GLHalfSkybox*>(world->backgrounds.at(0)), nullptr);
    ASSERT_NE(scene->level, nullptr);
    EXPECT_EQ(world->scenery, scene->level);
    EXPECT_TRUE(scene->level->visible);
    EXPECT_NE(scene->level->fallbackTexture, nullptr);
    for (GLObject* object : {static_cast<GLObject*>(scene->playerFlash), static_cast<GLObject*>(scene->hunterFlash),
                             static_cast<GLObject*>(gPlayerModel)}) {
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(holds(world->opaqueObjects, object) || holds(world->transparentObjects, object));
    }
    EXPECT_FALSE(scene->playerFlash->attached);
    EXPECT_EQ(gPlayerModel->animation, 15);
    ASSERT_NE(gPlayerModel->torso, nullptr);
    EXPECT_EQ(gPlayerModel->torso->animation, 12);
    const M3tVectorf start(511, 30, -1279);
    for (const M3tVectorf& p : {gPlayerPos, gPendingEvent.position,
                                M3tVectorf(gPlayerModel->m[12], gPlayerModel->m[13], gPlayerModel->m[14])}) {
        EXPECT_FLOAT_EQ(p.x, start.x);
        EXPECT_FLOAT_EQ(p.y, start.y);
        EXPECT_FLOAT_EQ(p.z, start.z);
    }
    ASSERT_NE(scene->crosshairs[0], nullptr);
    EXPECT_EQ(app->overlay->current, scene->crosshairs[0]);
    EXPECT_EQ(gCurrentCrosshair, scene->crosshairs[0]);
    EXPECT_FLOAT_EQ(scene->crosshairs[0]->x, 160);
    EXPECT_FLOAT_EQ(scene->crosshairs[0]->y, 125);
    for (int i = 0; i < MainScene::kCrosshairs; ++i) EXPECT_NE(scene->crosshairs[i], nullptr) << i;
    for (GLModel* gun : scene->skinheadGuns) EXPECT_NE(gun, nullptr);
    EXPECT_NE(scene->pistolModel, nullptr);
    EXPECT_NE(scene->rifleModel, nullptr);
    EXPECT_NE(gPlaceList.first, nullptr) << "the town graph is built";
    EXPECT_NE(gGates01[0], nullptr);
    EXPECT_TRUE(scene->missingEntries.empty());

    // A hitch is skipped whole; short frames each sleep 2 ms.
    const unsigned slept = pf::headless::totalSleptMilliseconds();
    frame(2.0);
    frame(0.1);
    EXPECT_EQ(pf::headless::totalSleptMilliseconds(), slept);
    EXPECT_FLOAT_EQ(scene->dt, 0.1f);
    frame(0.0999);
    EXPECT_EQ(pf::headless::totalSleptMilliseconds(), slept + 2);
    for (int i = 0; i < 120; ++i) frame(0.09);
    EXPECT_EQ(pf::headless::totalSleptMilliseconds(), slept + 242);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Draxo's death: No plays on, Yes ends the loop.
    gAntagonistDead = 1;
    gGameEnded = 1;
    pf::headless::scriptBoxAnswers({pf::ID_NO});
    frame(0.05);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "     YOU WIN!");
    EXPECT_EQ(boxes()[0].text, "You killed Draxo!  Do you wish to quit?");
    EXPECT_TRUE(app->running);
    gGameEnded = 1;
    pf::headless::scriptBoxAnswers({pf::ID_YES});
    frame(0.05);
    EXPECT_FALSE(app->running);

    // The exit empties the world and lets go of the crosshair; a second exit changes nothing.
    app->shutdown();
    EXPECT_EQ(app->helpMode, 0);
    EXPECT_EQ(world->opaqueObjects.count + world->transparentObjects.count + world->backgrounds.count, 0);
    EXPECT_EQ(world->scenery, nullptr);
    EXPECT_EQ(app->overlay->current, nullptr);
    EXPECT_EQ(app->overlay->items.count, 0);
    EXPECT_EQ(gPlayerModel, nullptr);
    EXPECT_EQ(scene->level, nullptr);
    app->killWindow();
    EXPECT_EQ(app->helpMode, 0);
    EXPECT_EQ(app->world, nullptr);
    delete app;
    app = nullptr;
}

std::string difficultyName(const ::testing::TestParamInfo<DifficultyCase>& info) {
    static const char* const names[] = {"Normal", "Easy", "Hard", "Escape"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Difficulty, WholeGame,
                         ::testing::Values(DifficultyCase{1001, 1, 100, 50}, DifficultyCase{1000, 0, 120, 70},
                                           DifficultyCase{1002, 2, 80, 30}, DifficultyCase{0, 1, 100, 50}),
                         difficultyName);

// What the status line shows, empty when nothing is up.
std::string statusLine() { return gStatusShown ? gStatusText : ""; }
bool showing(const char* text) { return statusLine().find(text) != std::string::npos; }

// A game played at home with the wall clock past 2^31 s: the warning that he
// is tired gives way to the sleep he takes, and the arrest's line stays up for
// its time after the arrest has taken him out of his home.
TEST_F(Game, TheStatusLineShowsTheSleepOverTheWarningAndHoldsTheArrestsLine) {
    pf::headless::advanceWallClock((int64_t(1) << 31) + 10 - pf::wallClockSeconds());
    scriptDifficulty(1001);
    start(640, 480);
    frame(0);
    MainScene* scene = mainScene();
    ASSERT_TRUE(scene && scene->entered);
    const auto play = [&](double seconds) {
        for (int i = 0; i < int(seconds / 0.05 + 0.5); ++i) frame(0.05);
    };
    const auto key = [&](int vk) {
        pf::headless::postMessage(pf::MSG_KEYDOWN, pf::WParam(vk), 0);
        frame(0.05);
        pf::headless::postMessage(pf::MSG_KEYUP, pf::WParam(vk), 0);
        frame(0.05);
    };
    play(0.5);
    ASSERT_TRUE(scene->pubCounter.pubFlags[0]) << "the game starts at home";
    ASSERT_TRUE(showing("Press 8 to sleep till 8am")) << statusLine();

    gPlayerEnergy = 0;  // as a long day leaves it
    play(0.5);
    EXPECT_TRUE(showing("YOU'RE TIRED. YOU CAN GO HOME TO SLEEP")) << statusLine();
    EXPECT_TRUE(gStatusSticky);
    key('8');
    EXPECT_TRUE(showing("YOU SLEPT TILL 8.  YOU FEEL MUCH BETTER NOW.")) << statusLine();
    EXPECT_EQ(gHour, 8);
    EXPECT_EQ(gPlayerEnergy, gPlayerMaxEnergy);
    play(3);
    EXPECT_TRUE(showing("YOU SLEPT TILL 8.")) << "the answer stays: " << statusLine();
    test::savePicture("Game-sleep-over-warning", 640, 480);

    gArrestRequested = 1;  // as a policeman arrests him
    play(4.2);
    ASSERT_FALSE(gBeingArrested);
    EXPECT_FALSE(scene->pubCounter.pubFlags[0]) << "taken out of his home";
    const int64_t dropped = pf::wallClockSeconds();
    play(4);
    EXPECT_EQ(pf::wallClockSeconds(), dropped + 4);
    EXPECT_TRUE(showing("YOU'VE BEEN ARRESTED FOR 5 DAYS. YOU LOST YOUR WEAPONS.")) << statusLine();
    test::savePicture("Game-arrest-held", 640, 480);
    play(2);
    EXPECT_EQ(statusLine(), "") << "gone after its five seconds";
    EXPECT_GT(pf::wallClockSeconds(), int64_t(1) << 31);
}

TEST(TitlePicture, FollowsTheRoll) {
    const struct {
        int r;
        int picture;
    } cases[] = {{1, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}, {59, 3}, {60, 4}, {79, 4}, {80, 5}, {100, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(titlePictureName(c.r)), "images/TitleScreen" + std::to_string(c.picture) + ".jpg") << c.r;
}

// The roll is the generator's: a roll that picks a picture the archive lacks
// shows none and goes on, one beside it shows its picture (and nothing else
// is shown in the entry's frame).
TEST_F(Game, TheTitleRollComesFromTheGeneratorAndAMissingPictureIsSkipped) {
    useArchive(without(standinEntries(), "images/TitleScreen3.jpg"));
    for (const auto& c : {std::pair<int, int>{139, 0}, std::pair<int, int>{238, 1}}) {
        pf::scriptRandom({c.first});  // r = 40 (the third picture), then r = 39 (the second)
        start();
        const int swaps = pf::headless::swapCount();
        frame(0);
        EXPECT_TRUE(mainScene()->entered);
        EXPECT_EQ(pf::headless::swapCount(), swaps + c.second) << c.first;
        EXPECT_TRUE(mainScene()->missingEntries.empty()) << "a title picture is not needed";
        close();
        resetProgramState();
    }
}

// The frames after the build would show the sky from where no one stands, at
// Day 0 0:00: the title stays up until the scene's first update has put the
// camera behind the player and started the clock.
TEST_F(Game, TheTitleStaysUpUntilTheTownsFirstUpdate) {
    scriptDifficulty(1001);
    start(640, 480);
    frame(0);
    ASSERT_TRUE(mainScene()->entered);
    const int swaps = pf::headless::swapCount();
    const auto shown = [&] {
        const std::vector<test::Rgba> p = test::readPixels(app->width, app->height);
        return std::string(reinterpret_cast<const char*>(p.data()), p.size() * sizeof(test::Rgba));
    };
    const std::string title = shown();
    frame(2.5);  // the frame after the build: a hitch, skipped
    frame(0.1);
    EXPECT_EQ(pf::headless::swapCount(), swaps) << "no frame drawn yet";
    EXPECT_TRUE(shown() == title) << "the title is still up";
    EXPECT_EQ(gDay, 0);
    frame(0.02);
    EXPECT_EQ(pf::headless::swapCount(), swaps + 1);
    EXPECT_FALSE(shown() == title);
    EXPECT_GT(gDay, 0) << "the clock runs from the first frame drawn";
    const M3tVectorf eye(app->camera->m[12], app->camera->m[13], app->camera->m[14]);
    EXPECT_LT((eye - gPlayerPos).length(), 150.0f) << "the camera is behind the player";
    frame(0.02);
    EXPECT_EQ(pf::headless::swapCount(), swaps + 2);
}

// The missing font is named in the game's one box; the game goes on in the window's font.
TEST_F(Game, AnArchiveWithoutTheFontKeepsTheWindowFont) {
    useArchive(without(standinEntries(), "images/font.png"));
    pf::headless::scriptBoxAnswers({pf::ID_OK});
    start();
    EXPECT_TRUE(boxes().empty()) << "said with the entry's own";
    EXPECT_TRUE(!app->font || !app->font->isTextured());
    frame(0);
    EXPECT_TRUE(mainScene()->entered) << "the game itself does not need the font";
    ASSERT_EQ(boxes().size(), 1u);
    const std::string& text = boxes()[0].text;
    EXPECT_EQ(text.rfind("Error Loading DAT File\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("images/font.png (the game's font; the window's own is used): missing"), std::string::npos)
        << text;
}

bool isPicture(const std::string& name) {
    for (const char* type : {".jpg", ".png", ".tga"})
        if (name.size() > 4 && name.compare(name.size() - 4, 4, type) == 0) return true;
    return false;
}

size_t occurrences(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// Pictures that are there but cannot be decoded: none shows a box of its
// own; after the difficulty dialog one box names them, each once, on
// standard error too, and the game is played without them.
TEST_F(Game, BrokenPicturesAreNamedOnceInOneBoxAfterTheDialog) {
    std::vector<fixtures::ZipEntry> entries = standinEntries();
    std::vector<std::string> pictures;
    for (fixtures::ZipEntry& e : entries)
        if (isPicture(e.name)) {
            e.data = std::vector<uint8_t>(512, 0x55);
            pictures.push_back(e.name);
        }
    ASSERT_GT(pictures.size(), 20u);
    useArchive(entries);
    size_t boxesAtDialog = 100;
    pf::headless::scriptDialog([&](pf::WindowHandle dialog) {
        boxesAtDialog = boxes().size();
        EXPECT_TRUE(pf::headless::pressDialogItem(dialog, 1001));
        EXPECT_TRUE(pf::headless::pressDialogItem(dialog, 1));
    });
    pf::headless::scriptBoxAnswers({pf::ID_OK});
    testing::internal::CaptureStderr();
    start();
    frame(0);
    const std::string err = testing::internal::GetCapturedStderr();
    MainScene* scene = mainScene();
    ASSERT_TRUE(scene->entered);
    EXPECT_EQ(boxesAtDialog, 0u);
    ASSERT_EQ(boxes().size(), 1u);
    const std::string& text = boxes()[0].text;
    EXPECT_NE(text.find("Parts of " + archive + " cannot be used"), std::string::npos) << text;
    EXPECT_NE(text.find("textures/skybox/sky_bw_medium.jpg: Not a JPEG file"), std::string::npos) << text;
    EXPECT_NE(text.find("images/font.png (the game's font"), std::string::npos) << text;
    // Of the title pictures the one rolled is tried.
    size_t titles = 0;
    for (const std::string& name : pictures) {
        if (name.find("TitleScreen") != std::string::npos) {
            titles += occurrences(err, name);
            continue;
        }
        EXPECT_EQ(occurrences(err, name), 1u) << name << "\n" << err;
    }
    EXPECT_EQ(titles, 1u) << err;
    EXPECT_TRUE(scene->missingEntries.empty()) << "broken is not missing: " << scene->missingEntries[0];
    EXPECT_EQ(scene->sky, nullptr);
    for (int i = 0; i < 5; ++i) frame(0.05);
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(Game, OfTwoLevelsTheFirstInArchiveOrderLoads) {
    std::vector<fixtures::ZipEntry> entries = {{"maps/room.bsp.old", roomLevel(true), false}};
    for (const fixtures::ZipEntry& e : standinEntries()) entries.push_back(e);
    useArchive(entries);
    start();
    ASSERT_NE(gMapNames[0], nullptr);
    EXPECT_STREQ(gMapNames[0], "maps/room.bsp.old") << "a name that holds \".bsp\" anywhere counts";
    EXPECT_EQ(gMapCount, 1);
    frame(0);
    MainScene* scene = mainScene();
    ASSERT_EQ(app->currentScene(), scene);
    EXPECT_TRUE(scene->entered);
    ASSERT_NE(scene->level, nullptr);
    ASSERT_EQ(scene->level->playerStarts.count, 1);
    const M3tVectorf at = scene->level->playerStarts.data[0];
    EXPECT_FLOAT_EQ(gPlayerPos.x, at.x);
    EXPECT_FLOAT_EQ(gPlayerPos.z, at.z);
    EXPECT_NE(gPlayerPos.x, 511.0f);
}

TEST_F(Game, ALevelWithoutAStartPutsThePlayerAtHome) {
    std::vector<fixtures::ZipEntry> entries = standinEntries();
    for (fixtures::ZipEntry& e : entries)
        if (e.name == "maps/kob_full_map.bsp") e.data = roomLevel(false);
    useArchive(entries);
    start();
    frame(0);
    MainScene* scene = mainScene();
    ASSERT_TRUE(scene->entered);
    EXPECT_EQ(scene->level->playerStarts.count, 0);
    EXPECT_FLOAT_EQ(gPlayerPos.x, 511);
    EXPECT_FLOAT_EQ(gPlayerPos.y, 0);
    EXPECT_FLOAT_EQ(gPlayerPos.z, -1279);
    EXPECT_FLOAT_EQ(gPendingEvent.position.z, -1279);
}

TEST_F(Game, AMissingAlphaPictureDropsOnlyItsCrosshair) {
    const std::string alpha = "images/crosshairs/cross_alpha_20_64p.jpg";
    useArchive(without(standinEntries(), alpha));
    start();
    frame(0);
    MainScene* scene = mainScene();
    ASSERT_TRUE(scene->entered);
    EXPECT_EQ(scene->missingEntries, std::vector<std::string>{alpha});
    EXPECT_EQ(scene->crosshairs[1], nullptr);
    EXPECT_EQ(scene->crosshairTextures[1], nullptr);
    for (int i : {0, 2, 3, 4, 5}) EXPECT_NE(scene->crosshairs[i], nullptr) << i;
    for (int i = 0; i < 5; ++i) frame(0.05);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Entries the reader can never find are passed over, and a name that fills
// the walk's buffer is read terminated.
TEST_F(Game, OverlongEntryNamesArePassedOver) {
    const std::string longName = std::string(300, 'a') + ".bsp";
    std::vector<fixtures::ZipEntry> entries = {{longName, roomLevel(true), false}};
    for (const fixtures::ZipEntry& e : standinEntries()) entries.push_back(e);
    useArchive(entries);
    start();
    ASSERT_NE(gMapNames[0], nullptr);
    EXPECT_STREQ(gMapNames[0], "maps/kob_full_map.bsp");
}

// ---- starts that fail ----------------------------------------------------------

struct ArchiveCase {
    const char* name;
    std::function<void(const test::TempFolder& folder)> make;  // Kob_Draxo.pk3 in the folder
    const char* why;
};

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

const ArchiveCase kArchiveCases[] = {
    {"Missing", [](const test::TempFolder&) {}, "there is no such file"},
    {"Empty", [](const test::TempFolder& f) { writeBytes(f.file("Kob_Draxo.pk3"), ""); }, "it is empty"},
    {"NotAZip", [](const test::TempFolder& f) { writeBytes(f.file("Kob_Draxo.pk3"), "not an archive\n"); },
     "it is not a ZIP archive, or it is cut short"},
    {"Truncated",
     [](const test::TempFolder& f) {
         std::ifstream in(SALLOWMERE_STANDIN_ARCHIVE, std::ios::binary);
         std::string head(200000, '\0');
         in.read(head.data(), std::streamsize(head.size()));
         writeBytes(f.file("Kob_Draxo.pk3"), head);
     },
     "it is not a ZIP archive, or it is cut short"},
    {"AFolder", [](const test::TempFolder& f) { std::filesystem::create_directory(f.file("Kob_Draxo.pk3")); },
     "it is a folder"},
    // Nothing writes to it: opening it to read would wait for ever.
    {"AFifo", [](const test::TempFolder& f) { ASSERT_EQ(::mkfifo(f.file("Kob_Draxo.pk3").c_str(), 0600), 0); },
     "it is not a file"},
    {"WorkingFolderDeleted", [](const test::TempFolder& f) { std::filesystem::remove_all(f.path()); },
     "the working folder no longer exists"},
};

class UnopenedArchive : public Game, public ::testing::WithParamInterface<ArchiveCase> {};

// One box names the archive, where it was looked for and why it did not open;
// no font box, no difficulty dialog, no empty world; the exit code says it failed.
TEST_P(UnopenedArchive, EndsTheStartWithOneBoxAndAFailedExit) {
    const ArchiveCase& c = GetParam();
    test::TempFolder place;
    ASSERT_TRUE(place.ok());
    test::WorkingFolder inside(place.path());
    ASSERT_TRUE(inside.ok());
    const std::string folder = std::filesystem::current_path().string();
    c.make(place);
    gArchiveName = "Kob_Draxo.pk3";
    scriptDifficulty(1001);
    pf::headless::scriptBoxAnswers({pf::ID_OK});
    EXPECT_EQ(WinMain(""), 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ERROR");
    EXPECT_EQ(boxes()[0].flags, unsigned(pf::BOX_OK | pf::BOX_ICONSTOP));
    const std::string& text = boxes()[0].text;
    EXPECT_EQ(text.rfind("Error Loading DAT File\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("Kob_Draxo.pk3"), std::string::npos) << text;
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
    if (std::string(c.name) != "WorkingFolderDeleted") {
        EXPECT_NE(text.find(folder), std::string::npos) << text;
    }
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(pf::headless::window(), nullptr) << "torn down";
}

INSTANTIATE_TEST_SUITE_P(Start, UnopenedArchive, ::testing::ValuesIn(kArchiveCases),
                         [](const ::testing::TestParamInfo<ArchiveCase>& info) { return info.param.name; });

struct DataCase {
    const char* name;
    std::function<std::vector<fixtures::ZipEntry>()> entries;
    std::vector<std::string> named;  // what the box says, each in it
    int dialogs;                     // runs of the difficulty dialog before the box
};

std::vector<fixtures::ZipEntry> withEntry(const std::string& name, std::vector<uint8_t> bytes) {
    std::vector<fixtures::ZipEntry> entries = standinEntries();
    for (fixtures::ZipEntry& e : entries)
        if (e.name == name) e.data = std::move(bytes);
    return entries;
}

const DataCase kDataCases[] = {
    // No level entry at all: the built-in path is looked for and named, before the dialog.
    {"NoLevel",
     [] { return without(standinEntries(), "maps/kob_full_map.bsp"); },
     {"Missing from", "maps/kob_full_map.bsp"},
     0},
    {"CorruptLevel",
     [] { return withEntry("maps/kob_full_map.bsp", std::vector<uint8_t>(4096, 0x55)); },
     {"holds maps/kob_full_map.bsp, but it cannot be loaded"},
     1},
    {"NoBodies",
     [] { return without(without(standinEntries(), "models/man/man.mdl"), "models/draxo/draxo.mdl"); },
     {"Missing from", "models/man/man.mdl", "models/draxo/draxo.mdl"},
     0},
    {"BrokenBody",
     [] { return withEntry("models/woman/woman.mdl", {'?'}); },
     {"holds models/woman/woman.mdl, but it cannot be loaded"},
     1},
    // Both said in the one box.
    {"NoFontNorLevel",
     [] { return without(without(standinEntries(), "maps/kob_full_map.bsp"), "images/font.png"); },
     {"Missing from", "maps/kob_full_map.bsp", "images/font.png (the game's font; the window's own is used): missing"},
     0},
    // Flat bytes that inflate a thousandfold are refused before they are inflated.
    {"LevelInflatingPastItsRatio",
     [] {
         std::vector<fixtures::ZipEntry> entries = withEntry("maps/kob_full_map.bsp", std::vector<uint8_t>(20u << 20));
         for (fixtures::ZipEntry& e : entries) e.compress = e.name == "maps/kob_full_map.bsp";
         return entries;
     },
     {"holds maps/kob_full_map.bsp, but it cannot be loaded: it would inflate to 20,971,520 bytes"},
     1},
};

class UnbuiltGame : public Game, public ::testing::WithParamInterface<DataCase> {};

// The archive opens but the game cannot be built from it: one box names the
// archive and the entries, and the program ends with a failed exit, whether
// the game was entered from the set-up or from the first frame.
TEST_P(UnbuiltGame, EndsWithOneBoxNamingTheEntries) {
    const DataCase& c = GetParam();
    useArchive(c.entries());
    gArchiveName = archive.c_str();
    scriptDifficulty(1001);
    pf::headless::scriptBoxAnswers({pf::ID_OK});
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinMain(""), 1);
    testing::internal::GetCapturedStderr();
    gArchiveName = "Kob_Draxo.pk3";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "ERROR");
    const std::string& text = boxes()[0].text;
    EXPECT_NE(text.find("variant.pk3"), std::string::npos) << text;
    for (const std::string& name : c.named) EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_EQ(dialogRuns, c.dialogs);
    EXPECT_EQ(pf::headless::window(), nullptr);
}

// The window closed while the box is open ends the program as well, still as a failure.
TEST_F(Game, ClosingTheWindowOverTheBoxStillFails) {
    useArchive(withEntry("maps/kob_full_map.bsp", std::vector<uint8_t>(4096, 0x55)));
    gArchiveName = archive.c_str();
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) { pf::postQuitMessage(0); });
    EXPECT_EQ(WinMain(""), 1);
    gArchiveName = "Kob_Draxo.pk3";
    EXPECT_EQ(boxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Start, UnbuiltGame, ::testing::ValuesIn(kDataCases),
                         [](const ::testing::TestParamInfo<DataCase>& info) { return info.param.name; });

// A texture or a body's skin without its picture is drawn without it and is
// named once on the missing line, however many faces, models or bodies show it.
TEST_F(Game, ATextureOrSkinWithoutAPictureIsNamedOnce) {
    const std::vector<std::string> absent = {"textures/kob_draxo/town_wall.jpg", "models/pistol/blackmetal.jpg",
                                             "models/player/player.jpg", "models/woman/woman.jpg"};
    std::vector<fixtures::ZipEntry> entries = standinEntries();
    for (const std::string& name : absent) entries = without(entries, name);
    useArchive(entries);
    start();
    testing::internal::CaptureStderr();
    frame(0);
    const std::string err = testing::internal::GetCapturedStderr();
    MainScene* scene = mainScene();
    ASSERT_TRUE(scene->entered);
    EXPECT_EQ(scene->missingEntries,
              (std::vector<std::string>{"textures/kob_draxo/town_wall", "models/player/player.jpg",
                                        "models/pistol/blackmetal.jpg", "models/woman/woman.jpg"}));
    const std::string line = "missing from " + archive +
                             ": textures/kob_draxo/town_wall models/player/player.jpg models/pistol/blackmetal.jpg "
                             "models/woman/woman.jpg\n";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find("town_wall", err.find(line) + line.size()), std::string::npos) << err;
    EXPECT_TRUE(boxes().empty());
}

// A quit asked for while the difficulty dialog is open (a signal, the window
// closed) answers it as Escape and builds nothing more; the loop then ends
// at once, a normal end.
TEST_F(Game, AQuitDuringTheDifficultyDialogEndsTheStartCleanly) {
    pf::headless::scriptDialog([this](pf::WindowHandle) {
        ++dialogRuns;
        pf::postQuitMessage(0);
    });
    start();
    frame(0);
    MainScene* scene = mainScene();
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_FALSE(scene->entered);
    EXPECT_TRUE(scene->failure.empty());
    EXPECT_EQ(scene->level, nullptr) << "nothing more is built";
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(runFrameLoop(app), 0);
}

}  // namespace
