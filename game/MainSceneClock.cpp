// The town clock's step: the registry's tick.
#include "ai/AIPopulation.h"
#include "game/MainScene.h"

void MainScene::tickClock(float frameTime) {
    if (population) population->tick(frameTime);
}
