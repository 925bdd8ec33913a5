// Stand-ins for the pub deals until they are built: the answers of isChased
// and isArrivalOccupied are set here, and pubInteraction only takes the pub's
// entry and counts the steps it was given.
#pragma once

class PubRecord;

struct PubDealsStandIn {
    bool chased = false;
    bool occupied[4] = {};
    int interactions = 0;  // steps handed to pubInteraction
    PubRecord* lastPub = nullptr;
    int lastPubIndex = -1;
};

// The one stand-in; tests put it back with reset.
PubDealsStandIn& pubDealsStandIn();
void resetPubDealsStandIn();
