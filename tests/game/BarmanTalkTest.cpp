// What the barman says by attitude and situation: the greeting when called,
// the talk at the player's section, the friend's news and small talk, the
// bribe lines, and his answer to Draxo with the friend's phone call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIBarman.h"
#include "platform/Random.h"
#include "tests/game/BarmanKit.h"
#include "town/GameState.h"
#include "town/PubRecord.h"

namespace {

using barmankit::Said;

// Calls the barman's speech methods directly, without running frames, and compares the speech rows
// they leave behind. A case makes a new barman through inPub, overrides the fields it is about,
// calls one method and reads the rows with said(), which also clears them. The barmen and pubs
// pile up in the fixture until the test ends. The weapon flags, news level, witness reports and
// player position are globals that outlive a case, so a case has to set or clear those its outcome
// depends on.
class BarmanTalk : public barmankit::BarmanKit {
protected:
    // A barman of the district with the player in his pub, at the bar in section 0.
    AIBarman& inPub(int district, int attitude, uint8_t sellsWeapons = 1) {
        // The pub index follows the number of barmen made so far in the test: the first gets pub
        // 0, then 1, 2 and 0 again. The phone lines further down count on this, since they name
        // the pub by its number.
        AIBarman& b = make(district, int(barmen.size() % 3), 0, sellsWeapons);
        b.setAttitude(attitude, true, false);
        // Equal attitudes mean he has not changed his mind. A case about a barman who turned must
        // overwrite this after inPub, not before.
        b.previousAttitude = attitude;
        PubRecord& p = *b.pub;
        p.playerPresent = 1;
        p.playerAtBar = 1;
        // One below the first bound is the nearest position that still counts as section 0.
        p.barPosition = p.sectionBounds[0] - 1;
        // Throws away whatever the setup may have put on the speech rows, so that the next said()
        // holds only the words of the call under test.
        said();
        return b;
    }
    static Said line(const char* first, int seconds) { return {first, "", seconds}; }
    static Said lines(const char* first, const char* second, int seconds) { return {first, second, seconds}; }
    // District 3 answers false before the array is indexed, so the index stays at 0 to 2. A case
    // in district 3 can therefore only expect no report.
    static bool reported(int district) { return district < 3 && gWitnessReports[district].pending; }
    static void clearReports() {
        for (WitnessReport& r : gWitnessReports) r.pending = 0;
    }
};

TEST_F(BarmanTalk, TheGreetingByAttitudeAndSituation) {
    enum Answer { COMES, STAYS, RUNS };
    struct Case {
        const char* name;
        int attitude, previous;
        bool knows, police, draxoCalled, paid, bribable, armed;
        int district;
        Said said;
        Answer answer;
        bool report;
    };
    // Attitudes run 0 friend, 1 neutral, 2 hostile, 3 Draxo's friend. A line with empty text and 0
    // seconds means he must say nothing. The second number is the attitude he had before: 2 after
    // 1 is a neutral who has just turned hostile, and he speaks differently from one who was
    // hostile all along (2 after 2). The armed rows are the ones where he runs, and he is Draxo's
    // friend in each of them.
    const Case cases[] = {
        {"friend, nothing to tell", 0, 0, true, false, false, false, false, false, 1, line("Hello my friend!", 3),
         COMES, false},
        {"friend, first meeting", 0, 0, false, false, false, false, false, false, 1,
         line("Hello my friend!  Just a second...", 3), COMES, false},
        {"neutral", 1, 1, false, false, false, false, false, false, 1, line("", 0), COMES, false},
        {"hostile, bribable", 2, 2, false, true, false, false, true, false, 1, line("", 0), COMES, false},
        {"hostile, bought by Draxo", 2, 1, false, true, false, true, false, false, 1,
         line("Now I have some powerful friend.", 5), STAYS, false},
        {"hostile, turned, police", 2, 1, false, true, false, false, false, false, 1,
         lines("You've become a bad guy.", "Don't come here. I'm calling Police.", 6), STAYS, true},
        {"hostile, turned, no police in 3", 2, 1, false, true, false, false, false, false, 3,
         line("You've become a bad bad guy, pal...", 5), STAYS, false},
        {"hostile, was a friend", 2, 0, true, false, false, false, false, false, 1,
         line("How dare you come here again?", 5), STAYS, false},
        {"hostile, was a friend, police", 2, 0, true, true, false, false, false, false, 0,
         lines("How dare you come here again?", "I'm calling Police.", 6), STAYS, true},
        {"hostile, first meeting, police", 2, 2, false, true, false, false, false, false, 1,
         lines("Look who we have here.", "The Police is on their way here.", 6), STAYS, true},
        {"hostile, first meeting", 2, 2, false, false, false, false, false, false, 1,
         line("You're not particularly welcome here.", 5), STAYS, false},
        {"hostile, known", 2, 2, true, false, false, false, false, false, 1, line("", 0), STAYS, false},
        {"Draxo's friend, bought", 3, 1, false, false, true, true, false, false, 1,
         line("Get out of here. Draxo is my friend now.", 5), STAYS, false},
        {"Draxo's friend, turned, police", 3, 1, true, true, false, false, false, true, 2,
         lines("How dare you come here again?", "I'm calling Police.", 6), RUNS, true},
        {"Draxo's friend, known, calls Draxo", 3, 3, true, false, true, false, false, false, 1,
         line("My friend is coming to get you, f****r!", 5), STAYS, false},
        {"Draxo's friend, known, police", 3, 3, true, true, false, false, false, false, 1,
         line("Police is coming to get you, f****r!", 5), STAYS, true},
        {"Draxo's friend, known", 3, 3, true, false, false, false, false, true, 1, line("Nooo, not you again!", 5),
         RUNS, false},
        {"Draxo's friend, first, calls Draxo", 3, 3, false, false, true, false, false, false, 1,
         lines("Hey, he must be the guy the Draxo is looking for.", "I'm calling him...", 7), STAYS, false},
        {"Draxo's friend, first, police", 3, 3, false, true, false, false, false, false, 1,
         lines("Hey, he must be the killer.", "I'm calling Police!", 7), STAYS, true},
        {"Draxo's friend, first", 3, 3, false, false, false, false, false, true, 1,
         line("What the hell is he looking for here?", 5), RUNS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports stay pending from one case to the next. Without this, the police row in district
        // 1 would leave its report for the later row in the same district that expects none.
        clearReports();
        AIBarman& b = inPub(c.district, c.attitude);
        PubRecord& p = *b.pub;
        b.previousAttitude = c.previous;
        b.knowsPlayer = c.knows;
        b.callsPolice = c.police;
        b.callsAntagonist = c.draxoCalled;
        b.paidByAntagonist = c.paid;
        // A price of -1 means no bribe can be had. With a price, the hostile barman comes over
        // silently, even though he calls the police and has not met the player.
        p.offer.bribePrice = c.bribable ? 400 : -1;
        gHasPistol = c.armed;
        // He starts as a waiting barman who has been called, with step 2 and the flag at 1.
        // Staying must end with step 1 and the flag at 0, so the checks below can tell a real
        // change from a value left over from the setup.
        b.state = AIBarman::STATE_WAITING;
        b.step = 2;
        p.barmanCalled = 1;
        b.greetPlayer();
        EXPECT_EQ(said(), c.said);
        EXPECT_EQ(reported(c.district), c.report);
        switch (c.answer) {
            case COMES:
                EXPECT_EQ(b.state, AIHuman::STATE_WALK);
                EXPECT_EQ(b.walkMode, AIBarman::WALK_PLAYER);
                break;
            case STAYS:
                EXPECT_EQ(b.state, AIBarman::STATE_WAITING);
                EXPECT_EQ(b.step, 1);
                EXPECT_EQ(p.barmanCalled, 0);
                break;
            case RUNS:
                // Running away replaces the call: the flag is dropped and the flight begins with
                // no route left.
                EXPECT_EQ(b.state, AIHuman::STATE_FLEE);
                EXPECT_TRUE(b.route.empty());
                EXPECT_EQ(p.barmanCalled, 0);
                break;
        }
        // Only a hostile greeting that was spoken has to mark the player as known, both with the
        // barman and in the pub record. The silent rows, such as the bribable one, are left out
        // because nothing was said to him.
        if (c.attitude >= AIBarman::HOSTILE && !c.said.first.empty()) {
            EXPECT_EQ(b.knowsPlayer, 1);
            EXPECT_EQ(p.playerKnown, 1);
        }
        // Once he has greeted the player in his new mood, the old attitude must catch up with the
        // present one, so the change no longer shows as new.
        if (c.previous != c.attitude && c.attitude >= AIBarman::HOSTILE) {
            EXPECT_EQ(b.previousAttitude, c.attitude);
        }
    }
}

TEST_F(BarmanTalk, TheTalkAtThePlayersSectionByAttitudeAndWeapons) {
    struct Case {
        const char* name;
        int attitude, previous;
        bool knows, sells, pistol, rifle;
        int visitDay;  // Draxo's last visit, 0 none
        int roll;      // the next roll, 1..100
        bool bribable, paid;
        Said said;
    };
    // The first rows differ by trade: a friend who sells weapons speaks of some guy, while one
    // without trade calls him Draxo by name. When the player already has what he needs, neither is
    // used.
    const char* warned = "I heard there was some guy coming to town who";
    const char* named = "I heard there was some guy called Draxo coming to town who";
    // The clock stands at day 5, so a visit on day 5 was today, day 4 yesterday and day 2 a few
    // days ago, while 0 means no visit. The friend without trade picks his advice by the roll: 29
    // gives the weapons advice, 59 the advice to run and 60 already the rifleman. Where the player
    // holds both weapons, a neutral seller has nothing left to offer and just says hello.
    const Case cases[] = {
        {"friend, sells, unarmed", 0, 0, false, true, false, false, 0, 1, false, false,
         lines(warned, "wanted to kill you. I can sell you some weapons.", 10)},
        {"friend, sells, rifle only", 0, 0, false, true, false, true, 0, 1, false, false,
         lines(warned, "wanted to kill you. You might want a pistol too.", 10)},
        {"friend, sells, pistol only", 0, 0, false, true, true, false, 0, 1, false, false,
         lines(warned, "wanted to kill you. You better buy a rifle.", 10)},
        {"friend, sells, both", 0, 0, false, true, true, true, 0, 1, false, false,
         lines("You must already know about Draxo", "Watch out, he can be anywhere.", 10)},
        {"friend, no trade, armed", 0, 0, false, false, false, true, 0, 1, false, false,
         lines("You must already know about Draxo", "Watch out, he can be anywhere.", 10)},
        {"friend, no trade, roll 29", 0, 0, false, false, false, false, 0, 29, false, false,
         lines(named, "wanted to kill you. You better get yourself some weapons.", 10)},
        {"friend, no trade, roll 59", 0, 0, false, false, false, false, 0, 59, false, false,
         lines(named, "wanted to kill you. If you see him, you better RUN!", 10)},
        {"friend, no trade, roll 60", 0, 0, false, false, false, false, 0, 60, false, false,
         lines(named, "wanted to kill you. They say he's a rifleman.", 10)},
        {"neutral, was a friend", 1, 0, true, true, false, false, 0, 1, false, false,
         line("You kill too many people.", 5)},
        {"neutral, first, unarmed", 1, 1, false, true, false, false, 0, 1, false, false,
         line("Hello. I heard about you. You want some weapons?", 5)},
        {"neutral, known, unarmed", 1, 1, true, true, false, false, 0, 1, false, false,
         line("You again.  You want a weapon or what?", 5)},
        {"neutral, first, pistol", 1, 1, false, true, true, false, 0, 1, false, false,
         line("Hello. I heard about you. You want more firepower?", 5)},
        {"neutral, known, pistol", 1, 1, true, true, true, false, 0, 1, false, false,
         line("You again.  You could buy more firepower.", 5)},
        {"neutral, first, rifle", 1, 1, false, true, false, true, 0, 1, false, false,
         line("Hello. I heard about you. You want a pistol too?", 5)},
        {"neutral, known, rifle", 1, 1, true, true, false, true, 0, 1, false, false,
         line("You again.  You could buy this small pistol too.", 5)},
        {"neutral, visit today", 1, 1, true, false, false, false, 5, 1, false, false,
         line("Some guy was asking about you today.", 3)},
        {"neutral, visit yesterday", 1, 1, true, false, false, false, 4, 1, false, false,
         line("Some guy was asking about you yesterday.", 3)},
        {"neutral, visit earlier", 1, 1, true, false, false, false, 2, 1, false, false,
         lines("Some guy was was here a few days ago", "He was asking about you", 10)},
        {"neutral, no visit yet", 1, 1, true, false, false, false, 0, 1, false, false, line("You again. Yes?", 3)},
        {"neutral, first, armed both", 1, 1, false, true, true, true, 0, 1, false, false, line("Hello.", 3)},
        {"hostile, turned, bought", 2, 1, false, true, false, false, 0, 1, false, true,
         line("I have some other friends now!", 5)},
        {"hostile, turned", 2, 1, false, true, false, false, 0, 1, false, false,
         line("You have nothing to come here for, killer!", 5)},
        {"hostile", 2, 2, true, true, false, false, 0, 1, false, false,
         line("You're not particularly welcome here.", 5)},
        {"hostile, bribable, turned, bought", 2, 1, false, true, false, false, 0, 1, true, true,
         line("Someone just paid me. Maybe if you overpay him...", 6)},
        {"hostile, bribable, turned", 2, 1, false, true, false, false, 0, 1, true, false,
         lines("You killed too many people. I don't like you.", "Maybe if you paid me...", 6)},
        {"hostile, bribable", 2, 2, true, true, false, false, 0, 1, true, false,
         lines("You're not particularly welcome here.", "People get hurt, you know. Unless they pay...", 5)},
        {"Draxo's friend", 3, 3, true, true, false, false, 0, 1, false, false, line("", 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIBarman& b = inPub(1, c.attitude, c.sells);
        PubRecord& p = *b.pub;
        b.previousAttitude = c.previous;
        b.knowsPlayer = c.knows;
        b.paidByAntagonist = c.paid;
        b.antagonistVisitDay = c.visitDay;
        p.offer.bribePrice = c.bribable ? 500 : -1;
        gHasPistol = c.pistol;
        gHasRifle = c.rifle;
        // The raw draw is one less than the roll in the table: roll 60 is scripted as 59.
        // Scripting 60 itself would test roll 61 and miss the edge between two lines.
        pf::scriptRandom({c.roll - 1});
        b.offerWeapons();
        EXPECT_EQ(said(), c.said);
        // Draxo's friend is the one attitude that keeps silent here. His row also checks that
        // silence changes nothing: he goes on knowing the player, yet the pub record is not marked
        // as talked or known.
        const bool spoke = c.attitude != AIBarman::ANTAGONIST_FRIEND;
        EXPECT_EQ(p.talked, spoke);
        EXPECT_EQ(b.knowsPlayer, spoke || c.knows);
        EXPECT_EQ(p.playerKnown, spoke);
        if (c.previous != c.attitude) {
            EXPECT_EQ(b.previousAttitude, c.attitude);
        }
        if (c.visitDay) {
            EXPECT_EQ(b.antagonistVisitTold, 1);
        }
    }
}

TEST_F(BarmanTalk, AHostileWhoCallsThePoliceReportsThePlayerAtTheTalk) {
    AIBarman& b = inPub(0, AIBarman::HOSTILE);
    // Set after inPub, which has already applied the attitude. No greeting runs in this test, so
    // the report must come from the talk alone, and district 0 is one of those that can hold a
    // report.
    b.callsPolice = 1;
    b.offerWeapons();
    EXPECT_TRUE(reported(0));
}

// Everything he could tell is set up at once, and each round must give the next item in rank: the
// hire, the duel, Draxo's visit, the town news, the kill warning, and small talk when nothing else
// is left. A new kind of news needs its place in this order.
TEST_F(BarmanTalk, TheFriendsNewsComesFirstAndSetsTheTalkedFlagToo) {
    AIBarman& b = inPub(3, AIBarman::FRIEND);
    gSkinheadsPerHire = 5;
    gSkinheadHirePrice = 1500;
    PubRecord& p = *b.pub;
    b.knowsPlayer = 1;
    p.offer.hireOffered = 1;
    p.offer.showdownOffered = 1;
    // Day 5 is today by the test clock, hence the wording of the third expected line.
    b.countAntagonistVisit(5, 10);
    gNewsLevel = 4;
    gNewsDistrict = 3;
    gPlayerKills[3] = 2;
    const std::vector<Said> expected = {
        lines("Fren, I can organize 5 Skinheads from the next block",
              "to attact the Draxo whenever he appears - for 1500", 10),
        line("Do you want me to set up a duel with Draxo now?", 3),
        lines("My friend, the Draxo was here today!", "Of course I did not tell him about you!", 10),
        lines("That bastard Draxo killed a bunch of people in", "this district. People hate him.", 10),
        line("If you continue to kill people I'll no longer be your friend.", 3),
        lines("They say the Draxo is an excellent shot.", "If you just stand still, he'll shoot you in no time.", 10),
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // Cleared each round so that the check below proves this round's talk set it, not an
        // earlier one.
        p.talked = 0;
        // The two offers stand until something takes them back, so the test withdraws them by
        // hand. The visit, the town news and the kill warning are used up by being told, as the
        // flags after the loop show.
        if (i == 1) p.offer.hireOffered = 0;
        if (i == 2) p.offer.showdownOffered = 0;
        // Stands for roll 40. It matters in the last round, where small talk chooses its line by
        // the roll.
        pf::scriptRandom({39});
        b.offerWeapons();
        EXPECT_EQ(said(), expected[i]);
        EXPECT_EQ(p.talked, 1);
    }
    EXPECT_EQ(gNewsLevel, 9);
    EXPECT_EQ(b.killWarningGiven, 1);
    EXPECT_EQ(b.antagonistVisitTold, 1);

    // Draxo's earlier visits by day; none recorded, none told.
    const struct {
        int day;
        Said said;
    } visits[] = {
        {4, lines("My friend, the Draxo was here yesterday!", "Of course I did not say a word about you!", 10)},
        {1, lines("My friend, that bastard was here a few days ago!", "Of course I did not tell him about you!", 10)},
    };
    for (const auto& v : visits) {
        // The visit was already marked as told in the loop above, so counting a new one must clear
        // that mark, or he would pass over it. Day 4 reads as yesterday and day 1 as a few days
        // ago.
        b.countAntagonistVisit(v.day, 20);
        b.tellNews();
        EXPECT_EQ(said(), v.said);
    }
    // The told mark is cleared along with the day, so that only the missing day can keep him from
    // speaking of a visit. He then falls through to small talk, although the player's two kills
    // still stand, because that warning was already given.
    b.antagonistVisitDay = 0;
    b.antagonistVisitTold = 0;
    pf::scriptRandom({39});
    b.tellNews();
    EXPECT_EQ(said().first, "They say the Draxo is an excellent shot.");
}

TEST_F(BarmanTalk, TownNewsNamesTheDistrictFromTheBarmansOwn) {
    struct Case {
        int level, newsDistrict, own;
        Said said;
    };
    // Normally the barman's own district is called this one, and otherwise 0 is yours, 2 is his
    // and 3 the blockers'. Own comes first: level 7 in district 2 is this district to a barman of
    // 2, but his district to a barman of 1. Level 5 never says this: a barman of district 1 still
    // calls it the green district. Level 7 also changes its closing remark with the district
    // named.
    const Case cases[] = {
        {0, 1, 1, lines("CONGRATULATIONS my friend!!!", "I am so happy you got that bastard.", 10)},
        {1, 1, 1,
         lines("Did you hear that Draxo was killed by one of the skinheads",
               "in this district? I guess it is over for you now.", 10)},
        {2, 0, 1,
         lines("Did you hear that Draxo was killed by police", "in your district? I guess it is over for you now.",
               10)},
        {3, 2, 0, lines("Did you hear that Draxo eliminated ALL police", "in his district?", 10)},
        {4, 2, 1, lines("That bastard Draxo killed a bunch of people in", "his district. People hate him.", 10)},
        {5, 0, 0,
         lines("Watch out! Draxo has befriended all bartenders in", "your district. You better don't go there.", 10)},
        {5, 1, 1,
         lines("Watch out! Draxo has befriended all bartenders in", "the green district. You better don't go there.",
               10)},
        {6, 3, 0,
         lines("Did you hear that Draxo has just killed a policeman in",
               "the blockers' district? He escaped, and is still alive.", 10)},
        {7, 2, 2,
         lines("Did you hear that Draxo has just killed someone in",
               "this district? He's frustrated for not seeing YOU!", 10)},
        {7, 0, 1,
         lines("Did you hear that Draxo has just killed someone in",
               "your district? He's frustrated for not seeing YOU!", 10)},
        {7, 2, 1, lines("Did you hear that Draxo has just killed someone in", "his district?  Man, he's mad!", 10)},
        {7, 3, 0,
         lines("Did you hear that Draxo has just killed someone in",
               "the blockers' district? No wonder. Those skinheads...", 10)},
        {8, 1, 1, line("Draxo has befriended a bartender in this district.", 10)},
        {8, 2, 0, line("Draxo has befriended a bartender in his district.", 10)},
        {8, 0, 3, line("Draxo has befriended a bartender in your district.", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " district " << c.newsDistrict << " own " << c.own);
        AIBarman& b = inPub(c.own, AIBarman::FRIEND);
        b.knowsPlayer = 1;
        gNewsLevel = c.level;
        gNewsDistrict = c.newsDistrict;
        b.tellNews();
        EXPECT_EQ(said(), c.said);
        // Level 9 stands for no news. Telling sets it back, so a piece of news is heard from one
        // barman only and each case has to set its level again.
        EXPECT_EQ(gNewsLevel, 9);
    }
}

TEST_F(BarmanTalk, SmallTalkByRollDistrictWeaponsAndDraxosFate) {
    struct Case {
        const char* name;
        int district;
        bool draxoDead, pistol, rifle;
        int skill;
        std::vector<int> rolls;  // as drawn: the talk's 1..100, then the coin
        std::string first;
        int seconds;
    };
    // The rolls sit at the edges of the ranges. With Draxo alive, 14 still gives the weapons line
    // and 15 already tells where he lives; 24 tells it too, and 25 turns to money. Rolls 85 and
    // 100 both reach the district talk. With Draxo dead there are fewer ranges: 29, 59 and 60 each
    // give another line. Where he lives depends on the barman's district: another one from 0, this
    // one from 2, the next one from 3.
    const Case cases[] = {
        {"dead, 29", 1, true, false, false, 0, {29}, "How are you doing my friend?", 3},
        {"dead, 59", 1, true, false, false, 0, {59}, "So wat's up buddy?", 3},
        {"dead, district 2", 2, true, false, false, 0, {60}, "Draxo used to live in this district!", 3},
        {"dead, district 3", 3, true, false, false, 0, {60}, "Those skinheads can defend themselves.", 10},
        {"unarmed", 1, false, false, false, 0, {14}, "I haven't seen the Draxo but I won't tell him", 10},
        {"rifle, coin heads", 1, false, false, true, 0, {1, 0}, "I haven't seen the Draxo but I won't tell him", 10},
        {"rifle, coin tails, skilled",
         1,
         false,
         false,
         true,
         100,
         {1, 1},
         "Looks like you can get the bastard now.",
         3},
        {"both, unskilled", 1, false, true, true, 99, {1}, "I haven't seen the Draxo but I won't tell him", 10},
        {"where he lives, 0", 0, false, false, false, 0, {15}, "That guy 'Draxo' lives in another district.", 10},
        {"where he lives, 3", 3, false, false, false, 0, {24}, "Draxo? He lives in the next district.", 3},
        {"where he lives, 2", 2, false, false, false, 0, {20}, "My friend! Draxo lives in this district!", 10},
        {"money", 1, false, false, false, 0, {25}, "You can get some money in pubs once a day.", 10},
        {"bribes", 1, false, false, false, 0, {64}, "You can bribe some bartenders and befriend them.", 3},
        {"he'll let you know",
         1,
         false,
         false,
         false,
         0,
         {74},
         "If the Draxo shows in this pub, I'll immediately let you know.",
         3},
        {"don't shoot", 1, false, false, false, 0, {84}, "Don't shoot at people. Nobody likes that.", 10},
        {"district talk", 0, false, false, false, 0, {85}, "Our district is occupied by working people mostly.", 10},
        {"district talk, 1", 1, false, false, false, 0, {100}, "This district is full of those ladies.", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIBarman& b = inPub(c.district, AIBarman::FRIEND);
        b.knowsPlayer = 1;
        gAntagonistDead = c.draxoDead;
        gHasPistol = c.pistol;
        gHasRifle = c.rifle;
        gEffectiveSkill = c.skill;
        std::vector<int> script;
        // Only the first number is a roll of 1 to 100 and goes in one lower. The coin is scripted
        // as it is, 0 for heads and 1 for tails: {1, 1} becomes {0, 1}.
        for (size_t i = 0; i < c.rolls.size(); ++i) script.push_back(i == 0 ? c.rolls[i] - 1 : c.rolls[i]);
        pf::scriptRandom(script);
        b.tellNews();
        const Said s = said();
        // The table holds just the first row and the seconds, so a change in the second row of
        // small talk goes unnoticed here.
        EXPECT_EQ(s.first, c.first);
        EXPECT_EQ(s.seconds, c.seconds);
    }
}

TEST_F(BarmanTalk, ABribedHostileSaysThePoliceLineOnceThenTheFriendsLine) {
    AIBarman& b = inPub(1, AIBarman::HOSTILE);
    b.callsPolice = 1;
    // One bribe lifts him from hostile to neutral only. Since he calls the police, his thanks come
    // with the warning to leave.
    b.acceptBribe();
    EXPECT_EQ(said(), lines("That's better...  Now you better leave,", "Police might be on their way here.", 6));
    EXPECT_EQ(b.attitude, AIBarman::NEUTRAL);
    // The second bribe starts from neutral, and although callsPolice was never cleared by the
    // test, the police line must not come again.
    b.acceptBribe();
    EXPECT_EQ(said(), line("Now I like you a little bit more... my friend.", 3));
    // A new barman who does not call the police gives the short thanks, which shows that the
    // longer line depends on that flag.
    AIBarman& plain = inPub(1, AIBarman::HOSTILE);
    plain.acceptBribe();
    EXPECT_EQ(said(), line("That's better...", 3));
}

TEST_F(BarmanTalk, DraxosAnswerByAttitudeAndWhetherHeKnowsThePlayer) {
    struct Case {
        int attitude;
        bool knows;
        Said said;
    };
    // A friend who knows the player is missing here because he makes a phone call instead, which
    // the next test covers. The player stands near the counter, so he overhears these answers.
    const Case cases[] = {
        {0, false, line("Errrghh, hello...  Naah, I've never seen that guy here.", 3)},
        {1, true, line("Hello.  Yeah, I've seen him...", 3)},
        {1, false, line("Hello.  No, I've never seen that guy...", 3)},
        {2, true, line("Draxo! Hello brother! Sure, he was here!", 3)},
        {3, false,
         lines("Draxo! Hello brother!  No, I haven't seen him.", "But sure will let you know if he shows!", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.attitude << " " << c.knows);
        AIBarman& b = inPub(1, c.attitude);
        PubRecord& p = *b.pub;
        b.knowsPlayer = c.knows;
        // Starts as told, so the 0 expected below proves that a new visit makes the news fresh
        // again.
        b.antagonistVisitTold = 1;
        p.playerPresent = 0;
        b.onAntagonistVisit();
        EXPECT_EQ(said(), c.said);
        // The visit takes its day and hour from the test clock, day 5 at 14:00. The barman and his
        // pub each keep their own record of the day.
        EXPECT_EQ(b.antagonistVisitDay, 5);
        EXPECT_EQ(b.antagonistVisitHour, 14);
        EXPECT_EQ(b.antagonistVisitTold, 0);
        EXPECT_EQ(p.antagonistVisitDay, 5);
        EXPECT_EQ(p.antagonistGreeted, 1);
    }
}

TEST_F(BarmanTalk, AFriendWhoKnowsThePlayerPhonesHimAnUnmetOneCountsTheVisit) {
    struct Case {
        int district;
        bool keepHim, badDrink, hired;
        Said said;
    };
    // The pub numbers come from the order of the rows: inPub hands out pubs 0, 1, 2 and 0, which
    // the lines call 1, 2, 3 and 1. Reordering or adding rows changes the names expected. Each
    // service bought gives its own second row and duration; without one, the call is a single
    // line.
    const Case cases[] = {
        {0, false, true, false,
         lines("(phone) 'Halo, is it you? Draxo is in my 'Red 1' pub in OUR district!'",
               "I just gave him a bad drink... he should be pretty sick for a while.", 6)},
        {1, true, false, false,
         lines("(phone) 'Halo, is it you? Draxo is in my 'Green 2' pub in the green district!'",
               "I'll try to keep him here longer.", 5)},
        {2, false, false, false,
         line("(phone) 'Halo, is it you? Draxo is in my 'Purple 3' pub in his own district!'", 4)},
        {3, false, false, true,
         lines("(phone) 'Halo, is it you? Draxo is in my 'Blue 1' pub in the blockers district!'",
               "I'll try to call the skinheads you have hired.", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.district);
        AIBarman& b = inPub(c.district, AIBarman::FRIEND);
        PubRecord& p = *b.pub;
        b.knowsPlayer = 1;
        p.keepHimService = c.keepHim;
        p.badDrinkService = c.badDrink;
        p.skinheadsHired = c.hired;
        p.antagonistVisitCounter = 2;
        // The distance does not add up over the cases, since making a barman puts the player back
        // beside him.
        gPlayerPos.x += 5000;  // far away: the phone is heard anywhere
        b.onAntagonistVisit();
        EXPECT_EQ(said(), c.said);
        EXPECT_EQ(gSpeakerKind, 0);
        // Phoned, not counted toward betrayal.
        EXPECT_EQ(p.antagonistVisitCounter, 2);
    }
    // Not yet met, or the player dead: no call, the visit counts.
    for (const bool playerDead : {false, true}) {
        // Each pass blocks the call for one reason only: first he has not met the player, who is
        // alive, then he knows him but the player is dead.
        AIBarman& b = inPub(1, AIBarman::FRIEND);
        b.knowsPlayer = playerDead;
        gPlayerDead = playerDead;
        // With the counter at 2, this visit is the one that completes the count and sets it back
        // to 0. A friend stays a friend even then.
        b.pub->antagonistVisitCounter = 2;
        gPlayerPos.x += 5000;
        b.onAntagonistVisit();
        // Whatever he says to Draxo is out of earshot at this distance, so empty rows prove that
        // there was no phone call.
        EXPECT_EQ(said().first, "");
        EXPECT_EQ(b.pub->antagonistVisitCounter, 0);
        EXPECT_EQ(b.attitude, AIBarman::FRIEND);
    }
    // A neutral one turns hostile at the counted visit.
    gPlayerDead = 0;
    // The same count of 2 tips a neutral barman over: Draxo's payment is noted and the news goes
    // to level 8, the one about a befriended bartender.
    AIBarman& n = inPub(1, AIBarman::NEUTRAL);
    n.pub->antagonistVisitCounter = 2;
    n.onAntagonistVisit();
    EXPECT_EQ(n.attitude, AIBarman::HOSTILE);
    EXPECT_EQ(n.paidByAntagonist, 1);
    EXPECT_EQ(gNewsLevel, 8);
}

}  // namespace
