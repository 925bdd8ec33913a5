// The player's surroundings: loot on the bodies ahead.
#include "game/MainScene.h"

bool MainScene::pickUpFromBodies(float, float) { return false; }
