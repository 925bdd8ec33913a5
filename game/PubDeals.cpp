// Stand-ins for the scene's dealings in the pubs (see PubDeals.h).
#include "game/PubDeals.h"

#include "game/MainScene.h"

PubDealsStandIn& pubDealsStandIn() {
    static PubDealsStandIn standIn;
    return standIn;
}

void resetPubDealsStandIn() { pubDealsStandIn() = PubDealsStandIn(); }

void MainScene::pubInteraction(GLApp*, PubRecord* pub, int pubIndex, bool& entered, const TownRect&) {
    PubDealsStandIn& s = pubDealsStandIn();
    entered = true;
    ++s.interactions;
    s.lastPub = pub;
    s.lastPubIndex = pubIndex;
}

bool MainScene::isChased() { return pubDealsStandIn().chased; }

bool MainScene::isArrivalOccupied(int district) {
    return district < 0 || district > 3 || pubDealsStandIn().occupied[district];
}
