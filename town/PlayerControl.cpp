// The player's body and aim as the characters and the scene share them: the
// torso's animations, the spread of a shot, and the damage a character's shot
// does to the player.
#include "town/PlayerControl.h"

#include <algorithm>
#include <cmath>

#include "core/M3tMath.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/HudText.h"
#include "world/GLBot.h"

void startPlayerTorso(int animation) {
    if (gPlayerModel && gPlayerModel->torso) gPlayerModel->torso->startAnimation(animation, false);
}

int playerTorsoDown() { return gCurrentWeapon == 2 ? kPlayerRifleDown : kPlayerPistolDown; }

void aimShot(float& dx, float& dz, bool isPistol) {
    int s = gEffectiveSkill;
    if (gUnsteady) s = std::max(0, s - gUnsteadyPenalty);
    const float k = isPistol ? 0.002f : 0.0013f;
    const int n = isPistol ? gPistolHandicap - s + 100 : 100 - s;
    // A skill above 100 would make the range negative: it shoots straight.
    const int m = std::max(0, int(n / 1.5)), h = m / 2;
    dx += float(pf::rand() % (m + 1) - h) * k;
    dz += float(pf::rand() % (m + 1) - h) * k;
}

float groundDistanceSquared(const M3tVectorf& a, const M3tVectorf& b) {
    return (a.z - b.z) * (a.z - b.z) + (a.x - b.x) * (a.x - b.x);
}

void playerHit(const M3tVectorf& shooterPosition, bool isPistol) {
    // The fall and the last message are the first fatal hit's.
    if (gPlayerDead) return;
    gLastShotAtPlayer = shooterPosition;
    const float d = groundDistanceSquared(gPlayerPos, shooterPosition);
    pf::rand();
    int damage = 15;
    if (isPistol) {
        if (d < 50000.0f)
            damage = (pf::rand() % 6 + 25) / 10 * 10;
        else if (d < 1000000.0f)
            damage = (pf::rand() % 11 + 15) / 10 * 10;
    } else if (d < 10000.0f) {
        damage = (pf::rand() % 21 + 60) / 10 * 10;
    } else if (d < 50000.0f) {
        damage = (pf::rand() % 16 + 45) / 10 * 10;
    } else if (d < 2000000.0f) {
        damage = (pf::rand() % 6 + 40) / 10 * 10;
    } else {
        damage = (pf::rand() % 6 + 35) / 10 * 10;
    }
    gPlayerHealth -= damage;
    if (gPlayerHealth > 0) {
        showMessage(kMsgHit, 1, -1, -1, -1);
        return;
    }
    gPlayerHealth = 0;
    float a = bearingTo(shooterPosition);
    if (a > kPi) a -= 2 * kPi;
    if (a <= -kPi) a += 2 * kPi;
    if (gPlayerModel)
        gPlayerModel->startAnimationWithTorso(std::fabs(a) < 1.57f ? kPlayerFallAhead : kPlayerArrested, false);
    gPlayerDead = true;
    // The death shows over whatever timed message is up.
    clearStatus(1);
    showMessage(kMsgKilled, 1, -1, -1, -1);
}
