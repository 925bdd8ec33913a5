// Peopling the town: the graph, venues, pubs, the lists, the registry, the
// body prototypes and the characters, and taking them down at the exit.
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
#include "core/Dice.h"
#include "core/GLApp.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/IndoorSpots.h"
#include "town/PubRecord.h"
#include "town/SpotGroup.h"
#include "town/TownGraph.h"
#include "town/TownPeople.h"
#include "world/BotLoader.h"
#include "world/GLBot.h"
#include "world/GLWorld.h"

namespace {

// Builds the town's shared places and its characters, and takes both down again. What is lent out
// comes before those who borrow it: pubs, spot groups, lists and population are made first,
// because the characters' constructors are handed pointers to them. Each character wears its own
// copy of a prototype body and is entered in one list. The teardown deletes characters through
// those lists, so other pointers to them are only borrowed and are cleared afterwards.
enum Body { kMan, kWoman, kBarman, kPoliceman, kSkinhead, kDraxo };

}  // namespace

bool MainScene::peopleTown(GLApp* app) {
    buildTownGraph();
    for (int i = 0; i < 10; ++i)
        spotGroups[i] = new SpotGroup(level, kSpotSites[i].district, kSpotSites[i].cell.column, kSpotSites[i].cell.row);
    uint8_t sells[4][3];
    drawSellsWeapons(gDifficulty, sells);
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 3; ++p) {
            const PubSite& s = kPubSites[d][p];
            pubs[d][p] = new PubRecord(d, p, sells[d][p], s.cell.column, s.cell.row, s.shift);
        }
    indoorSpots = new IndoorSpots(1, kIndoorCell.column, kIndoorCell.row);
    // Set before the first character is made, since each one is handed this array and through it
    // can reach people added later.
    for (int i = 0; i < kHumanLists; ++i) lists[i] = &humans[i];
    population = new AIPopulation(app);

    // A character copies its class's body: without every one the town cannot be made.
    {
        DRZipFile zip(gArchiveName);
        zip.attachPictureLog(&pictures);
        for (int i = 0; i < 6; ++i) {
            // Slot i must hold the body that Body value i stands for, so kBodyNames has to keep
            // the enum's order: copy(kSkinhead) takes bodies[4].
            bodies[i] = loadBot(zip, kBodyNames[i], false);
            if (!bodies[i]) return unreadable(kBodyNames[i], zip.refusal().empty() ? nullptr : zip.refusal().c_str());
            for (const std::string& skin : missingBodySkins(zip, kBodyNames[i])) missing(skin.c_str());
        }
    }

    GLWorld* world = app->world;
    auto place = [&](AIHuman* human, int list) {
        // The world gets the body and the list gets the character, so the two are freed in
        // different places. Without a world the character is still listed.
        if (world && human->body) world->addObject(human->body);
        human->showBody();
        humans[list].add(human);
    };
    auto copy = [&](int kind) { return new GLBot(*bodies[kind]); };
    auto worker = [&](const WorkerEntry& e) {
        if (!e.drinks) {
            place(new AIWorkingWoman(level, copy(kWoman), e.name, e.district, e.home.column, e.home.row, e.work.column,
                                     e.work.row, population, lists),
                  e.district);
            return;
        }
        place(new AIWorkingDrinkingMan(level, copy(kMan), e.name, e.district, e.home.column, e.home.row, e.work.column,
                                       e.work.row, pubs[e.district][e.pub], population, lists),
              e.district);
    };
    // The list is passed apart from the entry's district, because roaming walkers have a district
    // of their own but belong in kRoamingList.
    auto walker = [&](const WalkerEntry& e, int list) {
        place(new AIWalkingMan(level, copy(kMan), e.name, e.district, e.home.column, e.home.row, e.fixedRoute,
                               e.endDistrict, e.end.column, e.end.row, pubs[e.district], e.pub, population, lists),
              list);
    };
    SkinheadEntry skinheads2[20], skinheads3[40];
    // Both arrays are walked to their ends below, so this call has to fill all 20 and all 40
    // entries.
    districtSkinheads(skinheads2, skinheads3);
    auto skinhead = [&](const SkinheadEntry& e) {
        auto* s =
            new AISkinhead(level, copy(kSkinhead), e.name, e.district, e.cell.column, e.cell.row, hunterFlash,
                           population, spotGroups[e.spotGroup], pubs[e.district], e.pub, skinheadGuns[e.gun], lists);
        place(s, e.district);
        if (e.district == 2) {
            district2Skinheads.push_back(s);
        } else {
            // Gangs are looked at only outside district 2, and a negative number means he joins
            // none.
            if (e.gang >= 0) gSkinheadGangs[e.gang].add(s);
            district3Skinheads.push_back(s);
        }
    };

    auto barmen = [&](int d) {
        for (int p = 0; p < 3; ++p) {
            // The table holds three rows a district, in district order: district 2 with p = 1
            // reads row 7. The pub comes from the row's own e.pub, not from p.
            const BarmanEntry& e = kBarmen[d * 3 + p];
            auto* b = new AIBarman(level, copy(kBarman), e.name, d, pubs[d][e.pub], population, lists, e.kind);
            place(b, d);
            gBarmen[d][e.pub] = b;
        }
    };
    barmen(0);
    for (const WorkerEntry& e : kWorkers0) worker(e);
    for (const WalkerEntry& e : kWalkers0) walker(e, 0);
    barmen(1);
    for (int i = 0; i < kRelaxedWomen; ++i) {
        char name[16];
        const WomanEntry e = relaxedWoman(i, name);
        place(new AIRelaxedWoman(level, copy(kWoman), e.name, 1, e.home.column, e.home.row, spotGroups[e.spotGroup],
                                 indoorSpots, population, lists),
              1);
    }
    for (const WalkerEntry& e : kWalkers1) walker(e, 1);
    barmen(2);
    for (const WorkerEntry& e : kWorkers2) worker(e);
    for (const SkinheadEntry& e : skinheads2) skinhead(e);
    for (const WalkerEntry& e : kWalkers2) walker(e, 2);
    barmen(3);
    for (const SkinheadEntry& e : skinheads3) skinhead(e);
    for (const WalkerEntry& e : kRoamingWalkers) walker(e, kRoamingList);
    for (int i = 0; i < 9; ++i) {
        const PolicemanEntry& e = kPolicemen[i];
        policemen[i] = new AIPoliceman(level, copy(kPoliceman), e.name, e.district, e.post.column, e.post.row,
                                       hunterFlash, population, lists, e.fast, e.offset);
        place(policemen[i], kRoamingList);
        if (i % 3 == 2) {
            // Waits for the second man, since both must exist. With i at 2, 5 and 8 this pairs 1
            // with 2, 4 with 5 and 7 with 8, while 0, 3 and 6 get no partner here.
            policemen[i - 1]->setPartner(policemen[i]);
            policemen[i]->setPartner(policemen[i - 1]);
        }
    }
    const DraxoStart start = draxoStart(roll100());
    draxo = new AIDraxo(level, copy(kDraxo), "Draxo", 2, start.cell.column, start.cell.row, start.index, hunterFlash,
                        population, lists, pubs);
    // He starts in district 2 yet goes into the roaming list, where pickUpFromBodies expects to
    // find him.
    place(draxo, kRoamingList);
    gAntagonist = draxo;
    return true;
}

void MainScene::unpeopleTown() {
    for (HumanList& list : humans) {
        for (int i = 0; i < list.count; ++i) {
            delete list.data[i];  // the world owns and has released the bodies
        }
        list.clear();
    }
    for (auto& district : gBarmen)
        for (AIBarman*& barman : district) barman = nullptr;
    for (auto& gang : gSkinheadGangs) gang.count = 0;
    // Compared while draxo still holds his address; after the next line the test would no longer
    // recognise him.
    if (gAntagonist == draxo) gAntagonist = nullptr;
    draxo = nullptr;
    for (AIPoliceman*& p : policemen) p = nullptr;
    district2Skinheads.clear();
    district3Skinheads.clear();
    // The prototypes were never given to the world, only their copies were, so they are deleted
    // here.
    for (GLBot*& body : bodies) {
        delete body;
        body = nullptr;
    }
    // The shared objects go after the characters that were handed pointers to them.
    delete population;
    population = nullptr;
    for (HumanList*& list : lists) list = nullptr;
    delete indoorSpots;
    indoorSpots = nullptr;
    for (auto& district : pubs)
        for (PubRecord*& pub : district) {
            delete pub;
            pub = nullptr;
        }
    for (SpotGroup*& group : spotGroups) {
        delete group;
        group = nullptr;
    }
}
