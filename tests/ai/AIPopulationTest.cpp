#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIPopulation.h"
#include "game/ProgramState.h"
#include "platform/Random.h"
#include "tests/gamekit/Humans.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"
#include "town/Difficulty.h"
#include "town/GameState.h"

namespace {

using Lines = std::vector<std::string>;

// A character that signs someone out of the registry while it is being told.
class LeavingHuman : public gamekit::RecordingHuman {
public:
    using RecordingHuman::RecordingHuman;
    AIPopulation* town = nullptr;
    AIHuman* leaver = nullptr;  // who signs out, when told to start work or stop it

    void startWork() override {
        RecordingHuman::startWork();
        if (town && leaver) town->removeWorker(leaver);
    }
    void stopWork() override {
        RecordingHuman::stopWork();
        if (town && leaver) town->removeWorker(leaver);
    }
};

// The registry of a normal game, the window's gamma as its light, and
// recording characters that all write to one journal.
class TownClock : public ::testing::Test {
protected:
    test::OffscreenContext context{16, 16};
    std::unique_ptr<test::RendererWindow> window;
    std::unique_ptr<AIPopulation> town;
    gamekit::TownLists lists;
    gamekit::Journal journal;
    std::vector<std::unique_ptr<LeavingHuman>> humans;

    void SetUp() override {
        ASSERT_TRUE(context.ok());
        resetProgramState();
        applyDifficulty(1);
        gPlayerEnergy = gPlayerMaxEnergy;
        gPlayerHealth = gPlayerMaxHealth = 100;
        window = std::make_unique<test::RendererWindow>(16, 16);
        gGammaCopy = window->gamma;
        town = std::make_unique<AIPopulation>(window.get());
    }
    void TearDown() override { pf::scriptRandom({}); }

    LeavingHuman& human(const std::string& name) {
        humans.push_back(std::make_unique<LeavingHuman>(journal, name.c_str(), lists.all));
        humans.back()->town = town.get();
        return *humans.back();
    }
    LeavingHuman& worker(const std::string& name) {
        LeavingHuman& h = human(name);
        town->addWorker(&h);
        return h;
    }
    // One of each list: W0 worker, B0 barman, F0 woman, H0 hunter, P0 pedestrian.
    void onePerList() {
        worker("W0");
        town->addBarman(&human("B0"));
        town->addWoman(&human("F0"));
        town->addHunter(&human("H0"));
        town->addPedestrian(&human("P0"));
    }
    // The clock at the time, the next tick a step away.
    void setTime(int hour, int minute, float realTime = 0.0f) {
        town->hour = hour;
        town->minute = minute;
        town->realTime = realTime;
    }
    // The journal without the hunters' hourly notices.
    Lines notices() const {
        Lines out;
        for (const std::string& line : journal.lines)
            if (line.find("onHoursPassed") == std::string::npos) out.push_back(line);
        return out;
    }
    Lines starting(const std::string& prefix) const { return journal.starting(prefix); }
};

float ramped(int steps) {
    float g = 1.0f;
    for (int i = 0; i < steps; ++i) g *= 1.05f;
    for (int i = 0; i > steps; --i) g /= 1.05f;
    return g;
}

TEST_F(TownClock, FirstTickShowsEightOClockAndStartsWork) {
    worker("W0");
    worker("W1");
    town->addHunter(&human("H0"));
    town->addHunter(&human("H1"));
    town->tick(0.0f);
    EXPECT_EQ(gDay, 1);
    EXPECT_EQ(gHour, 8);
    EXPECT_EQ(gMinute, 0);
    EXPECT_EQ(journal.lines, (Lines{"H0.onHoursPassed(1)", "H1.onHoursPassed(1)", "W0.startWork()", "W1.startWork()"}));
    EXPECT_FLOAT_EQ(window->gamma, 1.0f / 1.05f);
    EXPECT_EQ(gPlayerEnergy, 95);
    EXPECT_EQ(gPlayerHealth, 100);
}

TEST_F(TownClock, StepsEveryTenRealSecondsDroppingTheRest) {
    town->addHunter(&human("H0"));
    town->tick(0.0f);
    journal.clear();

    // Sixteenths add up exactly: the step comes on the 160th frame.
    for (int frame = 1; frame <= 640; ++frame) {
        town->tick(1.0f / 16);
        if (frame == 159 || frame == 160) {
            EXPECT_EQ(gMinute, frame == 160 ? 15 : 0);
        }
    }
    EXPECT_EQ(gHour, 9);
    EXPECT_EQ(gMinute, 0);
    EXPECT_EQ(journal.lines, Lines{"H0.onHoursPassed(1)"});

    // 117 frames of 11/128 s make 10.05 s; a carried remainder would make
    // every later gap 116 frames.
    int last = 0, steps = 0, frame = 0;
    while (steps < 6 && frame < 2000) {
        const int before = gMinute;
        town->tick(11.0f / 128);
        ++frame;
        if (gMinute == before) continue;
        EXPECT_EQ(frame - last, 117) << "step " << steps;
        last = frame;
        ++steps;
    }
    EXPECT_EQ(steps, 6);
}

TEST_F(TownClock, DayOfNoticesAndLight) {
    onePerList();
    town->addHunter(&human("H1"));
    town->tick(0.0f);
    journal.clear();

    struct Expected {
        int hour;
        Lines lines;
    };
    const Expected events[] = {
        {12, {"B0.startWork()"}}, {20, {"H0.setDaylight(0)", "F0.endLeisure()"}},
        {4, {"B0.stopWork()"}},   {6, {"H0.setDaylight(1)"}},
        {8, {"W0.startWork()"}},
    };
    float gamma = window->gamma;
    for (int step = 1; step <= 96; ++step) {
        // One step a tick; the staggers' calls are left out below.
        town->tick(10.0f);
        const int h = gHour, m = gMinute;
        SCOPED_TRACE(std::to_string(h) + ":" + std::to_string(m));
        Lines seen;
        for (const std::string& line : notices())
            if (line != "W0.stopWork()" && line != "F0.startLeisure()") seen.push_back(line);
        Lines want;
        if (m == 0)
            for (const Expected& e : events)
                if (e.hour == h) want = e.lines;
        EXPECT_EQ(seen, want);
        EXPECT_EQ(starting("H0.onHoursPassed").size(), m == 0 ? 1u : 0u);
        EXPECT_EQ(starting("H1.onHoursPassed").size(), m == 0 ? 1u : 0u);
        if (m == 0 && (h == 10 || h == 17)) {
            EXPECT_TRUE(h == 10 ? town->womenStaggerOn : town->workerStaggerOn);
        }
        EXPECT_EQ(gDaylight, h >= 6 && h < 20);
        EXPECT_EQ(gDay, step < 64 ? 1 : 2);

        // Darker on the steps reaching 20:15 to 23:00, brighter on 05:15 to 08:00.
        const int reached = h * 60 + m;
        if (reached > 20 * 60 && reached <= 23 * 60) gamma *= 1.05f;
        if (reached > 5 * 60 && reached <= 8 * 60) gamma /= 1.05f;
        EXPECT_FLOAT_EQ(window->gamma, gamma);
        journal.clear();
    }
    EXPECT_FLOAT_EQ(window->gamma, 1.0f / 1.05f);
}

TEST_F(TownClock, DaylightIsKeptWithoutHunters) {
    setTime(19, 45, 10.0f);
    town->tick(0.0f);
    EXPECT_FALSE(gDaylight);
    setTime(5, 45, 10.0f);
    town->tick(0.0f);
    EXPECT_TRUE(gDaylight);
}

struct StaggerCase {
    const char* name;
    bool women;
    std::vector<int> rolls;  // scripted, used in turn
    int firstFrame;          // frames of 1/16 s from the notice hour to the first call
    std::vector<int> gaps;   // frames between calls, in turn with the rolls
};

class Stagger : public TownClock, public ::testing::WithParamInterface<StaggerCase> {};

// Told one by one: the first after the program-start interval, then after
// each drawn interval, until the call that tells the last one.
TEST_P(Stagger, TellsEveryMemberOnceAtTheDrawnIntervals) {
    const StaggerCase& c = GetParam();
    const int members = c.women ? 5 : 27;
    for (int i = 0; i < members; ++i) {
        LeavingHuman& h = human("M" + std::to_string(i));
        c.women ? town->addWoman(&h) : town->addWorker(&h);
    }
    setTime(c.women ? 9 : 16, 45, 10.0f);
    town->tick(0.0f);
    ASSERT_EQ(c.women ? town->womenStaggerOn : town->workerStaggerOn, true);
    journal.clear();

    std::vector<int> rolls;
    for (int i = 0; i < members; ++i) rolls.push_back(c.rolls[i % c.rolls.size()]);
    pf::scriptRandom(rolls);
    const std::string call = c.women ? ".startLeisure()" : ".stopWork()";
    std::vector<int> frames;
    for (int frame = 1; frame <= 16 * 200; ++frame) {
        town->tick(1.0f / 16);
        const Lines told = starting("M");
        if (told.size() > frames.size()) {
            ASSERT_EQ(told.size(), frames.size() + 1);
            EXPECT_EQ(told.back(), "M" + std::to_string(frames.size()) + call);
            frames.push_back(frame);
            const bool on = c.women ? town->womenStaggerOn : town->workerStaggerOn;
            EXPECT_EQ(on, int(frames.size()) < members);
        }
    }
    ASSERT_EQ(int(frames.size()), members);
    EXPECT_EQ(frames[0], c.firstFrame);
    for (int i = 1; i < members; ++i) EXPECT_EQ(frames[i] - frames[i - 1], c.gaps[(i - 1) % c.gaps.size()]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Stagger,
    ::testing::Values(
        // 0.3 s is the fifth sixteenth; 26 gaps of 1.0 s or 2.0 s.
        StaggerCase{"WorkersShortest", false, {0}, 5, {16}}, StaggerCase{"WorkersLongest", false, {10}, 5, {32}},
        StaggerCase{"WorkersMixed", false, {0, 5, 21}, 5, {16, 24, 32}},
        StaggerCase{"WomenShortest", true, {0}, 16, {32}}, StaggerCase{"WomenLongest", true, {20}, 16, {64}},
        StaggerCase{"WomenMixed", true, {41, 10}, 16, {64, 48}}),
    [](const ::testing::TestParamInfo<StaggerCase>& info) { return std::string(info.param.name); });

TEST_F(TownClock, RoundRobinEndsAndRestarts) {
    // Empty: nothing to tell, the stagger ends.
    EXPECT_FALSE(town->nextWorkerStopsWork());
    EXPECT_FALSE(town->nextWomanStartsLeisure());
    EXPECT_TRUE(journal.lines.empty());

    worker("W0");
    worker("W1");
    LeavingHuman& w2 = worker("W2");
    EXPECT_TRUE(town->nextWorkerStopsWork());
    EXPECT_TRUE(town->nextWorkerStopsWork());
    // The member at the cursor leaves: the cursor is past the end, so one
    // call goes back to the first member without telling anyone.
    town->removeWorker(&w2);
    EXPECT_TRUE(town->nextWorkerStopsWork());
    EXPECT_EQ(journal.lines, (Lines{"W0.stopWork()", "W1.stopWork()"}));
    EXPECT_TRUE(town->nextWorkerStopsWork());
    EXPECT_FALSE(town->nextWorkerStopsWork());
    EXPECT_EQ(journal.lines, (Lines{"W0.stopWork()", "W1.stopWork()", "W0.stopWork()", "W1.stopWork()"}));

    // Adding sends the cursor back to the first member.
    town->nextWorkerStopsWork();
    worker("W3");
    journal.clear();
    town->nextWorkerStopsWork();
    EXPECT_EQ(journal.lines, Lines{"W0.stopWork()"});
}

// A round of leisure notices cut short by a night's sleep leaves the list's
// place inside it; each round the clock or a jump begins starts from the
// first woman all the same, and none goes on past the evening's end.
TEST_F(TownClock, EveryRoundOfLeisureNoticesBeginsAtTheFirstWoman) {
    for (int i = 0; i < 4; ++i) town->addWoman(&human("F" + std::to_string(i)));
    auto told = [&] {
        Lines out;
        for (const std::string& line : journal.lines)
            if (line.find("startLeisure") != std::string::npos) out.push_back(line);
        journal.clear();
        return out;
    };
    auto tenOClock = [&] {
        setTime(9, 45, 9.99f);
        town->tick(0.02f);
        ASSERT_TRUE(town->womenStaggerOn);
    };
    auto notices = [&](int n) {
        for (int i = 0; i < n; ++i) town->tick(4.5f);  // each past the longest interval
    };
    const Lines everyone = {"F0.startLeisure()", "F1.startLeisure()", "F2.startLeisure()", "F3.startLeisure()"};
    tenOClock();
    notices(2);
    town->sleepUntil8();
    told();
    tenOClock();
    notices(5);
    EXPECT_EQ(told(), everyone);
    tenOClock();
    notices(1);
    town->sleepUntil8();
    town->sleepUntil12();
    told();
    notices(5);
    EXPECT_EQ(told(), everyone);
    // A round begun late by a jump ends at 20:00.
    town->sleepUntil12();
    notices(1);
    setTime(19, 45, 9.99f);
    town->tick(0.02f);
    EXPECT_FALSE(town->womenStaggerOn);
    notices(3);
    EXPECT_EQ(told(), Lines{"F0.startLeisure()"});
}

TEST_F(TownClock, RemovalKeepsTheRoundRobinsPlace) {
    for (int i = 0; i < 5; ++i) worker("W" + std::to_string(i));
    LeavingHuman& w1 = *humans[1];
    // Another worker, a worker before the cursor, and the told worker itself
    // leave while the stop-work notices go round.
    town->nextWorkerStopsWork();
    town->nextWorkerStopsWork();
    town->nextWorkerStopsWork();
    town->removeWorker(&w1);
    humans[3]->leaver = humans[3].get();
    int calls = 0;
    while (town->nextWorkerStopsWork() && calls < 10) ++calls;
    EXPECT_EQ(journal.lines,
              (Lines{"W0.stopWork()", "W1.stopWork()", "W2.stopWork()", "W3.stopWork()", "W4.stopWork()"}));
    EXPECT_EQ(town->workers.count(), 3);
    EXPECT_EQ(town->workers.cursor, 0);

    // Removing someone not listed changes nothing.
    town->removeWorker(&w1);
    town->removeHunter(humans[0].get());
    EXPECT_EQ(town->workers.count(), 3);
}

TEST_F(TownClock, MembersLeavingDuringANoticeSkipNobody) {
    for (int i = 0; i < 5; ++i) worker("W" + std::to_string(i));
    humans[1]->leaver = humans[1].get();  // leaves when told
    humans[3]->leaver = humans[0].get();  // signs out one already told
    town->workersStartWork();
    EXPECT_EQ(journal.lines,
              (Lines{"W0.startWork()", "W1.startWork()", "W2.startWork()", "W3.startWork()", "W4.startWork()"}));
    EXPECT_EQ(town->workers.count(), 3);

    // A member signing out one not yet told: that one has left and is not told.
    journal.clear();
    humans[2]->leaver = humans[4].get();
    town->workersStartWork();
    EXPECT_EQ(journal.lines, (Lines{"W2.startWork()", "W3.startWork()"}));
}

TEST_F(TownClock, TheDeadAreNotTold) {
    LeavingHuman& w0 = worker("W0");
    worker("W1");
    LeavingHuman& h0 = human("H0");
    town->addHunter(&h0);
    town->addHunter(&human("H1"));
    w0.dead = h0.dead = 1;
    town->workersStartWork();
    EXPECT_TRUE(town->nextWorkerStopsWork());  // the dead one's turn passes silently
    EXPECT_FALSE(town->nextWorkerStopsWork());
    town->broadcastHoursPassed(3);
    // One living hunter switches the shared sight range.
    town->setDaylight(false);
    EXPECT_EQ(journal.lines, (Lines{"W1.startWork()", "W1.stopWork()", "H1.onHoursPassed(3)", "H1.setDaylight(0)"}));
    EXPECT_FALSE(gDaylight);
}

TEST_F(TownClock, WithoutALightOwnerEverythingButTheLightRuns) {
    AIPopulation dark(nullptr);
    dark.hour = 19;
    for (int i = 0; i < 96 * 4; ++i) dark.tick(10.0f);
    EXPECT_EQ(gDay, 5);
    dark.skipHours(2);
    dark.passWorkDay();
    dark.skipDays(5);
    dark.sleepUntil8();
    dark.sleepUntil12();
    EXPECT_EQ(gHour, 12);
    EXPECT_TRUE(gDaylight);
}

struct SkipCase {
    int hour, minute, hours;
    int endHour, dayAdded;
    int lightSteps;  // > 0 darkening, < 0 brightening
    bool day;
    Lines lines;
    bool workerStagger, womenStagger;  // after; both were on before
};

class SkipHours : public TownClock, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipHours, TellsTheListsWhatTheyMissed) {
    const SkipCase& c = GetParam();
    onePerList();
    setTime(c.hour, c.minute, 3.0f);
    town->workerStaggerOn = town->womenStaggerOn = true;
    town->womenStaggerTimer = 0.5f;
    gPlayerHealth = 50;
    town->skipHours(c.hours);

    EXPECT_EQ(gDay, 1 + c.dayAdded);
    EXPECT_EQ(gHour, c.endHour);
    EXPECT_EQ(gMinute, c.minute);
    EXPECT_EQ(town->realTime, 3.0f);
    EXPECT_FLOAT_EQ(window->gamma, ramped(c.lightSteps));
    EXPECT_EQ(gDaylight, c.day);
    EXPECT_EQ(journal.lines, c.lines);
    EXPECT_EQ(town->workerStaggerOn, c.workerStagger);
    EXPECT_EQ(town->womenStaggerOn, c.womenStagger);
    if (c.womenStagger) {
        EXPECT_EQ(town->womenStaggerTimer, c.hour <= 10 && c.endHour >= 10 ? 0.0f : 0.5f);
    }
    EXPECT_EQ(gPlayerEnergy, 100 - 5 * c.hours);
    EXPECT_EQ(gPlayerHealth, 50 + 5 * c.hours);
}

// Every trip tells the hunters and then resynchronises the walkers; what
// comes between and after is the case's own.
Lines trip(int hours, bool day, Lines middle, Lines after = {}) {
    Lines out{"H0.onHoursPassed(" + std::to_string(hours) + ")", day ? "H0.setDaylight(1)" : "H0.setDaylight(0)"};
    out.insert(out.end(), middle.begin(), middle.end());
    // The walkers are told the real seconds the hours would have taken.
    const std::string walked = "(" + std::to_string(hours * 40) + ")";
    out.push_back("W0.resyncWalk" + walked);
    out.push_back("P0.resyncWalk" + walked);
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

const Lines kBackToWork{"W0.resetToWork()", "W0.startWork()"};
// Past 20:00 the women are home and their leisure is over.
const Lines kEveningOver{"F0.resetHome()", "F0.endLeisure()"};

const SkipCase kTrips[] = {
    {22, 0, 2, 0, 1, 4, false, trip(2, false, {}), true, true},
    {9, 30, 2, 11, 0, 0, true, trip(2, true, kBackToWork), false, true},
    {6, 0, 2, 8, 0, -8, true, trip(2, true, kBackToWork), false, true},
    {16, 0, 2, 18, 0, 0, true, trip(2, true, {"W0.resetHome()", "W0.endLeisure()"}), false, true},
    {19, 0, 2, 21, 0, 4, false, trip(2, false, {}, kEveningOver), true, false},
    {3, 0, 2, 5, 0, 0, false, trip(2, false, {}, {"B0.stopWork()"}), true, true},
    {11, 0, 2, 13, 0, 0, true, trip(2, true, kBackToWork, {"B0.startWork()"}), false, true},
    // Started at a quarter to: seven darkening steps, as the tick makes.
    {19, 45, 2, 21, 0, 7, false, trip(2, false, {}, kEveningOver), true, false},
    {4, 30, 1, 5, 0, -2, false, trip(1, false, {}, {"B0.stopWork()"}), true, true},
};

INSTANTIATE_TEST_SUITE_P(Trips, SkipHours, ::testing::ValuesIn(kTrips),
                         [](const ::testing::TestParamInfo<SkipCase>& info) {
                             const SkipCase& c = info.param;
                             return "At" + std::to_string(c.hour) + "h" + std::to_string(c.minute) + "Plus" +
                                    std::to_string(c.hours);
                         });

// A jump of one or two hours leaves the time, the light, the day flag and the
// player as ticking through those hours would, from every quarter of the day.
TEST_F(TownClock, SkippingHoursMatchesTicking) {
    for (int hours = 1; hours <= 2; ++hours) {
        for (int start = 0; start < 96; ++start) {
            const int h = start / 4, m = start % 4 * 15;
            SCOPED_TRACE(std::to_string(h) + ":" + std::to_string(m) + " + " + std::to_string(hours));
            const bool day = h >= 6 && h < 20;

            AIPopulation ticked(window.get());
            ticked.hour = h;
            ticked.minute = m;
            ticked.realTime = 0.0f;
            window->setGamma(1.0f);
            gDaylight = day;
            gPlayerEnergy = gPlayerHealth = 50;
            for (int i = 0; i < 4 * hours; ++i) ticked.tick(10.0f);
            const int tickedDay = gDay, tickedHour = gHour, tickedEnergy = gPlayerEnergy, tickedHealth = gPlayerHealth;
            const float tickedGamma = window->gamma;
            const bool tickedLight = gDaylight;

            AIPopulation skipped(window.get());
            skipped.hour = h;
            skipped.minute = m;
            window->setGamma(1.0f);
            gDaylight = day;
            gPlayerEnergy = gPlayerHealth = 50;
            skipped.skipHours(hours);
            EXPECT_EQ(gDay, tickedDay);
            EXPECT_EQ(gHour, tickedHour);
            EXPECT_EQ(gMinute, m);
            EXPECT_EQ(window->gamma, tickedGamma);
            EXPECT_EQ(gDaylight, tickedLight);
            EXPECT_EQ(gPlayerEnergy, tickedEnergy);
            EXPECT_EQ(gPlayerHealth, tickedHealth);
        }
    }
}

TEST_F(TownClock, FiveDaysInCustody) {
    onePerList();
    town->addHunter(&human("H1"));
    setTime(14, 0, 4.0f);
    town->day = 3;
    window->setGamma(1.7f);
    gGammaCopy = 1.2f;
    gPlayerEnergy = 0;
    gPlayerMaxEnergy = 2000;
    gPlayerHealth = 20;
    gPlayerMaxHealth = 1000;
    gShootingSkill = 40;
    gEffectiveSkill = 20;
    gDaylight = false;
    // Staggers running at the arrest end with it.
    town->workerStaggerOn = town->womenStaggerOn = true;

    town->skipDays(5);
    EXPECT_EQ(gDay, 8);
    EXPECT_EQ(gHour, 8);
    EXPECT_EQ(gMinute, 0);
    EXPECT_EQ(journal.lines, (Lines{"H0.skipDays(5)", "H1.skipDays(5)", "P0.resyncWalk(4560)", "W0.resetHome()",
                                    "W0.startWork()", "B0.resetHome()", "F0.endLeisure()", "H0.setDaylight(1)"}));
    EXPECT_EQ(gPlayerEnergy, 2 * 5 * 110);
    EXPECT_EQ(gPlayerHealth, 20 + 5 * 110);
    EXPECT_EQ(gEffectiveSkill, 40);
    EXPECT_FLOAT_EQ(gRunFactorForward, 12.0f);
    EXPECT_TRUE(gDaylight);
    EXPECT_EQ(window->gamma, 1.2f);
    EXPECT_FALSE(town->workerStaggerOn);
    EXPECT_FALSE(town->womenStaggerOn);
    journal.clear();
    for (int i = 0; i < 16 * 5; ++i) town->tick(1.0f / 16);
    EXPECT_EQ(notices(), Lines{});

    // Capped at the maxima.
    gPlayerMaxEnergy = 100;
    gPlayerMaxHealth = 100;
    town->skipDays(1);
    EXPECT_EQ(gPlayerEnergy, 100);
    EXPECT_EQ(gPlayerHealth, 100);
}

TEST_F(TownClock, WorkDayEndsAQuarterBeforeFive) {
    onePerList();
    setTime(9, 0, 2.0f);
    gPlayerHealth = 50;
    town->passWorkDay();
    EXPECT_EQ(gHour, 16);
    EXPECT_EQ(gMinute, 45);
    EXPECT_EQ(gDay, 1);
    EXPECT_EQ(gPlayerEnergy, 40);
    EXPECT_EQ(gPlayerHealth, 50);
    EXPECT_EQ(window->gamma, 1.0f);
    EXPECT_EQ(journal.lines,
              (Lines{"H0.onHoursPassed(8)", "W0.resetToWork()", "B0.startWork()", "P0.resyncWalk(320)"}));

    journal.clear();
    town->realTime = 10.0f;
    town->tick(0.0f);
    EXPECT_EQ(gHour, 17);
    EXPECT_TRUE(town->workerStaggerOn);
    for (int i = 0; i < 5; ++i) town->tick(1.0f / 16);
    EXPECT_EQ(notices(), Lines{"W0.stopWork()"});
}

// Worked from before 10:00 the women's leisure begins as the clock comes
// back; from 10:00 on the clock has begun it already.
TEST_F(TownClock, WorkDayFromBeforeTenBeginsTheWomensLeisure) {
    const struct {
        int hour, minute;
        bool begins;
    } cases[] = {{8, 0, true}, {9, 45, true}, {10, 0, false}, {10, 45, false}};
    town->addWoman(&human("F0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
        setTime(c.hour, c.minute);
        town->womenStaggerOn = false;
        town->womenStaggerTimer = 0.7f;
        town->passWorkDay();
        EXPECT_EQ(town->womenStaggerOn, c.begins);
        journal.clear();
        for (int i = 0; i < 45; ++i) town->tick(0.1f);  // longer than any interval, short of a step
        EXPECT_EQ(notices(), c.begins ? Lines{"F0.startLeisure()"} : Lines{});
    }
}

struct SleepCase {
    int wakingHour, hour, hours, dayAdded;
};

class Sleep : public TownClock, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(Sleep, WakesRestedWithTheTownReset) {
    const SleepCase& c = GetParam();
    onePerList();
    setTime(c.hour, 30, 6.0f);
    town->workerStaggerOn = town->womenStaggerOn = true;
    town->womenStaggerTimer = 1.5f;
    window->setGamma(1.6f);
    gGammaCopy = 0.9f;
    gDaylight = false;
    gExhaustedWarned = 1;
    gPlayerEnergy = 0;
    gPlayerMaxEnergy = 1000;
    gPlayerHealth = 1;
    gPlayerMaxHealth = 1000;

    c.wakingHour == 8 ? town->sleepUntil8() : town->sleepUntil12();
    EXPECT_EQ(gDay, 1 + c.dayAdded);
    EXPECT_EQ(gHour, c.wakingHour);
    EXPECT_EQ(gMinute, 0);
    EXPECT_EQ(gPlayerEnergy, 2 * 5 * c.hours);
    EXPECT_EQ(gPlayerHealth, 1 + 5 * c.hours);
    EXPECT_EQ(gExhaustedWarned, 0);
    EXPECT_EQ(window->gamma, 0.9f);
    EXPECT_TRUE(gDaylight);
    const std::string passed = "H0.onHoursPassed(" + std::to_string(c.hours) + ")";
    if (c.wakingHour == 8) {
        EXPECT_EQ(journal.lines, (Lines{passed, "W0.resetHome()", "W0.startWork()", "B0.resetHome()", "F0.endLeisure()",
                                        "P0.resetHome()", "H0.setDaylight(1)"}));
        EXPECT_FALSE(town->womenStaggerOn);
    } else {
        EXPECT_EQ(journal.lines, (Lines{passed, "W0.resetToWork()", "W0.startWork()", "P0.resetHome()",
                                        "B0.startWork()", "H0.setDaylight(1)"}));
        EXPECT_TRUE(town->womenStaggerOn);
        EXPECT_EQ(town->womenStaggerTimer, 1.5f);
    }
    EXPECT_FALSE(town->workerStaggerOn);
}

INSTANTIATE_TEST_SUITE_P(Home, Sleep,
                         ::testing::Values(SleepCase{8, 23, 9, 1}, SleepCase{8, 3, 5, 0}, SleepCase{8, 8, 24, 1},
                                           SleepCase{12, 10, 2, 0}, SleepCase{12, 13, 23, 1}),
                         [](const ::testing::TestParamInfo<SleepCase>& info) {
                             return "Until" + std::to_string(info.param.wakingHour) + "From" +
                                    std::to_string(info.param.hour);
                         });

TEST_F(TownClock, EnergyAtZeroSlowsThePlayerAndHalvesHisSkill) {
    gPlayerEnergy = 5;
    gShootingSkill = gEffectiveSkill = 55;
    drainPlayerEnergy(1);
    EXPECT_EQ(gPlayerEnergy, 0);
    EXPECT_EQ(gRunFactorForward, 7.0f);
    EXPECT_EQ(gRunFactorSide, 3.5f);
    EXPECT_EQ(gEffectiveSkill, 27);
    drainPlayerEnergy(2);
    EXPECT_EQ(gPlayerEnergy, 0);
    restorePlayerEnergy(1);
    EXPECT_EQ(gPlayerEnergy, 10);
    EXPECT_EQ(gRunFactorForward, 12.0f);
    EXPECT_EQ(gRunFactorSide, 6.0f);
    EXPECT_EQ(gEffectiveSkill, 55);
    restorePlayerEnergy(50);
    EXPECT_EQ(gPlayerEnergy, 100);
    gPlayerHealth = 98;
    healPlayer(1);
    EXPECT_EQ(gPlayerHealth, 100);

    // Above zero the factors stay as they are.
    gRunFactorForward = 1.0f;
    drainPlayerEnergy(1);
    EXPECT_EQ(gRunFactorForward, 1.0f);
}

TEST_F(TownClock, ADeadPlayerNoLongerTiresOrHeals) {
    gPlayerDead = 1;
    gPlayerEnergy = 5;
    gPlayerHealth = 10;
    gShootingSkill = gEffectiveSkill = 55;
    drainPlayerEnergy(1);
    restorePlayerEnergy(1);
    healPlayer(1);
    town->tick(0.0f);
    for (int i = 0; i < 8; ++i) town->tick(10.0f);
    town->sleepUntil12();
    EXPECT_EQ(gHour, 12);
    EXPECT_EQ(gPlayerEnergy, 5);
    EXPECT_EQ(gPlayerHealth, 10);
    EXPECT_EQ(gEffectiveSkill, 55);
    EXPECT_EQ(gRunFactorForward, 12.0f);
}

}  // namespace
