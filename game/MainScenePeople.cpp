// Peopling the town: the graph, venues, pubs, the lists, the registry, the
// body prototypes and the characters, and taking them down at the exit.
#include "game/MainScene.h"
#include "game/TownGraph.h"

bool MainScene::peopleTown(GLApp*) {
    buildTownGraph();
    return true;
}

void MainScene::unpeopleTown() {}
