/*
 * Supplies the town's fixed cast and sites as constant tables, and computes the rest on request:
 * the relaxed women, the skinheads, the weapon-selling pubs and Draxo's start. The tables are
 * aggregates filled by position, so the field order of the structs in TownPeople.h gives each
 * number its meaning, and cells read column before row. Pubs are numbered 0 to 2 within their
 * district. The functions keep no state between calls and write into storage the caller owns. Only
 * drawSellsWeapons draws random numbers; draxoStart is handed its roll.
 */
#include "town/TownPeople.h"

#include <cstdio>

#include "core/Dice.h"
#include "platform/Random.h"
#include "town/Difficulty.h"

// Row order matters: the spotGroup numbers given out below fall in matching ranges, 0 to 3 for the
// skinheads of district 3, 4 to 6 for the relaxed women of district 1 and 7 to 9 for the skinheads
// of district 2.
const SpotSite kSpotSites[10] = {{3, {5, 10}}, {3, {4, 5}}, {3, {0, 6}}, {3, {1, 1}}, {1, {2, 9}},
                                 {1, {5, 9}},  {1, {6, 2}}, {2, {6, 8}}, {2, {9, 6}}, {2, {8, 9}}};

// Indexed [district][pub]; for example [1][2] is cell (6, 8) with shift 33.
const PubSite kPubSites[4][3] = {{{{0, 8}, -7}, {{5, 3}, 14}, {{6, 10}, 17}},
                                 {{{1, 3}, 13}, {{6, 6}, 33}, {{6, 8}, 33}},
                                 {{{8, 7}, -7}, {{5, 5}, -20}, {{5, 2}, -19}},
                                 {{{5, 10}, 5}, {{1, 6}, -10}, {{6, 5}, 9}}};

const TownCell kIndoorCell = {6, 3};

// Sorted by district, then pub, so the row for a pub is district * 3 + pub.
const BarmanEntry kBarmen[12] = {{"Barman0_0", 0, 0, 0}, {"Barman0_1", 0, 1, 0}, {"Barman0_2", 0, 2, 1},
                                 {"Barman1_0", 1, 0, 1}, {"Barman1_1", 1, 1, 2}, {"Barman1_2", 1, 2, 1},
                                 {"Barman2_0", 2, 0, 2}, {"Barman2_1", 2, 1, 3}, {"Barman2_2", 2, 2, 3},
                                 {"Barman3_0", 3, 0, 1}, {"Barman3_1", 3, 1, 2}, {"Barman3_2", 3, 2, 1}};

namespace {
// Workplaces shared by whole groups: kWork0 by every worker of district 0, the other two by the
// women and the men of district 2.
constexpr TownCell kWork0 = {6, 8};
constexpr TownCell kWomenWork2 = {4, 5};
constexpr TownCell kMenWork2 = {4, 2};
}  // namespace

// Women and men are mixed, so drinks tells them apart, not the position. The women's pub of 0 is
// only a filler, although 0 is also a valid pub number.
const WorkerEntry kWorkers0[18] = {{"WW0_2", 0, {8, 2}, kWork0, false, 0},  {"WW0_5", 0, {2, 10}, kWork0, false, 0},
                                   {"WW0_3", 0, {7, 3}, kWork0, false, 0},  {"WDM0_4", 0, {6, 1}, kWork0, true, 2},
                                   {"WW0_4", 0, {0, 1}, kWork0, false, 0},  {"WW0_6", 0, {2, 8}, kWork0, false, 0},
                                   {"WDM0_2", 0, {7, 4}, kWork0, true, 2},  {"WW0_7", 0, {5, 4}, kWork0, false, 0},
                                   {"WW0_8", 0, {0, 6}, kWork0, false, 0},  {"WDM0_1", 0, {0, 2}, kWork0, true, 2},
                                   {"WW0_1", 0, {8, 1}, kWork0, false, 0},  {"WW0_9", 0, {0, 10}, kWork0, false, 0},
                                   {"WW0_10", 0, {4, 8}, kWork0, false, 0}, {"WDM0_3", 0, {4, 10}, kWork0, true, 2},
                                   {"WDM0_5", 0, {2, 6}, kWork0, true, 2},  {"WDM0_6", 0, {4, 6}, kWork0, true, 2},
                                   {"WDM0_7", 0, {4, 1}, kWork0, true, 2},  {"WDM0_8", 0, {4, 2}, kWork0, true, 2}};

// District 2: the four working women, then the five working drinking men.
const WorkerEntry kWorkers2[9] = {
    {"WW2_1", 2, {5, 9}, kWomenWork2, false, 0}, {"WW2_2", 2, {8, 8}, kWomenWork2, false, 0},
    {"WW2_3", 2, {6, 1}, kWomenWork2, false, 0}, {"WW2_4", 2, {6, 3}, kWomenWork2, false, 0},
    {"WDM2_1", 2, {6, 2}, kMenWork2, true, 2},   {"WDM2_2", 2, {7, 1}, kMenWork2, true, 2},
    {"WDM2_3", 2, {7, 2}, kMenWork2, true, 2},   {"WDM2_4", 2, {7, 3}, kMenWork2, true, 2},
    {"WDM2_5", 2, {7, 5}, kMenWork2, true, 2}};

// A walker without a fixed route. The end fields are zero, which also reads as cell (0, 0) of
// district 0, so fixedRoute has to be tested before they are used.
#define LOCAL(name, d, c, r, pub) \
    { name, d, {c, r}, false, 0, {0, 0}, pub }
const WalkerEntry kWalkers0[21] = {
    LOCAL("WML0_1", 0, 1, 3, 1),   LOCAL("WML0_2", 0, 1, 4, 1),  LOCAL("WML0_3", 0, 3, 3, 1),
    LOCAL("WML0_4", 0, 0, 2, 1),   LOCAL("WML0_5", 0, 5, 4, 1),  LOCAL("WML0_6", 0, 1, 3, 1),
    LOCAL("WML0_7", 0, 1, 4, 1),   LOCAL("WML0_8", 0, 3, 3, 1),  LOCAL("WML0_9", 0, 0, 2, 1),
    LOCAL("WML0_10", 0, 5, 4, 1),  LOCAL("WML0_11", 0, 0, 6, 0), LOCAL("WML0_12", 0, 0, 7, 0),
    LOCAL("WML0_13", 0, 0, 10, 0), LOCAL("WML0_14", 0, 2, 6, 0), LOCAL("WML0_15", 0, 2, 7, 0),
    LOCAL("WML0_16", 0, 2, 8, 0),  LOCAL("WML0_17", 0, 2, 9, 0), LOCAL("WML0_18", 0, 2, 10, 0),
    LOCAL("WML0_19", 0, 4, 7, 0),  LOCAL("WML0_20", 0, 4, 9, 0), LOCAL("WML0_21", 0, 4, 9, 0)};
const WalkerEntry kWalkers1[6] = {LOCAL("WML1_1", 1, 8, 6, 1),  LOCAL("WML1_2", 1, 8, 6, 1),
                                  LOCAL("WML1_3", 1, 8, 8, 1),  LOCAL("WML1_4", 1, 8, 8, 2),
                                  LOCAL("WML1_5", 1, 8, 10, 2), LOCAL("WML1_6", 1, 8, 10, 2)};
const WalkerEntry kWalkers2[10] = {
    LOCAL("WML2_1", 2, 5, 4, 1), LOCAL("WML2_2", 2, 6, 3, 1), LOCAL("WML2_3", 2, 6, 5, 1), LOCAL("WML2_4", 2, 8, 3, 1),
    LOCAL("WML2_5", 2, 8, 4, 2), LOCAL("WML2_6", 2, 8, 5, 2), LOCAL("WML2_7", 2, 7, 4, 2), LOCAL("WML2_8", 2, 7, 5, 2),
    LOCAL("WML2_9", 2, 9, 3, 2), LOCAL("WML2_10", 2, 9, 5, 2)};
#undef LOCAL

// A walker with a fixed route, from cell (c, r) of district d to cell (ec, er) of district ed.
// WM0_4, for instance, goes from (6, 1) in district 0 to (5, 10) in district 2. Every route in the
// table ends in a different district from its start.
#define ROUTE(name, d, c, r, ed, ec, er, pub) \
    { name, d, {c, r}, true, ed, {ec, er}, pub }
// The last two share the name "WM3_6".
const WalkerEntry kRoamingWalkers[28] = {
    ROUTE("WM0_2", 0, 2, 1, 3, 5, 4, 0),  ROUTE("WM0_1", 0, 0, 1, 3, 5, 9, 0),  ROUTE("WM0_3", 0, 2, 2, 3, 5, 7, 0),
    ROUTE("WM0_4", 0, 6, 1, 2, 5, 10, 1), ROUTE("WM0_5", 0, 6, 2, 2, 5, 9, 1),  ROUTE("WM0_6", 0, 8, 1, 2, 5, 4, 1),
    ROUTE("WM0_7", 0, 8, 2, 2, 6, 5, 1),  ROUTE("WM0_8", 0, 7, 4, 1, 3, 9, 2),  ROUTE("WM0_9", 0, 4, 6, 1, 3, 5, 2),
    ROUTE("WM0_10", 0, 5, 4, 1, 3, 7, 2), ROUTE("WM1_1", 1, 3, 9, 0, 2, 6, 0),  ROUTE("WM1_2", 1, 3, 3, 3, 5, 4, 1),
    ROUTE("WM1_3", 1, 3, 5, 3, 5, 9, 2),  ROUTE("WM1_4", 1, 8, 8, 2, 5, 9, 0),  ROUTE("WM1_5", 1, 8, 6, 2, 7, 9, 0),
    ROUTE("WM1_6", 1, 3, 3, 3, 5, 2, 0),  ROUTE("WM1_7", 1, 6, 10, 0, 4, 6, 2), ROUTE("WM2_1", 2, 6, 1, 3, 1, 2, 1),
    ROUTE("WM2_2", 2, 7, 1, 3, 5, 2, 1),  ROUTE("WM2_3", 2, 5, 10, 0, 6, 1, 1), ROUTE("WM2_4", 2, 5, 9, 0, 6, 2, 2),
    ROUTE("WM2_5", 2, 5, 4, 0, 8, 1, 2),  ROUTE("WM2_6", 2, 6, 5, 0, 8, 2, 2),  ROUTE("WM2_7", 2, 7, 9, 1, 8, 6, 2),
    ROUTE("WM3_1", 3, 1, 7, 0, 0, 2, 1),  ROUTE("WM3_4", 3, 5, 9, 1, 3, 5, 0),  ROUTE("WM3_6", 3, 1, 2, 2, 6, 1, 1),
    ROUTE("WM3_6", 3, 5, 2, 2, 7, 1, 2)};
#undef ROUTE

// Three per post in districts 0 to 2, with offsets 0, -30 and 40; the third of each trio is the
// one that is not fast. District 3 has none.
const PolicemanEntry kPolicemen[9] = {
    {"Policeman0", 0, {6, 6}, true, 0.0f},     {"Policeman01", 0, {6, 6}, true, -30.0f},
    {"Policeman02", 0, {6, 6}, false, 40.0f},  {"Policeman1", 1, {1, 5}, true, 0.0f},
    {"Policeman1_1", 1, {1, 5}, true, -30.0f}, {"Policeman1_2", 1, {1, 5}, false, 40.0f},
    {"Policeman2", 2, {5, 3}, true, 0.0f},     {"Policeman2_1", 2, {5, 3}, true, -30.0f},
    {"Policeman2_2", 2, {5, 3}, false, 40.0f}};

// Homes and spot groups repeat every eight women: index 25 gives "RW1_26" with 25 % 8 = 1, so home
// (3, 5) and group 6. The index must not be negative, or the remainder would fall before the
// table.
WomanEntry relaxedWoman(int index, char (&name)[16]) {
    static constexpr WomanEntry kCycle[8] = {{nullptr, {3, 3}, 6}, {nullptr, {3, 5}, 6},  {nullptr, {3, 7}, 6},
                                             {nullptr, {3, 9}, 5}, {nullptr, {6, 10}, 5}, {nullptr, {8, 6}, 4},
                                             {nullptr, {8, 8}, 4}, {nullptr, {8, 10}, 4}};
    std::snprintf(name, sizeof name, "RW1_%d", index + 1);
    WomanEntry e = kCycle[index % 8];
    // The entry points into the caller's buffer, so the buffer must outlive it, and reusing the
    // buffer for another woman renames the earlier entry too.
    e.name = name;
    return e;
}

namespace {

// Five skinheads of district 3 with consecutive numbers; cells and pubs are per member, the other
// fields hold for the whole run.
struct SkinheadRun {
    int first;    // the first name's number
    bool second;  // the "_2" run
    TownCell cells[5];
    int spotGroup;
    int pubs[5];
    int firstGun, gang;
};

constexpr TownCell kRun1[5] = {{1, 7}, {1, 7}, {1, 7}, {1, 9}, {1, 9}};
constexpr TownCell kRun3[5] = {{5, 2}, {5, 2}, {5, 2}, {5, 4}, {5, 4}};
constexpr TownCell kRun5[5] = {{5, 7}, {5, 7}, {5, 9}, {5, 9}, {5, 9}};
constexpr TownCell kRun7[5] = {{1, 2}, {1, 2}, {1, 4}, {1, 4}, {1, 4}};

SkinheadRun run(int first, bool second, const TownCell (&cells)[5], int spot, const int (&pubs)[5], int gun, int gang) {
    SkinheadRun r{first, second, {}, spot, {}, gun, gang};
    // Arrays cannot be initialised from array parameters, so both start zeroed and are copied
    // element by element.
    for (int k = 0; k < 5; ++k) {
        r.cells[k] = cells[k];
        r.pubs[k] = pubs[k];
    }
    return r;
}

}  // namespace

// Fills every element of both arrays; gun numbers start at 0 in each district, so a gun identifies
// a skinhead only together with the district.
void districtSkinheads(SkinheadEntry (&district2)[20], SkinheadEntry (&district3)[40]) {
    struct Two {
        TownCell cell;
        int spot, pub;
    };
    // The position in this table sets both name and gun: row 5 becomes "S2_6" with gun 5, cell (7,
    // 9), spot group 7 and pub 1. The last five rows reuse the cells of rows 5 to 9 with spot
    // group 9.
    static constexpr Two kTwo[20] = {{{9, 1}, 8, 1}, {{9, 2}, 8, 1},  {{8, 1}, 8, 1}, {{9, 3}, 8, 1},  {{8, 3}, 8, 1},
                                     {{7, 9}, 7, 1}, {{7, 10}, 7, 0}, {{8, 8}, 7, 0}, {{9, 9}, 7, 0},  {{9, 10}, 7, 0},
                                     {{8, 4}, 8, 1}, {{8, 5}, 8, 1},  {{9, 5}, 8, 1}, {{5, 10}, 9, 0}, {{5, 9}, 9, 0},
                                     {{7, 9}, 9, 0}, {{7, 10}, 9, 0}, {{8, 8}, 9, 0}, {{9, 9}, 9, 0},  {{9, 10}, 9, 0}};
    for (int i = 0; i < 20; ++i) {
        SkinheadEntry& e = district2[i];
        std::snprintf(e.name, sizeof e.name, "S2_%d", i + 1);
        e.district = 2;
        e.cell = kTwo[i].cell;
        e.spotGroup = kTwo[i].spot;
        e.pub = kTwo[i].pub;
        e.gun = i;
        e.gang = -1;
    }
    const int same1[5] = {1, 1, 1, 1, 1}, same2[5] = {2, 2, 2, 2, 2};
    const int pubs5[5] = {1, 1, 0, 0, 0}, pubs7[5] = {1, 1, 1, 1, 2};
    // Each run is followed by its "_2" twin, which has the same cells, spot, pubs and gang but
    // guns 20 higher. The gang is separate from the spot group: the first pair has spot 2 and gang
    // 1.
    const SkinheadRun runs[8] = {run(0, false, kRun1, 2, same1, 0, 1),    run(0, true, kRun1, 2, same1, 20, 1),
                                 run(5, false, kRun3, 1, same2, 5, 2),    run(5, true, kRun3, 1, same2, 25, 2),
                                 run(10, false, kRun5, 0, pubs5, 10, 0),  run(10, true, kRun5, 0, pubs5, 30, 0),
                                 run(15, false, kRun7, 3, pubs7, 15, -1), run(15, true, kRun7, 3, pubs7, 35, -1)};
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 5; ++k) {
            // Eight runs of five fill all 40 slots. Slot 12 is r = 2, k = 2: "S3_7" at (5, 2), gun
            // 7, gang 2. Guns cover 0 to 39 once each but do not follow the slots, as slot 5 holds
            // "S3_0_2" with gun 20.
            SkinheadEntry& e = district3[r * 5 + k];
            std::snprintf(e.name, sizeof e.name, runs[r].second ? "S3_%d_2" : "S3_%d", runs[r].first + k);
            e.district = 3;
            e.cell = runs[r].cells[k];
            e.spotGroup = runs[r].spotGroup;
            e.pub = runs[r].pubs[k];
            e.gun = runs[r].firstGun + k;
            e.gang = runs[r].gang;
        }
}

void drawSellsWeapons(int difficulty, uint8_t flags[4][3]) {
    // Cleared first because the branches below mostly set only the pubs that sell.
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 3; ++p) flags[d][p] = 0;
    const int column = difficultyColumn(difficulty);
    for (int d = 0; d < 4; ++d) {
        if (column == 0) {
            // Picks the one pub that does not sell, so two per district do. A draw of 47 leaves
            // 17, giving k = 1 and flags 1, 0, 1.
            const int k = (pf::rand() % 30) / 10;
            for (int p = 0; p < 3; ++p) flags[d][p] = p != k;
        } else if (d < 2) {
            const int r = roll100();
            // One pub sells: pub 0 on a roll under 50, otherwise pub 1 in district 0 or pub 2 in
            // district 1.
            flags[d][r < 50 ? 0 : (d == 0 ? 1 : 2)] = 1;
        } else if (column == 1) {
            // Districts 2 and 3 get one seller in column 1; in any higher column they draw nothing
            // and keep their zeros.
            flags[d][(pf::rand() % 30) / 10] = 1;
        }
    }
}

// Splits 1 to 100 into 33, 33 and 34 rolls. The index follows the house order of
// gAntagonistStartPlaces, so cells and indices must change together with that table.
DraxoStart draxoStart(int r) {
    if (r <= 33) return {{6, 4}, 0};
    if (r <= 66) return {{8, 2}, 1};
    return {{9, 4}, 2};
}
