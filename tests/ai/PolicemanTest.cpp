/*
 * Exercises the policeman: tuning, reports that call him from his post, firing and reloading,
 * blocked ways, partners, arrests, and the end of the game when the player dies. Policemen are
 * built at one home cell and share the character lists and a registry; a test sets fields or calls
 * an event method, then steps update() and checks state and globals. Two clocks are involved: the
 * frame time passed to update(), and the wall clock, which the tests advance by hand for waits
 * such as the backup delay. Several tests set state and step directly to begin in the middle of a
 * state, past its entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIPoliceman.h"
#include "ai/AIPopulation.h"
#include "platform/Headless.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "tests/gamekit/GameTest.h"
#include "tests/gamekit/StateStory.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGraph.h"
#include "world/GLBot.h"

namespace {

using gamekit::RecordingHuman;

// A street cell of district 0 with a building place.
Place* homeCell() {
    // Scans row by row from cell (1, 1), leaving out row 0 and column 0, and requires both a
    // building and an access place in the same cell. It has no random part, so cop() and the tests
    // that call it separately get the same place.
    for (int r = 1; r < kCellsPerSide; ++r)
        for (int c = 1; c < kCellsPerSide; ++c)
            if (Place* p = gamekit::cellPlace(0, c, r, kPlaceBuilding))
                if (gamekit::cellPlace(0, c, r, kPlaceAccess)) return p;
    return nullptr;
}

class Policeman : public gamekit::GameTest {
protected:
    // The base fixture is set up first; the player then goes far away, so that he takes no part
    // unless a test places him.
    void SetUp() override {
        GameTest::SetUp();
        gPlayerPos.set(-100000, 30, 100000);
    }

    // The policemen share one home cell, so those built in a single test stand on the same spot.
    // Tests that loop over cases deactivate the old ones where they would stand in a line of fire.
    AIPoliceman& cop(bool fast = false, float offset = 0.0f) {
        const Place* home = homeCell();
        bodies.push_back(gamekit::bareBody());
        cops.push_back(std::make_unique<AIPoliceman>(nullptr, bodies.back().get(), "Cop", 0, home->column, home->row,
                                                     nullptr, &registry, lists.all, fast, offset));
        AIPoliceman& p = *cops.back();
        lists.district(0).add(&p);
        return p;
    }
    // A policeman out on the street, hunting the player who stands d ahead (+x).
    AIPoliceman& copOnPlayer(float d) {
        AIPoliceman& p = cop();
        p.active = 1;
        // Null makes the player the target. He is placed only afterwards, relative to the
        // policeman, and the turn comes last because it needs that position.
        p.setTarget(nullptr);
        gPlayerPos.set(p.position.x + d, 30, p.position.z);
        p.turnTowards(gPlayerPos);
        return p;
    }
    // Advances frame time only. Waits measured on the wall clock do not run out here, however many
    // frames are stepped.
    void frames(AIPoliceman& p, int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) p.update(nullptr, dt);
    }

    // Declared before the policemen, who keep pointers to the registry and to their bodies, so
    // both are destroyed after them.
    AIPopulation registry{nullptr};
    std::vector<std::unique_ptr<GLBot>> bodies;
    std::vector<std::unique_ptr<AIPoliceman>> cops;
};

TEST_F(Policeman, TuningByDifficulty) {
    struct Case {
        int difficulty, health, accuracy, lookAhead, backup;
        int farMin, farMax, closeMin, closeMax, attackMin, attackMax, chaseMin, chaseMax;
        float routeSpeed;
    } cases[] = {
        {0, 150, 60, 2, 7, 9, 19, 8, 12, 20, 35, 25, 45, 230},
        {1, 200, 80, 3, 5, 7, 17, 6, 10, 15, 30, 20, 40, 250},
        {2, 250, 90, 4, 4, 6, 15, 4, 9, 10, 25, 15, 35, 270},
    };
    for (const Case& c : cases) {
        gDifficulty = c.difficulty;
        AIPoliceman& slow = cop(false);
        // The fast variant looks 3 further ahead and keeps the full base run speed, while the slow
        // one has 20 less; runSpeed is the full value even for the slow one.
        AIPoliceman& fast = cop(true);
        EXPECT_EQ(slow.health, c.health);
        EXPECT_EQ(gPoliceAccuracy, c.accuracy);
        EXPECT_EQ(slow.lookAhead, c.lookAhead);
        EXPECT_EQ(fast.lookAhead, c.lookAhead + 3);
        EXPECT_EQ(fast.baseRunSpeed, c.routeSpeed);
        EXPECT_EQ(slow.baseRunSpeed, c.routeSpeed - 20);
        EXPECT_EQ(slow.runSpeed, c.routeSpeed);
        EXPECT_EQ(gPoliceBackupDelay, c.backup);
        EXPECT_EQ(gPoliceFarFireMin, c.farMin);
        EXPECT_EQ(gPoliceFarFireMax, c.farMax);
        EXPECT_EQ(gPoliceCloseFireMin, c.closeMin);
        EXPECT_EQ(gPoliceCloseFireMax, c.closeMax);
        EXPECT_EQ(gPoliceAttackStrafeMin, c.attackMin);
        EXPECT_EQ(gPoliceAttackStrafeMax, c.attackMax);
        EXPECT_EQ(gPoliceChaseStrafeMin, c.chaseMin);
        EXPECT_EQ(gPoliceChaseStrafeMax, c.chaseMax);
        // The chase limits are tenths of a second: 25 to 45 at difficulty 0 means a strafe every
        // 2.5 to 4.5 s.
        EXPECT_GE(slow.strafeInterval, c.chaseMin / 10.0f);
        EXPECT_LE(slow.strafeInterval, c.chaseMax / 10.0f);
        EXPECT_EQ(slow.rounds, 7);
        EXPECT_EQ(slow.state, AIPoliceman::STATE_POST);
        EXPECT_EQ(slow.isPoliceman, 1);
        EXPECT_EQ(slow.getPartner(), nullptr);

        // Healing by the hour, capped.
        slow.health = c.health - 45;
        slow.onHoursPassed(1);
        EXPECT_EQ(slow.health, c.health - 45 + 10 * (c.difficulty + 1));
        slow.onHoursPassed(5);
        EXPECT_EQ(slow.health, c.health);
    }
}

TEST_F(Policeman, AReportLeavesTheStationAfterTheBackupDelay) {
    for (int difficulty : {0, 1, 2}) {
        gDifficulty = difficulty;
        AIPoliceman& p = cop();
        frames(p, 1);  // the post's entry
        EXPECT_EQ(p.active, 0);
        const Place* home = homeCell();
        // A null shooter means the player. The last two arguments are the arrest flag and a value
        // that is -1 for an ordinary report, which waits for the backup delay, and 0 for one that
        // sends him at once.
        p.receiveTargetReport(nullptr, home->x + 1000, 30, home->z, 0, -1);
        EXPECT_EQ(p.dispatched, 1);
        EXPECT_EQ(p.waitUntil - p.clockNow, gPoliceBackupDelay);
        // One second short of the delay. Three frames add just 0.15 s of frame time and must not
        // release him; the last second on the wall clock does.
        pf::headless::advanceWallClock(gPoliceBackupDelay - 1);
        frames(p, 3);
        EXPECT_EQ(p.state, AIPoliceman::STATE_POST) << difficulty;
        pf::headless::advanceWallClock(1);
        frames(p, 2);
        EXPECT_EQ(p.state, AIPoliceman::STATE_TO_REPORT) << difficulty;
        EXPECT_EQ(p.active, 1);
    }
}

TEST_F(Policeman, HisTraceTellsEachSwitchWithItsReason) {
    AIPoliceman& p = cop();
    gamekit::StateStory story;
    story.follow(p);
    frames(p, 1);
    const Place* home = homeCell();
    p.receiveTargetReport(nullptr, home->x + 1000, 30, home->z, 0, -1);
    pf::headless::advanceWallClock(gPoliceBackupDelay);
    frames(p, 2);
    // Exactly one line: neither the first frame at the post nor the report itself counts as a
    // switch, only his leaving.
    ASSERT_EQ(story.lines.size(), 1u);
    const std::string& line = story.lines[0];
    // Compares from the name onwards, whatever stands before it in the line. Without the name,
    // find() gives npos and substr() throws, which fails the test as well.
    EXPECT_EQ(line.substr(line.find("Cop: ")), "Cop: AIPoliceman post -> to report: sent to a report");
}

TEST_F(Policeman, ReportsWoundedWipedOutArrestAndDeadTargets) {
    const Place* home = homeCell();
    AIPoliceman& wounded = cop();
    frames(wounded, 1);
    // Health at the retreat threshold already counts as wounded, so the report is ignored.
    wounded.health = gHunterRetreatHealth;
    wounded.receiveTargetReport(nullptr, home->x, 30, home->z, 1, -1);
    EXPECT_EQ(wounded.dispatched, 0);

    AIPoliceman& wiped = cop();
    frames(wiped, 1);
    wiped.receiveTargetReport(nullptr, home->x, 30, home->z, 0, 0);
    // The final 0 of the report sets the wait to end now, and he leaves without the wall clock
    // being advanced.
    EXPECT_EQ(wiped.waitUntil, wiped.clockNow);
    frames(wiped, 2);
    EXPECT_EQ(wiped.state, AIPoliceman::STATE_TO_REPORT);

    AIPoliceman& arresting = cop();
    arresting.receiveTargetReport(nullptr, home->x, 30, home->z, 1, -1);
    EXPECT_EQ(arresting.arrest, 1);
    // An arrest brings him much closer than a fight: the keep distance becomes the player's box
    // plus 3, which is 43 here.
    EXPECT_EQ(arresting.keepDistance, 43);

    RecordingHuman& shooter = add("Shooter", 0, home->x + 300, home->z);
    AIPoliceman& onCharacter = cop();
    onCharacter.receiveTargetReport(&shooter, home->x, 30, home->z, 1, -1);
    // The arrest flag was 1, but only the player can be arrested. A character as target drops it
    // and keeps the normal fighting distance.
    EXPECT_EQ(onCharacter.arrest, 0);
    EXPECT_EQ(onCharacter.keepDistance, gHunterKeepDistance);
    EXPECT_EQ(onCharacter.target, &shooter);
    EXPECT_EQ(journal.starting("Shooter.onPoliceDispatched").size(), 1u);

    // A dead shooter is neither hunted nor told.
    journal.clear();
    RecordingHuman& corpse = add("Corpse", 0, home->x + 300, home->z);
    corpse.dead = 1;
    AIPoliceman& late = cop();
    late.receiveTargetReport(&corpse, home->x, 30, home->z, 0, -1);
    EXPECT_EQ(late.target, nullptr);
    EXPECT_TRUE(journal.starting("Corpse.").empty());
}

TEST_F(Policeman, TheEighthShotReloads) {
    AIPoliceman& p = copOnPlayer(500);
    p.seesTarget = 1;
    p.updateTargetPosition();
    // Enough health for the player to survive the whole clip; his death would end the firing
    // early.
    gPlayerHealth = 100000;
    int fired = 0;
    float clock = 0;
    for (int i = 0; i < 2000 && fired < 7; ++i) {
        const int before = p.rounds;
        p.fireStep(0.05f);
        clock += 0.05f;
        // A round gone from the clip marks a shot, since most steps only run the shot clock. The
        // loop is bounded at 2000 steps in case he stops firing.
        if (p.rounds < before) ++fired;
    }
    ASSERT_EQ(fired, 7);
    EXPECT_EQ(p.rounds, 0);
    EXPECT_LT(gPlayerHealth, 100000);
    // The clip is refilled as soon as the reload starts, so a full count does not mean that he can
    // fire; reloading tells whether he can.
    p.fireStep(0.05f);
    EXPECT_EQ(p.reloading, 1);
    EXPECT_EQ(p.rounds, 7);
    EXPECT_EQ(p.body->torso ? p.body->torso->animation : AIPoliceman::TORSO_RELOAD, AIPoliceman::TORSO_RELOAD);
    // No shot for 1.5 s, then the reload ends and the clip fires again.
    for (int i = 0; i < 29; ++i) p.fireStep(0.05f);
    EXPECT_EQ(p.rounds, 7);
    EXPECT_EQ(p.reloading, 1);
    // The reload has to end before a round can leave, so the first drop from 7 to 6 shows both.
    for (int i = 0; i < 200 && p.rounds == 7; ++i) p.fireStep(0.05f);
    EXPECT_EQ(p.reloading, 0);
    EXPECT_EQ(p.rounds, 6);
}

TEST_F(Policeman, ShotIntervalsFarAndClose) {
    struct Case {
        int difficulty;
        float distance;
        bool close;
    } cases[] = {{0, 500, false}, {0, 100, true}, {1, 500, false}, {1, 100, true}, {2, 500, false}, {2, 100, true}};
    for (const Case& c : cases) {
        gDifficulty = c.difficulty;
        gPlayerHealth = 100000;
        AIPoliceman& p = copOnPlayer(c.distance);
        p.updateTargetPosition();
        const int lo = c.close ? gPoliceCloseFireMin : gPoliceFarFireMin;
        const int hi = c.close ? gPoliceCloseFireMax : gPoliceFarFireMax;
        for (int highest : {0, 1}) {
            // Makes a shot due at once, so that a step of 0 s fires it and the clock reads exactly
            // 0 afterwards.
            p.shotClock = p.nextShotTime + 1;
            // A straight shot, the player's damage, then the interval.
            const int a = c.close ? gPoliceAccuracy - 40 : gPoliceAccuracy;
            // The middle of the spread range fires straight: at difficulty 0, accuracy 60 gives
            // (100 - 60) / 2 = 20, and close up, with 40 less, 40. The last roll is added to the
            // lower limit: 9 + 10 = 19 tenths, the longest far interval of 1.9 s. The order must
            // match the order in which the code draws.
            pf::scriptRandom({(100 - a) / 2, (100 - a) / 2, 0, 0, highest ? hi - lo : 0});
            p.fireStep(0.0f);
            EXPECT_FLOAT_EQ(p.nextShotTime, (highest ? hi : lo) / 10.0f) << c.difficulty << " " << c.distance;
            EXPECT_EQ(p.shotClock, 0.0f);
        }
        // Two shots from a clip of 7, one for the shortest and one for the longest interval.
        EXPECT_EQ(p.rounds, 5);
        p.active = 0;  // out of the next one's line of fire
    }
}

TEST_F(Policeman, APartnerInTheLineOfFireIsAskedToMoveAndStrafedAround) {
    AIPoliceman& p = copOnPlayer(600);
    AIPoliceman& partner = cop();
    partner.active = 1;
    // Puts the partner on the straight line to the player, 200 of the 600 units ahead.
    partner.moveTo(p.position.x + 200, p.position.z);
    p.setPartner(&partner);
    p.seesTarget = 1;
    p.updateTargetPosition();
    p.lastSeenPosition = gPlayerPos;
    p.state = AIPoliceman::STATE_ATTACK;
    p.step = 1;
    pf::scriptRandom({50, 50});  // a straight shot
    p.shotClock = p.nextShotTime + 1;
    p.fireStep(0.0f);
    // The shot was held back, so no round is spent. He speaks to the partner, picks a strafe goal
    // 50 units away and tries again after 2 s.
    EXPECT_EQ(p.rounds, 7);
    EXPECT_EQ(p.blocker, &partner);
    EXPECT_NE(std::string(gSpeechLine1).find("Stop blocking my aim, pal!"), std::string::npos);
    EXPECT_EQ(p.state, AIPoliceman::STATE_STRAFE);
    EXPECT_NEAR(std::sqrt(AIHuman::groundDistanceSquared(p.subGoal, p.position)), 50, 1.0f);
    EXPECT_EQ(p.nextShotTime, 2.0f);
}

TEST_F(Policeman, BlockedOnAWalkWaitsThenResumesOrAttacks) {
    // The limit is 3 s and exclusive: at exactly 3.0 he resumes his walk, at 3.01 he attacks
    // whoever blocks him. Another policeman in the way is never attacked, however long it takes.
    struct Case {
        float blocked;
        bool byPoliceman;
        int state;
    } cases[] = {
        {3.0f, false, AIPoliceman::STATE_BACK_TO_POST},
        {3.01f, false, AIPoliceman::STATE_ATTACK},
        {3.01f, true, AIPoliceman::STATE_BACK_TO_POST},
    };
    for (const Case& c : cases) {
        AIPoliceman& p = cop();
        p.active = 1;
        AIPoliceman& other = cop();
        RecordingHuman& walker = add("Walker", 0, p.position.x + 30, p.position.z);
        // The state he goes back to after the wait, so it is set before he enters the blocked
        // state.
        p.savedState = AIPoliceman::STATE_BACK_TO_POST;
        p.setState(AIHuman::STATE_BLOCKED);
        p.obstacle = c.byPoliceman ? static_cast<AIHuman*>(&other) : &walker;
        p.obstacleIsPlayer = 0;
        pf::scriptRandom({0});  // a 2 s wait
        frames(p, 1);
        EXPECT_EQ(p.step, 1);
        // The blocked time runs up during the wait; the test sets where it ends.
        pf::headless::advanceWallClock(2);
        // The next update adds 0.05 s and lands on the case's value. The one after it passes no
        // time and only lets the chosen state take over.
        p.blockedTime = c.blocked - 0.05f;
        p.update(nullptr, 0.05f);
        p.update(nullptr, 0.0f);
        EXPECT_EQ(p.state, c.state) << c.blocked << c.byPoliceman;
        EXPECT_EQ(p.active, 1);
        if (c.state == AIPoliceman::STATE_ATTACK) {
            EXPECT_EQ(p.target, &walker);
            EXPECT_EQ(p.standsGround, 1);
        }
    }
}

TEST_F(Policeman, APartnersDeathCallsTheSurvivorIn) {
    AIPoliceman& p = copOnPlayer(300);
    AIPoliceman& partner = cop();
    p.setPartner(&partner);
    partner.setPartner(&p);
    EXPECT_EQ(p.getPartner(), &partner);
    // Three alive, so one death leaves 2 and the wiped-out report stays unset. Were the second
    // shot counted, the number would be 1.
    gPolicemenAlive[0] = 3;
    partner.health = 1;
    partner.onHit(gPlayerPos, true, nullptr);
    // A second fatal shot in the same frame changes nothing more.
    partner.onHit(gPlayerPos, true, nullptr);
    EXPECT_EQ(partner.dead, 1);
    EXPECT_FALSE(partner.isAlive());
    EXPECT_EQ(gPolicemenAlive[0], 2);
    EXPECT_EQ(gPoliceWipedOut.pending, 0);
    EXPECT_EQ(gPoliceKilledReports[0].pending, 1);
    // The survivor drops the dead partner and turns aggressive: base speed raised to the full run
    // speed, look-ahead of 100, and he stands his ground.
    EXPECT_EQ(p.hasPartner, 0);
    EXPECT_EQ(p.getPartner(), nullptr);
    EXPECT_EQ(p.provoked, 1);
    EXPECT_EQ(p.baseRunSpeed, p.runSpeed);
    EXPECT_EQ(p.lookAhead, 100);
    EXPECT_EQ(p.standsGround, 1);
    // Killed and dying, his body never moves again.
    frames(partner, 3);
    EXPECT_EQ(partner.state, AIHuman::STATE_DEAD);
    // A copy, because position itself is what a day skip, a reset home or a new report could move.
    // None of them may bring a dead man back to his post.
    const M3tVectorf where = partner.position;
    partner.skipDays(1);
    partner.resetHome();
    partner.receiveTargetReport(nullptr, 0, 0, 0, 0, 0);
    EXPECT_EQ(partner.state, AIHuman::STATE_DEAD);
    EXPECT_EQ(partner.position.x, where.x);
    EXPECT_EQ(partner.dispatched, 0);
    EXPECT_TRUE(partner.hasLoot());
}

TEST_F(Policeman, TheShowdownAndTheArrestSendHimToHisPost) {
    AIPoliceman& p = copOnPlayer(300);
    frames(p, 1);
    p.setState(AIPoliceman::STATE_CHASE);
    // Moved away from home so that the return shows. resetHome() only switches the state; the
    // position changes in the next frame, on entry to the post.
    p.moveTo(p.position.x + 500, p.position.z + 200);
    p.resetHome();
    EXPECT_EQ(p.state, AIPoliceman::STATE_POST);
    frames(p, 1);
    EXPECT_EQ(p.position.x, homeCell()->x);
    EXPECT_EQ(p.position.z, homeCell()->z);
    EXPECT_EQ(p.active, 0);
    // His next report is not lost.
    p.receiveTargetReport(nullptr, homeCell()->x, 30, homeCell()->z, 0, 0);
    frames(p, 2);
    EXPECT_EQ(p.state, AIPoliceman::STATE_TO_REPORT);
}

TEST_F(Policeman, OverTheSuspectAnArrestIsRequestedAndHeGoesBack) {
    AIPoliceman& p = copOnPlayer(40);
    // Set before the state is entered, whose first frame requests the arrest.
    p.arrest = 1;
    p.setState(AIPoliceman::STATE_OVER_SUSPECT);
    frames(p, 1);
    EXPECT_EQ(gArrestRequested, 1);
    // With the first frame this makes 100 * 0.05 = 5 s over the suspect. Three more frames leave
    // room for rounding in the summed time before he must be on his way back.
    frames(p, 99, 0.05f);
    EXPECT_EQ(p.state, AIPoliceman::STATE_OVER_SUSPECT);
    frames(p, 3, 0.05f);
    EXPECT_EQ(p.state, AIPoliceman::STATE_BACK_TO_POST);
    EXPECT_EQ(p.huntingPlayer, 0);
}

// The partner a policeman calls to a player he is arresting joins the arrest:
// he holds his fire on the player who stands, weapon lowered, and comes up
// to him. Once the player has fired on the caller, the partner fights.
TEST_F(Policeman, ABackupCallJoinsThePartnersArrest) {
    const struct {
        const char* name;
        uint8_t arrest;   // the caller's
        bool playerShot;  // the player fired on the caller, who calls from his hit
        bool holdsFire;
    } cases[] = {{"arresting", 1, false, true}, {"fighting", 0, false, false}, {"shot at", 1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gPlayerHealth = 100000;
        gWeaponRaised = 0;
        AIPoliceman& partner = copOnPlayer(300);
        partner.dispatched = 1;
        partner.lastSeenPosition = gPlayerPos;
        partner.setState(AIPoliceman::STATE_ATTACK);
        AIPoliceman& caller = cop();
        caller.active = 1;
        caller.setTarget(nullptr);
        caller.arrest = c.arrest;
        caller.setPartner(&partner);
        if (c.playerShot)
            caller.onHit(gPlayerPos, true, nullptr);
        else
            caller.callBackup();
        EXPECT_EQ(partner.arrest, c.holdsFire);
        EXPECT_EQ(partner.keepDistance, c.holdsFire ? int(partner.playerBox) + 3 : gHunterKeepDistance);
        // At most 100 frames of 0.05 s, ended by the first shot, so a full clip afterwards means
        // that he held his fire for the whole 5 s.
        for (int i = 0; i < 100 && partner.rounds == gPoliceClipSize; ++i) frames(partner, 1);
        EXPECT_EQ(partner.rounds == gPoliceClipSize, c.holdsFire) << "5 s facing the player";
        EXPECT_EQ(gPlayerHealth == 100000, c.holdsFire);
        partner.active = caller.active = 0;  // out of the next case's way
    }
}

TEST_F(Policeman, ThePlayersDeathIsReportedOnceOnEveryWayOut) {
    // Taking back a previous target.
    RecordingHuman& other = add("Other", 0, 0, 0);
    AIPoliceman& p = copOnPlayer(300);
    // Taking the character first and the player second leaves the character in previousTarget, to
    // whom he returns once the player is dead.
    p.setTarget(&other);
    p.setTarget(nullptr);
    ASSERT_EQ(p.previousTarget, &other);
    p.setState(AIPoliceman::STATE_ATTACK);
    p.step = 1;
    gPlayerDead = 1;
    frames(p, 1);
    EXPECT_EQ(gGameEnded, 1);
    EXPECT_EQ(gGameEndReported, 1);
    EXPECT_EQ(p.target, &other);

    // Walking to the body without a way there.
    gGameEnded = gGameEndReported = 0;
    gPlayerDead = 0;
    AIPoliceman& q = copOnPlayer(300);
    // The player dies only after he has become the target, since a dead one is not accepted as a
    // target.
    gPlayerDead = 1;
    q.state = AIPoliceman::STATE_TO_SUSPECT;
    q.step = 1;
    // The checked position equals his own, so he has made no headway; one frame takes the timer
    // from 0.99 past 1.0 and he gives up the walk. He must still report the player's death on this
    // way out.
    q.checkPositionB = q.position;
    q.checkTimerB = 0.99;  // a second without headway is up
    q.checkAtB = 1.0;
    q.waypoint = gPlayerPos;
    frames(q, 1);
    EXPECT_EQ(q.state, AIPoliceman::STATE_BACK_TO_POST);
    EXPECT_EQ(gGameEnded, 1);
    EXPECT_EQ(gGameEndReported, 1);
}

TEST_F(Policeman, GivingWayOnlyToAPolicemanAndOnlyWhileBlocked) {
    AIPoliceman& p = cop();
    AIPoliceman& asker = cop();
    RecordingHuman& civilian = add("Civilian", 0, 0, 0);
    p.active = 1;
    p.state = AIPoliceman::STATE_TO_REPORT;
    EXPECT_FALSE(p.giveWay(&asker));
    p.state = AIHuman::STATE_BLOCKED;
    EXPECT_FALSE(p.giveWay(&civilian));
    EXPECT_TRUE(p.giveWay(&asker));
    // Giving way makes him inactive so that the asker can pass. An inactive man is not hit, so
    // leaving the blocked state has to undo it.
    EXPECT_EQ(p.active, 0);
    // Whichever way he leaves the blocked state, he can be hit again.
    p.savedState = AIPoliceman::STATE_TO_REPORT;
    p.obstacle = &civilian;
    p.obstacleIsPlayer = 0;
    p.step = 2;
    // Above the limit of 3 s with a civilian in the way, so he leaves the blocked state by
    // attacking.
    p.blockedTime = 4.0f;
    frames(p, 2);
    EXPECT_EQ(p.state, AIPoliceman::STATE_ATTACK);
    EXPECT_EQ(p.active, 1);
}

TEST_F(Policeman, ThePlayersShotDoesNotCountAsHisTargetsWhenHeHuntsNobody) {
    AIPoliceman& p = cop();
    p.active = 1;
    frames(p, 1);
    p.state = AIPoliceman::STATE_LOOK_AROUND;
    p.step = 1;
    p.arrest = 1;
    gPlayerPos.set(p.position.x + 200, 30, p.position.z);
    // A null shooter means the player, but his own target is null too while he hunts nobody.
    // Comparing the two alone would take the shot for his target's and end the arrest;
    // huntingPlayer separates the cases.
    p.onShotHeard(gPlayerPos, nullptr);
    EXPECT_EQ(p.state, AIPoliceman::STATE_LOOK_AROUND);
    EXPECT_EQ(p.arrest, 1);
    // Hunting the player, the same shot turns him on the shooter.
    p.setTarget(nullptr);
    p.onShotHeard(gPlayerPos, nullptr);
    EXPECT_EQ(p.arrest, 0);
    EXPECT_EQ(p.state, AIPoliceman::STATE_ATTACK);
}

}  // namespace
