// The application: for now a window that runs the frame loop with no scenes of
// its own, until the game's scenes are built.
#pragma once
#include "core/GLApp.h"

class Kob_Draxo : public GLApp {
public:
    const char* title() override { return "Sallowmere"; }
    bool initScene() override { return true; }
    // Leaves the current scene.
    void shutdown() override;
    // Clears the picture (there is no world pass to do it yet), then the scene switch.
    void update() override;
};
