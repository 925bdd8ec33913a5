// The scene before the game: it has no screen of its own, selects the level
// the archive walk found and hands over to the main scene after one frame.
#pragma once
#include "core/GLScene.h"

class MenuScene : public Scene {
public:
    bool enter(GLApp* app) override;
    void exit(GLApp* app) override;
    int update(GLApp* app) override;
};
