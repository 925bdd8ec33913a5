#include "game/MainScene.h"

const char* titlePictureName(int r) {
    if (r < 20) return "images/TitleScreen1.jpg";
    if (r < 40) return "images/TitleScreen2.jpg";
    if (r < 60) return "images/TitleScreen3.jpg";
    if (r < 80) return "images/TitleScreen4.jpg";
    return "images/TitleScreen5.jpg";
}

MainScene::MainScene() {}

MainScene::~MainScene() = default;

bool MainScene::enter(GLApp*) { return false; }

void MainScene::exit(GLApp*) { entered = false; }

int MainScene::update(GLApp*) { return 1; }

const char* MainScene::helpLine(int) { return nullptr; }
