// The player's surroundings: loot on the bodies ahead, and the places that act
// when he walks into them.
#include "game/MainScene.h"

bool MainScene::pickUpFromBodies(float, float) { return false; }

void MainScene::locationTriggers(GLApp*) {}
