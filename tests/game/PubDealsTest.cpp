// The player's dealings in a pub (the money found, the notices, the offer
// line, the keys, the bar), the loot of the dead, the gangs' hire, the
// showdown, and the two questions the other rules ask: chased, and the arrival
// point taken.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIDraxo.h"
#include "ai/AIPoliceman.h"
#include "ai/AISkinhead.h"
#include "game/PubCounter.h"
#include "platform/Headless.h"
#include "platform/Timing.h"
#include "tests/game/SceneRules.h"
#include "town/Gangs.h"
#include "town/PubRecord.h"
#include "town/TownGeometry.h"

namespace {

using gamekit::RecordingHuman;
using scenerules::messageText;
using scenerules::status;

// The district and pub the fixture plays in. They pick the room and the bar strip from the town
// tables, and the pub's number also picks its notice, message 10 + kPub, which is 12 here.
constexpr int kDistrict = 1, kPub = 2;
const TownRect& kRoom = kPubRooms[kDistrict][kPub];
const TownRect& kBar = kBarStrips[kDistrict][kPub];

// Starts from zeroes, so no ammunition is shown and neither hire nor showdown is offered, then
// sets the prices to -1, which means not for sale. Zero would not do, since a price of 0 is a real
// price. Each test then switches on only what it is about.
PubOffer plainOffer() {
    PubOffer o = {};
    o.attitude = kPubNeutral;
    o.bribePrice = o.gunPrice = o.riflePrice = o.pistolAmmoPrice = o.rifleAmmoPrice = -1;
    return o;
}

// Puts one pub with its barman in place and drives it frame by frame. A visit has a fixed rhythm:
// the first frame is the entry, a later one puts the offer line up once the barman has talked, and
// the next reads the keys and takes the line down again. Tests that press several keys in turn
// must keep to that alternation.
class PubDeals : public scenerules::SceneRules {
protected:
    // The base class sets up first, since the scene and the player's globals are then overwritten
    // here. The scene gets a bare pointer to the pub, which the fixture owns.
    void SetUp() override {
        SceneRules::SetUp();
        pub_ = std::make_unique<PubRecord>(kDistrict, kPub, 1, -1, -1, 0);
        pub_->barmanBack();
        pub_->offer = plainOffer();
        scene.pubs[kDistrict][kPub] = pub_.get();
        scene.currentDistrict = kDistrict;
        gPlayerMoney = 1000;
        gPlayerPos.set(0.5f * float(kRoom.xFrom + kRoom.xTo), 29, float(kRoom.zTo - 5));  // off the bar
    }
    // The gangs and the antagonist are globals holding bare pointers to objects that belong to the
    // fixture. They are emptied here so that the next test does not meet people already destroyed.
    void TearDown() override {
        for (auto& gang : gSkinheadGangs) gang.count = 0;
        gAntagonist = nullptr;
        SceneRules::TearDown();
    }

    // One frame in the pub.
    void frame() { scene.pubInteraction(&app, pub_.get(), kPub, entered_, kBar); }
    // In, no money found, the barman has talked, and the offer line is up.
    void walkInToTheOffer() {
        // A roll of 99 misses the chance of finding money, so the purse stays as the test set it
        // and its sums can be checked exactly.
        pf::scriptRandom({99});
        frame();
        pub_->talked = 1;
        frame();
        // A failed ASSERT here leaves only this helper, not the test that called it, so the test
        // goes on and may report further failures that follow from this one.
        ASSERT_TRUE(scene.pubCounter.promptShown);
    }
    // Keys are read on the frame after the line is shown.
    void hold(const char* keys) {
        // All the keys are down before the single frame runs, so "GR" tests two purchases in one
        // frame, not one after the other. A key that is acted on is set back to 0; one with
        // nothing to act on stays 1.
        for (const char* k = keys; *k; ++k) app.keys[uint8_t(*k)] = 1;
        frame();
    }

    std::unique_ptr<PubRecord> pub_;
    // Passed to pubInteraction by reference and set there on entry. It has to last from frame to
    // frame, or every frame would count as a new entry.
    bool entered_ = false;
};

// ---- entry --------------------------------------------------------------------

TEST_F(PubDeals, EntryFindsMoneyOrShowsTheNoticeOfTheHour) {
    // One visit per row. For rows with the barman in, the expected text is worked out in the loop,
    // so shown matters only for the rows where he is away.
    struct Case {
        bool barman;
        int hour;
        int roll;  // first roll: the chance
        int money;
        std::string shown;
    };
    // With the barman away the notice depends on the hour: message 9 appears at 5 and at 11, but
    // not at 4 or at 13. With him in, the roll decides: 0 finds money and 99 does not.
    const Case cases[] = {
        {true, 14, 0, 0, ""},
        {true, 14, 99, 0, ""},
        {false, 5, 0, 0, messageText(9)},
        {false, 11, 0, 0, messageText(9)},
        {false, 4, 0, 0, ""},
        {false, 13, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + (c.barman ? " barman" : " away"));
        c.barman ? pub_->barmanBack() : pub_->barmanAway();
        // Stamp, range and purse are put back for every row, so a find in one row cannot affect
        // the next. Equal bounds leave a single possible amount: 7 and 7 must give 70.
        pub_->moneyDayStamp = 0;
        pub_->moneyLow = pub_->moneyHigh = 7;
        gPlayerMoney = 0;
        // The forced form is needed, because an unforced clear leaves a pub notice standing and
        // the last row's text would be taken for this one's.
        clearStatus(1);
        setClock(2, c.hour);
        // Set beforehand so that the two outcomes differ: an entry with the barman in must take
        // the flag down, while an entry to an empty bar must leave it alone.
        scene.pubCounter.promptShown = true;
        entered_ = false;
        pf::scriptRandom({c.roll, 0});
        frame();
        EXPECT_TRUE(entered_);
        EXPECT_TRUE(pub_->playerPresent);
        if (c.barman) {
            const bool found = c.roll == 0;
            EXPECT_EQ(gPlayerMoney, found ? 70 : 0);
            // Found or not, the same notice is shown; -1 stands for no amount to fill in.
            EXPECT_EQ(status(), messageText(10 + kPub, found ? 70 : -1));
            EXPECT_FALSE(scene.pubCounter.promptShown);
        } else {
            EXPECT_EQ(gPlayerMoney, 0);
            EXPECT_EQ(status(), c.shown);
            EXPECT_TRUE(scene.pubCounter.promptShown) << "nothing more on an empty bar";
        }
        // Together with entered_ = false at the top of the loop, this makes the next row a fresh
        // entry.
        pub_->playerLeaves();
    }
}

// Follows one visit through its stages: entry with the notice, waiting while the barman has not
// talked, the line going up, and the key being read one frame later.
TEST_F(PubDeals, TheOfferWaitsForTheBarmansWordsThenAlternatesWithTheKeys) {
    pub_->offer.bribePrice = 200;
    pf::scriptRandom({99});
    frame();
    const std::string notice = status();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(scene.pubCounter.promptShown);
    EXPECT_EQ(status(), notice) << "clearStatus without force keeps the pub's notice";

    pub_->talked = 1;
    // B is already down when the line goes up, which shows that a frame does either the line or
    // the keys, not both.
    app.keys['B'] = 1;
    gPlayerMoney = 100;  // the key would show a refusal the frame it is read
    frame();
    EXPECT_TRUE(scene.pubCounter.promptShown);
    EXPECT_EQ(status(), messageText(14, 200));
    EXPECT_EQ(app.keys['B'], 1) << "not read on the frame the line goes up";
    // Now the keys are read. With 100 in the purse against a price of 200 the bribe is refused,
    // the key is consumed, and the line comes down in favour of message 13.
    frame();
    EXPECT_FALSE(scene.pubCounter.promptShown);
    EXPECT_EQ(app.keys['B'], 0);
    EXPECT_EQ(status(), messageText(13));
}

// ---- the offer line -----------------------------------------------------------

struct LineCase {
    const char* name;
    // Which weapons the player owns, as against the one he holds.
    bool pistol, rifle;
    // 0 for none, 1 for the pistol, 2 for the rifle, as in gCurrentWeapon.
    int inHand;
    // Whether guns and a bribe are for sale at all; when false their prices stay at -1.
    bool weapons, bribe;
    // Rounds shown in the offer. A line mentions ammunition only from a full clip up: 10 for the
    // pistol, 5 for the rifle.
    int pistolShown, rifleShown;
    bool hire, showdown, chased;
    // The expected line: message number, weapon, and up to three numbers to fill in, with -1 for
    // an unused place. An id of -1 means no line, and the rest of the row is then not compared.
    int id, weapon, a, b, c;
};

// Inherits the pub fixture so that the weapon globals are set up and torn down around each row.
class OfferLines : public PubDeals, public ::testing::WithParamInterface<LineCase> {};

TEST_P(OfferLines, FollowTheOfferAndTheWeapons) {
    const LineCase& t = GetParam();
    PubOffer o = plainOffer();
    if (t.weapons) o.gunPrice = 300, o.riflePrice = 700;
    if (t.bribe) o.bribePrice = 200;
    o.pistolAmmoShown = t.pistolShown;
    o.rifleAmmoShown = t.rifleShown;
    // Ammunition is priced in every row, so only the rounds shown and the weapons decide whether
    // it appears.
    o.pistolAmmoPrice = 20;
    o.rifleAmmoPrice = 50;
    o.hireOffered = t.hire;
    o.showdownOffered = t.showdown;
    o.skinheadsPerHire = 3;
    o.hirePrice = 900;
    // The choice depends on these globals as well as on its arguments, so they must be set before
    // the call.
    gHasPistol = t.pistol;
    gHasRifle = t.rifle;
    gCurrentWeapon = t.inHand;
    // The true says that the antagonist is still alive, without which neither hire nor showdown
    // would be offered.
    const OfferLine line = chooseOfferLine(o, true, t.chased);
    EXPECT_EQ(line.id, t.id);
    if (t.id < 0) return;
    EXPECT_EQ(line.a, t.a);
    EXPECT_EQ(line.b, t.b);
    EXPECT_EQ(line.c, t.c);
    EXPECT_EQ(line.weapon, t.weapon);
}

// Clip sizes: pistol 10, rifle 5.
INSTANTIATE_TEST_SUITE_P(
    Table, OfferLines,
    ::testing::Values(
        // name, pistol, rifle, in hand, weapons, bribe, pistol shown, rifle shown, hire, showdown, chased, id...
        LineCase{"GRB", 0, 0, 0, 1, 1, 50, 50, 0, 0, 0, 17, 0, 300, 700, 200},
        LineCase{"GR", 0, 0, 0, 1, 0, 50, 50, 0, 0, 0, 21, 0, 300, 700, -1},
        LineCase{"GBA", 0, 1, 0, 1, 1, 0, 5, 0, 0, 0, 19, 2, 300, 200, 50},
        LineCase{"GB", 0, 1, 2, 1, 1, 50, 4, 0, 0, 0, 15, 2, 300, 200, -1},
        LineCase{"GA", 0, 1, 2, 1, 0, 0, 5, 0, 0, 0, 25, 2, 300, 50, -1},
        LineCase{"G", 0, 1, 0, 1, 0, 50, 0, 0, 0, 0, 22, 2, 300, -1, -1},
        LineCase{"RBA", 1, 0, 1, 1, 1, 10, 0, 0, 0, 0, 18, 1, 700, 200, 20},
        LineCase{"RB", 1, 0, 1, 1, 1, 9, 50, 0, 0, 0, 16, 1, 700, 200, -1},
        LineCase{"RA", 1, 0, 0, 1, 0, 10, 0, 0, 0, 0, 24, 1, 700, 20, -1},
        LineCase{"R", 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 23, 1, 700, -1, -1},
        LineCase{"BA", 1, 1, 2, 1, 1, 0, 5, 0, 0, 0, 20, 2, 50, 200, -1},
        LineCase{"B", 1, 1, 1, 0, 1, 0, 50, 0, 0, 0, 14, 1, 200, -1, -1},
        LineCase{"A", 1, 1, 1, 1, 0, 10, 0, 0, 0, 0, 26, 1, 20, -1, -1},
        LineCase{"Nothing", 1, 1, 1, 1, 0, 0, 50, 0, 0, 0, -1, 0, 0, 0, 0},
        // One weapon owned, none in hand: the owned one's ammunition and texts.
        LineCase{"PistolOwnedNoneInHandA", 1, 0, 0, 0, 0, 10, 0, 0, 0, 0, 26, 1, 20, -1, -1},
        LineCase{"RifleOwnedNoneInHandBA", 0, 1, 0, 0, 1, 0, 5, 0, 0, 0, 20, 2, 50, 200, -1},
        // Both owned, none in hand: no line, not even the hire.
        LineCase{"BothOwnedNoneInHand", 1, 1, 0, 1, 1, 50, 50, 1, 1, 0, -1, 0, 0, 0, 0},
        // The hire and the showdown come first, the ammunition only of the weapon in hand.
        LineCase{"Hire", 0, 0, 0, 1, 1, 50, 50, 1, 1, 0, 27, 0, 3, 900, -1},
        LineCase{"HireAmmo", 1, 0, 1, 1, 1, 10, 0, 1, 1, 0, 28, 1, 3, 900, -1},
        LineCase{"HireOwnedNotInHand", 1, 0, 0, 1, 1, 10, 0, 1, 0, 0, 27, 0, 3, 900, -1},
        LineCase{"ShowdownAmmo", 0, 1, 2, 1, 1, 0, 5, 0, 1, 0, 30, 2, 50, -1, -1},
        LineCase{"Showdown", 1, 1, 1, 1, 1, 0, 5, 0, 1, 0, 31, 1, -1, -1, -1},
        LineCase{"ShowdownNeedsARifle", 1, 0, 1, 1, 1, 0, 5, 0, 1, 0, 16, 1, 700, 200, -1},
        LineCase{"ShowdownNotWhileChased", 0, 1, 2, 0, 1, 0, 0, 0, 1, 1, 14, 2, 200, -1, -1}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Compares with the literal text, which also pins the wording, the clip of 5 and the price of 50.
// A wrong message number or weapon would show up here even if the table agreed with it.
TEST_F(PubDeals, TheLineUsesTheOwnedWeaponsTextsWithNoneInHand) {
    gHasRifle = 1;
    gCurrentWeapon = 0;
    pub_->offer.rifleAmmoShown = 5;
    pub_->offer.rifleAmmoPrice = 50;
    walkInToTheOffer();
    EXPECT_EQ(status(), "        A: BUY RIFLE AMMO (5PCS FOR $50)");
}

// The rifle is owned and in hand and nobody is chasing the player, so the death alone withholds
// the showdown. The line falls back to the bribe, message 14.
TEST_F(PubDeals, NoHireOrShowdownOnceDraxoIsDead) {
    gHasRifle = 1;
    gCurrentWeapon = 2;
    pub_->offer.hireOffered = pub_->offer.showdownOffered = 1;
    pub_->offer.bribePrice = 200;
    gAntagonistDead = 1;
    EXPECT_EQ(chooseOfferLine(pub_->offer, false, false).id, 14);
    walkInToTheOffer();
    EXPECT_EQ(status(), messageText(14, 200));
    // Hiding the offers from the line is not enough: the keys must refuse them too. Both stay set
    // because nothing acted on them.
    hold("SD");
    EXPECT_EQ(app.keys['S'], 1);
    EXPECT_EQ(app.keys['D'], 1);
    EXPECT_FALSE(gShowdownStarted);
}

// ---- the keys -----------------------------------------------------------------

TEST_F(PubDeals, BothGunsInOneFrameEndWithTheRifleInHand) {
    // Both are affordable together: 1000 - 300 - 600 leaves 100. G is handled before R, and each
    // purchase puts the new gun in hand, so the rifle is the one held at the end.
    pub_->offer.gunPrice = 300;
    pub_->offer.riflePrice = 600;
    walkInToTheOffer();
    hold("GR");
    EXPECT_TRUE(gHasPistol && gHasRifle);
    EXPECT_EQ(gCurrentWeapon, 2);
    EXPECT_EQ(gPlayerMoney, 100);
    EXPECT_EQ(app.keys['G'] | app.keys['R'], 0);
    EXPECT_EQ(status(), "");
}

TEST_F(PubDeals, ARefusalIsTimedForASecondAndTakesTheKey) {
    gPlayerMoney = 150;
    pub_->offer.bribePrice = 200;
    walkInToTheOffer();
    // Read before the key's frame, so that the expiry can be compared with an exact second.
    const int64_t now = pf::wallClockSeconds();
    hold("B");
    EXPECT_EQ(status(), messageText(13));
    EXPECT_TRUE(gStatusSticky);
    EXPECT_EQ(gStatusExpiry, now + 1);
    EXPECT_EQ(app.keys['B'], 0);
    EXPECT_EQ(gPlayerMoney, 150);
    EXPECT_FALSE(pub_->bribePaid);
}

// Each key here lacks one condition: D the rifle, G a pistol not yet owned, A one round more for a
// full clip of 10. The offer has nothing for this player, yet promptShown still goes up, so the
// keys really are read and left alone.
TEST_F(PubDeals, KeysWithNothingToActOnStaySet) {
    pub_->offer.showdownOffered = 1;
    pub_->offer.gunPrice = 300;
    gHasPistol = 1;
    gCurrentWeapon = 1;
    pub_->offer.pistolAmmoShown = 9;  // less than a clip
    pub_->offer.pistolAmmoPrice = 20;
    walkInToTheOffer();
    hold("DGA");
    EXPECT_EQ(app.keys['D'], 1) << "no rifle";
    EXPECT_EQ(app.keys['G'], 1) << "a pistol owned";
    EXPECT_EQ(app.keys['A'], 1) << "less than a clip";
    EXPECT_FALSE(gShowdownStarted);
    EXPECT_EQ(gPlayerMoney, 1000);
}

// One press sells one clip: the player's rounds go from 3 to 13, the purse from 1000 to 980 and
// the pub's stock from 25 to 15. The stock and the number shown in the offer are separate values,
// so the sale must check the stock as well.
TEST_F(PubDeals, AmmunitionIsSoldByTheClipFromTheStock) {
    gHasPistol = 1;
    gCurrentWeapon = 1;
    gPistolAmmo = 3;
    pub_->pistolAmmoStock = 25;
    pub_->offer.pistolAmmoShown = 25;
    pub_->offer.pistolAmmoPrice = 20;
    walkInToTheOffer();
    hold("A");
    EXPECT_EQ(gPistolAmmo, 13);
    EXPECT_EQ(gPlayerMoney, 980);
    EXPECT_EQ(pub_->pistolAmmoStock, 15);
    EXPECT_EQ(app.keys['A'], 0);

    // A stock that ran short behind the shown offer sells nothing and costs nothing.
    pub_->pistolAmmoStock = 4;
    // The last key frame took the line down; this one puts it back up, so that the next press is
    // read.
    frame();
    hold("A");
    EXPECT_EQ(gPistolAmmo, 13);
    EXPECT_EQ(gPlayerMoney, 980);
    EXPECT_EQ(pub_->pistolAmmoStock, 4);
}

// The payment is noted both in the pub's record and at the counter. The price in the pub's offer
// is still there, so it is the note of payment that stops a second sale.
TEST_F(PubDeals, ABribeIsPaidOnceUntilThePubActsOnIt) {
    pub_->offer.bribePrice = 200;
    walkInToTheOffer();
    hold("B");
    EXPECT_EQ(gPlayerMoney, 800);
    EXPECT_TRUE(pub_->bribePaid);
    EXPECT_TRUE(scene.pubCounter.bribePaid);
    // Line and key frames alternate, so six frames give the key several chances to be read after
    // the line has been refreshed.
    for (int i = 0; i < 6; ++i) hold("B");
    EXPECT_EQ(gPlayerMoney, 800) << "the line's refresh must not sell it again";
    EXPECT_EQ(app.keys['B'], 1);
}

TEST_F(PubDeals, MoneyMovesOnlyByThePricesShown) {
    // Prices unaffordable by a dollar are refused whatever the key.
    pub_->offer.gunPrice = 1001;
    pub_->offer.riflePrice = 1001;
    pub_->offer.bribePrice = 1001;
    walkInToTheOffer();
    for (const char* k : {"G", "R", "B"}) {
        // Each round of the loop takes two frames: this one reads the key and refuses it, the next
        // puts the line back up. The forced clear then removes its text, so that a refusal seen in
        // the next round is a new one.
        hold(k);
        EXPECT_EQ(status(), messageText(13)) << k;
        frame();
        clearStatus(1);
    }
    EXPECT_EQ(gPlayerMoney, 1000);
    EXPECT_FALSE(gHasPistol || gHasRifle);
    // Exactly affordable is bought.
    gPlayerMoney = 1001;
    // The loop's last frame left the line up, so this press is read at once. The price may equal
    // the purse: 1001 - 1001 leaves 0.
    hold("R");
    EXPECT_EQ(gPlayerMoney, 0);
    EXPECT_TRUE(gHasRifle);
}

// ---- the bar ------------------------------------------------------------------

TEST_F(PubDeals, TheBarStripIsStrict) {
    walkInToTheOffer();
    const float x = float(kBar.xFrom + kBar.xTo) / 2;
    const struct {
        float x, z;
        bool atBar;
    } steps[] = {
        {float(kBar.xFrom), -2000.0f, false}, {x, float(kBar.zFrom), false},      {x, -2000.4f, true},
        {x, float(kBar.zTo) - 0.01f, true},   {float(kBar.xTo), -2000.0f, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + " " + std::to_string(s.z));
        clearStatus(1);
        // The state before the move. Arriving and leaving have effects of their own, so those
        // checks run only when the state changes.
        const bool was = scene.pubCounter.pubFlags[7];
        gPlayerPos.x = s.x;
        gPlayerPos.z = s.z;
        frame();
        EXPECT_EQ(scene.pubCounter.pubFlags[7], s.atBar);
        EXPECT_EQ(bool(pub_->playerAtBar), s.atBar);
        if (s.atBar && !was) {
            // The player arrives at -2000.4 and the position is kept as the whole number -2000;
            // rounding down would give -2001.
            EXPECT_EQ(pub_->barPosition, -2000);
        }
        if (was && !s.atBar) {
            // Stepping away from the bar brings the pub's notice back. The status was cleared
            // before the frame, so the text must come from this step.
            EXPECT_EQ(status(), messageText(10 + kPub));
        }
    }
}

// ---- loot -------------------------------------------------------------------------

TEST_F(PubDeals, TheDeadAreLootedAsTheyLie) {
    struct Case {
        const char* what;
        bool pistol, rifle;
        int weapon, money, rounds;
        int message, a, b;
        bool hasPistol, hasRifle;
        int pistolAmmo, rifleAmmo;
    };
    // A new weapon takes over the message: the first row adds 30 to the purse, yet message 36
    // carries no amount. Rounds go to the rifle only when the body's rifle is taken with them.
    // With a rifle already owned, the same 5 rounds are counted as pistol ammunition.
    const Case cases[] = {
        {"pistol and money", 0, 0, 1, 30, 0, 36, -1, -1, 1, 0, 0, 0},
        {"rifle and rounds, no rifle", 0, 0, 2, 0, 5, 37, -1, -1, 0, 1, 0, 5},
        {"rifle and rounds, a rifle owned", 0, 1, 2, 0, 5, 34, 5, -1, 0, 1, 5, 0},
        {"money and rounds", 1, 0, 1, 40, 6, 35, 40, 6, 1, 0, 6, 0},
        {"money", 0, 0, 0, 15, 0, 33, 15, -1, 0, 0, 0, 0},
        {"nothing worth a word", 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearHumans();
        clearStatus(1);
        gHasPistol = c.pistol;
        gHasRifle = c.rifle;
        gPistolAmmo = gRifleAmmo = 0;
        gPlayerMoney = 100;
        RecordingHuman& dead = add("Dead", kDistrict, 1000, -1000);
        dead.active = 0;
        dead.dead = 1;
        dead.lootAnswer = true;
        dead.weapon = c.weapon;
        dead.money = c.money;
        dead.ammo = c.rounds;
        // The point is 20 off on both axes, the furthest that still reaches the body. The result
        // is false because a body is looted but does not block the way.
        EXPECT_FALSE(scene.pickUpFromBodies(1020, -980));
        EXPECT_EQ(status(), c.message < 0 ? "" : messageText(c.message, c.a, c.b));
        EXPECT_EQ(bool(gStatusSticky), c.message >= 0);
        EXPECT_EQ(gPlayerMoney, 100 + c.money);
        EXPECT_EQ(bool(gHasPistol), c.hasPistol);
        EXPECT_EQ(bool(gHasRifle), c.hasRifle);
        EXPECT_EQ(gPistolAmmo, c.pistolAmmo);
        EXPECT_EQ(gRifleAmmo, c.rifleAmmo);
        // Taken once.
        dead.lootAnswer = false;
        EXPECT_FALSE(scene.pickUpFromBodies(1020, -980));
        EXPECT_EQ(gPlayerMoney, 100 + c.money);
    }
}

TEST_F(PubDeals, TheLivingBlockWithinTwentyAndTheSearchCoversBothLists) {
    // Active and on the very spot searched, so it would block if its list were looked at. The
    // false below therefore proves that district 0 is left out.
    RecordingHuman& other = add("Elsewhere", 0, 1000, -1000);  // not the current district
    RecordingHuman& lying = add("Lying", kRoamingList, 1000, -1000);
    lying.active = 0;
    lying.lootAnswer = true;
    lying.money = 10;
    EXPECT_FALSE(scene.pickUpFromBodies(1000, -1000)) << "district 0's list is not searched";
    EXPECT_EQ(gPlayerMoney, 1010);
    other.active = 0;

    // The reach is a square, edge included: 20 off on both axes still blocks, though the straight
    // distance is about 28, while 20.5 on one axis alone does not.
    RecordingHuman& standing = add("Standing", kDistrict, 2000, -2000);
    EXPECT_TRUE(scene.pickUpFromBodies(2020, -1980));
    EXPECT_TRUE(scene.pickUpFromBodies(1980, -2020));
    EXPECT_FALSE(scene.pickUpFromBodies(2020.5f, -2000));
    EXPECT_FALSE(scene.pickUpFromBodies(2000, -2020.5f));
    standing.active = 0;  // inactive without loot: not there at all
    EXPECT_FALSE(scene.pickUpFromBodies(2000, -2000));
    // Blocking the way does not tell an ordinary person of a shot; compare the test in which Draxo
    // blocks.
    EXPECT_TRUE(journal.starting("Standing.onShotHeard").empty());
}

// ---- gangs ------------------------------------------------------------------------

class HiredGangs : public PubDeals {
protected:
    // Hiring marks a pub in district 3, so that pub must be registered with the scene beside the
    // base fixture's own.
    void SetUp() override {
        PubDeals::SetUp();
        gangPub_ = std::make_unique<PubRecord>(3, 1, 1, -1, -1, 0);
        scene.pubs[3][1] = gangPub_.get();
    }
    // A gang member of district 3; dead when told.
    AISkinhead& member(int gang, bool dead) {
        // The skinhead and the gang keep bare pointers. Body and skinhead are therefore each held
        // by unique_ptr, whose target stays put when the vectors grow.
        bodies_.push_back(gamekit::bareBody());
        skins_.push_back(std::make_unique<AISkinhead>(nullptr, bodies_.back().get(), "Skin", 3, 5, 5, nullptr,
                                                      &population, nullptr, nullptr, 0, nullptr, lists.all));
        AISkinhead& s = *skins_.back();
        s.dead = dead;
        gSkinheadGangs[gang].add(&s);
        return s;
    }

    std::unique_ptr<PubRecord> gangPub_;
    // Declared before skins_ so that the bodies are destroyed after the skinheads that point to
    // them.
    std::vector<std::unique_ptr<GLBot>> bodies_;
    std::vector<std::unique_ptr<AISkinhead>> skins_;
};

TEST_F(HiredGangs, TheFirstLivingMembersAreHired) {
    // Members 0, 2, 4 and 5 are alive. Three are wanted, so 0, 2 and 4 are hired and 5 is left
    // over: the dead are skipped without using up a place.
    const bool dead[] = {false, true, false, true, false, false};
    std::vector<AISkinhead*> gang;
    for (bool d : dead) gang.push_back(&member(1, d));
    // A gang may hold an empty entry, and hiring must cope with one.
    gSkinheadGangs[1].add(nullptr);
    scene.hireSkinheads(3, 1, 3);
    const bool hired[] = {true, false, true, false, true, false};
    for (size_t i = 0; i < gang.size(); ++i) {
        EXPECT_EQ(bool(gang[i]->hired), hired[i]) << i;
        if (hired[i]) {
            EXPECT_EQ(gang[i]->gang, 1);
        }
    }
    EXPECT_TRUE(gangPub_->skinheadsHired);
}

// The mark on the pub records that the deal was made, not that anyone came, and it withdraws the
// offer as well.
TEST_F(HiredGangs, AGangOfTheDeadIsMarkedHiredAllTheSame) {
    AISkinhead& a = member(1, true);
    AISkinhead& b = member(1, true);
    gangPub_->offer.hireOffered = 1;
    scene.hireSkinheads(3, 1, 3);
    EXPECT_FALSE(a.hired || b.hired);
    EXPECT_TRUE(gangPub_->skinheadsHired);
    EXPECT_FALSE(gangPub_->offer.hireOffered);
    // Outside district 3's gangs nothing is hired or marked.
    AISkinhead& c = member(0, false);
    gangPub_->skinheadsHired = 0;
    // The living member is in gang 0, so the first call would hire him if the district were
    // ignored. The second names the right district with a gang number outside its range.
    scene.hireSkinheads(2, 0, 3);
    scene.hireSkinheads(3, 3, 3);
    EXPECT_FALSE(c.hired);
    EXPECT_FALSE(gangPub_->skinheadsHired);
}

// Calls pubInteraction directly with its own entry flag, because frame() is tied to the base
// fixture's pub. The first call is the entry and the second puts up the line, so S is read on the
// third.
TEST_F(HiredGangs, SPaysTheHireFromTheOfferLine) {
    for (int i = 0; i < 3; ++i) member(1, false);
    scene.currentDistrict = 3;
    gangPub_->barmanBack();
    gangPub_->offer = plainOffer();
    gangPub_->offer.hireOffered = 1;
    gangPub_->offer.skinheadsPerHire = 3;
    gangPub_->offer.hirePrice = 900;
    gSkinheadsPerHire = 3;
    gangPub_->talked = 1;
    bool in = false;
    pf::scriptRandom({99});
    scene.pubInteraction(&app, gangPub_.get(), 1, in, kBarStrips[3][1]);
    scene.pubInteraction(&app, gangPub_.get(), 1, in, kBarStrips[3][1]);
    EXPECT_EQ(status(), messageText(27, 3, 900));
    app.keys['S'] = 1;
    scene.pubInteraction(&app, gangPub_.get(), 1, in, kBarStrips[3][1]);
    // The hire costs 900 once, not per head: 1000 - 900 leaves 100 for three skinheads.
    EXPECT_EQ(gPlayerMoney, 100);
    EXPECT_EQ(app.keys['S'], 0);
    for (auto& s : skins_) EXPECT_TRUE(s->hired);
    EXPECT_TRUE(gangPub_->skinheadsHired);
    EXPECT_FALSE(scene.pubCounter.offer.hireOffered);
    EXPECT_EQ(status(), messageText(29));
    // Not sold twice.
    app.keys['S'] = 1;
    for (int i = 0; i < 4; ++i) scene.pubInteraction(&app, gangPub_.get(), 1, in, kBarStrips[3][1]);
    EXPECT_EQ(gPlayerMoney, 100);
}

// ---- the showdown, and Draxo -----------------------------------------------------------

class Showdown : public PubDeals {
protected:
    void SetUp() override {
        PubDeals::SetUp();
        // Draxo's constructor is handed the whole table of pubs, so each empty entry is filled
        // first. The base fixture's pub is kept.
        for (int d = 0; d < kDistrictCount; ++d)
            for (int p = 0; p < kPubsPerDistrict; ++p)
                if (!scene.pubs[d][p]) {
                    pubs_.push_back(std::make_unique<PubRecord>(d, p, 1, -1, -1, 0));
                    scene.pubs[d][p] = pubs_.back().get();
                }
        // Fixes the rolls drawn while Draxo is constructed, so that he starts the same way every
        // time; the script is emptied afterwards so that none of it reaches the test.
        pf::scriptRandom({99, 0, 0, 0, 0});
        draxo_ = std::make_unique<AIDraxo>(nullptr, draxoBody_.get(), "Draxo", 2, 6, 4, 0, nullptr, &population,
                                           lists.all, scene.pubs);
        pf::scriptRandom({});
        lists.roaming().add(draxo_.get());
        scene.draxo = gAntagonist = draxo_.get();
    }
    // Draxo belongs to this fixture, so the list and the scene let go of him before the base class
    // tears down.
    void TearDown() override {
        lists.roaming().count = 0;
        scene.draxo = nullptr;
        PubDeals::TearDown();
    }

    std::vector<std::unique_ptr<PubRecord>> pubs_;
    // Declared before draxo_, so the body outlives the character that points to it.
    std::unique_ptr<GLBot> draxoBody_ = gamekit::bareBody();
    std::unique_ptr<AIDraxo> draxo_;
    std::vector<std::unique_ptr<GLBot>> bodies_;
    std::unique_ptr<AISkinhead> skin_;
};

TEST_F(Showdown, SendsTheStreetsHomeAndSetsTheTwoAtOneOfTwoPlaces) {
    const struct {
        int roll;
        TownPoint3 player, antagonist;
        // A roll counts from 1, so 49 becomes 50 and takes the first pair of places, while 48
        // becomes 49 and takes the second. The rows sit on either side of that limit.
        bool turned;
    } cases[] = {
        {49, kShowdownPlayerA, kShowdownAntagonistA, true},   // 50
        {48, kShowdownPlayerB, kShowdownAntagonistB, false},  // 49
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        journal.clear();
        RecordingHuman& walker = add("Walker", 2, 100, 100);
        RecordingHuman& fallen = add("Fallen", 2, 100, 100);
        fallen.dead = 1;
        fallen.active = 0;
        RecordingHuman& roamer = add("Roamer", kRoamingList, 100, 100);
        RecordingHuman& elsewhere = add("Elsewhere", 0, 100, 100);
        gShowdownStarted = 0;
        // Back to the identity matrix, whose first element is 1, so that the check on m[0] shows
        // whether this duel turned the body.
        body_->copyFrom(M3tMatrixf());
        pf::scriptRandom({c.roll});
        scene.startShowdown();
        EXPECT_TRUE(gShowdownStarted);
        // Those alive on district 2's list and on the roaming list are sent home exactly once. The
        // dead stay where they fell, and other districts are not touched.
        EXPECT_EQ(journal.starting("Walker.resetHome").size(), 1u);
        EXPECT_EQ(journal.starting("Roamer.resetHome").size(), 1u);
        EXPECT_TRUE(journal.starting("Fallen.").empty());
        EXPECT_TRUE(journal.starting("Elsewhere.").empty());
        EXPECT_FLOAT_EQ(gPlayerPos.x, c.player.x);
        EXPECT_FLOAT_EQ(gPlayerPos.y, c.player.y);
        EXPECT_FLOAT_EQ(gPlayerPos.z, c.player.z);
        EXPECT_FLOAT_EQ(draxo_->position.x, c.antagonist.x);
        EXPECT_FLOAT_EQ(draxo_->position.y, c.antagonist.y);
        EXPECT_FLOAT_EQ(draxo_->position.z, c.antagonist.z);
        // Elements 12 and 14 are the x and z translation of the body's matrix, so what is drawn
        // must move along with the position.
        EXPECT_FLOAT_EQ(draxoBody_->m[12], c.antagonist.x);
        EXPECT_FLOAT_EQ(draxoBody_->m[14], c.antagonist.z);
        // He faces the player and attacks.
        const M3tVectorf toPlayer = (gPlayerPos - draxo_->position) * (1.0f / 2000.0f);
        // Dividing by 2000 gives a direction of length 1 because the two places of a pair lie 2000
        // apart. Moving either place means changing that figure.
        EXPECT_NEAR(draxo_->heading.x, toPlayer.x, 1e-4f);
        EXPECT_NEAR(draxo_->heading.z, toPlayer.z, 1e-4f);
        EXPECT_EQ(draxo_->state, AIDraxo::STATE_ATTACK);
        EXPECT_TRUE(draxo_->huntingPlayer);
        EXPECT_EQ(body_->m[0] != 1.0f, c.turned) << "the body turned only at the first pair";
        (void)walker, (void)roamer, (void)elsewhere;
        // Draxo is put back afterwards, so each row starts with him as the only roamer.
        lists.roaming().count = 0;
        clearHumans();
        lists.roaming().add(draxo_.get());
    }
}

// The policemen out in the streets of district 2 and the roaming list go back
// inside their station, as after an arrest.
TEST_F(Showdown, SendsThePolicemenToTheirPost) {
    std::unique_ptr<GLBot> body = gamekit::bareBody();
    AIPoliceman cop(nullptr, body.get(), "Cop", 2, 6, 4, nullptr, &population, lists.all, false, 0.0f);
    // Built from the same district and cell as the policeman, so this is his own post.
    Place* post = AIHuman::cellPlace(2, 6, 4);
    ASSERT_NE(post, nullptr);
    cop.active = 1;
    cop.setState(AIPoliceman::STATE_CHASE);
    // Well away from the post on both axes, so that ending up there proves he was brought back.
    cop.moveTo(post->x + 500, post->z + 200);
    lists.district(2).add(&cop);
    scene.startShowdown();
    // One short step is enough; he is put back at his post, not walked there over several frames.
    cop.update(nullptr, 0.05f);
    EXPECT_EQ(cop.state, AIPoliceman::STATE_POST);
    EXPECT_EQ(cop.active, 0);
    EXPECT_FLOAT_EQ(cop.position.x, post->x);
    EXPECT_FLOAT_EQ(cop.position.z, post->z);
    // The policeman is a local of this test and must leave the list before he goes out of scope,
    // or the list would keep a dangling pointer.
    lists.district(2).remove(&cop);
}

TEST_F(Showdown, DBuysTheDuelWhenNobodyChasesThePlayer) {
    gHasRifle = 1;
    gCurrentWeapon = 2;
    pub_->offer.showdownOffered = 1;
    walkInToTheOffer();
    EXPECT_EQ(status(), messageText(31));
    // The chase begins after the line has gone up, so the key must check for it again and not rely
    // on what the line offered.
    chase(true);
    hold("D");
    EXPECT_EQ(app.keys['D'], 1) << "chased";
    EXPECT_FALSE(gShowdownStarted);
    chase(false);
    // The refused press used up the line. This frame puts it back; D is still down but is not read
    // until the next one.
    frame();
    hold("D");
    EXPECT_EQ(app.keys['D'], 0);
    EXPECT_TRUE(gShowdownStarted);
    EXPECT_EQ(status(), messageText(32));
    EXPECT_FALSE(scene.pubCounter.offer.showdownOffered);
    // The duel has no price.
    EXPECT_EQ(gPlayerMoney, 1000);
}

// The duel takes the player out of the pub onto the street of district 2: the
// line that says so stays up for its time, as it does out of any room.
TEST_F(Showdown, TheDuelsLineOutlivesTheWayOutOfThePub) {
    const TownRect& room = kPubRooms[2][0];
    PubRecord* pub = scene.pubs[2][0];
    pub->barmanBack();
    pub->offer = plainOffer();
    pub->offer.showdownOffered = 1;
    pub->talked = 1;
    gHasRifle = 1;
    gCurrentWeapon = 2;
    pf::scriptRandom({99});
    // The first step is the entry and the second, one unit on, puts up the line. D is read on the
    // third.
    stepTo(0.5f * float(room.xFrom + room.xTo), 0.5f * float(room.zFrom + room.zTo));
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    ASSERT_EQ(status(), messageText(31));
    app.keys['D'] = 1;
    // This roll chooses the first pair of places, which lies outside the room.
    pf::scriptRandom({49});
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    ASSERT_TRUE(gShowdownStarted);
    ASSERT_FALSE(room.strictlyInside(gPlayerPos.x, gPlayerPos.z));
    // No movement is needed: the duel has already moved the player, and this step lets the scene
    // notice that the pub has been left.
    stepTo(gPlayerPos.x, gPlayerPos.z);
    EXPECT_FALSE(scene.pubCounter.pubFlags[4]) << "the pub is left";
    // The message must still stand after 4 seconds and be gone after 6. Leaving a pub would
    // otherwise clear the line at once.
    pf::headless::advanceWallClock(4);
    expireMessages();
    stepTo(gPlayerPos.x, gPlayerPos.z);
    EXPECT_EQ(status(), messageText(32));
    pf::headless::advanceWallClock(2);
    expireMessages();
    EXPECT_EQ(status(), "");
}

TEST_F(Showdown, DraxoInTheWayBlocksAndHearsThePlayer) {
    draxo_->active = 1;
    draxo_->huntingPlayer = 1;
    draxo_->moveTo(5000, -5000);
    draxo_->turnTowards(M3tVectorf(6000, 30, -5000));  // facing +x
    // The player stands 30 from Draxo towards +z, and the point searched is halfway, 15 from him
    // and so within the reach of 20. Draxo starts out facing +x, so a heading of +z can only come
    // from his turning to the player.
    gPlayerPos.set(5000, 29, -4970);
    EXPECT_TRUE(scene.pickUpFromBodies(5000, -4985));
    EXPECT_NEAR(draxo_->heading.z, 1.0f, 1e-4f) << "turned toward the shot he heard";
}

// ---- chased, and the arrival point -------------------------------------------------

TEST_F(Showdown, ChasedByPoliceSkinheadsOfTheDistrictOrDraxo) {
    EXPECT_FALSE(scene.isChased());
    chase(true);
    EXPECT_TRUE(scene.isChased());
    chase(false);

    draxo_->huntingPlayer = 1;
    draxo_->seesTarget = 1;
    EXPECT_TRUE(scene.isChased());
    draxo_->seesTarget = 0;
    // The hunting flag is still set here: hunting alone is not a chase once he no longer sees the
    // player and is in the home state.
    draxo_->state = AIDraxo::STATE_HOME;
    EXPECT_FALSE(scene.isChased());

    bodies_.push_back(gamekit::bareBody());
    skin_ = std::make_unique<AISkinhead>(nullptr, bodies_.back().get(), "Skin", 2, 5, 5, nullptr, &population, nullptr,
                                         nullptr, 0, nullptr, lists.all);
    skin_->active = 1;
    skin_->huntingPlayer = skin_->seesTarget = 1;
    scene.district2Skinheads.push_back(skin_.get());
    // The same skinhead goes on hunting throughout; only the current district changes. His list
    // counts in district 2 and is ignored elsewhere.
    const struct {
        int district;
        bool chased;
    } cases[] = {{2, true}, {3, false}, {1, false}};
    for (const auto& c : cases) {
        scene.currentDistrict = c.district;
        EXPECT_EQ(scene.isChased(), c.chased) << c.district;
    }
    scene.currentDistrict = 2;
    // An inactive skinhead does not chase, even with both flags still set.
    skin_->active = 0;
    EXPECT_FALSE(scene.isChased());
    scene.district2Skinheads.clear();
}

TEST_F(PubDeals, AnArrivalPointIsTakenWithinFifty) {
    // Numbers that are not districts count as taken, so a caller is not told that it may place
    // someone there.
    EXPECT_TRUE(scene.isArrivalOccupied(-1));
    EXPECT_TRUE(scene.isArrivalOccupied(4));
    for (int d = 0; d < kDistrictCount; ++d) {
        SCOPED_TRACE(d);
        clearHumans();
        const TownPoint& p = kArrivalPoints[d];
        EXPECT_FALSE(scene.isArrivalOccupied(d));
        // Just inside on both axes, though about 70 away in a straight line: the area is a square,
        // not a circle.
        RecordingHuman& near = add("Near", d, p.x + 49.9f, p.z - 49.9f);
        EXPECT_TRUE(scene.isArrivalOccupied(d));
        near.active = 0;
        EXPECT_FALSE(scene.isArrivalOccupied(d));
        // Exactly 50 is already free, so this edge is excluded, unlike the 20 of the body search.
        add("Edge", kRoamingList, p.x + 50, p.z);
        EXPECT_FALSE(scene.isArrivalOccupied(d));
        add("Roamer", kRoamingList, p.x, p.z - 49);
        EXPECT_TRUE(scene.isArrivalOccupied(d));
    }
    clearHumans();
    add("Other", 1, kArrivalPoints[0].x, kArrivalPoints[0].z);
    EXPECT_FALSE(scene.isArrivalOccupied(0)) << "only the district's own list and the roaming one";
}

}  // namespace
