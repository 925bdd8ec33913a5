/*
 * Runs the per-frame dispatch of the town's characters against recording characters that write the
 * calls they receive as text lines in one shared journal. A test sets global flags or files
 * reports, runs frames of chosen length, then compares the journal, so the order of calls is
 * checked as well as their arguments. Reports, events and alarms are global state, while the two
 * timers belong to the fixture and add up from frame to frame within a test. The last two tests go
 * through MainScene instead, the final one with a real AIPoliceman.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AIPoliceman.h"
#include "ai/AIPopulation.h"
#include "game/CharacterDispatch.h"
#include "game/MainScene.h"
#include "game/ProgramState.h"
#include "tests/gamekit/Dispatch.h"
#include "tests/gamekit/Humans.h"
#include "tests/gamekit/Town.h"
#include "town/GameState.h"
#include "town/TownGraph.h"
#include "town/WorldEvents.h"
#include "world/GLBot.h"

namespace {

using Lines = std::vector<std::string>;
using gamekit::RecordingDraxo;
using gamekit::RecordingHuman;
using gamekit::RecordingPoliceman;

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        // The alarm tests expect exactly this position in their journal lines, as "100,30,200".
        gPlayerPos.set(100, 30, 200);
        resetWorldEvents();
        for (int i = 0; i < kPolicemen; ++i) {
            const std::string name = "Police" + std::to_string(i);
            police[i] = std::make_unique<RecordingPoliceman>(journal, name.c_str(), lists.all);
            policemen[i] = police[i].get();
        }
    }
    void TearDown() override { resetProgramState(); }

    // The list gets a raw pointer while `people` owns the object. Holding it by unique_ptr keeps
    // that pointer and the returned reference valid when the vector grows.
    RecordingHuman& person(int list, const char* name) {
        people.push_back(std::make_unique<RecordingHuman>(journal, name, lists.all));
        lists.lists[list].add(people.back().get());
        return *people.back();
    }
    // One frame of the dispatch, the player in the district given.
    void frame(float dt, int district = 0, RecordingDraxo* antagonist = nullptr) {
        // Both timers are passed from the fixture so that time gathered in one call is still there
        // in the next.
        dispatchCharacters(noticeTimer, deadTime, nullptr, dt, lists.all, district, policemen, antagonist);
    }
    // Policemen are not in the human lists, so a frame writes no update line for them and this
    // prefix picks out just their reports.
    Lines reports() const { return journal.starting("Police"); }

    // Declared ahead of the characters because members are built in this order: draxo's
    // initializer already uses both the journal and the lists.
    gamekit::Journal journal;
    gamekit::TownLists lists;
    std::vector<std::unique_ptr<RecordingHuman>> people;
    std::unique_ptr<RecordingPoliceman> police[kPolicemen];
    // What the dispatch sees. A test can null an entry here to leave a post empty, while `police`
    // still owns the man.
    RecordingPoliceman* policemen[kPolicemen] = {};
    RecordingDraxo draxo{journal, "Draxo", lists.all, -50, 60};
    float noticeTimer = 0.0f, deadTime = 0.0f;
};

TEST_F(Dispatch, EveryCharacterUpdatesListByListTheDeadIncluded) {
    // Added first yet expected last: the order comes from the list index, 0 up to 4, and not from
    // when someone was added.
    person(4, "Roamer");
    person(0, "A");
    lists.lists[0].add(nullptr);
    person(0, "B").dead = 1;
    person(2, "C");
    person(3, "D");
    lists.lists[1].add(nullptr);
    frame(0.05f);
    EXPECT_EQ(journal.lines,
              (Lines{"A.update(0.05)", "B.update(0.05)", "C.update(0.05)", "D.update(0.05)", "Roamer.update(0.05)"}));
}

TEST_F(Dispatch, AWitnessReportGoesToTheFirstOfTheTrioOrElseToTheOthers) {
    RecordingHuman& shooter = person(1, "Skinhead");
    // District d has the three policemen from 3 * d on, so district 1 has 3, 4 and 5. With 3 alive
    // he alone is told, with a 1 after the position; with 3 dead or null, the living among the
    // other two are told, with a 0.
    const struct {
        int district;
        std::vector<int> dead;
        bool nullFirst;
        Lines expected;
    } cases[] = {
        {1, {}, false, {"Police3.receiveTargetReport(Skinhead 5,30,6 1 -1)"}},
        {1,
         {3},
         false,
         {"Police4.receiveTargetReport(Skinhead 5,30,6 0 -1)", "Police5.receiveTargetReport(Skinhead 5,30,6 0 -1)"}},
        {0, {0, 1}, false, {"Police2.receiveTargetReport(Skinhead 5,30,6 0 -1)"}},
        {2,
         {},
         true,
         {"Police7.receiveTargetReport(Skinhead 5,30,6 0 -1)", "Police8.receiveTargetReport(Skinhead 5,30,6 0 -1)"}},
        {2, {6, 7, 8}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.district);
        // The cases share one fixture, so the dead and the nulled entry of the previous case must
        // be undone first.
        for (int i = 0; i < kPolicemen; ++i) {
            police[i]->dead = 0;
            policemen[i] = police[i].get();
        }
        for (int i : c.dead) police[i]->dead = 1;
        if (c.nullFirst) policemen[3 * c.district] = nullptr;
        journal.clear();
        reportToPolice(c.district, &shooter, 5, 30, 6, 1);
        deliverPoliceReports(policemen);
        EXPECT_EQ(reports(), c.expected);
        // Holds for the last case too: a report that finds all three dead is dropped, not kept for
        // later.
        EXPECT_FALSE(gWitnessReports[c.district].pending);
    }
}

TEST_F(Dispatch, AKilledReportWaitsAFrameBehindAWitnessReport) {
    // A null shooter means the player, which the journal writes as "player".
    reportToPolice(1, nullptr, 1, 30, 1, 1);
    police[3]->dead = 1;
    reportPoliceKilled(1, nullptr, 2, 30, 2);
    frame(0.01f);
    EXPECT_EQ(reports(), (Lines{"Police4.receiveTargetReport(player 1,30,1 0 -1)",
                                "Police5.receiveTargetReport(player 1,30,1 0 -1)"}));
    EXPECT_TRUE(gPoliceKilledReports[1].pending);
    journal.clear();
    // He dies after the report was filed but before it is delivered, and gets nothing: who is
    // alive is judged at delivery.
    police[5]->dead = 1;
    frame(0.01f);
    EXPECT_EQ(reports(), (Lines{"Police4.receiveTargetReport(player 2,30,2 0 -1)"}));
    EXPECT_FALSE(gPoliceKilledReports[1].pending);
    journal.clear();
    frame(0.01f);
    EXPECT_EQ(reports(), Lines{});
}

TEST_F(Dispatch, AWipedOutDistrictCallsEveryLivingPolicemanAndDraxo) {
    RecordingHuman& killer = person(2, "Skinhead");
    for (bool allDead : {false, true}) {
        SCOPED_TRACE(allDead);
        resetWorldEvents();
        // In the first round 0, 2, 3, 4 and 5 live, so men of other districts must answer for
        // district 2. In the second nobody does, and Draxo must still be told.
        for (int i = 0; i < kPolicemen; ++i) police[i]->dead = allDead || i == 1 || i >= 6;
        journal.clear();
        // Three deaths use up the district's trio. Each has its own z, -9000, -9001 and -9002, so
        // the expected -9002 proves that the last death's place is passed on.
        for (int n = 0; n < 3; ++n) reportPoliceKilled(2, &killer, 9000, 30, float(-9000 - n));
        frame(0.01f, 2, &draxo);
        Lines expected;
        if (!allDead)
            for (int i : {0, 2, 3, 4, 5})
                expected.push_back("Police" + std::to_string(i) + ".receiveTargetReport(Skinhead 9000,30,-9002 0 2)");
        expected.push_back("Draxo.onShotEvent(2 0 0 9000,30,-9002)");
        // The killer stands in list 2 and writes update lines as well, so the two kinds of call
        // are picked out before comparing.
        Lines delivered = reports();
        for (const std::string& line : journal.starting("Draxo.onShotEvent")) delivered.push_back(line);
        EXPECT_EQ(delivered, expected);
        // Draxo hears of it after the police.
        EXPECT_EQ(journal.lines.back(), expected.back());
        EXPECT_FALSE(gPoliceWipedOut.pending || gPendingEvent.pending);
    }
}

TEST_F(Dispatch, TheEventReachesOnlyALivingDraxo) {
    raiseEvent(0, 2, 1, 7, 30, 8);
    frame(0.01f, 0, &draxo);
    EXPECT_EQ(journal.starting("Draxo"), (Lines{"Draxo.onShotEvent(0 2 1 7,30,8)"}));
    EXPECT_FALSE(gPendingEvent.pending);

    journal.clear();
    // With Draxo dead, and below with none passed in, the event is still used up.
    gAntagonistDead = 1;
    raiseEvent(0, 2, 1, 7, 30, 8);
    frame(0.01f, 0, &draxo);
    gAntagonistDead = 0;
    raiseEvent(1, 0, 0, 1, 2, 3);
    frame(0.01f, 0, nullptr);
    EXPECT_EQ(journal.starting("Draxo"), Lines{});
    EXPECT_FALSE(gPendingEvent.pending);
    // Nothing waits for a later Draxo.
    frame(0.01f, 0, &draxo);
    EXPECT_EQ(journal.starting("Draxo"), Lines{});
}

TEST_F(Dispatch, NoticesComeOnlyOnceTwoSecondsHavePassed) {
    person(0, "A");
    gDistrictAlarm[0] = 1;
    // Four halves make exactly 2.0, which is not yet enough; the fifth frame brings 2.5 and the
    // notice. Halves add up without rounding, so the boundary is hit exactly.
    for (int n = 0; n < 4; ++n) frame(0.5f);
    EXPECT_EQ(journal.starting("A.onAlarm"), Lines{});
    frame(0.5f);
    EXPECT_EQ(journal.starting("A.onAlarm"), (Lines{"A.onAlarm(100,30,200 player)"}));
}

TEST_F(Dispatch, AHostileDistrictTurnsItsLivingPeopleOnce) {
    person(2, "Living");
    person(2, "Dead").dead = 1;
    lists.lists[2].add(nullptr);
    person(3, "Blocker");
    person(4, "Roamer");
    // The flag's index is two below its list: [0] turns list 2 and [1] turns list 3. The player is
    // in district 1 both times, so he need not be near.
    gDistrictTurnsHostile[0] = 1;
    frame(2.5f, 1);
    Lines turned;
    // Searches all lines rather than one name, so that a wrongly turned Blocker or Roamer would
    // show up.
    for (const std::string& line : journal.lines)
        if (line.find("turnOnPlayer") != std::string::npos) turned.push_back(line);
    EXPECT_EQ(turned, (Lines{"Living.turnOnPlayer()"}));
    EXPECT_FALSE(gDistrictTurnsHostile[0]);

    journal.clear();
    gDistrictTurnsHostile[1] = 1;
    frame(2.5f, 1);
    // A second notice round, since 2.5 is past the limit by itself. Blocker must not turn again,
    // because the first round cleared the flag.
    frame(2.5f, 1);
    EXPECT_EQ(journal.starting("Blocker.turnOnPlayer"), (Lines{"Blocker.turnOnPlayer()"}));
    EXPECT_EQ(journal.starting("Living.turnOnPlayer"), Lines{});
}

TEST_F(Dispatch, AlarmsRepeatWhileThePlayerStaysInTheDistrict) {
    person(1, "Green");
    person(1, "Fallen").dead = 1;
    person(0, "Home");
    person(4, "Roamer");
    gDistrictAlarm[1] = gAntagonistAlarm[1] = 1;
    const auto alarms = [&] {
        Lines out;
        for (const std::string& line : journal.lines)
            if (line.find("onAlarm") != std::string::npos) out.push_back(line);
        return out;
    };
    // The player's alarm goes first to the district's list and then to the roamers in list 4, the
    // dead included; Draxo's alarm follows in the same order with his position.
    const Lines both = {"Green.onAlarm(100,30,200 player)",  "Fallen.onAlarm(100,30,200 player)",
                        "Roamer.onAlarm(100,30,200 player)", "Green.onAlarm(-50,30,60 player)",
                        "Fallen.onAlarm(-50,30,60 player)",  "Roamer.onAlarm(-50,30,60 player)"};
    // The timer starts again from zero after a notice. Were the surplus kept, 3.0 - 2.0 would
    // leave 1.0, and the next round's first 1.5 would already raise the alarm.
    for (int round = 0; round < 2; ++round) {
        journal.clear();
        frame(1.5f, 1, &draxo);
        EXPECT_EQ(alarms(), Lines{});
        frame(1.5f, 1, &draxo);
        EXPECT_EQ(alarms(), both);
    }
    // Without Draxo only the player's alarm; in another district none.
    journal.clear();
    frame(2.5f, 1, nullptr);
    EXPECT_EQ(alarms(), (Lines{both.begin(), both.begin() + 3}));
    journal.clear();
    frame(2.5f, 0, &draxo);
    frame(2.5f, -1, &draxo);
    EXPECT_EQ(alarms(), Lines{});
    // Unlike the hostile flags, alarm flags stay set after delivery, which is why they repeat.
    EXPECT_TRUE(gDistrictAlarm[1] && gAntagonistAlarm[1]);
}

TEST_F(Dispatch, ADeathNobodyReportsEndsTheGameAfterFiveSeconds) {
    // Time with the player alive must not count: if it did, the game would end on the first frame
    // after his death.
    frame(6.0f);
    EXPECT_FALSE(gGameEnded);
    gPlayerDead = 1;
    for (int n = 0; n < 4; ++n) frame(1.0f);
    EXPECT_FALSE(gGameEnded);
    // The fifth second makes exactly 5.0 and that is enough, whereas notices need more than their
    // 2.0.
    frame(1.0f);
    EXPECT_TRUE(gGameEnded && gGameEndReported);

    // Once reported, play that goes on is not asked again.
    gGameEnded = 0;
    frame(10.0f);
    EXPECT_FALSE(gGameEnded);
}

TEST_F(Dispatch, TheSceneDispatchesItsOwnLists) {
    MainScene scene;
    for (int l = 0; l < kHumanLists; ++l) scene.lists[l] = lists.all[l];
    // Added after the scene took its lists, and still updated, so the scene shares the lists'
    // contents with the fixture.
    person(3, "D");
    reportToPolice(0, nullptr, 0, 0, 0, 1);
    raiseEvent(0, 0, 0, 0, 0, 0);
    scene.updateAI(nullptr, 0.02f);
    // The fixture's policemen were never given to the scene, so they hear nothing, yet both the
    // report and the event are cleared.
    EXPECT_EQ(journal.lines, (Lines{"D.update(0.02)"}));
    EXPECT_FALSE(gWitnessReports[0].pending || gPendingEvent.pending);
}

// The scene hands the reports to its own policemen, the real class: a report
// that reached nobody would leave the town's police deaf to every shot.
TEST_F(Dispatch, TheScenesPolicemenReceiveItsReports) {
    gamekit::useTownGraph();
    // Population and body are declared before the policeman, who is given raw pointers to them, so
    // they are destroyed after him.
    AIPopulation population{nullptr};
    std::unique_ptr<GLBot> body = gamekit::bareBody();
    const Place* post = nullptr;
    // Takes the first cell of district 0 that has both an access place and a building; a cell with
    // access alone leaves post null and the search goes on.
    for (int r = 1; r < kCellsPerSide && !post; ++r)
        for (int c = 1; c < kCellsPerSide && !post; ++c)
            if (gamekit::cellPlace(0, c, r, kPlaceAccess)) post = gamekit::cellPlace(0, c, r, kPlaceBuilding);
    ASSERT_NE(post, nullptr);
    AIPoliceman cop(nullptr, body.get(), "Cop", 0, post->column, post->row, nullptr, &population, lists.all, false,
                    0.0f);
    MainScene scene;
    for (int l = 0; l < kHumanLists; ++l) scene.lists[l] = lists.all[l];
    scene.policemen[0] = &cop;
    RecordingHuman& shooter = person(0, "Shooter");
    // Filed at the policeman's own post, so distance gives him no reason to ignore it.
    reportToPolice(0, &shooter, post->x, 0, post->z, 0);
    scene.updateAI(nullptr, 0.02f);
    EXPECT_EQ(cop.getTarget(), &shooter);
    EXPECT_FALSE(gWitnessReports[0].pending);
}

}  // namespace
