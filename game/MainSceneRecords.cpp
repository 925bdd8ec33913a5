// The world records' start values for a new game: reports, kill counts,
// alarms, news and the pending event.
#include "game/MainScene.h"

void MainScene::resetTownRecords() {}
