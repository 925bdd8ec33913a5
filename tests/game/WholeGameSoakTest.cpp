// Whole games on the headless backend and the build's stand-in archive, the
// player at the keys and the mouse: the real main scene with its 200
// characters, frames of 0.05 to 0.099 s with the wall clock in step, every
// frame checked (tests/game/WholeGameChecks.h). A game lasts until it ends or
// its days are played; the question at its end is asked once and answered
// with play on, and Escape and Yes close it.
//
// One game day on each difficulty by default (the player goes to bed from
// 19:00); SALLOWMERE_SOAK_DAYS=10 plays
// ten (a game that ends early is followed by a new one) and prints the run's
// figures. SALLOWMERE_SOAK_SEED=N shifts the game's random numbers and the
// frame lengths, for runs on other seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIBarman.h"
#include "ai/AIDraxo.h"
#include "ai/AIPoliceman.h"
#include "ai/AIRelaxedWoman.h"
#include "ai/AISkinhead.h"
#include "ai/AIWalkingMan.h"
#include "ai/AIWorkingDrinkingMan.h"
#include "ai/AIWorkingWoman.h"
#include "core/GLFrame.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "game/ProgramState.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "platform/Memory.h"
#include "platform/MessageBox.h"
#include "tests/game/MemoryTally.h"
#include "tests/game/WholeGameChecks.h"
#include "tests/game/WholeGamePlayer.h"
#include "tests/gamekit/Frames.h"
#include "town/GameState.h"

namespace {

using pf::headless::boxes;

const char* kindOf(AIHuman* h) {
    if (dynamic_cast<AIDraxo*>(h)) return "Draxo";
    if (dynamic_cast<AIBarman*>(h)) return "barman";
    if (dynamic_cast<AIPoliceman*>(h)) return "policeman";
    if (dynamic_cast<AISkinhead*>(h)) return "skinhead";
    if (dynamic_cast<AIRelaxedWoman*>(h)) return "relaxed woman";
    if (dynamic_cast<AIWorkingWoman*>(h)) return "working woman";
    if (dynamic_cast<AIWorkingDrinkingMan*>(h)) return "working man";
    if (dynamic_cast<AIWalkingMan*>(h)) return "walking man";
    return "other";
}

// The shift of the seeds; 0 plays the default run.
unsigned soakSeed() {
    const char* shift = std::getenv("SALLOWMERE_SOAK_SEED");
    return shift ? unsigned(std::strtoul(shift, nullptr, 10)) : 0u;
}

int soakDays() {
    const char* days = std::getenv("SALLOWMERE_SOAK_DAYS");
    const int n = days ? std::atoi(days) : 1;
    return n > 0 ? n : 1;
}

// The end question the frame loop's table gives for the flags.
std::pair<std::string, std::string> expectedQuestion() {
    if (gAntagonistDead && gPlayerDead) return {"     GAME OVER", "Both you and Draxo are dead. Do you wish to quit?"};
    if (gAntagonistDead && gAntagonistKilledBySkinhead)
        return {"     YOU WIN!", "Draxo got killed by a skinhead.  Do you wish to quit?"};
    if (gAntagonistDead && gAntagonistKilledByPolice)
        return {"     YOU WIN!", "Draxo got killed by police.  Do you wish to quit?"};
    if (gAntagonistDead) return {"     YOU WIN!", "You killed Draxo!  Do you wish to quit?"};
    return {"     GAME OVER", "You got killed. Do you wish to quit?"};
}

// What the player's weapons did, read from the game as it happened.
struct Deeds {
    int pistolsBought = 0, clipsBought = 0, shots = 0, reloads = 0, loots = 0, shotsAtDraxo = 0;
    int lastClip = 0, lastAmmo = 0, lastMoney = 0;
    bool hadPistol = false, reloading = false;

    void after() {
        const bool spent = gPlayerMoney < lastMoney;
        if (gHasPistol && !hadPistol) ++(spent ? pistolsBought : loots);
        if (gPistolAmmo > lastAmmo && spent) ++clipsBought;
        if (gReloading && !reloading) ++reloads;
        if (gPistolClip < lastClip && !gReloading) shots += lastClip - gPistolClip;
        hadPistol = gHasPistol, reloading = gReloading;
        lastClip = gPistolClip, lastAmmo = gPistolAmmo, lastMoney = gPlayerMoney;
    }
    void add(const Deeds& d) {
        pistolsBought += d.pistolsBought, clipsBought += d.clipsBought, shots += d.shots;
        reloads += d.reloads, loots += d.loots, shotsAtDraxo += d.shotsAtDraxo;
    }
};

struct Figures {
    long frames = 0;
    double gameSeconds = 0;
    int days = 0, games = 0, arrests = 0, policeReports = 0;
    std::map<std::string, int> deaths;
    std::vector<std::string> ends;
    std::vector<memtally::Sample> memoryByDay;  // early in each game day after the first
    std::vector<int> memoryGame;                // the game each of them was taken in
    TownPlayer::Tally tally;
    Deeds deeds;
    int armedDays = 0;  // game days begun with a pistol and rounds
};

struct SoakCase {
    int radio;
    int difficulty;
};

class WholeGameSoak : public ::testing::TestWithParam<SoakCase> {
protected:
    Kob_Draxo* app = nullptr;
    gamekit::FrameClock clock;
    uint32_t frameRoll = 12345;
    int questions = 0;

    void SetUp() override {
        // The software GL driver rasterises on a thread of its own unless told
        // not to, and that thread can still be unlocking a finished frame's
        // fence when the main thread, which saw the fence count complete, has
        // freed it: a 4-byte write into a freed block, which on a loaded
        // machine corrupted the heap once in tens of ten-day runs. Rasterising
        // on the calling thread leaves no such thread. The driver reads this
        // when the process makes its first context.
        setenv("LP_NUM_THREADS", "0", 1);
        gElapsedTime = 0;
        gLastCounter = 0;
        // The scene seeds its random numbers from the wall clock as it enters.
        const unsigned seed = soakSeed();
        pf::headless::advanceWallClock(int64_t(seed));
        frameRoll += seed;
    }
    void TearDown() override {
        if (app) close();
    }
    void start() {
        // The allocator set as the program sets it at its start.
        pf::keepFreedMemory();
        resetProgramState();
        const int radio = GetParam().radio;
        pf::headless::scriptDialog([radio](pf::WindowHandle dialog) {
            EXPECT_TRUE(pf::headless::pressDialogItem(dialog, radio));
            EXPECT_TRUE(pf::headless::pressDialogItem(dialog, 1));
        });
        // The end question is answered with neither yes nor no: play goes on.
        pf::headless::setUnscriptedBoxHandler([this](const pf::headless::BoxRecord&) { ++questions; });
        gArchiveName = SALLOWMERE_STANDIN_ARCHIVE;
        app = makeApplication();
        app->width = app->displayWidth = 320;
        app->height = app->displayHeight = 240;
        ASSERT_TRUE(app->createWindow());
    }
    void close() {
        app->shutdown();
        app->killWindow();
        delete app;
        app = nullptr;
        gArchiveName = "Kob_Draxo.pk3";
    }
    // The next frame's length, 0.05 to 0.099 s.
    float nextFrameTime() {
        frameRoll = frameRoll * 1103515245u + 12345u;
        return 0.05f + float((frameRoll >> 16) % 50) / 1000.0f;
    }
    void frame(double dt) { clock.frame(app, dt); }
    MainScene* mainScene() { return dynamic_cast<MainScene*>(app->scenes.at(1)); }

    // One game, until it ends (and half a minute after) or its days are played.
    void playGame(int days, Figures& fig, TownPlayer::Memory& memory);
};

void WholeGameSoak::playGame(int days, Figures& fig, TownPlayer::Memory& memory) {
    ASSERT_NO_FATAL_FAILURE(start());
    frame(0);
    MainScene* scene = mainScene();
    ASSERT_TRUE(scene && scene->entered && app->currentScene() == scene);
    ASSERT_EQ(gDifficulty, GetParam().difficulty);
    ++fig.games;
    SceneChecks checks(*app, *scene);
    TownPlayer::Wants wants;
    wants.arrest = fig.arrests == 0;
    wants.draxo = fig.deeds.shotsAtDraxo == 0;
    wants.work = fig.tally.workDays == 0;
    // A run of one day (ctest's) ends in the evening, as the player goes to bed.
    if (days == 1) wants.bedHour = 19;
    // The arrest in the run's last days; armed for Draxo, on its last afternoon.
    wants.misdeedDay = std::max(1, days - fig.days - 1);
    wants.lastDay = std::max(1, days - fig.days);
    TownPlayer player(*app, *scene, wants, memory);
    std::map<AIHuman*, int> policeStates;
    const size_t boxesBefore = boxes().size();
    questions = 0;
    int endedAtFrame = -1, day = gDay;
    long sampleAt = -1;
    bool arrested = false;
    Deeds deeds;
    bool wasDead = false;
    const bool trace = std::getenv("SALLOWMERE_SOAK_TRACE") != nullptr;
    for (long n = 0;; ++n) {
        const float dt = nextFrameTime();
        player.input(dt);
        frame(dt);
        ++fig.frames;
        fig.gameSeconds += dt;
        checks.check(fig.gameSeconds, dt, fig.frames);
        const int shotsBefore = deeds.shots;
        deeds.after();
        if (deeds.shots > shotsBefore && player.aimedAt() && player.aimedAt() == static_cast<AIHuman*>(gAntagonist))
            deeds.shotsAtDraxo += deeds.shots - shotsBefore;
        if (trace && gPlayerDead && !wasDead) {
            // Who stood where the last shot came from.
            const char* by = "nobody";
            float nearest = 1e30f;
            for (HumanList& list : scene->humans)
                for (int i = 0; i < list.count; ++i)
                    if (AIHuman* h = list.data[i]) {
                        const float d = AIHuman::groundDistanceSquared(h->position, gLastShotAtPlayer);
                        if (d < nearest) nearest = d, by = h->name;
                    }
            std::printf(
                "the player killed on day %d %02d:%02d at %.0f, %.0f (district %d), shot from %.0f, %.0f by %s\n", gDay,
                gHour, gMinute, gPlayerPos.x, gPlayerPos.z, gPlayerDistrict, gLastShotAtPlayer.x, gLastShotAtPlayer.z,
                by);
        }
        wasDead = gPlayerDead;
        if (gBeingArrested && !arrested) ++fig.arrests;
        arrested = gBeingArrested;
        for (AIPoliceman* p : scene->policemen) {
            if (!p) continue;
            int& before = policeStates[p];
            if (p->state == AIPoliceman::STATE_TO_REPORT && before != AIPoliceman::STATE_TO_REPORT) ++fig.policeReports;
            before = p->state;
        }
        if (day < 1) {
            day = gDay;
        } else if (gDay > day) {
            day = gDay;
            ++fig.days;
            if (gHasPistol && gPistolAmmo + gPistolClip > 0 && !gPlayerDead) ++fig.armedDays;
            sampleAt = n + 100;
        }
        // A while into the day, away from the night's jump.
        if (n == sampleAt) {
            fig.memoryByDay.push_back(memtally::sample());
            fig.memoryGame.push_back(fig.games);
        }
        if (trace && n % 400 == 0)
            std::printf(
                "day %d %02d:%02d at %.0f, %.0f: %s, energy %d, money %d, pistol %d (%d + %d); Draxo in %d, state %d\n",
                gDay, gHour, gMinute, gPlayerPos.x, gPlayerPos.z, player.doing().c_str(), gPlayerEnergy, gPlayerMoney,
                gHasPistol, gPistolClip, gPistolAmmo, gAntagonist ? gAntagonist->district : -1,
                gAntagonist ? gAntagonist->state : -1);
        if (endedAtFrame < 0 && questions > 0) {
            endedAtFrame = int(n);
            ASSERT_EQ(boxes().size(), boxesBefore + 1);
            const auto [caption, text] = expectedQuestion();
            EXPECT_EQ(boxes().back().caption, caption);
            EXPECT_EQ(boxes().back().text, text);
            fig.ends.push_back(text + " (day " + std::to_string(gDay) + " " + std::to_string(gHour) + ":" +
                               std::to_string(gMinute) + ")");
        }
        const bool over = endedAtFrame >= 0 && n - endedAtFrame > 400;
        if (over || fig.days >= days) break;
        if (!app->running) break;
        if (HasFatalFailure()) return;
    }
    EXPECT_LE(questions, 1) << "the end question is asked once";
    if (endedAtFrame < 0) fig.ends.push_back("played on to day " + std::to_string(gDay));
    for (const std::string& f : checks.faults()) ADD_FAILURE() << f;
    for (HumanList& list : scene->humans)
        for (int i = 0; i < list.count; ++i)
            if (list.data[i] && list.data[i]->dead) ++fig.deaths[kindOf(list.data[i])];
    if (gPlayerDead) ++fig.deaths["the player"];
    fig.tally.add(player.tally());
    fig.deeds.add(deeds);

    // Escape and Yes end the loop.
    pf::headless::scriptBoxAnswers({pf::ID_YES});
    pf::headless::postMessage(pf::MSG_KEYDOWN, pf::VK_ESCAPE, 0);
    frame(0.05);
    EXPECT_FALSE(app->running);
    EXPECT_EQ(boxes().back().caption, "Game Paused");
    close();
}

TEST_P(WholeGameSoak, PlaysTheTownDayByDay) {
    const int days = soakDays();
    Figures fig;
    TownPlayer::Memory memory;
    const auto began = std::chrono::steady_clock::now();
    while (fig.days < days && !HasFatalFailure()) {
        const int before = fig.days;
        playGame(days, fig, memory);
        // A game that ended within its first day counts as one.
        if (fig.days == before) ++fig.days;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    std::printf("difficulty %d, seed %u: %d game days in %d games, %ld frames, %.0f s of game time, %.1f s wall\n",
                GetParam().difficulty, soakSeed(), fig.days, fig.games, fig.frames, fig.gameSeconds, wall);
    std::printf(
        "  police reports %d, arrests %d; player: %d work days, %d pub visits (%d offers), %d trips, %d sleeps, "
        "%d errands given up of %d; %d times away from Draxo\n",
        fig.policeReports, fig.arrests, fig.tally.workDays, fig.tally.pubVisits, fig.tally.offersSeen, fig.tally.trips,
        fig.tally.sleeps, fig.tally.stuck, fig.tally.errands, fig.tally.escapes);
    std::printf(
        "  bribes %d; pistols bought %d, found %d; clips bought %d; shots %d (at Draxo %d); reloads %d; %d days "
        "begun armed; %d passers-by wounded; %d bodies searched\n",
        fig.tally.bribes, fig.deeds.pistolsBought, fig.deeds.loots, fig.deeds.clipsBought, fig.deeds.shots,
        fig.deeds.shotsAtDraxo, fig.deeds.reloads, fig.armedDays, fig.tally.misdeeds, fig.tally.loots);
    std::printf("  deaths:");
    for (const auto& [kind, n] : fig.deaths) std::printf(" %s %d;", kind.c_str(), n);
    std::printf("\n  ends:");
    for (const std::string& e : fig.ends) std::printf(" [%s]", e.c_str());
    std::printf("\n  memory by day from day 2, KiB:\n    %-22s", "in game");
    for (int g : fig.memoryGame) std::printf(" %d", g);
    std::printf("\n");
    const std::pair<const char*, long memtally::Sample::*> rows[] = {
        {"resident", &memtally::Sample::resident},
        {"anonymous", &memtally::Sample::anonymous},
        {"the driver's scenes", &memtally::Sample::driverScenes},
        {"heap in use", &memtally::Sample::heapInUse},
        {"own C++ heap", &memtally::Sample::ownHeap}};
    for (const auto& [name, field] : rows) {
        std::printf("    %-22s", name);
        for (const memtally::Sample& m : fig.memoryByDay) std::printf(" %ld", m.*field);
        std::printf("\n");
    }
    std::printf("    %-22s", "anonymous less scenes");
    for (const memtally::Sample& m : fig.memoryByDay) std::printf(" %ld", m.game());
    std::printf("\n");

    // Ten days are enough, on every difficulty, for a pistol (bought, or
    // found on a body), a filled clip, shots at Draxo and an arrest: the
    // rules of weapons, reloads and police are then played, not only the town's.
    if (days >= 10) {
        EXPECT_GE(fig.deeds.pistolsBought + fig.deeds.loots, 1) << "no pistol bought or found";
        EXPECT_GE(fig.deeds.reloads, 1) << "never reloaded";
        EXPECT_GE(fig.deeds.shots, 1) << "never fired";
        EXPECT_GE(fig.deeds.shotsAtDraxo, 1) << "never fired at Draxo";
        EXPECT_GE(fig.arrests, 1) << "never arrested";
    }

    // Memory stays put from the second game day on, in each game. A new game
    // here is a new application in the same process, which the program never
    // makes: the libraries keep a MiB or two from the first one (the game's
    // own heap is back where it began). The sanitizers keep freed
    // blocks in quarantine and replace the allocator the counting needs, so
    // only the plain build can say.
    if (memtally::counting()) {
        std::map<int, std::pair<long, long>> range;  // per game: the lowest and the highest
        for (size_t i = 0; i < fig.memoryByDay.size(); ++i) {
            const long m = fig.memoryByDay[i].game();
            auto [it, first] = range.emplace(fig.memoryGame[i], std::make_pair(m, m));
            if (!first) it->second = {std::min(it->second.first, m), std::max(it->second.second, m)};
        }
        for (const auto& [game, lohi] : range)
            EXPECT_LE(double(lohi.second), double(lohi.first) * 1.05)
                << "anonymous resident size, less the driver's binned scenes, grew from day 2 on in game " << game;
    }
}

std::string difficultyName(const ::testing::TestParamInfo<SoakCase>& info) {
    static const char* const names[] = {"Easy", "Normal", "Hard"};
    return names[info.param.difficulty];
}

INSTANTIATE_TEST_SUITE_P(Difficulty, WholeGameSoak,
                         ::testing::Values(SoakCase{1000, 0}, SoakCase{1001, 1}, SoakCase{1002, 2}), difficultyName);

}  // namespace
