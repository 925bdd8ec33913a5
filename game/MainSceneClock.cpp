// The town clock's step: the registry's tick.
#include "game/MainScene.h"

void MainScene::tickClock(float) {}
