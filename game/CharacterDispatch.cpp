/*
 * Updates the listed characters and times how long the player lies dead.
 */
#include "game/CharacterDispatch.h"

void updateCharacters(HumanList* const lists[kHumanLists], Kob_Draxo* app, float dt) {
    for (int l = 0; l < kHumanLists; ++l) {
        HumanList* list = lists[l];
        if (!list) continue;
        // The count is read again on each pass, so a list that changes length during an update is
        // followed.
        for (int i = 0; i < list->count; ++i)
            if (AIHuman* human = list->data[i]) {
                human->update(app, dt);
                human->showBody();
            }
    }
}

void watchUnreportedDeath(float& deadTime, float dt) {
    if (!gPlayerDead) {
        deadTime = 0.0f;
        return;
    }
    deadTime += dt;
    // gGameEndReported keeps an ending already reported from being raised again.
    if (deadTime >= kUnreportedDeathDelay && !gGameEndReported) gGameEnded = gGameEndReported = 1;
}
