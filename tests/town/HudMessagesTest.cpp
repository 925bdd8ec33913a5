// The status line and the speech lines: their texts and their timing on the wall clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/ProgramState.h"
#include "platform/Headless.h"
#include "platform/Timing.h"
#include "town/GameState.h"
#include "town/HudMessages.h"

namespace {

// Drives the status line and the speech lines through their show, clear and expire calls and
// checks the globals those calls leave behind. The fixture resets the program state around each
// test and starts the wall clock at 1000; a test then moves the clock with at() and calls
// expireMessages(), which takes down whatever has run out. Text, shown flag, sticky flag, alarm
// and expiry are separate globals, so the tests check them one by one. padded() builds the leading
// spaces that place a text on the line.
std::string padded(int pad, const char* text) { return std::string(size_t(pad), ' ') + text; }

class HudMessagesTest : public ::testing::Test {
protected:
    // The expected texts and times rest on these numbers: the clip sizes appear as 10PCS and 5PCS,
    // and a timed message in the table expires at 1000 plus its seconds.
    void SetUp() override {
        resetProgramState();
        gPistolClipSize = 10;
        gRifleClipSize = 5;
        pf::headless::advanceWallClock(1000);
    }
    void TearDown() override { resetProgramState(); }
    // Moves the clock by the difference, so a second that has already passed turns it back:
    // at(100) from 1000 advances it by -900.
    static void at(int64_t second) { pf::headless::advanceWallClock(second - pf::wallClockSeconds()); }
};

// One showMessage() call and the state it must leave. The values a, b and c go into the text where
// the message has places for them, and weapon is the current weapon during the call.
struct StatusCase {
    const char* name;
    int id, a, b, c;
    int weapon;
    std::string text;  // what the line then holds
    int timed;         // seconds a timed message stays, 0 for none
    bool alarm;
};

// Put in the buffer before each call. A case that expects it back shows that the message wrote no
// text.
const char kBefore[] = "before";

class StatusTexts : public HudMessagesTest, public ::testing::WithParamInterface<StatusCase> {};

// The second argument of showMessage() is 0 here, so a case with seconds in its timed column is
// one that is timed even when the caller does not ask for it. RifleShot, for one, must expire at
// 1003.
TEST_P(StatusTexts, FormatAndTiming) {
    const StatusCase& c = GetParam();
    std::strcpy(gStatusText, kBefore);
    gCurrentWeapon = c.weapon;
    showMessage(c.id, 0, c.a, c.b, c.c);
    EXPECT_EQ(std::string(gStatusText), c.text);
    // Holds for the cases that write no text as well, so an id outside the table still raises the
    // shown flag over the old text.
    EXPECT_TRUE(gStatusShown);
    EXPECT_EQ(bool(gStatusSticky), c.timed > 0);
    if (c.timed) {
        EXPECT_EQ(gStatusExpiry, 1000 + c.timed);
    }
    EXPECT_EQ(bool(gStatusAlarm), c.alarm);
    // The pub notices are ids 9 to 12 and no others.
    EXPECT_EQ(bool(gPubOfferShown), c.id >= 9 && c.id <= 12);
}

// An earning below zero drops the money part and widens the padding from 9 to 20, as -1 and -5
// show. Where the ammunition follows the weapon in hand, 1 gives the pistol text, 2 the rifle text
// and 0 leaves the buffer alone. Ids -1 and 69 sit just outside the table, whose last text is 68.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusTexts,
    ::testing::Values(
        StatusCase{"Hit", 0, -1, -1, -1, 0, padded(20, "YOU'RE HIT !!!"), 0, true},
        StatusCase{"PubEarning", 10, 120, -1, -1, 0, padded(9, "IN PUB '1'.    YOU EARN $120"), 0, false},
        StatusCase{"PubNoEarning", 10, -1, -1, -1, 0, padded(20, "IN PUB '1'"), 0, false},
        StatusCase{"ThirdPubNoEarning", 12, -5, -1, -1, 0, padded(20, "IN PUB '3'"), 0, false},
        StatusCase{"AmmoBribePistol", 20, 30, 100, -1, 1,
                   padded(4, "A: PISTOL AMMO 10PCS FOR $30,  B: BRIBE THE BARTENDER FOR $100"), 0, false},
        StatusCase{"AmmoBribeRifle", 20, 30, 100, -1, 2,
                   padded(4, "A: RIFLE AMMO 5PCS FOR $30,  B: BRIBE THE BARTENDER FOR $100"), 0, false},
        StatusCase{"AmmoBribeUnarmed", 20, 30, 100, -1, 0, kBefore, 0, false},
        StatusCase{"RiflePistolAmmo", 24, 500, 25, -1, 0,
                   padded(4, "R: BUY A RIFLE FOR $500,  A: PISTOL AMMO 10PCS FOR $25"), 0, false},
        StatusCase{"GunRifleAmmo", 25, 300, 40, -1, 1, padded(4, "G: BUY A GUN FOR $300,  A: RIFLE AMMO 5PCS FOR $40"),
                   0, false},
        StatusCase{"AmmoPistol", 26, 25, -1, -1, 1, padded(8, "A: BUY PISTOL AMMO (10PCS FOR $25)"), 0, false},
        StatusCase{"AmmoRifle", 26, 40, -1, -1, 2, padded(8, "A: BUY RIFLE AMMO (5PCS FOR $40)"), 0, false},
        StatusCase{"AmmoUnarmed", 26, 40, -1, -1, 0, kBefore, 0, false},
        StatusCase{"HirePistol", 28, 3, 1800, -1, 1, padded(8, "S: HIRE 3 SKINHEADS FOR 1800,  A: PISTOL AMMO"), 0,
                   false},
        StatusCase{"HireRifle", 28, 3, 1800, -1, 2, padded(8, "S: HIRE 3 SKINHEADS FOR 1800,  A: RIFLE AMMO"), 0,
                   false},
        StatusCase{"HireUnarmed", 28, 3, 1800, -1, 0, kBefore, 0, false},
        StatusCase{"DuelPistol", 30, 25, -1, -1, 1,
                   padded(10, "D: SET DUEL WITH DRAXO NOW,  A: BUY PISTOL AMMO (10PCS FOR $25)"), 0, false},
        StatusCase{"DuelRifle", 30, 40, -1, -1, 2,
                   padded(10, "D: SET DUEL WITH DRAXO NOW,  A: BUY RIFLE AMMO (5PCS FOR $40)"), 0, false},
        StatusCase{"DuelUnarmed", 30, 40, -1, -1, 0, kBefore, 0, false},
        StatusCase{"ThreeValues", 17, 300, 500, 80, 0, "G: BUY A GUN ($300), R: BUY A RIFLE ($500), B: BRIBE HIM ($80)",
                   0, false},
        StatusCase{"RifleShot", 1, -1, -1, -1, 0, padded(15, "YOU HEAR A RIFLE SHOT!"), 3, true},
        StatusCase{"NoMoney", 13, -1, -1, -1, 0, padded(14, "YOU DON'T HAVE ENOUGH MONEY"), 1, false},
        StatusCase{"HomeAhead", 55, -1, -1, -1, 0, padded(14, "YOUR HOME IS STRAIGHT AHEAD"), 2, false},
        StatusCase{"HomeLeft", 56, -1, -1, -1, 0, padded(14, "YOUR HOME IS ON YOUR LEFT"), 2, false},
        StatusCase{"HomeRight", 57, -1, -1, -1, 0, padded(14, "YOUR HOME IS ON YOUR RIGHT"), 2, false},
        StatusCase{"HomeBehind", 58, -1, -1, -1, 0, padded(15, "YOUR HOME IS BEHIND YOU"), 2, false},
        StatusCase{"Killed", 68, -1, -1, -1, 0, padded(18, "YOU GOT KILLED..."), 0, false},
        StatusCase{"BelowTable", -1, -1, -1, -1, 0, kBefore, 0, false},
        StatusCase{"FarBelowTable", -100000, -1, -1, -1, 0, kBefore, 0, false},
        StatusCase{"PastTable", 69, -1, -1, -1, 0, kBefore, 0, false}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// The notice is dropped, not queued: it changes nothing while the timed hit holds the line, and
// once the hit has expired the buffer is empty until the notice is shown anew.
TEST_F(HudMessagesTest, ATimedMessageDropsAPubNoticeAndBlocksUntilItGoes) {
    showMessage(0, 1, -1, -1, -1);
    showMessage(10, 0, 120, -1, -1);
    EXPECT_EQ(std::string(gStatusText), padded(20, "YOU'RE HIT !!!"));
    EXPECT_FALSE(gPubOfferShown);
    at(1005);
    expireMessages();
    EXPECT_TRUE(gStatusShown);
    at(1006);
    expireMessages();
    EXPECT_FALSE(gStatusShown);
    EXPECT_FALSE(gStatusAlarm);
    EXPECT_STREQ(gStatusText, "") << "the dropped notice does not come back";
    showMessage(10, 0, 120, -1, -1);
    EXPECT_TRUE(gPubOfferShown);
}

// clearStatus(0) spares a pub notice but takes down a timed hit along with its sticky and alarm
// flags. Clearing leaves the text in the buffer, unlike expiry, which empties it.
TEST_F(HudMessagesTest, OnlyAForcedClearTakesAPubNoticeDown) {
    showMessage(11, 0, 40, -1, -1);
    clearStatus(0);
    EXPECT_TRUE(gStatusShown);
    clearStatus(1);
    EXPECT_FALSE(gStatusShown);
    EXPECT_EQ(std::string(gStatusText), padded(9, "IN PUB '2'.    YOU EARN $40")) << "the text stays in the buffer";

    showMessage(0, 1, -1, -1, -1);
    clearStatus(0);
    EXPECT_FALSE(gStatusShown);
    EXPECT_FALSE(gStatusSticky);
    EXPECT_FALSE(gStatusAlarm);
}

// The expiry second itself still counts as shown. Five seconds from 100 give 105, so the line
// stands at 105 and goes at 106.
TEST_F(HudMessagesTest, ATimedMessageStaysThroughItsLastSecond) {
    at(100);
    showMessage(2, 1, -1, -1, -1);
    EXPECT_EQ(gStatusExpiry, 105);
    at(105);
    expireMessages();
    EXPECT_TRUE(gStatusShown);
    at(106);
    expireMessages();
    EXPECT_FALSE(gStatusShown);
    EXPECT_FALSE(gStatusSticky);
}

// With a second argument of 0 this message has no expiry, so 4000 seconds later it is still up. It
// is not sticky either, so the next message may overwrite it.
TEST_F(HudMessagesTest, AnUntimedMessageStaysAndIsReplaced) {
    showMessage(2, 0, -1, -1, -1);
    at(5000);
    expireMessages();
    EXPECT_TRUE(gStatusShown);
    showMessage(4, 0, 8, -1, -1);
    EXPECT_EQ(std::string(gStatusText), padded(7, "YOU SLEPT TILL 8.  YOU FEEL MUCH BETTER NOW."));
}

// A warning keeps the line against another warning, but the answer to what
// the player has just done takes its place, timed or not.
TEST_F(HudMessagesTest, AResultTakesThePlaceOfATimedWarning) {
    showMessage(6, 1, -1, -1, -1);
    showMessage(5, 1, -1, -1, -1);
    showMessage(55, 1, -1, -1, -1);
    // The text of message 6, the first of the three; 5 and 55 found the line taken and were
    // dropped.
    EXPECT_EQ(std::string(gStatusText), padded(8, "YOU'RE TIRED. YOU CAN GO HOME TO SLEEP (PRESS H FOR DIRECTION)"));
    showResult(4, 0, 8);
    EXPECT_EQ(std::string(gStatusText), padded(7, "YOU SLEPT TILL 8.  YOU FEEL MUCH BETTER NOW."));
    EXPECT_TRUE(gStatusShown);
    EXPECT_FALSE(gStatusSticky) << "the sleep's line is untimed";

    showMessage(0, 1, -1, -1, -1);
    showResult(63, 1);
    EXPECT_EQ(std::string(gStatusText), padded(16, "ARRIVED AT HOME DISTRICT"));
    EXPECT_FALSE(gStatusAlarm) << "the alarm went with the hit";
    // Five seconds from the clock's 1000, counted from the result and not from the hit it
    // replaced.
    EXPECT_EQ(gStatusExpiry, 1005);
}

// The wall clock of a real machine is past 2^31 s since 2038; a timed line
// and the speech keep their few seconds there.
TEST_F(HudMessagesTest, ExpiriesHoldPastTwoToTheThirtyOne) {
    // The first start lies two seconds before 2^31, so both expiries fall beyond it while the
    // clock has yet to cross. The second is already past 2^32, where an expiry cut to 32 bits
    // would read 12 instead of start + 5.
    for (const int64_t start : {(int64_t(1) << 31) - 2, (int64_t(1) << 32) + 7}) {
        SCOPED_TRACE(start);
        at(start);
        showMessage(2, 1, -1, -1, -1);
        say("Hello", 3);
        EXPECT_EQ(gStatusExpiry, start + 5);
        EXPECT_EQ(gSpeechExpiry, start + 3);
        at(start + 3);
        expireMessages();
        EXPECT_TRUE(gStatusShown);
        EXPECT_TRUE(gSpeechShown);
        at(start + 4);
        expireMessages();
        EXPECT_FALSE(gSpeechShown);
        at(start + 5);
        expireMessages();
        EXPECT_TRUE(gStatusShown);
        at(start + 6);
        expireMessages();
        EXPECT_FALSE(gStatusShown);
    }
}

// A single line blanks the second with 99 spaces, so nothing of an earlier two-line speech is left
// there.
TEST_F(HudMessagesTest, SpeechGoesAfterItsSeconds) {
    at(200);
    say("Hello", 3);
    EXPECT_TRUE(gSpeechShown);
    EXPECT_STREQ(gSpeechLine1, "Hello");
    EXPECT_EQ(std::string(gSpeechLine2), std::string(99, ' '));
    at(203);
    expireMessages();
    EXPECT_TRUE(gSpeechShown);
    at(204);
    expireMessages();
    EXPECT_FALSE(gSpeechShown);

    say2("one", "two", 10);
    EXPECT_STREQ(gSpeechLine1, "one");
    EXPECT_STREQ(gSpeechLine2, "two");
    say("again", 1);
    // The clock stands at 204, so one second gives 205; the 214 set by the ten-second speech is
    // forgotten.
    EXPECT_EQ(gSpeechExpiry, 205) << "a new line restarts the time";
    clearSpeech();
    EXPECT_FALSE(gSpeechShown);
}

// Each doubled percent sign becomes one, so four become two, but %d, %s and %n come through as
// they are. No arguments are passed, so treating the text as a format would read values that are
// not there.
TEST_F(HudMessagesTest, SpeechTextIsCopiedNotFormatted) {
    say("100%% sure", 2);
    EXPECT_STREQ(gSpeechLine1, "100% sure");
    say2("%d %s %n", "50%%%%", 2);
    EXPECT_STREQ(gSpeechLine1, "%d %s %n");
    EXPECT_STREQ(gSpeechLine2, "50%%");
}

// Both lines are cut at 99 characters, the same width as the blank second line that say() writes.
TEST_F(HudMessagesTest, LongLinesAreCutTo99) {
    const std::string longText(150, 'x');
    say2(longText.c_str(), longText.c_str(), 2);
    EXPECT_EQ(std::string(gSpeechLine1), std::string(99, 'x'));
    EXPECT_EQ(std::string(gSpeechLine2), std::string(99, 'x'));
}

}  // namespace
