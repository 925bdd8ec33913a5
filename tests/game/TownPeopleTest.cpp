// The peopled town: the venue and character tables, the draws, and a whole
// entry on the stand-in archive with its lists, registry, gangs and bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/AIBarman.h"
#include "ai/AIDraxo.h"
#include "ai/AIPoliceman.h"
#include "ai/AIPopulation.h"
#include "ai/AIRelaxedWoman.h"
#include "ai/AISkinhead.h"
#include "ai/AIWalkingMan.h"
#include "ai/AIWorkingDrinkingMan.h"
#include "ai/AIWorkingWoman.h"
#include "core/DRZipFile.h"
#include "core/GLFrame.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "game/ProgramState.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "platform/Random.h"
#include "tests/support/ArchiveEntries.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"
#include "town/GameState.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"
#include "town/TownPeople.h"
#include "world/GLBone.h"
#include "world/GLWorld.h"

namespace {

// ---- the tables and draws -----------------------------------------------------

struct SellsCase {
    // Passed straight to drawSellsWeapons. The cases use 0 for easy, 1 for normal and 2 for hard,
    // and -1 and 5 to show that a value out of range gives the hard result.
    int difficulty;
    // The values rand is to return, in the order the draw asks for them, one per district. The
    // hard cases list two significant draws, because hard leaves districts 2 and 3 without a
    // selling pub.
    std::vector<int> script;
    // Expected result by district, then pub; 1 marks a pub that sells. Easy names the pub left
    // out, so a draw of 10 gives (10 % 30) / 10 = 1 and the row {1, 0, 1}.
    uint8_t flags[4][3];
};

class SellsWeapons : public ::testing::TestWithParam<SellsCase> {};

TEST_P(SellsWeapons, FollowTheDrawsByDifficulty) {
    const SellsCase& c = GetParam();
    // The script has to be in place before the draw. Its order counts too: {48, 49} and {49, 48}
    // swap which of the first two districts gets pub 0.
    pf::scriptRandom(c.script);
    // Left uninitialised on purpose of the check: the loop below reads all twelve entries, so
    // drawSellsWeapons must write the zeros as well as the ones.
    uint8_t flags[4][3];
    drawSellsWeapons(c.difficulty, flags);
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 3; ++p) EXPECT_EQ(flags[d][p], c.flags[d][p]) << "district " << d << " pub " << p;
    // Replaces the script with an empty one, so that values meant for this case are not carried
    // into the next test.
    pf::scriptRandom({});
}

// Draws are rand values: easy takes (r % 30) / 10, normal and hard r % 100 + 1
// for districts 0 and 1 (48 gives 49, 49 gives 50).
INSTANTIATE_TEST_SUITE_P(Draws, SellsWeapons,
                         ::testing::Values(SellsCase{0, {0, 10, 29, 30}, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 1}}},
                                           SellsCase{1, {48, 49, 15, 29}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}}},
                                           SellsCase{1, {49, 48, 0, 0}, {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
                                           SellsCase{2, {99, 99, 0, 0}, {{0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}},
                                           SellsCase{2, {0, 0}, {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
                                           // out of range plays hard
                                           SellsCase{-1, {99, 0}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
                                           SellsCase{5, {0, 99}, {{1, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}}));

// Checks both sides of each band edge for a roll of 1 to 100: 33 still gives the first start and
// 34 the second, 66 still the second and 67 the third. Moving a band means moving these pairs with
// it.
TEST(DraxoStart, RollPicksCellAndStartIndex) {
    struct Case {
        int r, column, row, index;
    } cases[] = {{1, 6, 4, 0}, {33, 6, 4, 0}, {34, 8, 2, 1}, {66, 8, 2, 1}, {67, 9, 4, 2}, {100, 9, 4, 2}};
    for (const Case& c : cases) {
        const DraxoStart s = draxoStart(c.r);
        EXPECT_EQ(s.cell.column, c.column) << c.r;
        EXPECT_EQ(s.cell.row, c.row) << c.r;
        EXPECT_EQ(s.index, c.index) << c.r;
    }
}

// Gathers the cells named by the people tables as (district, cell) pairs and looks each one up in
// the graph. A cell edited in a table to a spot with no building shows up here with its
// coordinates, before a whole entry is run.
TEST(TownTables, EveryNamedCellHasItsBuildingPlace) {
    // The lookups at the end read the graph, so it must be built first.
    buildTownGraph();
    std::vector<std::pair<int, TownCell>> cells;
    // A barman's entry holds no cell of its own; it names a district and a pub, and the cell comes
    // from the pub table.
    for (const BarmanEntry& e : kBarmen) cells.push_back({e.district, kPubSites[e.district][e.pub].cell});
    for (const WorkerEntry& e : kWorkers0) cells.insert(cells.end(), {{e.district, e.home}, {e.district, e.work}});
    for (const WorkerEntry& e : kWorkers2) cells.insert(cells.end(), {{e.district, e.home}, {e.district, e.work}});
    for (const WalkerEntry& e : kWalkers0) cells.push_back({e.district, e.home});
    for (const WalkerEntry& e : kWalkers1) cells.push_back({e.district, e.home});
    for (const WalkerEntry& e : kWalkers2) cells.push_back({e.district, e.home});
    // A roaming walker's end has its own district, which may differ from the home's, so the two
    // cells are paired separately.
    for (const WalkerEntry& e : kRoamingWalkers)
        cells.insert(cells.end(), {{e.district, e.home}, {e.endDistrict, e.end}});
    // The women come from a function, not a table. It also writes a name into the buffer, which is
    // not used here; their homes are looked up in district 1.
    for (int i = 0; i < kRelaxedWomen; ++i) {
        char name[16];
        cells.push_back({1, relaxedWoman(i, name).home});
    }
    SkinheadEntry two[20], three[40];
    districtSkinheads(two, three);
    for (const SkinheadEntry& e : two) cells.push_back({e.district, e.cell});
    for (const SkinheadEntry& e : three) cells.push_back({e.district, e.cell});
    for (const PolicemanEntry& e : kPolicemen) cells.push_back({e.district, e.post});
    // One roll from each band of draxoStart: 1, 50 and 100 give the cells (6, 4), (8, 2) and (9,
    // 4), looked up in district 2.
    for (int r : {1, 50, 100}) cells.push_back({2, draxoStart(r).cell});
    for (const auto& [d, cell] : cells)
        EXPECT_NE(AIHuman::cellPlace(d, cell.column, cell.row), nullptr)
            << "district " << d << " (" << cell.column << ", " << cell.row << ")";
}

// District 3 is filled in runs of five: five names, then the same five again with the suffix _2.
// The sampled rows put S3_n at index n + 5 * (n / 5) and its double five later, so S3_9 is at 9 +
// 5 = 14 and S3_9_2 at 19.
TEST(TownTables, SkinheadNamesGunsAndGangs) {
    SkinheadEntry two[20], three[40];
    districtSkinheads(two, three);
    EXPECT_STREQ(two[0].name, "S2_1");
    EXPECT_STREQ(two[19].name, "S2_20");
    // In district 2 the gun number is simply the index, while the names count from 1: S2_1 has gun
    // 0.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(two[i].gun, i);
    struct Row {
        int index;
        const char* name;
        // In the sampled rows a first-run skinhead's gun is the number in his name and his
        // double's is 20 more: S3_11_2 has 11 + 20 = 31. A gang of -1 means he belongs to none.
        int column, row, spot, pub, gun, gang;
    } rows[] = {{0, "S3_0", 1, 7, 2, 1, 0, 1},       {4, "S3_4", 1, 9, 2, 1, 4, 1},
                {5, "S3_0_2", 1, 7, 2, 1, 20, 1},    {14, "S3_9", 5, 4, 1, 2, 9, 2},
                {19, "S3_9_2", 5, 4, 1, 2, 29, 2},   {22, "S3_12", 5, 9, 0, 0, 12, 0},
                {26, "S3_11_2", 5, 7, 0, 1, 31, 0},  {34, "S3_19", 1, 4, 3, 2, 19, -1},
                {35, "S3_15_2", 1, 2, 3, 1, 35, -1}, {39, "S3_19_2", 1, 4, 3, 2, 39, -1}};
    for (const Row& r : rows) {
        const SkinheadEntry& e = three[r.index];
        EXPECT_STREQ(e.name, r.name);
        EXPECT_EQ(e.cell.column, r.column) << r.name;
        EXPECT_EQ(e.cell.row, r.row) << r.name;
        EXPECT_EQ(e.spotGroup, r.spot) << r.name;
        EXPECT_EQ(e.pub, r.pub) << r.name;
        EXPECT_EQ(e.gun, r.gun) << r.name;
        EXPECT_EQ(e.gang, r.gang) << r.name;
    }
}

// ---- a whole entry ----------------------------------------------------------------

class PeopledTown : public ::testing::Test {
protected:
    // Empty until enter() builds it, so TearDown has to allow for a test that never got that far.
    std::unique_ptr<Kob_Draxo> app;
    test::TempFolder folder;
    // A test may point this at another archive, but only before it calls enter(), which hands the
    // name to the program.
    std::string archive = SALLOWMERE_STANDIN_ARCHIVE;

    // The program keeps its state in globals, so each test begins by resetting it together with
    // the clock values. The dialog script set here is only a default; a test can replace it before
    // calling enter().
    void SetUp() override {
        resetProgramState();
        gElapsedTime = 0;
        gLastCounter = 0;
        pf::headless::scriptDialog([](pf::WindowHandle) {});  // Escape: normal
    }
    // The scene is shut down while the window still exists, then the window goes, and only then
    // the application object.
    void TearDown() override {
        if (app) {
            app->shutdown();
            app->killWindow();
            app.reset();
        }
        // The name was set from a string owned by this fixture, so it is put back before that
        // string is destroyed.
        gArchiveName = "Kob_Draxo.pk3";
    }
    // Builds the application, opens its window and runs frames until the main scene has had its
    // chance to enter. It returns null if the window can't be made or scene 1 is not a MainScene.
    // A failed entry still returns the scene, so callers must check entered as well.
    MainScene* enter() {
        gArchiveName = archive.c_str();
        app.reset(makeApplication());
        app->width = app->displayWidth = 320;
        app->height = app->displayHeight = 240;
        if (!app->createWindow()) return nullptr;
        pf::headless::advanceSeconds(0);
        uintptr_t last = 0;
        // The swap count is compared with its value from before the loop, because it need not
        // start at zero. The first new swap ends the wait, and the limit of 64 passes keeps an
        // entry that never draws from hanging the test.
        const int swaps = pf::headless::swapCount();
        for (int i = 0; i < 64 && pf::headless::swapCount() == swaps; ++i)
            if (!framePass(app.get(), last)) break;
        return dynamic_cast<MainScene*>(app->scenes.at(1));
    }
};

// Indexed like scene->bodies and the wearing counts; used only to name the kind in a failure
// message.
const char* const kBodyFiles[6] = {"man", "woman", "barman", "policeman", "skinhead", "draxo"};

// Gives the short tag used in the expected tables. A dynamic_cast also succeeds for a base class,
// so a kind that derives from another must be asked for before it. A new kind without a line here
// comes back as its base's tag or as "?".
std::string kindOf(AIHuman* h) {
    if (dynamic_cast<AIDraxo*>(h)) return "Draxo";
    if (dynamic_cast<AIBarman*>(h)) return "B";
    if (dynamic_cast<AIRelaxedWoman*>(h)) return "RW";
    if (dynamic_cast<AIPoliceman*>(h)) return "P";
    if (dynamic_cast<AISkinhead*>(h)) return "S";
    if (dynamic_cast<AIWorkingDrinkingMan*>(h)) return "WDM";
    if (dynamic_cast<AIWalkingMan*>(h)) return "WM";
    if (dynamic_cast<AIWorkingWoman*>(h)) return "WW";
    return "?";
}

TEST_F(PeopledTown, ListsRegistryGangsAndBodies) {
    MainScene* scene = enter();
    ASSERT_TRUE(scene && scene->entered);
    // One map per list, and the comparison is exact, so an extra kind fails just like a wrong
    // number. The totals are 42, 35, 42, 43 and 38, which makes 200 people.
    const std::map<std::string, int> kinds[kHumanLists] = {{{"B", 3}, {"WW", 10}, {"WDM", 8}, {"WM", 21}},
                                                           {{"B", 3}, {"RW", 26}, {"WM", 6}},
                                                           {{"B", 3}, {"WW", 4}, {"WDM", 5}, {"S", 20}, {"WM", 10}},
                                                           {{"B", 3}, {"S", 40}},
                                                           {{"WM", 28}, {"P", 9}, {"Draxo", 1}}};
    // Kept outside the loop over the lists, so it catches a human entered in two lists as well as
    // one entered twice in the same list.
    std::set<AIHuman*> seen;
    const GLWorld* world = app->world;
    for (int l = 0; l < kHumanLists; ++l) {
        std::map<std::string, int> counted;
        for (int i = 0; i < scene->humans[l].count; ++i) {
            AIHuman* h = scene->humans[l].data[i];
            ASSERT_NE(h, nullptr);
            EXPECT_TRUE(seen.insert(h).second) << h->name << " in two lists";
            ++counted[kindOf(h)];
            ASSERT_NE(h->body, nullptr) << h->name;
            // A body may stand among the opaque or the transparent objects, so both are counted
            // together. The sum must be exactly 1: 0 would mean a body never added to the world, 2
            // one added twice.
            int inWorld = 0;
            for (const auto* objects : {&world->opaqueObjects, &world->transparentObjects})
                for (int k = 0; k < objects->count; ++k) inWorld += objects->data[k] == h->body;
            EXPECT_EQ(inWorld, 1) << h->name;
            // A human must have his own copy; one given the prototype itself would share it with
            // the next of his kind.
            for (GLBot* prototype : scene->bodies) EXPECT_NE(static_cast<GLBot*>(h->body), prototype);
            // Below kRoamingList the list number is the district. From there on no particular
            // district is asked for, so the value is compared with itself.
            EXPECT_EQ(h->district, l < kRoamingList ? l : h->district);
        }
        EXPECT_EQ(counted, kinds[l]) << "list " << l;
    }
    // Names in creation order at the list boundaries.
    EXPECT_STREQ(scene->humans[0].data[3]->name, "WW0_2");
    EXPECT_STREQ(scene->humans[0].data[6]->name, "WDM0_4");
    EXPECT_STREQ(scene->humans[1].data[28]->name, "RW1_26");
    // The indexes follow from the counts above. In list 2 three barmen and four women come first,
    // so the men start at 3 + 4 = 7, the skinheads at 7 + 5 = 12 and the walkers at 12 + 20 = 32.
    EXPECT_STREQ(scene->humans[2].data[7]->name, "WDM2_1");
    EXPECT_STREQ(scene->humans[2].data[12]->name, "S2_1");
    EXPECT_STREQ(scene->humans[2].data[32]->name, "WML2_1");
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(std::string(gBarmen[d][p]->name), "Barman" + std::to_string(d) + "_" + std::to_string(p));
    // The last two of the 28 roaming walkers have the same name, so a name can't serve as a unique
    // key. The nine policemen follow, which puts Draxo at 28 + 9 = 37.
    EXPECT_STREQ(scene->humans[4].data[26]->name, "WM3_6");
    EXPECT_STREQ(scene->humans[4].data[27]->name, "WM3_6");
    EXPECT_STREQ(scene->humans[4].data[37]->name, "Draxo");

    // Hunters: the nine policemen in creation order, then Draxo.
    const AIPopulation& reg = *scene->population;
    // A fatal check, because the lines below index the hunters up to 9.
    ASSERT_EQ(reg.hunters.count(), 10);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(reg.hunters[i], scene->policemen[i]);
        EXPECT_STREQ(scene->policemen[i]->name, kPolicemen[i].name);
        EXPECT_EQ(scene->policemen[i]->district, kPolicemen[i].district);
    }
    EXPECT_EQ(reg.hunters[9], scene->draxo);
    EXPECT_EQ(gAntagonist, scene->draxo);
    EXPECT_EQ(scene->draxo->district, 2);
    // The registry's groups agree with the lists: 14 working women and 13 working, drinking men
    // make 27.
    EXPECT_EQ(reg.workers.count(), 27);
    EXPECT_EQ(reg.barmen.count(), 12);
    // Women are counted across kinds, 14 working and 26 relaxed, so the working ones are in two
    // registry groups at once.
    EXPECT_EQ(reg.women.count(), 40);
    // This equals the 65 walking men, 26 relaxed women and 60 skinheads together.
    EXPECT_EQ(reg.pedestrians.count(), 151);

    // District 2 and 3 skinheads and the gangs; runs 7 and 8 in none.
    ASSERT_EQ(scene->district2Skinheads.size(), 20u);
    ASSERT_EQ(scene->district3Skinheads.size(), 40u);
    EXPECT_STREQ(scene->district3Skinheads[39]->name, "S3_19_2");
    // Gang numbers don't follow the names: gang 0 starts at S3_10, gang 1 at S3_0 and gang 2 at
    // S3_5. Each has two runs of five, so the last member is a double with the suffix _2.
    const char* gangFirst[3] = {"S3_10", "S3_0", "S3_5"};
    const char* gangLast[3] = {"S3_14_2", "S3_4_2", "S3_9_2"};
    for (int g = 0; g < 3; ++g) {
        ASSERT_EQ(gSkinheadGangs[g].count, 10) << g;
        EXPECT_STREQ(gSkinheadGangs[g][0]->name, gangFirst[g]);
        EXPECT_STREQ(gSkinheadGangs[g][9]->name, gangLast[g]);
    }

    // Each pub record stands in its district at its place.
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 3; ++p) ASSERT_NE(scene->pubs[d][p], nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_NE(scene->spotGroups[i], nullptr);
    EXPECT_NE(scene->indoorSpots, nullptr);
}

// Each kind wears its own prototype: the copies share its bone.
TEST_F(PeopledTown, EveryKindWearsItsPrototype) {
    MainScene* scene = enter();
    ASSERT_TRUE(scene && scene->entered);
    const std::map<std::string, int> prototypeOf = {{"WM", 0}, {"WDM", 0}, {"WW", 1}, {"RW", 1},
                                                    {"B", 2},  {"P", 3},   {"S", 4},  {"Draxo", 5}};
    // The prototypes' bones must differ from one another first; otherwise a shared bone below
    // would not prove which prototype a body was copied from.
    std::set<const GLBone*> bones;
    for (GLBot* prototype : scene->bodies) {
        ASSERT_NE(prototype, nullptr);
        EXPECT_TRUE(bones.insert(prototype->bone).second) << "two prototypes share a bone";
    }
    int wearing[6] = {};
    for (const HumanList& list : scene->humans)
        for (int i = 0; i < list.count; ++i) {
            AIHuman* h = list.data[i];
            // Using at() makes an unknown tag such as "?" throw instead of quietly counting as
            // kind 0.
            const int k = prototypeOf.at(kindOf(h));
            ASSERT_NE(h->body, nullptr);
            // Compares pointers, not contents: the copy has to refer to the very same bone object
            // as its prototype.
            EXPECT_EQ(h->body->bone, scene->bodies[k]->bone) << h->name;
            ++wearing[k];
        }
    // These are the list totals by body: 65 walking and 13 working men share the man's body, 78 in
    // all, and 14 working and 26 relaxed women the woman's.
    const int expected[6] = {78, 40, 12, 9, 60, 1};  // man, woman, barman, policeman, skinhead, Draxo
    for (int k = 0; k < 6; ++k) EXPECT_EQ(wearing[k], expected[k]) << kBodyFiles[k];
}

// A whole entry with every draw the same value v: the pubs' flags, the
// barmen's first attitudes by difficulty and Draxo's start follow.
struct EntryCase {
    int radio;  // the difficulty dialog's button
    int difficulty;
    // Returned for every random draw of the entry, so the pubs and Draxo's roll depend on the same
    // number.
    int draw;
    uint8_t sells[4][3];
    const char* attitudes[4];  // per district, pubs 0 to 2: F friend, N neutral, H hostile, D Draxo's friend
    int column, row, start;
};

class PeopledEntry : public PeopledTown, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PeopledEntry, DrawsAndAttitudesThroughTheEntry) {
    const EntryCase& c = GetParam();
    // Replaces the default script from SetUp: it picks the difficulty's button, then presses item
    // 1 to close the dialog.
    pf::headless::scriptDialog([&c](pf::WindowHandle dialog) {
        EXPECT_TRUE(pf::headless::pressDialogItem(dialog, c.radio));
        EXPECT_TRUE(pf::headless::pressDialogItem(dialog, 1));
    });
    // One value repeated often enough to last the whole entry, whatever else draws besides the
    // pubs and Draxo.
    pf::scriptRandom(std::vector<int>(40000, c.draw));
    MainScene* scene = enter();
    // Cleared straight after the entry and before the first fatal check, so a failure can't leave
    // the script behind.
    pf::scriptRandom({});
    ASSERT_TRUE(scene && scene->entered);
    ASSERT_EQ(gDifficulty, c.difficulty);
    // The attitude number is used as an index here, so the order of the letters must match it: 0
    // friend, 1 neutral, 2 hostile, 3 Draxo's friend.
    const char letters[] = "FNHD";
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(scene->pubs[d][p]->sellsWeapons, c.sells[d][p]) << "district " << d << " pub " << p;
            ASSERT_NE(gBarmen[d][p], nullptr);
            EXPECT_EQ(letters[gBarmen[d][p]->attitude], c.attitudes[d][p]) << "district " << d << " pub " << p;
            // The barman must point at the record the scene holds, not at another one for the same
            // pub.
            EXPECT_EQ(gBarmen[d][p]->pub, scene->pubs[d][p]);
        }
    AIDraxo* draxo = scene->draxo;
    ASSERT_NE(draxo, nullptr);
    EXPECT_EQ(draxo->homeColumn, c.column);
    EXPECT_EQ(draxo->homeRow, c.row);
    const int r = c.draw % 100 + 1;
    // The same roll also picks one of two rooms, split at 50. A draw of 33 gives r = 34, start 1
    // and room 0; a draw of 65 gives r = 66, still start 1 but room 1.
    EXPECT_EQ(draxo->houseRoom, gAntagonistStartPlaces[c.start][r >= 50 ? 1 : 0]);
}

// Easy: every pub but (v % 30) / 10; normal and hard districts 0 and 1 by
// r = v % 100 + 1 (pub 0 below 50, else pub 1 or 2); normal 2 and 3 pub
// (v % 30) / 10, hard none. Draxo by r: up to 33, up to 66, above.
INSTANTIATE_TEST_SUITE_P(
    Difficulties, PeopledEntry,
    ::testing::Values(
        EntryCase{1000, 0, 32, {{0, 1, 1}, {0, 1, 1}, {0, 1, 1}, {0, 1, 1}}, {"FFF", "FNF", "NHH", "FNF"}, 6, 4, 0},
        EntryCase{1001, 1, 33, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {"FFN", "NHN", "HDD", "NHN"}, 8, 2, 1},
        EntryCase{1001, 1, 65, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}}, {"FFN", "NHN", "HDD", "NHN"}, 8, 2, 1},
        EntryCase{1002, 2, 66, {{0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}, {"NNH", "HDH", "DDD", "HDH"}, 9, 4, 2}));

TEST_F(PeopledTown, AnArchiveWithoutABodyDefinitionStopsTheEntry) {
    std::vector<fixtures::ZipEntry> entries;
    {
        DRZipFile zip(SALLOWMERE_STANDIN_ARCHIVE);
        for (const std::string& name : test::entryNames(zip)) {
            if (name == "models/skinhead/skinhead.mdl" || !zip.readEntry(name.c_str())) continue;
            // The bytes are copied into a vector of their own before the entry is closed, since
            // the archive object goes on to read the next entry.
            entries.push_back({name, std::vector<uint8_t>(zip.entryData, zip.entryData + zip.entrySize), false});
            zip.closeEntry(true);
        }
    }
    archive = folder.file("noskinhead.pk3");
    ASSERT_TRUE(fixtures::writeFile(archive, fixtures::makeZip(entries)));
    // An answer must be waiting before the entry starts, because the failure opens a message box.
    pf::headless::scriptBoxAnswers({pf::ID_OK});
    MainScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->entered);
    EXPECT_NE(scene->failure.find("models/skinhead/skinhead.mdl"), std::string::npos) << scene->failure;
    ASSERT_EQ(pf::headless::boxes().size(), 1u);
    EXPECT_NE(pf::headless::boxes()[0].text.find("models/skinhead/skinhead.mdl"), std::string::npos);
    // Counts can't be negative, so a sum of 0 means that the first and the last list are both
    // empty.
    EXPECT_EQ(scene->humans[0].count + scene->humans[4].count, 0);
}

}  // namespace
