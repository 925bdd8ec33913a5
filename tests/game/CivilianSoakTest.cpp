// The town's 118 civilians alone, built from the town tables as the scene
// builds them (bodies made in code), run for game days on the registry's
// clock with uneven frames, on the open level and on the stand-in town level,
// every frame checked from outside, three game days unless SALLOWMERE_SOAK_DAYS
// asks for another number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ai/AIHuntingHuman.h"
#include "ai/AIPopulation.h"
#include "ai/AIRelaxedWoman.h"
#include "ai/AIWalkingMan.h"
#include "ai/AIWorkingDrinkingMan.h"
#include "ai/AIWorkingWoman.h"
#include "ai/Routes.h"
#include "core/DRZipFile.h"
#include "game/ProgramState.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "tests/ai/CivilianKit.h"
#include "tests/gamekit/Humans.h"
#include "tests/gamekit/Stepper.h"
#include "tests/gamekit/TownChecks.h"
#include "tests/support/Offscreen.h"
#include "town/GameState.h"
#include "town/IndoorSpots.h"
#include "town/PubRecord.h"
#include "town/SpotGroup.h"
#include "town/TownGeometry.h"
#include "town/TownGraph.h"
#include "town/TownPeople.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"

namespace {

enum Kind { kWorkingWoman, kWorkingDrinkingMan, kRelaxedWoman, kWalkingMan, kKinds };
const char* const kKindNames[kKinds] = {"working women", "working drinking men", "relaxed women", "walking men"};

// One civilian and what the soak saw of its days.
struct Watched {
    AIHuman* human;
    Kind kind;
    Place* home;
    bool out = false;  // seen in the street since it was last home
    int outings = 0;   // came home after being out
    int workdays = 0;  // reached work (workers)
    bool atWork = false;
};

class CivilianTown {
public:
    gamekit::TownLists lists;
    AIPopulation registry{nullptr};
    std::unique_ptr<SpotGroup> squares[10];
    std::unique_ptr<PubRecord> pubs[4][3];
    PubRecord* pubTable[4][3] = {};
    std::unique_ptr<IndoorSpots> hall;
    std::vector<std::unique_ptr<GLBot>> bodies;
    std::vector<std::unique_ptr<AIHuman>> civilians;
    std::vector<Watched> watched;
    double nextService_ = 0;

    explicit CivilianTown(GLBsp* level) {
        buildTownGraph();
        for (int i = 0; i < 10; ++i)
            squares[i] = std::make_unique<SpotGroup>(level, kSpotSites[i].district, kSpotSites[i].cell.column,
                                                     kSpotSites[i].cell.row);
        for (int d = 0; d < 4; ++d)
            for (int p = 0; p < 3; ++p) {
                const PubSite& s = kPubSites[d][p];
                pubs[d][p] = std::make_unique<PubRecord>(d, p, 0, s.cell.column, s.cell.row, s.shift);
                pubTable[d][p] = pubs[d][p].get();
            }
        hall = std::make_unique<IndoorSpots>(1, kIndoorCell.column, kIndoorCell.row);

        auto body = [&] {
            bodies.push_back(civilians::codeBody());
            return bodies.back().get();
        };
        auto add = [&](AIHuman* h, Kind kind, int list) {
            civilians.emplace_back(h);
            lists.lists[list].add(h);
            watched.push_back({h, kind, h->currentPlace});
        };
        auto worker = [&](const WorkerEntry& e) {
            if (e.drinks)
                add(new AIWorkingDrinkingMan(level, body(), e.name, e.district, e.home.column, e.home.row,
                                             e.work.column, e.work.row, pubTable[e.district][e.pub], &registry,
                                             lists.all),
                    kWorkingDrinkingMan, e.district);
            else
                add(new AIWorkingWoman(level, body(), e.name, e.district, e.home.column, e.home.row, e.work.column,
                                       e.work.row, &registry, lists.all),
                    kWorkingWoman, e.district);
        };
        auto walker = [&](const WalkerEntry& e, int list) {
            add(new AIWalkingMan(level, body(), e.name, e.district, e.home.column, e.home.row, e.fixedRoute,
                                 e.endDistrict, e.end.column, e.end.row, pubTable[e.district], e.pub, &registry,
                                 lists.all),
                kWalkingMan, list);
        };
        for (const WorkerEntry& e : kWorkers0) worker(e);
        for (const WalkerEntry& e : kWalkers0) walker(e, 0);
        for (int i = 0; i < kRelaxedWomen; ++i) {
            char name[16];
            const WomanEntry e = relaxedWoman(i, name);
            add(new AIRelaxedWoman(level, body(), e.name, 1, e.home.column, e.home.row, squares[e.spotGroup].get(),
                                   hall.get(), &registry, lists.all),
                kRelaxedWoman, 1);
        }
        for (const WalkerEntry& e : kWalkers1) walker(e, 1);
        for (const WorkerEntry& e : kWorkers2) worker(e);
        for (const WalkerEntry& e : kWalkers2) walker(e, 2);
        for (const WalkerEntry& e : kRoamingWalkers) walker(e, kRoamingList);
    }

    void watch(gamekit::TownChecks& checks) {
        checks.registry = &registry;
        for (auto& s : squares) checks.squares.push_back(s.get());
        checks.halls.push_back(hall.get());
        for (auto& district : pubs)
            for (auto& p : district) checks.pubs.push_back(p.get());
    }

    // The barmen the soak leaves out: while a pub is open, one waiting seat
    // is served every 3 s.
    void serve(double elapsed) {
        if (elapsed < nextService_) return;
        nextService_ = elapsed + 3;
        for (auto& district : pubs)
            for (auto& pub : district)
                if (pub->barmanPresent) pub->releaseSeat(pub->firstOccupiedSeat());
    }

    // After every frame: who was out, who reached work, who came home.
    void observe() {
        for (Watched& w : watched) {
            AIHuman* h = w.human;
            if (h->active) w.out = true;
            const bool working = (w.kind == kWorkingWoman && h->state == AIWorkingWoman::STATE_AT_WORK) ||
                                 (w.kind == kWorkingDrinkingMan && h->state == AIWorkingDrinkingMan::STATE_AT_WORK);
            if (working && !w.atWork) ++w.workdays;
            w.atWork = working;
            const bool home = !h->active && w.home && h->currentPlace == w.home;
            if (home && w.out) {
                ++w.outings;
                w.out = false;
            }
        }
    }
};

// A seeded schedule of trouble: a player walking the streets, his shots
// heard, hits (some fatal), threats, seated men asked to move, the time jumps
// and one showdown hour.
class Trouble {
public:
    Trouble(CivilianTown& town, unsigned seed) : town_(town), draw_(seed) {}

    // The player walks the graph from building to building at a walker's pace.
    void walkPlayer(float dt) {
        if (!at_) {
            at_ = AIHuman::cellPlace(0, kWalkers0[0].home.column, kWalkers0[0].home.row);
            if (!at_) return;
            gPlayerPos.set(at_->x, 30, at_->z);
        }
        if (path_.empty()) {
            const int d = int(draw_() % 4);
            if (gRandomDestinationCounts[d] <= 0) return;
            const TownCell& c = gRandomDestinations[d][draw_() % gRandomDestinationCounts[d]];
            planRoute(at_, AIHuman::cellPlace(d, c.column, c.row), path_);
            if (path_.empty()) return;
        }
        Place* next = path_.front();
        const float dx = next->x - gPlayerPos.x, dz = next->z - gPlayerPos.z;
        const float left = std::sqrt(dx * dx + dz * dz), step = 150.0f * dt;
        if (left <= step) {
            gPlayerPos.set(next->x, 30, next->z);
            at_ = next;
            path_.pop_front();
        } else {
            gPlayerPos.set(gPlayerPos.x + dx / left * step, 30, gPlayerPos.z + dz / left * step);
        }
        gPlayerDistrict = districtAt(gPlayerPos.x, gPlayerPos.z);
    }

    // Called after every frame with the game time passed.
    void after(double elapsed) {
        if (elapsed < next_) return;
        next_ = elapsed + 2 + draw_() % 6;
        AIHuman* victim = someone();
        if (!victim) return;
        const M3tVectorf near(victim->position.x + float(int(draw_() % 601) - 300), 30,
                              victim->position.z + float(int(draw_() % 601) - 300));
        switch (draw_() % 10) {
            case 0:
            case 1:
            case 2:  // a shot of the player's
                for (AIHuman* h : everyone()) h->hearShot(near, draw_() % 2 == 0, nullptr);
                ++shots;
                break;
            case 3:
            case 4:  // a hit from near or far, the near ones may kill; a town left with a few dead
                if (deaths() >= kMostDead) break;
                victim->onHit(draw_() % 3 == 0 ? victim->position : near, true, nullptr);
                ++hits;
                break;
            case 5:
            case 6:
                threat_.position = near;
                victim->onThreatened(&threat_);
                ++threats;
                break;
            case 7:
                for (AIHuman* h : everyone()) h->askToMove();
                break;
            case 8:
                jump();
                break;
            default:
                break;
        }
        if (!showdownDone_ && elapsed > 300) {
            gShowdownStarted = 1;
            showdownHour_ = town_.registry.hour;
            showdownDone_ = true;
        }
        if (gShowdownStarted && town_.registry.hour != showdownHour_) gShowdownStarted = 0;
    }

    int shots = 0, hits = 0, threats = 0, jumps = 0;

    int deaths() const {
        int n = 0;
        for (auto& c : town_.civilians) n += c->dead;
        return n;
    }

private:
    static constexpr int kMostDead = 20;

    std::vector<AIHuman*> everyone() {
        std::vector<AIHuman*> all;
        for (auto& c : town_.civilians) all.push_back(c.get());
        return all;
    }
    AIHuman* someone() {
        for (int tries = 0; tries < 20; ++tries) {
            AIHuman* h = town_.civilians[draw_() % town_.civilians.size()].get();
            if (h->active && !h->dead) return h;
        }
        return nullptr;
    }
    void jump() {
        AIPopulation& r = town_.registry;
        switch (jumps++ % 5) {
            case 0:
                r.skipHours(2);
                break;
            case 1:
                if (r.hour < 17) r.passWorkDay();
                break;
            case 2:
                r.sleepUntil8();
                break;
            case 3:
                r.sleepUntil12();
                break;
            default:
                r.skipDays(5);
                break;
        }
    }

    CivilianTown& town_;
    std::minstd_rand draw_;
    gamekit::Journal journal_;
    gamekit::TownLists noLists_;
    gamekit::RecordingHuman threat_{journal_, "Threat", noLists_.all};
    double next_ = 30;
    Place* at_ = nullptr;
    PlaceRoute path_;
    bool showdownDone_ = false;
    int showdownHour_ = -1;
};

struct SoakFigures {
    long frames = 0;
    double seconds = 0;
};

// Game days of the town's clock: 96 steps of 10 real seconds each.
constexpr double kDaySeconds = 960;

// SALLOWMERE_SOAK_SEED shifts every soak's seed, for runs on other seeds.
unsigned soakSeed(unsigned seed) {
    const char* shift = std::getenv("SALLOWMERE_SOAK_SEED");
    return seed + (shift ? unsigned(std::strtoul(shift, nullptr, 10)) : 0u);
}

// Three game days unless SALLOWMERE_SOAK_DAYS asks for more (or fewer).
int soakDays() {
    const char* days = std::getenv("SALLOWMERE_SOAK_DAYS");
    const int n = days ? std::atoi(days) : 3;
    return n > 0 ? n : 3;
}

class CivilianSoak : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        pf::scriptRandom({});
        gDifficulty = 1;
        gPlayerPos.set(-90000, 30, -90000);  // away: nobody talks to him, nobody sees him
    }
    void TearDown() override {
        pf::scriptRandom({});
        buildTownGraph();  // the venues added places: later suites find the graph as built
    }

    // The soak: days of frames of 0.05 to 0.099 s, pubs opened at 12:00 and
    // closed at 04:00 and their waiting seats served; every fault of the checks fails the test. A calm town
    // also holds no place at 06:00 and sees everybody's day through; a
    // troubled one only keeps the checks.
    SoakFigures soak(GLBsp* level, unsigned firstSeed, int days, bool troubled = false) {
        const unsigned seed = soakSeed(firstSeed);
        pf::srand(seed);
        CivilianTown town(level);
        gamekit::TownChecks checks(town.lists.all);
        checks.level = level;
        town.watch(checks);
        gamekit::Stepper stepper(town.lists.all);
        int hour = town.registry.hour;
        stepper.clock = [&](float dt) {
            town.registry.tick(dt);
            if (town.registry.hour == hour) return;
            hour = town.registry.hour;
            if (hour == 6 && !troubled) heldAtSix += held(town);
            for (auto& district : town.pubs)
                for (auto& pub : district) {
                    if (hour == 12) pub->barmanBack();
                    if (hour == 4) pub->barmanAway();
                }
        };
        std::minstd_rand frames(seed);
        std::uniform_int_distribution<int> hundredths(50, 99);
        SoakFigures figures;
        float lowestShare = 0;
        Trouble trouble(town, seed);
        while (stepper.elapsed() < days * kDaySeconds) {
            const float dt = float(hundredths(frames)) / 1000.0f;
            stepper.frame(dt);
            town.observe();
            town.serve(stepper.elapsed());
            if (troubled) {
                trouble.walkPlayer(dt);
                trouble.after(stepper.elapsed());
            }
            checks.frame(stepper.elapsed(), dt);
            lowestShare = std::min(lowestShare, gIndoorWaitTotal);
            ++figures.frames;
            if (checks.faults.size() >= 20) break;
        }
        figures.seconds = stepper.elapsed();
        for (const std::string& f : checks.faults) ADD_FAILURE() << f;
        EXPECT_GE(lowestShare, 0.0f);
        EXPECT_EQ(heldAtSix, 0) << "square, hall or pub places in use at 06:00";
        std::printf("[soak] seed %u: %ld frames, %.0f s of game time (%d days)\n", seed, figures.frames,
                    figures.seconds, days);
        if (troubled) {
            const int dead = trouble.deaths();
            std::printf("[soak] %d shots, %d hits, %d threats, %d time jumps, %d dead\n", trouble.shots, trouble.hits,
                        trouble.threats, trouble.jumps, dead);
            return figures;
        }

        int count[kKinds] = {}, wentOut[kKinds] = {}, cameHome[kKinds] = {}, worked[kKinds] = {};
        for (const Watched& w : town.watched) {
            ++count[w.kind];
            wentOut[w.kind] += w.outings > 0 || w.out;
            cameHome[w.kind] += w.outings > 0;
            worked[w.kind] += w.workdays > 0;
            if (w.kind == kWorkingWoman || w.kind == kWorkingDrinkingMan) {
                EXPECT_GE(w.workdays, days) << w.human->name << " went to work on fewer days";
            }
            EXPECT_GE(w.outings, 1) << w.human->name << " never came home from an outing";
        }
        EXPECT_EQ(count[kWorkingWoman], 14);
        EXPECT_EQ(count[kWorkingDrinkingMan], 13);
        EXPECT_EQ(count[kRelaxedWoman], 26);
        EXPECT_EQ(count[kWalkingMan], 65);
        for (int k = 0; k < kKinds; ++k)
            std::printf("[soak] %s: %d, out %d, home again %d, at work %d\n", kKindNames[k], count[k], wentOut[k],
                        cameHome[k], worked[k]);
        return figures;
    }

    int heldAtSix = 0;

    // The squares and the hall are empty after the evening; in the closed
    // pubs nobody sits (walking men go on walking to seats all night).
    static int held(CivilianTown& town) {
        int n = 0;
        for (auto& g : town.squares)
            for (const SpotSlot& s : g->slots) n += s.occupant != nullptr;
        for (const IndoorSlot& s : town.hall->slots) n += s.occupant != nullptr;
        for (auto& district : town.pubs)
            for (auto& pub : district)
                for (const PubSeat& s : pub->seats)  // arriving at a closed pub, step 2 leaves at once
                    n += s.occupant && s.occupant->state == AICivilian::STATE_PUB_SEAT && s.occupant->step == 1;
        return n;
    }
};

// Every place the tables send a civilian to is reached from home by a route
// search, and home from it: work, the random buildings and pubs of the
// district, a fixed route's end, a woman's square and the hall.
TEST_F(CivilianSoak, EveryPlaceOfTheTablesIsReachedFromHome) {
    CivilianTown town(nullptr);
    std::vector<std::string> unreached;
    int searches = 0;
    auto both = [&](const char* who, Place* home, Place* there, const char* what) {
        ASSERT_NE(home, nullptr) << who;
        if (!there) return;  // the venues' places that the graph has not got
        PlaceRoute route;
        for (const auto& [from, to, way] : {std::tuple{home, there, "to"}, std::tuple{there, home, "from"}}) {
            ++searches;
            if (!planRoute(from, to, route)) unreached.push_back(std::string(who) + ": home " + way + " " + what);
        }
    };
    auto cell = [](int d, const TownCell& c) { return AIHuman::cellPlace(d, c.column, c.row); };
    auto district = [&](const char* who, int d, Place* home, int pub) {
        for (int i = 0; i < gRandomDestinationCounts[d]; ++i)
            both(who, home, cell(d, gRandomDestinations[d][i]), "a random building");
        for (int p = 0; p < 3; ++p)
            if (pub < 0 || p == pub)
                for (const PubSeat& seat : town.pubs[d][p]->seats) both(who, home, seat.place, "a pub seat");
    };
    std::vector<WorkerEntry> workers(std::begin(kWorkers0), std::end(kWorkers0));
    workers.insert(workers.end(), std::begin(kWorkers2), std::end(kWorkers2));
    for (const WorkerEntry& e : workers) {
        Place* home = cell(e.district, e.home);
        both(e.name, home, cell(e.district, e.work), "work");
        district(e.name, e.district, home, e.drinks ? e.pub : 3);
    }
    std::vector<WalkerEntry> walkers;
    for (const auto& [first, last] : {std::pair{std::begin(kWalkers0), std::end(kWalkers0)},
                                      {std::begin(kWalkers1), std::end(kWalkers1)},
                                      {std::begin(kWalkers2), std::end(kWalkers2)},
                                      {std::begin(kRoamingWalkers), std::end(kRoamingWalkers)}})
        walkers.insert(walkers.end(), first, last);
    for (const WalkerEntry& e : walkers) {
        Place* home = cell(e.district, e.home);
        district(e.name, e.district, home, -1);
        if (e.fixedRoute) both(e.name, home, cell(e.endDistrict, e.end), "the fixed route's end");
    }
    for (int i = 0; i < kRelaxedWomen; ++i) {
        char name[16];
        const WomanEntry e = relaxedWoman(i, name);
        Place* home = cell(1, e.home);
        for (const SpotSlot& slot : town.squares[e.spotGroup]->slots) both(name, home, slot.place, "her square");
        for (const IndoorSlot& slot : town.hall->slots) both(name, home, slot.place, "the hall");
    }
    EXPECT_GT(searches, 5000);
    for (size_t i = 0; i < unreached.size() && i < 20; ++i) ADD_FAILURE() << unreached[i];
    EXPECT_TRUE(unreached.empty()) << unreached.size() << " of " << searches << " searches";
}

// The checks themselves: each kind of fault is seen, once.
TEST_F(CivilianSoak, TheChecksSeeEachFault) {
    gamekit::TownLists lists;
    gamekit::Journal journal;
    gamekit::RecordingHuman fine(journal, "Fine", lists.all, 500, -500),
        outside(journal, "Outside", lists.all, -5, -500), twice(journal, "Twice", lists.all, 600, -600),
        lost(journal, "Lost", lists.all, 700, -700), dead(journal, "Dead", lists.all, 800, -800),
        stranger(journal, "Stranger", lists.all, 900, -900);
    lost.velocity.x = std::nanf("");
    lists.lists[0].add(&fine);
    lists.lists[0].add(&outside);
    lists.lists[1].add(&twice);
    lists.lists[kRoamingList].add(&twice);
    lists.lists[2].add(&lost);
    lists.lists[3].add(&dead);
    SpotGroup square;
    square.slots[0].occupant = &twice;
    square.slots[1].occupant = &twice;
    square.slots[2].occupant = &stranger;
    AIPopulation registry(nullptr);
    registry.addPedestrian(&dead);
    gamekit::TownChecks checks(lists.all);
    checks.registry = &registry;
    checks.squares.push_back(&square);
    dead.dead = 1;
    buildTownGraph();
    Place* a = AIHuman::cellPlace(0, kWorkers0[0].home.column, kWorkers0[0].home.row);
    Place* b = AIHuman::cellPlace(0, kWorkers0[1].home.column, kWorkers0[1].home.row);
    ASSERT_TRUE(a && b);
    twice.previousPlace = twice.currentPlace = a;
    square.slots[0].place = a;  // his while he stands there
    for (int frame = 0; frame < 4; ++frame) {
        checks.frame(frame, 0.05f);
        twice.currentPlace = b;  // a step across the district
    }
    // A civilian walking to a hall place that somebody else frees, then held
    // up in a blocked pause past its bound.
    std::unique_ptr<GLBot> body = civilians::codeBody();
    AIWorkingWoman worker(nullptr, body.get(), "Worker", 0, kWorkers0[0].home.column, kWorkers0[0].home.row,
                          kWorkers0[0].work.column, kWorkers0[0].work.row, &registry, lists.all);
    lists.lists[0].add(&worker);
    IndoorSpots hall(1, kIndoorCell.column, kIndoorCell.row);
    checks.halls.push_back(&hall);
    hall.slots[0].place = b;
    hall.slots[0].occupant = &worker;
    worker.active = 1;
    worker.route.assign({a, b});
    worker.setState(AIHuman::STATE_WALK);
    worker.step = 1;
    checks.frame(4, 0.05f);
    hall.slots[0].occupant = nullptr;
    worker.setState(AIHuman::STATE_BLOCKED);
    worker.step = 1;
    auto paused = [&] {
        for (const std::string& f : checks.faults)
            if (f.find("Worker: paused") != std::string::npos) return true;
        return false;
    };
    for (int frame = 0; frame <= 42; ++frame) checks.frame(4 + frame * 0.1, 0.1f);
    EXPECT_FALSE(paused()) << "4.2 s of a pause of up to 4";
    checks.frame(8.3, 0.1f);
    EXPECT_TRUE(paused());
    std::string all;
    for (const std::string& f : checks.faults) all += f + "\n";
    EXPECT_EQ(checks.faults.size(), 10u) << all;
    for (const char* seen :
         {"Outside: outside the town's wall", "Twice: in the lists more than once", "Twice: holds two of a square slot",
          "Lost: position, heading or velocity not finite", "Stranger: an unknown holder",
          "Dead: dead and still registered", "Twice: stepped from place", "Worker: lost its hall place to nobody",
          "Worker: paused in state 2"})
        EXPECT_NE(all.find(seen), std::string::npos) << seen << "\n" << all;
    dead.dead = 0;
    checks.frame(9, 0.05f);
    EXPECT_NE(checks.faults.back().find("Dead: dead, then alive again"), std::string::npos);
}

// The checks of the days by the registry's clock: a relaxed woman who stays
// home through the leisure hours (unless her venues were full), one who sets
// out again at night, a working woman still walking at 01:00 (unless back
// from a flight), and a hunter who walks on the spot for a minute.
TEST_F(CivilianSoak, TheDayChecksSeeWomenAndHuntersAstray) {
    gamekit::TownLists lists;
    AIPopulation registry(nullptr);
    std::vector<std::unique_ptr<GLBot>> bodies;
    auto body = [&] {
        bodies.push_back(civilians::codeBody());
        return bodies.back().get();
    };
    std::vector<std::unique_ptr<AIHuman>> people;
    auto woman = [&](const char* name) {
        char tableName[16];
        const WomanEntry e = relaxedWoman(int(people.size()), tableName);
        people.emplace_back(new AIRelaxedWoman(nullptr, body(), name, 1, e.home.column, e.home.row, nullptr, nullptr,
                                               &registry, lists.all));
        lists.lists[1].add(people.back().get());
        return people.back().get();
    };
    auto worker = [&](const char* name) {
        const WorkerEntry& e = kWorkers0[people.size() % std::size(kWorkers0)];
        people.emplace_back(new AIWorkingWoman(nullptr, body(), name, 0, e.home.column, e.home.row, e.work.column,
                                               e.work.row, &registry, lists.all));
        lists.lists[0].add(people.back().get());
        return people.back().get();
    };
    woman("Home");
    AIHuman *out = woman("Out"), *gaveUp = woman("GaveUp");
    AIHuman *walker = worker("Walker"), *fled = worker("Fled");
    AIHuntingHuman stuck(nullptr, body(), "Stuck", 0, 5, 5, nullptr, nullptr, lists.all),
        moving(nullptr, body(), "Moving", 0, 5, 6, nullptr, nullptr, lists.all);
    lists.lists[0].add(&stuck);
    lists.lists[0].add(&moving);
    stuck.active = moving.active = 1;
    stuck.state = moving.state = AIHuman::STATE_WALK;
    auto* goingOut = &static_cast<AIRelaxedWoman*>(gaveUp)->goingOut;
    gamekit::TownChecks checks(lists.all);
    checks.registry = &registry;
    // From 09:45 of day 1 to 02:00 of day 2 in frames of 1 s, the clock a step every 10.
    for (int t = 0; t < 10 * 66; ++t) {
        const int minutes = 9 * 60 + 45 + 15 * (t / 10);
        registry.day = 1 + minutes / (24 * 60);
        registry.hour = minutes / 60 % 24;
        registry.minute = minutes % 60;
        registry.realTime = float(t % 10);  // as the tick counts it
        const int hour = registry.hour;
        if (t == 30) {
            out->active = 1;  // out at 10:30, home again at 20:15
            out->state = AIHuman::STATE_WALK;
            *goingOut = 1;  // told, and every place of her venues taken
        }
        if (t == 31) *goingOut = 0;
        if (t == 420) {
            out->active = 0;
            out->state = AIRelaxedWoman::STATE_AT_HOME;
        }
        if (t == 490) out->active = 1;  // 22:00
        if (hour == 0) {
            walker->state = AIHuman::STATE_WALK;
            walker->active = 1;
            fled->state = AIHuman::STATE_FLEE;
        }
        moving.moveTo(moving.position.x + 1, moving.position.z);
        checks.frame(t, 1.0f);
    }
    std::string all;
    for (const std::string& f : checks.faults) all += f + "\n";
    for (const char* seen : {"Home: stayed home on day 1", "Out: set out from home at 22:00 on day 1",
                             "Walker: not home at 01:00 on day 2", "Stuck: stood in one spot for more than 60 s"})
        EXPECT_NE(all.find(seen), std::string::npos) << seen << "\n" << all;
    EXPECT_EQ(checks.faults.size(), 4u) << all;
}

// A sleep that moves the clock by one step only (from 11:45 to 12:00) sends
// the women home and begins a new round of the notices: a new stretch of
// leisure, though the clock moved as a tick moves it.
TEST_F(CivilianSoak, AOneStepSleepBeginsANewStretchOfLeisure) {
    gamekit::TownLists lists;
    AIPopulation registry(nullptr);
    std::unique_ptr<GLBot> body = civilians::codeBody();
    char tableName[16];
    const WomanEntry e = relaxedWoman(0, tableName);
    AIRelaxedWoman first(nullptr, body.get(), "First", 1, e.home.column, e.home.row, nullptr, nullptr, &registry,
                         lists.all);
    lists.lists[1].add(&first);
    gamekit::TownChecks checks(lists.all);
    checks.registry = &registry;
    auto at = [&](int hour, int minute, float realTime) {
        registry.hour = hour;
        registry.minute = minute;
        registry.realTime = realTime;
    };
    registry.day = 1;
    double t = 0;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) checks.frame(t += 1.0, 1.0f);
    };
    // The notices reach her, the first, within 9 s: each stretch ends sooner.
    at(11, 30, 0.0f);
    frames(1);
    at(11, 45, 0.0f);
    frames(6);
    at(12, 0, 6.0f);  // the sleep
    frames(6);
    at(14, 0, 6.0f);  // two hours skipped
    frames(1);
    EXPECT_TRUE(checks.faults.empty()) << checks.faults.front();
}

TEST_F(CivilianSoak, DaysOnTheOpenLevel) { soak(nullptr, 27, soakDays()); }

TEST_F(CivilianSoak, TroubledDaysOnTheOpenLevel) { soak(nullptr, 29, soakDays(), true); }

// The stand-in town level, loaded as the game loads it.
class CivilianSoakOnTown : public CivilianSoak {
protected:
    void SetUp() override {
        CivilianSoak::SetUp();
        ASSERT_TRUE(context.ok());
        DRZipFile zip(SALLOWMERE_STANDIN_ARCHIVE);
        level.reset(loadBsp(zip, "maps/kob_full_map.bsp", 2.5f, nullptr));
        ASSERT_NE(level, nullptr);
    }
    test::OffscreenContext context{64, 64};
    std::unique_ptr<GLBsp> level;
};

TEST_F(CivilianSoakOnTown, Days) {
    {
        // The solid check sees one standing in the town's wall.
        gamekit::TownLists lists;
        gamekit::Journal journal;
        gamekit::RecordingHuman walled(journal, "Walled", lists.all, -32, -5000);
        lists.lists[0].add(&walled);
        gamekit::TownChecks checks(lists.all);
        checks.level = level.get();
        for (int i = 0; i < 25; ++i) checks.checkSolid(0.05f);
        ASSERT_EQ(checks.faults.size(), 1u);
        EXPECT_NE(checks.faults[0].find("inside a solid brush"), std::string::npos);
    }
    soak(level.get(), 28, soakDays());
}

TEST_F(CivilianSoakOnTown, TroubledDays) { soak(level.get(), 30, soakDays(), true); }

}  // namespace
