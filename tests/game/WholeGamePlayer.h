// A person at the keyboard and mouse of a whole game: he sees what the screen
// would tell him (his place, the clock, who runs at him) and answers only
// through the window's messages, as keys held and released and the mouse
// moved and pressed. His day: work in the morning, a pub, a trip to another
// district and back, home to sleep; with a gun in hand he fires at whoever
// hunts him and reloads when the clip runs dry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/M3tMath.h"

class AIHuman;
class Kob_Draxo;
class MainScene;
struct Place;

class TownPlayer {
public:
    // What he did, for the run's figures.
    struct Tally {
        int workDays = 0, pubVisits = 0, trips = 0, sleeps = 0, shots = 0, reloads = 0, stuck = 0, errands = 0;
    };

    TownPlayer(Kob_Draxo& app, MainScene& scene);

    // Posts the input for the next frame, which lasts dt.
    void input(float dt);
    const Tally& tally() const { return tally_; }
    // The errand under way, for messages.
    std::string doing() const;

private:
    enum class Errand { Work, Pub, Trip, TripBack, Home, Sleep };
    struct Goal {
        M3tVectorf point;
        float reach;
    };

    Kob_Draxo& app_;
    MainScene& scene_;
    Tally tally_;
    Errand errand_ = Errand::Work;
    std::vector<Goal> way_;  // the places still to walk to, then the errand's point
    bool wayPlanned_ = false;
    int workedDay_ = 0, pubDay_ = 0, tripDay_ = 0, tripKeyDay_ = 0;
    int replans_ = 0;
    float bestDistance_ = 1e30f, sinceProgress_ = 0.0f, strafeLeft_ = 0.0f, waited_ = 0.0f;
    bool strafeRight_ = false;
    bool waking_ = false;
    int turnSign_ = 0;  // the turn one mouse step to the right gives
    uint8_t buttons_ = 0;
    bool held_[256] = {};
    std::vector<int> releaseNext_;
    M3tVectorf lastPosition_;

    void key(int vk, bool down);
    void tap(int vk);
    void hold(int vk, bool down);
    void mouse(int dx);

    bool fight(float dt);
    void chooseErrand();
    M3tVectorf errandPoint() const;
    bool plan(const M3tVectorf& to);
    // Steers toward the next goal; true when the last one is reached.
    bool walk(float dt);
    void arrive();
    void stop();
    float turnTowards(const M3tVectorf& point, float dt);
    AIHuman* hunter() const;
};
