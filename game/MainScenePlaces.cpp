// The player's surroundings: loot on the bodies ahead, whether anybody is
// after him, and whether a district's arrival point is free.
#include <cmath>
#include <vector>

#include "ai/AIDraxo.h"
#include "ai/AIPoliceman.h"
#include "ai/AISkinhead.h"
#include "game/MainScene.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGeometry.h"

namespace {

// What the player finds on a body: the weapon first, then the money and rounds.
void loot(AIHuman& body) {
    const int weapon = body.takeWeapon();
    const int money = body.takeMoney();
    const int rounds = body.takeAmmo();
    bool rifleTaken = false;
    if (weapon == 1 && !gHasPistol) {
        gHasPistol = 1;
        showMessage(36, 1, -1, -1, -1);
    } else if (weapon == 2 && !gHasRifle) {
        gHasRifle = 1;
        rifleTaken = true;
        showMessage(37, 1, -1, -1, -1);
    }
    if (money > 0 && rounds > 0)
        showMessage(35, 1, money, rounds, -1);
    else if (money > 0)
        showMessage(33, 1, money, -1, -1);
    else if (rounds > 0)
        showMessage(34, 1, rounds, -1, -1);
    gPlayerMoney += money;
    (rifleTaken ? gRifleAmmo : gPistolAmmo) += rounds;
}

}  // namespace

bool MainScene::pickUpFromBodies(float x, float z) {
    HumanList* searched[2] = {
        currentDistrict >= 0 && currentDistrict < kDistrictLists ? lists[currentDistrict] : nullptr,
        lists[kRoamingList]};
    AIHuman* antagonist = draxo;
    for (HumanList* list : searched) {
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            AIHuman* h = list->data[i];
            if (!h || (!h->active && !h->hasLoot())) continue;
            if (std::fabs(x - h->position.x) > 20.0f || std::fabs(z - h->position.z) > 20.0f) continue;
            if (h->active) {
                if (h == antagonist && list == lists[kRoamingList]) h->onShotHeard(gPlayerPos, nullptr);
                return true;
            }
            loot(*h);
        }
    }
    return false;
}

bool MainScene::isChased() {
    const std::vector<AISkinhead*>* skinheads = currentDistrict == 2   ? &district2Skinheads
                                                : currentDistrict == 3 ? &district3Skinheads
                                                                       : nullptr;
    if (skinheads)
        for (AISkinhead* s : *skinheads)
            if (s && s->active && !s->dead && s->isEngagingPlayer()) return true;
    for (AIPoliceman* p : policemen)
        if (p && p->active && !p->dead && !p->getTarget()) return true;
    return draxo && draxo->isEngagingPlayer();
}

bool MainScene::isArrivalOccupied(int district) {
    if (district < 0 || district >= kDistrictCount) return true;
    const TownPoint& at = kArrivalPoints[district];
    for (HumanList* list : {lists[district], lists[kRoamingList]}) {
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            const AIHuman* h = list->data[i];
            if (h && h->active && std::fabs(h->position.x - at.x) < 50.0f && std::fabs(h->position.z - at.z) < 50.0f)
                return true;
        }
    }
    return false;
}
