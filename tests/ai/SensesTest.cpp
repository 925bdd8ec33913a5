/*
 * Checks how a human reacts to shots, speech and sight: each test places characters, feeds fixed
 * values to the random source, calls one AIHuman method and reads back his fields, the global
 * speech, report and kill-count state, and a journal of his callbacks. The scripted values are
 * used up in the order the code draws them, so a hit takes its damage first and its cry after.
 * That state is shared, so loops that need a fresh start reset it between rows. The last test
 * instead builds a small level and casts sight lines through it.
 */
#include <gtest/gtest.h>

#include <string>

#include "ai/AIHuman.h"
#include "game/ProgramState.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "tests/gamekit/GameTest.h"
#include "tests/world/BspFixture.h"
#include "town/GameState.h"
#include "town/HudMessages.h"

namespace {

using gamekit::RecordingHuman;

class Senses : public gamekit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // With the player at the origin, a character's x and z are also his offsets from the
        // player, which the speech limits depend on.
        gPlayerPos.set(0, 30, 0);
    }
};

TEST_F(Senses, DamageBandsAtBothEndsOfTheRoll) {
    // Most pistol rows sit on both sides of a limit, and the limit itself belongs to the farther
    // band: 9999 still gives 70 to 130, 10000 gives 50 to 70. Rifle ranges are twice the pistol's.
    struct Case {
        float d;
        bool pistol;
        int low, high;
    } cases[] = {
        {0, true, 70, 130},      {9999, true, 70, 130},    {10000, true, 50, 70},    {199999, true, 50, 70},
        {200000, true, 40, 60},  {1999999, true, 40, 60},  {2000000, true, 20, 50},  {1e9f, true, 20, 50},
        {9999, false, 140, 260}, {10000, false, 100, 140}, {200000, false, 80, 120}, {2000000, false, 40, 100},
    };
    for (const Case& c : cases) {
        const int width = c.high - c.low + 1;
        // A raw value is reduced by the width of the range and added to its low end. For 70 to 130
        // the width is 61, so 0 gives 70, 60 gives 130 and 61 wraps back to 70.
        pf::scriptRandom({0, width - 1, width});
        EXPECT_EQ(AIHuman::damageForDistance(c.d, c.pistol), c.low) << c.d << " " << c.pistol;
        EXPECT_EQ(AIHuman::damageForDistance(c.d, c.pistol), c.high) << c.d << " " << c.pistol;
        EXPECT_EQ(AIHuman::damageForDistance(c.d, c.pistol), c.low) << "wraps " << c.d;
    }
}

TEST_F(Senses, CriesByWeaponDistanceAndRoll) {
    // The roll is passed in, so nothing is scripted here. Neighbouring rows pin the cut-offs: at
    // 199999 with a pistol, 59 still gets the first cry and 60 the second.
    struct Case {
        float d;
        bool pistol;
        int roll;
        const char* cry;
    } cases[] = {
        {199999, true, 59, "Aaaaaa!   Please don't kill me!"},
        {199999, true, 60, "Aaaaaargh!  Why are you doing this to me?"},
        {200000, true, 24, "Aaaaaah..  Oh no..!"},
        {999999, true, 49, "Aaaaaa!   Somebody call the police!"},
        {999999, true, 74, "Aaaaaa!   Some mad man is shooting!"},
        {999999, true, 75, "Aaaaaa!    Somebody stop this guy!"},
        {1000000, true, 29, "Aaaaa!  Someone is shooting at me!"},
        {1000000, true, 59, "Aaaaa!  Why is this happening to me?"},
        {1000000, true, 100, "Aaaaaaaa!"},
        {199999, false, 1, "Aaaaarrgh...!"},
        {199999, false, 100, "Aaaaarrgh...!"},
        {200000, false, 29, "Aaaaarrghhh!  Oh God..."},
        {200000, false, 59, "Aaaaarrghh!  Jesus he's killing me!"},
        {1999999, false, 79, "Aaaaaarrghh!   Somebody call the police!"},
        {1999999, false, 80, "Aaaaaaarrghh!    Somebody stop this guy!"},
        {2000000, false, 29, "Aaaaa! Somebody help me please!"},
        {2000000, false, 59, "Aaaaaaaa!   What's happening to me?"},
        {2000000, false, 60, "Aaaaa! Someone just shot me!"},
    };
    for (const Case& c : cases) EXPECT_STREQ(AIHuman::cryFor(c.d, c.pistol, c.roll), c.cry) << c.d << " " << c.roll;
}

// Rolls of a pistol hit from beside the victim: damage 70 + r, then the cry.
TEST_F(Senses, AHeavyWoundSendsTheVictimAsideInSilence) {
    RecordingHuman& v = add("Victim", 0, 50, 0);
    const M3tVectorf shooter(0, 30, 20);
    pf::scriptRandom({15, 0});  // 85
    v.onHit(shooter, true, nullptr);
    // From a health of 100, 85 damage leaves 15. The next test does one point less and leaves 16,
    // so the two together fix where a heavy wound begins.
    EXPECT_EQ(v.health, 15);
    EXPECT_EQ(v.state, AIHuman::STATE_GIVE_WAY);
    EXPECT_EQ(v.badlyHurt, 1);
    EXPECT_STREQ(gSpeechLine1, "");
    // The empty line gets an expiry too, just as a spoken one would.
    EXPECT_EQ(gSpeechExpiry, pf::wallClockSeconds() + 3);
    // He flees from the shot's origin at z 20, not from the player, who stands at z 0.
    EXPECT_FLOAT_EQ(v.fleeFromPosition.z, 20.0f);
    EXPECT_EQ(v.dead, 0);
    EXPECT_TRUE(journal.starting("Victim.onShotHeard").empty());
}

TEST_F(Senses, ALightWoundCriesAndHearsTheShot) {
    RecordingHuman& v = add("Victim", 0, 50, 0);
    pf::scriptRandom({14, 0});  // 84, roll 1
    v.onHit(M3tVectorf(0, 30, 20), true, nullptr);
    EXPECT_EQ(v.health, 16);
    EXPECT_EQ(v.state, 0);
    EXPECT_EQ(v.badlyHurt, 0);
    // Centring pads the line with leading spaces, so the cry is searched for inside it instead of
    // compared whole.
    EXPECT_NE(std::string(gSpeechLine1).find("Please don't kill me!"), std::string::npos);
    EXPECT_EQ(gSpeechLine1[0], ' ');  // centred
    // A null shooter stands for the player, which is how the journal names him.
    EXPECT_EQ(journal.starting("Victim.onShotHeard"), std::vector<std::string>{"Victim.onShotHeard(0,30,20 player)"});

    // A runner does not turn round for it.
    v.setState(AIHuman::STATE_FLEE);
    pf::scriptRandom({0, 0});
    journal.clear();
    v.onHit(M3tVectorf(0, 30, 20), true, nullptr);
    EXPECT_TRUE(journal.starting("Victim.onShotHeard").empty());
}

// Rifle from beside: 140 + r, a kill from any health of 100 or less.
TEST_F(Senses, KillsReportedOnlyBeforeAWitness) {
    struct Case {
        const char* name;
        bool byCharacter;
        float witnessAt;  // on both axes from the victim; 0: nobody else about
        bool report;
    } cases[] = {
        {"player, witness in the 1500 box", false, 1499, true},
        {"player, witness at 1500", false, 1500, false},
        {"character, witness in the 3000 box", true, 2999, true},
        {"character, witness at 3000", true, 3000, false},
        {"nobody about", false, 0, false},
        {"only the killer about", true, -1, false},
    };
    for (const Case& c : cases) {
        // Without both resets, a pending report, a kill count or a witness from one row would
        // decide the next.
        resetProgramState();
        clearHumans();
        RecordingHuman& v = add("Victim", 1, 10000, -5000);
        v.district = 1;
        // In a list the victim does not search, unless the case puts him beside the victim.
        RecordingHuman& shooter = add("Shooter", c.witnessAt < 0 ? 4 : 3, 10100, -5000);
        // The offset applies to both axes, so a witness at 1499 is about 2120 away in a straight
        // line and still counts: the limit is a box, not a circle.
        if (c.witnessAt > 0) add("Witness", 4, 10000 + c.witnessAt, -5000 - c.witnessAt);
        pf::scriptRandom({0, 0});
        v.onHit(shooter.position, false, c.byCharacter ? &shooter : nullptr);
        EXPECT_EQ(v.dead, 1) << c.name;
        EXPECT_EQ(v.state, AIHuman::STATE_DYING) << c.name;
        // In the last row the killer stands in the searched list, yet raises no report: he is not
        // a witness to his own kill.
        EXPECT_EQ(gWitnessReports[1].pending, c.report ? 1 : 0) << c.name;
        if (c.report) {
            EXPECT_EQ(gWitnessReports[1].arrest, 0) << c.name;
            EXPECT_EQ(gWitnessReports[1].shooter, c.byCharacter ? &shooter : nullptr) << c.name;
            // The report holds the shot's origin, x 10100, not the victim's x of 10000.
            EXPECT_FLOAT_EQ(gWitnessReports[1].position.x, 10100.0f) << c.name;
        }
        EXPECT_EQ(gPlayerKills[1], c.byCharacter ? 0 : 1) << c.name;
        EXPECT_EQ(v.fleeFrom, c.byCharacter ? &shooter : nullptr) << c.name;
        EXPECT_FLOAT_EQ(v.fleeFromPosition.x, 10100.0f) << c.name;
    }
}

TEST_F(Senses, KillCountsByWhoFired) {
    RecordingHuman& draxo = add("Draxo", 4, 100, 0);
    RecordingHuman& police = add("Policeman0", 0, 100, 0);
    // The pointer serves as an identity to match against the killer. Converting to AIHuman first
    // stores the same address that onHit receives.
    gAntagonist = reinterpret_cast<AIDraxo*>(static_cast<AIHuman*>(&draxo));
    RecordingHuman* killers[] = {nullptr, &draxo, &police};
    for (RecordingHuman* killer : killers) {
        RecordingHuman& v = add("Victim", 2, 0, 0);
        v.district = 2;
        pf::scriptRandom({0, 0});
        v.onHit(M3tVectorf(100, 30, 0), false, killer);
        ASSERT_EQ(v.dead, 1);
    }
    // Three victims fall but each counter shows one, so the policeman's kill goes to neither.
    EXPECT_EQ(gPlayerKills[2], 1);
    EXPECT_EQ(gAntagonistKills[2], 1);
    gAntagonist = nullptr;
}

// The dead take no second hit: no second count, report or cry.
TEST_F(Senses, TheDeadTakeNoFurtherHit) {
    RecordingHuman& v = add("Victim", 0, 0, 0);
    RecordingHuman& witness = add("Witness", 0, 200, 0);
    pf::scriptRandom({120, 0});  // 260: heavy
    v.onHit(M3tVectorf(50, 30, 0), false, nullptr);
    ASSERT_EQ(v.dead, 1);
    EXPECT_EQ(v.badlyHurt, 1);
    // A heavy wound that kills does bring a cry, unlike one he survives.
    EXPECT_NE(std::string(gSpeechLine1).find("Aaaaarrrgh!"), std::string::npos);
    // Report and speech are wiped so that anything the second hit wrote would show.
    gWitnessReports[0].pending = 0;
    gSpeechLine1[0] = '\0';
    const int health = v.health;
    v.onHit(M3tVectorf(50, 30, 0), false, nullptr);
    EXPECT_EQ(v.health, health);
    EXPECT_EQ(gPlayerKills[0], 1);
    EXPECT_EQ(gWitnessReports[0].pending, 0);
    EXPECT_STREQ(gSpeechLine1, "");
    // Nor is he anybody's witness.
    v.active = 1;
    // Rifle damage at this range is at least 100, so this kills the witness. The first victim is
    // active and only 200 away, which leaves his being dead as the reason for no report.
    witness.onHit(M3tVectorf(50, 30, 0), false, nullptr);
    EXPECT_EQ(gWitnessReports[0].pending, 0);
}

TEST_F(Senses, AWoundIsReportedFromWhereTheShotCame) {
    for (float far : {2999.0f, 3000.0f}) {
        resetProgramState();
        RecordingHuman& v = add("Victim", 0, 0, 0);
        pf::scriptRandom({0, 0});  // pistol far off: 20
        v.onHit(M3tVectorf(far, 30, 0), true, nullptr);
        ASSERT_EQ(v.dead, 0);
        // On the first pass nobody else is about, so a wounded victim reports the shot himself.
        // Such a report asks for arrest 1, where a kill gives 0.
        EXPECT_EQ(gWitnessReports[0].pending, 1);
        EXPECT_EQ(gWitnessReports[0].arrest, 1);
        EXPECT_FLOAT_EQ(gWitnessReports[0].position.x, far < 3000 ? far : 0.0f);
    }
}

TEST_F(Senses, HearingAndReach) {
    RecordingHuman& h = add("Ear", 0, 0, 0);
    struct Case {
        float offset;
        bool pistol;
        bool heard, inReach;
    } cases[] = {
        {1499, true, true, true},     {1500, true, false, true},  {1999, true, false, true},
        {2000, true, false, false},   {1500, false, false, true}, {9999, false, false, true},
        {10000, false, false, false},
    };
    for (const Case& c : cases) {
        journal.clear();
        // The return value tells reach, the journal tells hearing. Both weapons are heard below
        // 1500 on each axis, but a pistol reaches to below 2000 and a rifle to below 10000.
        EXPECT_EQ(h.hearShot(M3tVectorf(c.offset, 30, -c.offset), c.pistol, nullptr), c.inReach) << c.offset;
        EXPECT_EQ(journal.starting("Ear.onShotHeard").size(), c.heard ? 1u : 0u) << c.offset;
    }
    // Indoors or dead: nothing heard, out of reach.
    for (int dead : {0, 1}) {
        // The first pass is inactive but alive, the second active but dead, so either condition is
        // shown to be enough alone.
        h.active = uint8_t(dead);
        h.dead = uint8_t(dead);
        journal.clear();
        EXPECT_FALSE(h.hearShot(M3tVectorf(10, 30, 10), true, nullptr));
        EXPECT_TRUE(journal.starting("Ear.onShotHeard").empty());
    }
}

TEST_F(Senses, SayToPlayerOnlyWithinHearing) {
    RecordingHuman& h = add("Talker", 0, 0, 0);
    // A value other than 0 shows that refused speech leaves the speaker alone, while accepted
    // speech sets it to 0.
    gSpeakerKind = 2;
    gPlayerPos.set(1500, 30, 0);
    EXPECT_FALSE(h.sayToPlayer("far", 2));
    EXPECT_FALSE(h.sayTwoLinesToPlayer("far", "away", 2));
    EXPECT_EQ(gSpeakerKind, 2);
    EXPECT_EQ(gSpeechShown, 0);
    // Just under the limit on both axes is accepted, so each axis is measured separately here too.
    gPlayerPos.set(1499, 30, -1499);
    EXPECT_TRUE(h.sayToPlayer("near", 2));
    EXPECT_STREQ(gSpeechLine1, "near");
    EXPECT_EQ(gSpeakerKind, 0);
}

// ---- sight through a level -------------------------------------------------

class Sight : public test::BspTest {};

// A room 0..1000 wide with a wall across x 480..520 that leaves z 800..1000 open.
TEST_F(Sight, RaysThroughASmallLevel) {
    level::LevelBuilder b;
    test::addRoom(b, {0, 0, 0}, {1000, 200, 1000});
    b.addBox({480, 0, 0}, {520, 200, 800}, {});
    test::BspPtr bsp = load(build(b), "maps/sight.bsp");
    ASSERT_TRUE(bsp) << failure;
    // This fixture has no town helpers, so the test makes its own. They are declared before the
    // human and therefore outlive him.
    gamekit::Journal journal;
    gamekit::TownLists lists;
    RecordingHuman h(journal, "Eye", lists.all, 100, 400);
    h.level = bsp.get();
    EXPECT_FALSE(h.hasLineOfSight(900, 30, 400));                      // through the wall
    EXPECT_TRUE(h.hasLineOfSight(400, 30, 400));                       // short of it
    EXPECT_TRUE(h.hasLineOfSight(400, 9000, 400));                     // the target's height plays no part
    // At z 900 the ray passes through the gap between 800 and 1000.
    EXPECT_TRUE(h.hasLineOfSightBetween(100, 30, 900, 900, 30, 900));  // past its end
    // The first blocked ray again from the other end: direction makes no difference.
    EXPECT_FALSE(h.hasLineOfSightBetween(900, 30, 400, 100, 30, 400));
    h.level = nullptr;
    EXPECT_TRUE(h.hasLineOfSight(900, 30, 400));  // no level: nothing in the way
}

}  // namespace
