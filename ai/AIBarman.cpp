#include "ai/AIBarman.h"

#include "game/GameState.h"

AIBarman::AIBarman(HumanList* const lists[kHumanLists]) : AIHuman(lists) { isBarman = 1; }

void AIBarman::changeAttitude(int a) {
    previousAttitude = attitude;
    attitude = a;
}

void AIBarman::worsenAttitude() {
    if (attitude == ANTAGONIST_FRIEND) return;
    changeAttitude(attitude + 1);
    if (attitude == NEUTRAL) return;
    if (district >= 0 && district < 3 && gPolicemenAlive[district] > 0) callsPolice = 1;
}

void AIBarman::improveAttitude() {
    if (attitude != FRIEND) changeAttitude(attitude - 1);
}
