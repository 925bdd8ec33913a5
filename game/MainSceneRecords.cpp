// The world records' start values for a new game: reports, kill counts,
// alarms, news and the pending event.
#include "game/MainScene.h"
#include "town/GameState.h"
#include "town/WorldEvents.h"

void MainScene::resetTownRecords() {
    resetWorldEvents();
    gAntagonistDead = 0;
    gDaylight = true;
    gFlyModeUsed = 0;
}
