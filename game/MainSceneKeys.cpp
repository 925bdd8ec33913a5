// The scene's keys: weapons, walking and running, travel, the free view, the
// way home and the reload.
#include "core/GLApp.h"
#include "core/GLCamera.h"
#include "game/MainScene.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/HudText.h"
#include "world/GLBot.h"

namespace {

// Only the top bit of the key state counts; the mask drops the other bits.
bool ctrlHeld() { return (pf::getKeyState(pf::VK_CONTROL) & 0x8000) != 0; }

// The torso shows the weapon just taken: raised, or down unless the run's own
// arm swing goes on.
void showWeaponTaken(int raised, int down) {
    // With the weapon lowered during a running move, neither animation is started, so the torso
    // keeps the one it has.
    if (gWeaponRaised)
        startPlayerTorso(raised);
    else if (!(gRunMode && gPlayerMoving))
        startPlayerTorso(down);
}

}  // namespace

void antagonistNoticesPlayer(AIHuman* draxo) {
    if (!draxo || draxo->dead) return;
    if (draxo->hasLineOfSight(gPlayerPos.x, gPlayerPos.y, gPlayerPos.z)) draxo->onShotHeard(gPlayerPos, nullptr);
}

// Handles one key press. Cases leave consumed true unless they clear it, so a key that had no
// effect, such as F for a dead player, is still cleared from app->keys at the end.
void MainScene::keyDown(GLApp* app, int key) {
    const bool alive = !gPlayerDead;
    const bool mayTravel = alive && !flyView && ctrlHeld();
    bool consumed = true;
    switch (key) {
        case pf::VK_RETURN:
            gRunMode = !gRunMode;
            gMoveAnimationSet = false;  // the controller starts what fits
            break;
        case pf::VK_SPACE:
            break;
        case '1':
        case '2': {
            const int weapon = key - '0';
            if (mayTravel) {
                // Districts count from 0: Ctrl+1 gives 0 and Ctrl+2 gives 1. In the case below,
                // '4' - '1' gives 3.
                travelToDistrict(weapon - 1);
            } else if (alive && gCurrentWeapon != weapon && (weapon == 1 ? gHasPistol : gHasRifle)) {
                selectWeapon(weapon, app);
                if (weapon == 1)
                    showWeaponTaken(kPlayerPistolRaised, kPlayerPistolDown);
                else
                    showWeaponTaken(kPlayerRifleRaised, kPlayerRifleDown);
            }
            break;
        }
        case '3':
        case '4':
            if (mayTravel) travelToDistrict(key - '1');
            break;
        case 'F':
            if (!alive) break;
            if (flyView) {
                flyView = false;
                gFlyMode = false;
            } else if (!gFlyModeUsed) {
                // One flight only: gFlyModeUsed stays set after landing, so a later F does nothing
                // until resetTownRecords clears it.
                flyView = true;
                gFlyMode = true;
                gFlyModeUsed = true;
                // The member camera is null until the first full update keeps it, hence the fall
                // back to the app's.
                GLCamera* view = camera ? camera : app ? app->camera : nullptr;
                if (view && gPlayerModel) {
                    // The copy comes first, since it supplies the placement that the lift of 60
                    // along y then raises.
                    view->copyFrom(*gPlayerModel);
                    view->cycleAxes();
                    view->m[13] += 60.0f;
                }
                if (gPlayerModel) gPlayerModel->startAnimation(kPlayerLegsStand, false);
                startPlayerTorso(playerTorsoDown());
                // The legs stand now: after the flight the controller starts what fits.
                gMoveAnimationSet = false;
            }
            break;
        case 'H':
            if (alive) showHomeDirection();
            break;
        case 'R': {
            // Only a request is left here, and only with spare rounds and room in the clip: a
            // pistol holding 10 of 10 asks for nothing.
            const bool pistol = gCurrentWeapon == 1, rifle = gCurrentWeapon == 2;
            if ((pistol && gPistolAmmo > 0 && gPistolClip < gPistolClipSize) ||
                (rifle && gRifleAmmo > 0 && gRifleClip < gRifleClipSize))
                gReloadRequested = true;
            consumed = false;  // the pub's rifle purchase reads the same key
            break;
        }
        default:
            consumed = false;
            break;
    }
    // The range test keeps the key a valid index into the 256 entries.
    if (consumed && app && key >= 0 && key < 256) app->keys[key] = 0;
}

void MainScene::travelToDistrict(int d) { trips.travel(*this, d); }
