// The application: the window title, the help lines of the current scene, the
// scene set-up once the window exists (the level the archive holds, the font,
// the menu and main scenes), the HUD text pass and the shutdown.
#pragma once
#include <string>

#include "town/HudText.h"
#include "town/TownApp.h"
#include "world/GLWorldApp.h"

// The data archive, in the working directory.
extern const char* gArchiveName;

class Kob_Draxo : public TownApp<GLWorldApp> {
public:
    HudTextPass hud;

    const char* title() override { return "Sallowmere"; }
    const char* helpLine(int index) override;
    bool initScene() override;
    // Leaves the current scene.
    void shutdown() override;
    void drawHud() override { hud.drawHudPass(*this); }

private:
    bool archiveOpens();
    void findLevel();
    // What kept the game's font from loading; empty when it loaded.
    std::string loadFont();
};

// The application the program entry makes; null when it cannot be made.
Kob_Draxo* makeApplication();
