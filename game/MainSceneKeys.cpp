// The scene's keys: weapons, walking and running, travel, the free view.
#include "game/MainScene.h"

void MainScene::keyDown(GLApp*, int) {}
