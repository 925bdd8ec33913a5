// The player controller and the player's weapons.
#include "game/MainScene.h"

void MainScene::updatePlayer(GLApp*, GLCamera*, float) {}

void MainScene::selectWeapon(int, GLApp*) {}

void updateShotInterval() {}
