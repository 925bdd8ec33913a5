// The player's weapons: choosing one, the time between shots, the crosshair,
// the reload, raising and lowering, and the shot and whom it hits.
#include <algorithm>
#include <cmath>

#include "core/Dice.h"
#include "core/GLApp.h"
#include "core/GLOverlay.h"
#include "core/M3tMath.h"
#include "game/MainScene.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/HudText.h"
#include "world/GLBot.h"
#include "world/GLBsp.h"
#include "world/GLEmitter.h"

namespace {

// Null when neither gun is in hand. spareInHand tests the same values, so the two are null
// together and a check of one covers both.
int* clipInHand() {
    if (gCurrentWeapon == 1) return &gPistolClip;
    if (gCurrentWeapon == 2) return &gRifleClip;
    return nullptr;
}
int* spareInHand() {
    if (gCurrentWeapon == 1) return &gPistolAmmo;
    if (gCurrentWeapon == 2) return &gRifleAmmo;
    return nullptr;
}
// Any weapon but 1 gets the rifle's size, so callers make sure first that clipInHand is not null.
int clipSizeInHand() { return gCurrentWeapon == 1 ? gPistolClipSize : gRifleClipSize; }

// A change of the torso while running waits for the run cycle's sync frame;
// legs that no longer play the run (the F key's view stops them) wait for nothing.
bool runningLegsOutOfStep() {
    if (!gPlayerMoving || !gRunMode || !gPlayerModel || gPlayerModel->animation != kPlayerLegsRun) return false;
    // The test has a side effect: it advances the legs' animation, so that the frame compared is
    // the current one.
    gPlayerModel->advanceAnimation();
    return gPlayerModel->currentFrame != kRunSyncFrame;
}
bool running() { return gPlayerMoving && gRunMode; }

void startReload(PlayerControl& c) {
    // Only the state starts here; the rounds move in fillClip, once weaponStep has counted
    // reloadTimer past 1 second.
    gReloading = true;
    startPlayerTorso(kPlayerReload);
    c.reloadTimer = 0.0f;
}

void fillClip() {
    int* clip = clipInHand();
    int* spare = spareInHand();
    if (!clip || !spare) return;  // the weapon was taken during the reload
    // The sum of both stays the same. With a clip size of 15, 3 in the clip and 20 spare become 15
    // and 8, while 3 and 4 become 7 and 0.
    const int total = *clip + *spare;
    *clip = std::min(total, clipSizeInHand());
    *spare = total - *clip;
}

// Whether the ray from (ox, oz) along (dx, dz) meets the closed square of
// half size 10 about (cx, cz) at a parameter of 0 or more.
bool rayMeetsSquare(float ox, float oz, float dx, float dz, float cx, float cz) {
    // The interval start..end holds the ray parameters inside the strips tested so far, and each
    // axis narrows it. From (0, 0) along (1, 0), a square about (50, 5) gives 40..60 on x and
    // holds the origin on z, so it is met; one about (50, 11) spans 1..21 on z and is missed.
    float start = -1000000.0f, end = 1000000.0f;
    const float origin[2] = {ox, oz}, dir[2] = {dx, dz}, centre[2] = {cx, cz};
    for (int axis = 0; axis < 2; ++axis) {
        const float lo = centre[axis] - 10.0f, hi = centre[axis] + 10.0f;
        // A ray parallel to this strip is either inside it all the way or never, and dividing by 0
        // must be avoided.
        if (dir[axis] == 0.0f) {
            if (origin[axis] < lo || origin[axis] > hi) return false;
            continue;
        }
        float t1 = (lo - origin[axis]) / dir[axis], t2 = (hi - origin[axis]) / dir[axis];
        if (t1 > t2) std::swap(t1, t2);
        start = std::max(start, t1);
        end = std::min(end, t2);
        // An empty interval means the strips are crossed at different times; a negative end puts
        // the square behind the origin.
        if (start > end || end < 0.0f) return false;
    }
    return true;
}

// A roll of h..n, the upper half of 0..n.
int upperHalfRoll(int n) {
    // Without this, n = -1 would make the modulus below 0. For n = 100 the result is 50..100, and
    // for 0 or less it is 0.
    n = std::max(n, 0);
    const int h = n / 2;
    return pf::rand() % (n - h + 1) + h;
}

}  // namespace

// Must be called again after a change of gEffectiveSkill or of the weapon. With neither gun in
// hand, or a skill above 100, the old interval stays. A skill of 20 gives the pistol 1.3 seconds,
// 21 gives 1.1.
void updateShotInterval() {
    if (gCurrentWeapon != 1 && gCurrentWeapon != 2) return;
    const bool pistol = gCurrentWeapon == 1;
    const int s = gEffectiveSkill;
    if (s > 100) return;
    if (s == 0)
        gShotInterval = pistol ? 1.5f : 2.5f;
    else if (s <= 20)
        gShotInterval = pistol ? 1.3f : 2.3f;
    else if (s <= 40)
        gShotInterval = pistol ? 1.1f : 2.1f;
    else if (s <= 60)
        gShotInterval = pistol ? 0.95f : 1.9f;
    else if (s <= 80)
        gShotInterval = pistol ? 0.78f : 1.7f;
    else
        gShotInterval = pistol ? 0.6f : 1.5f;
}

void MainScene::chooseCrosshair(GLApp* app) {
    int s = gEffectiveSkill;
    if (gCurrentWeapon == 1) s -= gPistolHandicap;
    if (gUnsteady) s -= gUnsteadyPenalty;
    // After the deductions 59 gives index 2 and 60 gives 3. Negative values fall to 0, and 100 or
    // more to 5.
    const int index = s < 20 ? 0 : s < 40 ? 1 : s < 60 ? 2 : s < 80 ? 3 : s < 100 ? 4 : 5;
    gCurrentCrosshair = crosshairs[index];
    if (app && app->overlay)
        app->overlay->setCurrent(crosshairs[index], float(app->width / 2), float(int(app->height / 1.92)));
}

void MainScene::selectWeapon(int weapon, GLApp* app) {
    // Set first, because updateShotInterval and chooseCrosshair both read it.
    gCurrentWeapon = weapon;
    GLModel* torso = gPlayerModel ? gPlayerModel->torso : nullptr;
    GLModel* model = weapon == 1 ? pistolModel : weapon == 2 ? rifleModel : nullptr;
    if (torso && model) torso->attach("tag_weapon", model);
    updateShotInterval();
    chooseCrosshair(app);
}

// The order matters: a reload request is settled first, a running reload then blocks the rest, and
// lowering comes before the trigger, so a held button can raise the weapon again in the same step.
void MainScene::weaponStep(GLApp* app, float dt) {
    PlayerControl& c = player;
    if (gReloadRequested) {
        const int* clip = clipInHand();
        const int* spare = spareInHand();
        // A full clip or an empty spare drops the request, which is cleared either way.
        if (clip && *spare > 0 && *clip < clipSizeInHand()) startReload(c);
        gReloadRequested = false;
    }
    if (gReloading) {
        c.shotTimer += dt;
        c.reloadTimer += dt;
        if (c.reloadTimer > 1.0f) {
            if (gWeaponRaised) {
                startPlayerTorso(gCurrentWeapon == 2 ? kPlayerRifleRaised : kPlayerPistolRaised);
                // Leaves about 0.7 seconds until the next shot: an interval of 1.5 restarts the
                // timer at 0.8.
                c.shotTimer = gShotInterval - 0.7;
            } else if (running()) {
                // gReloading stays set and reloadTimer stays above 1, so the end of the reload is
                // tried again on the next step.
                if (runningLegsOutOfStep()) return;
                startPlayerTorso(kPlayerRunDown);
            } else {
                startPlayerTorso(playerTorsoDown());
            }
            gReloading = false;
            fillClip();
        }
        return;
    }
    if (gWeaponRaised) {
        // Raising and firing both reset this timer, so the weapon comes down after 7 seconds
        // without a shot; while running it may wait longer for the sync frame.
        c.lowerTimer += dt;
        if (c.lowerTimer > 7.0f) {
            if (!running()) {
                startPlayerTorso(playerTorsoDown());
                gWeaponRaised = false;
            } else if (!runningLegsOutOfStep()) {
                startPlayerTorso(kPlayerRunDown);
                gWeaponRaised = false;
            }
        }
    }
    c.shotTimer += dt;
    int* clip = clipInHand();
    if (!clip || !app || !(app->mouseButtons & 1)) return;
    if (*clip <= 0) {
        // With no spare rounds the trigger does nothing.
        if (*spareInHand() > 0) startReload(c);
        return;
    }
    if (!gWeaponRaised) {
        gWeaponRaised = true;
        startPlayerTorso(gCurrentWeapon == 2 ? kPlayerRifleRaised : kPlayerPistolRaised);
        // The first pull only raises the weapon. An interval of 2.5 starts the timer at 1.8,
        // leaving 0.7 seconds; one of 0.6 would start below 0, so it starts at 0 and waits the
        // full 0.6.
        c.shotTimer = std::max(0.0, double(gShotInterval) - 0.7);
        c.lowerTimer = 0.0f;
        return;
    }
    if (c.shotTimer <= gShotInterval) return;
    fire(app);
}

// Needs a gun in hand with a round in its clip, which weaponStep has checked; a missing player
// model is allowed for.
void MainScene::fire(GLApp* app) {
    const bool pistol = gCurrentWeapon == 1;
    GLBot* body = gPlayerModel;
    startPlayerTorso(pistol ? kPlayerPistolRaised : kPlayerRifleFired);
    M3tMatrixf muzzle;
    const bool haveMuzzle = body && body->tagMatrix(pistol ? "tag_gun" : "tag_rifle", muzzle);
    --*clipInHand();

    if (playerFlash && haveMuzzle) {
        playerFlash->copyFrom(muzzle);
        // Moves the flash 30 units from the tag along the matrix's first axis.
        for (int i = 0; i < 3; ++i) playerFlash->m[12 + i] += muzzle.m[i] * 30.0f;
        playerFlash->visible = 1;
        playerFlash->restart();
    }

    // The facing, spread by the skill.
    float dx = body ? body->m[0] : 1.0f, dz = body ? body->m[2] : 0.0f;
    aimShot(dx, dz, pistol);

    // Where the shot meets the level; without one nothing stands in the way.
    M3tVectorf wall = gPlayerPos;
    const M3tVectorf reach(dx * 10000.0f, 0.0f, dz * 10000.0f);
    if (level)
        level->moveRay(wall, reach);
    else
        wall += reach;
    // Squared, like the distances to the humans below, so the two can be compared without roots.
    const float wallDistance = groundDistanceSquared(gPlayerPos, wall);

    AIHuman* victim = nullptr;
    int nearest = 0;
    HumanList* walked[2] = {currentDistrict >= 0 && currentDistrict < kDistrictLists ? lists[currentDistrict] : nullptr,
                            lists[kRoamingList]};
    for (HumanList* list : walked) {
        if (!list) continue;
        // The index is a scene member, so another walk on cursor started from inside this loop
        // would disturb it.
        for (cursor = 0; cursor < list->count; ++cursor) {
            AIHuman* human = list->data[cursor];
            if (!human || human->dead) continue;
            // Comes before the ray test, so humans off the line of fire are told of the shot too.
            if (!human->hearShot(gPlayerPos, pistol, nullptr)) continue;
            if (!rayMeetsSquare(gPlayerPos.x, gPlayerPos.z, dx, dz, human->position.x, human->position.z)) continue;
            const float d = groundDistanceSquared(gPlayerPos, human->position);
            // Someone at or beyond the wall is shielded by it.
            if (!(d < wallDistance)) continue;
            if (!victim || float(nearest) > d) {
                victim = human;
                nearest = int(d);
            }
        }
    }
    if (victim) {
        victim->onHit(gPlayerPos, pistol, nullptr);
        // Only a killing shot raises the skill. The crosshair and the interval are worked out
        // after the gain because they depend on it.
        if (victim->dead) {
            const int gain = victim->isPoliceman ? gPoliceKillSkillGain : gKillSkillGain;
            gShootingSkill = std::min(100, gShootingSkill + gain);
            // At energy 0 the halved skill stays until the clock recomputes it.
            if (gPlayerEnergy > 0) gEffectiveSkill = std::min(100, gEffectiveSkill + gain);
            chooseCrosshair(app);
            updateShotInterval();
        }
    }
    player.lowerTimer = 0.0f;
    player.shotTimer = 0.0;

    // The kick: sideways either way, and always upwards.
    int v = upperHalfRoll(160 - gEffectiveSkill) / (pistol ? 30 : 15);
    if (roll100() < 50) v = -v;
    if (v != 0 && body) body->rotateY(-float(v) * kRecoilTurnPerUnit);
    v = upperHalfRoll(230 - gEffectiveSkill) / (pistol ? 20 : 10);
    if (v != 0 && body && body->head) body->head->turnY(-float(v) * kRecoilTurnPerUnit, kPitchDown, kPitchUp);

    player.unsteadyTimer = -0.5f;
    // Set before the crosshair is chosen, so that the unsteady penalty shows at once.
    gUnsteady = true;
    chooseCrosshair(app);
}
