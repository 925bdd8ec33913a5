// The places that act when the player walks into them: the district he is in,
// district 0's rooms (his trips) and the pubs' counters.
#include <algorithm>
#include <cmath>

#include "game/GameState.h"
#include "game/MainScene.h"
#include "game/TownGeometry.h"

float signedGroundAngle(float ax, float, float az, float bx, float, float bz) {
    const float la = std::sqrt(ax * ax + az * az), lb = std::sqrt(bx * bx + bz * bz);
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    const float angle = std::acos(std::clamp((ax * bx + az * bz) / (la * lb), -1.0f, 1.0f));
    return bz * ax > bx * az ? angle : -angle;
}

void MainScene::locationTriggers(GLApp* app) {
    const int d = districtAt(gPlayerPos.x, gPlayerPos.z);
    if (d != pubCounter.roomsDistrict) {
        pubCounter.leaveDistrict(pubs[pubCounter.roomsDistrict]);
        pubCounter.roomsDistrict = d;
    }
    currentDistrict = gPlayerDistrict = d;
    gDistrictKnown[d] = 1;

    if (d == 0) trips.visitRooms(*this, app);
    pubCounter.visitPubs(*this, app, d);
}

void MainScene::pubInteraction(GLApp* app, PubRecord* pub, int pubIndex, bool& entered, const TownRect& bar) {
    pubCounter.serve(*this, app, pub, pubIndex, entered, bar);
}
