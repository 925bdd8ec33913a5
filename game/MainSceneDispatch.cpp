// The characters' step, the police reports and the 2-second notices.
#include "game/MainScene.h"

void MainScene::updateAI(GLApp*, float) {}
