// The main scene's single key presses and the trip between districts: what
// each key does, which key table entries it consumes, the weapon's torso, the
// once-a-game flight view, the reload request, and every way a trip is refused.
#include <functional>
#include <string>

#include "tests/game/SceneRules.h"
#include "town/TownGeometry.h"

namespace {

using scenerules::messageText;
using scenerules::status;

class SceneKeys : public scenerules::SceneRules {
protected:
    // The base set-up runs first, and these values then overwrite whatever it left. Both weapons
    // are owned, so '1' and '2' are not refused for lack of one, and run mode starts on, so a key
    // that turns it off shows a change.
    void SetUp() override {
        SceneRules::SetUp();
        gHasPistol = gHasRifle = 1;
        gRunMode = 1;
        gMoveAnimationSet = 1;
    }
    // The torso plays its own animation, separate from the one on the body that drives the legs,
    // so a test can check that one changed while the other held still.
    int torso() const { return body_->torso->animation; }
    int legs() const { return body_->animation; }
};

TEST_F(SceneKeys, EachKeyActsAndConsumesItsEntry) {
    // `cleared` says whether the press must leave the key's entry at 0. `arrange` runs after the
    // common reset, so it can override it, and `acted` is asked after the press.
    struct Case {
        int key;
        bool cleared;
        std::function<void()> arrange;
        std::function<bool()> acted;
    };
    auto nothing = [] {};
    // Space, '3' and '4' without Ctrl, Q and F1 are expected to change nothing that is checked
    // here. They differ only in the entry: the first three are consumed, while Q and F1 stay set.
    const Case cases[] = {
        {pf::VK_RETURN, true, nothing, [] { return !gRunMode && !gMoveAnimationSet; }},
        {pf::VK_SPACE, true, nothing, [] { return gRunMode && gMoveAnimationSet && !gStatusShown; }},
        {'1', true, nothing, [] { return gCurrentWeapon == 1; }},
        {'2', true, nothing, [] { return gCurrentWeapon == 2; }},
        {'3', true, nothing, [this] { return scene.currentDistrict == 0 && !gStatusShown; }},  // no Ctrl
        {'4', true, nothing, [this] { return scene.currentDistrict == 0 && !gStatusShown; }},
        {'F', true, nothing, [this] { return scene.flyView && gFlyMode; }},
        {'H', true, nothing,
         [] {
             // Any one of the four messages 55 to 58 is accepted, and it must also be sticky.
             for (int id = 55; id <= 58; ++id)
                 if (status() == messageText(id)) return bool(gStatusSticky);
             return false;
         }},
        {'R', false,
         [this] {
             // The loop has just emptied the hand, so the pistol is taken here. A clip of 3 with 4
             // spare rounds leaves both room and ammunition, which a reload request needs.
             scene.selectWeapon(1, &app);
             gPistolClip = 3;
             gPistolAmmo = 4;
         },
         [] { return bool(gReloadRequested); }},
        {'Q', false, nothing, [] { return gCurrentWeapon == 0 && gRunMode && !gStatusShown; }},
        {pf::VK_F1, false, nothing, [] { return gCurrentWeapon == 0 && gRunMode && !gStatusShown; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Every row starts from the same state, so rows can be reordered or added freely. The
        // status is cleared before the press, so the checks on it see only what this key did.
        scene.selectWeapon(0, &app);
        scene.flyView = false;
        gFlyMode = gFlyModeUsed = gReloadRequested = 0;
        gRunMode = gMoveAnimationSet = 1;
        clearStatus(1);
        c.arrange();
        press(c.key);
        EXPECT_TRUE(c.acted());
        EXPECT_EQ(app.keys[c.key] == 0, c.cleared);
        // R, Q and F1 leave their entry set, so it is zeroed by hand. Otherwise the key would
        // still count as pressed in the next row.
        app.keys[c.key] = 0;
    }
}

// The torso shows the weapon taken: raised, down, or left to the run's swing.
TEST_F(SceneKeys, TakingAWeaponStartsItsTorso) {
    struct Case {
        int key;
        bool raised, running, moving;
        int torso;  // -1: unchanged
    };
    // A raised weapon wins over everything, as the '2' row with all three flags set shows by
    // expecting 10. Lowered, the torso goes down (12 for the pistol, 11 for the rifle) unless the
    // player is both running and moving; either one alone is not enough.
    const Case cases[] = {
        {'1', true, false, false, 7},  {'1', false, false, false, 12}, {'1', false, true, false, 12},
        {'1', false, false, true, 12}, {'1', false, true, true, -1},   {'2', true, true, true, 10},
        {'2', false, false, true, 11}, {'2', false, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.raised ? " raised" : "") + (c.running ? " running" : "") +
                     (c.moving ? " moving" : ""));
        scene.selectWeapon(0, &app);
        gWeaponRaised = c.raised;
        gRunMode = c.running;
        gPlayerMoving = c.moving;
        // The reload animation serves as a marker. It is started after the weapon reset, so a row
        // with -1 proves that the key press itself left the torso alone.
        body_->torso->startAnimation(kPlayerReload, false);
        press(c.key);
        EXPECT_EQ(gCurrentWeapon, c.key - '0');
        EXPECT_EQ(torso(), c.torso < 0 ? int(kPlayerReload) : c.torso);
    }
}

TEST_F(SceneKeys, AWeaponInHandOrNotOwnedIsNotTaken) {
    scene.selectWeapon(1, &app);
    body_->torso->startAnimation(kPlayerReload, false);
    // Pressing the key of the weapon already in hand does not restart the torso, yet the entry is
    // still consumed.
    press('1');
    EXPECT_EQ(torso(), kPlayerReload);
    EXPECT_EQ(app.keys['1'], 0);

    gHasRifle = 0;
    press('2');
    EXPECT_EQ(gCurrentWeapon, 1);
    EXPECT_EQ(torso(), kPlayerReload);

    gPlayerDead = 1;
    // The rifle is given back so that death is the only reason left to refuse it.
    gHasRifle = 1;
    press('2');
    EXPECT_EQ(gCurrentWeapon, 1) << "the dead take nothing";
}

TEST_F(SceneKeys, CtrlWithADigitTravelsUnlessFlyingOrDead) {
    // Digits count from 1 and districts from 0, so Ctrl+2 goes to district 1 and Ctrl+3 would go
    // to 2. Both are known, so the later refusals cannot come from an unknown district.
    gDistrictKnown[1] = gDistrictKnown[2] = 1;
    holdCtrl();
    press('2');
    EXPECT_EQ(scene.currentDistrict, 1);
    EXPECT_EQ(gCurrentWeapon, 0) << "Ctrl+2 takes no rifle";
    EXPECT_EQ(app.keys['2'], 0);

    scene.flyView = true;
    press('1');
    EXPECT_EQ(gCurrentWeapon, 1) << "in the flight view Ctrl+1 takes the pistol";
    EXPECT_EQ(scene.currentDistrict, 1);
    press('3');
    EXPECT_EQ(scene.currentDistrict, 1);

    // With the flight view off again, only death can stop this trip. The digit is consumed even
    // so.
    scene.flyView = false;
    gPlayerDead = 1;
    press('3');
    EXPECT_EQ(scene.currentDistrict, 1);
    EXPECT_EQ(app.keys['3'], 0);
}

TEST_F(SceneKeys, TheFlightViewOnOffThenNeverAgain) {
    scene.selectWeapon(2, &app);
    // Elements 12 to 14 hold the position. The camera must take x and z unchanged but sit 60
    // higher, 30 becoming 90, while its first twelve elements match the player's matrix after the
    // axes are cycled.
    gPlayerModel->m[12] = 100, gPlayerModel->m[13] = 30, gPlayerModel->m[14] = -200;
    M3tMatrixf expected;
    expected.copyFrom(*gPlayerModel);
    expected.cycleAxes();
    press('F');
    EXPECT_TRUE(scene.flyView && gFlyMode && gFlyModeUsed);
    EXPECT_EQ(legs(), kPlayerLegsStand);
    EXPECT_EQ(torso(), kPlayerRifleDown);
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(camera.m[i], expected.m[i]) << i;
    EXPECT_FLOAT_EQ(camera.m[12], 100);
    EXPECT_FLOAT_EQ(camera.m[13], 90);
    EXPECT_FLOAT_EQ(camera.m[14], -200);

    press('F');
    EXPECT_FALSE(scene.flyView || gFlyMode);
    // The second press only ends the flight. This third one is refused but still consumed.
    press('F');
    EXPECT_FALSE(scene.flyView) << "once a game";
    EXPECT_EQ(app.keys['F'], 0);
}

TEST_F(SceneKeys, TheDeadDoNotFly) {
    gPlayerDead = 1;
    press('F');
    EXPECT_FALSE(scene.flyView || gFlyModeUsed);
    press('H');
    EXPECT_FALSE(gStatusShown);
}

// After the flight a held key moves the body with its own legs, not standing.
TEST_F(SceneKeys, AfterTheFlightTheLegsFollowTheHeldKey) {
    gPlayerPos.set(0, 29, 0);
    // W stays set through both F presses. The last update must therefore switch the legs from
    // standing back to running, which would fail if the movement code still took them to be
    // running.
    app.keys['W'] = 1;
    scene.updatePlayer(&app, &camera, 0.05f);
    ASSERT_EQ(legs(), kPlayerLegsRun);
    press('F');
    EXPECT_EQ(legs(), kPlayerLegsStand);
    press('F');
    scene.updatePlayer(&app, &camera, 0.05f);
    EXPECT_EQ(legs(), kPlayerLegsRun);
}

TEST_F(SceneKeys, ReloadOnlyWithSpareRoundsAndRoomInTheClip) {
    struct Case {
        int weapon, clip, spare;
        bool requested;
    };
    // The pistol's clip is full at 10 and the rifle's at 5. The last row has an empty clip and 9
    // spare rounds but no weapon in hand, so nothing is requested.
    const Case cases[] = {{1, 9, 5, true}, {1, 10, 5, false}, {1, 9, 0, false},
                          {2, 4, 1, true}, {2, 5, 9, false},  {0, 0, 9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.weapon) + " " + std::to_string(c.clip) + "+" + std::to_string(c.spare));
        scene.selectWeapon(c.weapon, &app);
        gPistolClip = gRifleClip = c.clip;
        gPistolAmmo = gRifleAmmo = c.spare;
        gReloadRequested = 0;
        press('R');
        EXPECT_EQ(bool(gReloadRequested), c.requested);
        EXPECT_EQ(app.keys['R'], 1) << "the pub reads the same press";
    }
}

// ---- travel -------------------------------------------------------------------

class Travel : public SceneKeys {
protected:
    // Everything a trip needs is granted here: energy 50 against 5 an hour, and every district
    // known. Each refusal row then takes away just what it tests.
    void SetUp() override {
        SceneKeys::SetUp();
        gEnergyPerHour = 5;
        gPlayerEnergy = 50;
        gPlayerPos.set(511, 29, -1279);
        for (auto& known : gDistrictKnown) known = 1;
    }
};

TEST_F(Travel, RefusalsCostNothing) {
    struct Case {
        const char* what;
        int to;
        bool known;
        int energy;
        bool chased, occupied;
        int message;  // -1: nothing shown
    };
    // Rows that break several conditions fix the order of the checks: tiredness is reported before
    // being already there, that before a chase or a blocker, and a chase before a blocker. Energy
    // 4 is one short of the 5 an hour costs.
    const Case cases[] = {
        {"unknown district", 2, false, 50, false, false, 59},
        {"too tired", 1, true, 4, false, false, 60},
        {"too tired, even here", 0, true, 4, false, false, 60},
        {"already here", 0, true, 50, true, true, -1},
        {"chased", 3, true, 50, true, false, 62},
        {"occupied", 3, true, 50, false, true, 61},
        {"chased before occupied", 1, true, 50, true, true, 62},
        {"no such district", 4, true, 50, false, false, -1},
    };
    gamekit::RecordingHuman* blockers[kDistrictCount];
    // One blocker stands near each arrival point, 49 off on both axes, and is switched on or off
    // per row through `active`.
    for (int d = 0; d < kDistrictCount; ++d)
        blockers[d] = &add("Blocker", d, kArrivalPoints[d].x + 49, kArrivalPoints[d].z - 49);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearStatus(1);
        setClock(2, 12);
        // District 4 is one past the last, so it must not index the table of known districts.
        if (c.to < 4) gDistrictKnown[c.to] = c.known;
        gPlayerEnergy = c.energy;
        chase(c.chased);
        for (gamekit::RecordingHuman* b : blockers) b->active = c.occupied;
        scene.travelToDistrict(c.to);
        EXPECT_EQ(status(), c.message < 0 ? "" : messageText(c.message));
        EXPECT_EQ(bool(gStatusSticky), c.message >= 0);
        EXPECT_EQ(scene.currentDistrict, 0);
        EXPECT_EQ(gPlayerEnergy, c.energy);
        EXPECT_EQ(population.hour, 12);
        EXPECT_FLOAT_EQ(gPlayerPos.x, 511);
        if (c.to < 4) gDistrictKnown[c.to] = 1;
    }
}

// In a town without Draxo, as here, the trip still arrives and says where.
TEST_F(Travel, ATripTakesTwoHoursToTheArrivalPoint) {
    ASSERT_EQ(gAntagonist, nullptr);
    // The player starts in district 0, so this order makes every step a real trip, including the
    // one back to 0.
    for (int d : {1, 2, 3, 0}) {
        SCOPED_TRACE(d);
        setClock(2, 12);
        // Two hours at 5 each would come to 10, yet the energy must stop at 0 and not fall to -5.
        gPlayerEnergy = 5;  // exactly an hour's worth: allowed, and drained to 0
        gSpeechShown = 1;
        scene.travelToDistrict(d);
        EXPECT_EQ(population.hour, 14);
        EXPECT_EQ(gHour, 14);
        EXPECT_EQ(gPlayerEnergy, 0);
        EXPECT_FLOAT_EQ(gPlayerPos.x, kArrivalPoints[d].x);
        EXPECT_FLOAT_EQ(gPlayerPos.y, 29);
        EXPECT_FLOAT_EQ(gPlayerPos.z, kArrivalPoints[d].z);
        EXPECT_EQ(scene.currentDistrict, d);
        EXPECT_EQ(gPlayerDistrict, d);
        // Arrival messages follow district order from 63, so district 2 shows 65.
        EXPECT_EQ(status(), messageText(63 + d));
        EXPECT_TRUE(gStatusSticky);
        EXPECT_FALSE(gSpeechShown);
        clearStatus(1);
    }
}

TEST_F(Travel, DraxoWhoSeesTheArrivalHearsThePlayer) {
    gamekit::RecordingHuman& draxo = add("Draxo", kRoamingList, 12000, -2000);
    // The reported position must be the player's, not Draxo's own 12000 and -2000.
    gPlayerPos.set(12371, 29, -2713);
    antagonistNoticesPlayer(&draxo);
    EXPECT_EQ(journal.starting("Draxo.onShotHeard"),
              std::vector<std::string>{"Draxo.onShotHeard(12371,29,-2713 player)"});
    journal.clear();
    // Neither a dead Draxo nor a null one may add to the journal, which was emptied after the
    // first call.
    draxo.dead = 1;
    antagonistNoticesPlayer(&draxo);
    antagonistNoticesPlayer(nullptr);
    EXPECT_TRUE(journal.lines.empty());
}

}  // namespace
