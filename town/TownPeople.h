// The town's furniture and inhabitants as data: the venues, the pubs and
// every character with its name, district, cells and class arguments.
#pragma once
#include <cstdint>

#include "town/TownGraph.h"

struct SpotSite {
    int district;
    TownCell cell;
};

struct PubSite {
    TownCell cell;
    int shift;
};

struct BarmanEntry {
    const char* name;
    int district, pub, kind;
};

// Working women and working drinking men: home, work and (for the men) pub.
struct WorkerEntry {
    const char* name;
    int district;
    TownCell home, work;
    bool drinks;  // a working drinking man, else a working woman
    int pub;
};

struct WalkerEntry {
    const char* name;
    int district;
    TownCell home;
    bool fixedRoute;
    int endDistrict;
    TownCell end;
    int pub;
};

struct WomanEntry {
    const char* name;
    TownCell home;
    int spotGroup;
};

struct SkinheadEntry {
    char name[16];
    int district;
    TownCell cell;
    int spotGroup, pub, gun;
    int gang;  // -1: none
};

struct PolicemanEntry {
    const char* name;
    int district;
    TownCell post;
    bool fast;
    float offset;
};

extern const SpotSite kSpotSites[10];
extern const PubSite kPubSites[4][3];
extern const TownCell kIndoorCell;  // district 1
extern const BarmanEntry kBarmen[12];
extern const WorkerEntry kWorkers0[18], kWorkers2[9];
extern const WalkerEntry kWalkers0[21], kWalkers1[6], kWalkers2[10], kRoamingWalkers[28];
extern const PolicemanEntry kPolicemen[9];

// The relaxed women of district 1, "RW1_1" to "RW1_26".
constexpr int kRelaxedWomen = 26;
WomanEntry relaxedWoman(int index, char (&name)[16]);

// The skinheads of district 2 (20) and of district 3 (40), in creation order.
void districtSkinheads(SkinheadEntry (&district2)[20], SkinheadEntry (&district3)[40]);

// The sells-weapons flags of the twelve pubs for a difficulty, drawn with pf::rand.
void drawSellsWeapons(int difficulty, uint8_t flags[4][3]);

// Draxo's start in district 2 for a roll r of 1 to 100.
struct DraxoStart {
    TownCell cell;
    int index;
};
DraxoStart draxoStart(int r);
