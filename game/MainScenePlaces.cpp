// The player's surroundings: what his new position starts (the district he is
// in, district 0's rooms, the pubs' counters), loot on the bodies ahead,
// whether anybody is after him, whether a district's arrival point is free,
// and the showdown that puts him and Draxo at their duel places.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/AIDraxo.h"
#include "ai/AIPoliceman.h"
#include "ai/AISkinhead.h"
#include "core/Dice.h"
#include "game/MainScene.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGeometry.h"
#include "world/GLBot.h"

namespace {

// What the player finds on a body: the weapon first, then the money and rounds.
void loot(AIHuman& body) {
    // All three are taken before anything is decided, so a weapon he already has adds nothing and
    // shows no message.
    const int weapon = body.takeWeapon();
    const int money = body.takeMoney();
    const int rounds = body.takeAmmo();
    bool rifleTaken = false;
    if (weapon == 1 && !gHasPistol) {
        gHasPistol = 1;
        showMessage(kMsgPickedPistol, 1, -1, -1, -1);
    } else if (weapon == 2 && !gHasRifle) {
        gHasRifle = 1;
        rifleTaken = true;
        showMessage(kMsgPickedRifle, 1, -1, -1, -1);
    }
    if (money > 0 && rounds > 0)
        showMessage(kMsgPickedMoneyAndAmmo, 1, money, rounds, -1);
    else if (money > 0)
        showMessage(kMsgPickedMoney, 1, money, -1, -1);
    else if (rounds > 0)
        showMessage(kMsgPickedAmmo, 1, rounds, -1, -1);
    gPlayerMoney += money;
    (rifleTaken ? gRifleAmmo : gPistolAmmo) += rounds;
}

}  // namespace

// Takes the angle from a to b on the ground, ignoring the heights. The sign comes from the cross
// product: (0, -1) to (1, 0) in x and z gives about +1.57. A vector of no length gives 0 instead
// of a division by zero, and the clamp keeps rounding from pushing acos out of its range.
float signedGroundAngle(float ax, float, float az, float bx, float, float bz) {
    const float la = std::sqrt(ax * ax + az * az), lb = std::sqrt(bx * bx + bz * bz);
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    const float angle = std::acos(std::clamp((ax * bx + az * bz) / (la * lb), -1.0f, 1.0f));
    return bz * ax > bx * az ? angle : -angle;
}

void MainScene::locationTriggers(GLApp* app) {
    const int d = districtAt(gPlayerPos.x, gPlayerPos.z);
    if (d != pubCounter.roomsDistrict) {
        // Done before roomsDistrict changes, because the old value picks the row of pubs being
        // left.
        pubCounter.leaveDistrict(pubs[pubCounter.roomsDistrict]);
        pubCounter.roomsDistrict = d;
    }
    // isChased and pickUpFromBodies choose whom to look at by currentDistrict, so it has to be up
    // to date before the visits below.
    currentDistrict = gPlayerDistrict = d;
    gDistrictKnown[d] = 1;

    if (d == 0) trips.visitRooms(*this, app);
    pubCounter.visitPubs(*this, app, d);
}

void MainScene::pubInteraction(GLApp* app, PubRecord* pub, int pubIndex, bool& entered, const TownRect& bar) {
    pubCounter.serve(*this, app, pub, pubIndex, entered, bar);
}

// True means that someone active is within 20 units on both axes; walk then drops the frame's
// move. Inactive ones in reach with loot are emptied on the way, but the search ends at the first
// active one, so bodies after him wait.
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
    // Skinheads count only in districts 2 and 3, while the policemen and Draxo are asked whatever
    // district the player is in.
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
    // An unknown district counts as occupied, which also keeps it from indexing kArrivalPoints.
    if (district < 0 || district >= kDistrictCount) return true;
    const TownPoint& at = kArrivalPoints[district];
    for (HumanList* list : {lists[district], lists[kRoamingList]}) {
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            const AIHuman* h = list->data[i];
            // Someone 49 units away on both axes blocks the point, someone exactly 50 away on one
            // axis does not, and inactive ones are passed over.
            if (h && h->active && std::fabs(h->position.x - at.x) < 50.0f && std::fabs(h->position.z - at.z) < 50.0f)
                return true;
        }
    }
    return false;
}

void MainScene::startShowdown() {
    gShowdownStarted = 1;
    AIHuman* antagonist = draxo;
    for (int l : {2, kRoamingList}) {
        HumanList* list = lists[l];
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            AIHuman* h = (*list)[i];
            if (h && h != antagonist && !h->dead) h->resetHome();
        }
    }
    // One roll picks both places, so the two stand at matching points: 50 and above gives pair A,
    // below it pair B.
    const bool north = roll100() >= 50;
    const TownPoint3& player = north ? kShowdownPlayerA : kShowdownPlayerB;
    const TownPoint3& there = north ? kShowdownAntagonistA : kShowdownAntagonistB;
    gPlayerPos.set(player.x, player.y, player.z);
    if (north && gPlayerModel) gPlayerModel->rotateY(signedGroundAngle(0, 0, -1, 1, 0, 0));
    if (!antagonist) return;
    // moveTo is given only x and z, so the height is set by hand. He turns after both have their
    // new places, since the direction depends on them.
    antagonist->position.y = there.y;
    antagonist->moveTo(there.x, there.z);
    antagonist->turnTowards(gPlayerPos);
    antagonist->attackPlayer();
}
