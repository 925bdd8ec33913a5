// What must hold in every frame of a whole game: the town's own rules
// (gamekit::TownChecks: the characters' positions, lists, registry and the
// places they hold), and those of the scene around them: the player inside the
// town and out of the walls, no living character signed out of the registry,
// the police count, the gamma and GL. Each broken rule is kept once, with the
// frame, so that a long run reports its first faults rather than a flood.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/gamekit/TownChecks.h"

class AIHuman;
class Kob_Draxo;
class MainScene;

class SceneChecks {
public:
    // Takes note of the registry's members at the game's start.
    SceneChecks(Kob_Draxo& app, MainScene& scene);

    // After a frame of dt seconds; time: the game's seconds so far.
    void check(double time, float dt, long frame);

    // The first break of each rule, in the order found, the town's own included.
    std::vector<std::string> faults() const;

private:
    Kob_Draxo& app_;
    MainScene& scene_;
    gamekit::TownChecks town_;
    std::vector<std::set<AIHuman*>> startMembers_;  // per registry list
    float playerInSolid_ = 0.0f;
    std::set<std::string> seen_;
    std::vector<std::string> faults_;
    long frame_ = 0;

    void fault(const std::string& rule, const std::string& detail);
    void checkPlayer(float dt);
    void checkSignedIn();
    void checkPolice();
    void checkGamma();
};
