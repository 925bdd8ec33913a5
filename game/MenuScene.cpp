/*
 * Selects map 0 on entry, so the first update already returns 1 as the next scene.
 */
#include "game/MenuScene.h"

#include "core/GLApp.h"
#include "town/GameState.h"

bool MenuScene::enter(GLApp* app) {
    app->helpMode = 2;
    gMapIndex = 0;
    return true;
}

void MenuScene::exit(GLApp* app) { app->helpMode = 1; }

int MenuScene::update(GLApp*) {
    gNextScene = gMapIndex >= 0 ? 1 : 0;
    return gNextScene;
}
