// The world records' start values for a new game: reports, kill counts,
// alarms, news and the pending event.
#include "game/GameState.h"
#include "game/MainScene.h"

void MainScene::resetTownRecords() {
    for (int d = 0; d < 3; ++d) {
        gWitnessReports[d] = WitnessReport();
        gPoliceKilledReports[d] = PoliceKilledReport();
        gPolicemenAlive[d] = 3;
    }
    gPoliceWipedOut = PoliceWipedOutReport();
    for (int d = 0; d < 4; ++d) {
        gPlayerKills[d] = gAntagonistKills[d] = gPoliceKilledByAntagonist[d] = 0;
        gDistrictAlarm[d] = gAntagonistAlarm[d] = 0;
    }
    gDistrictTurnsHostile[0] = gDistrictTurnsHostile[1] = 0;
    gPendingEvent = TownEvent();
    gPendingEvent.position = gPlayerPos;
    gNewsDistrict = 0;
    gNewsLevel = 9;
}
