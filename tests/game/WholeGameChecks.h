// What must hold in every frame of a whole game: positions, lists, the
// places characters hold, the police count, the gamma and GL. Each broken
// rule is kept once, with the frame and the character, so that a long run
// reports its first faults rather than a flood.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class AIHuman;
class Kob_Draxo;
class MainScene;

class TownChecks {
public:
    // Takes note of the registry's members at the game's start.
    TownChecks(Kob_Draxo& app, MainScene& scene);

    // After a frame of dt seconds.
    void check(float dt, long frame);

    // The first break of each rule, in the order found.
    const std::vector<std::string>& faults() const { return faults_; }

private:
    Kob_Draxo& app_;
    MainScene& scene_;
    std::vector<std::set<AIHuman*>> startMembers_;  // per registry list
    std::map<const void*, float> solidTime_;        // the player is keyed by the scene
    std::set<std::string> seen_;
    std::vector<std::string> faults_;
    long frame_ = 0;

    void fault(const std::string& rule, const std::string& detail);
    void checkPositions(float dt);
    void checkLists();
    void checkPlaces();
    void checkPolice();
    void checkGamma();
    bool inSolid(float x, float y, float z);
};
