// A person at the keyboard and mouse of a whole game: he sees what the screen
// would tell him (his place, the clock, who runs at him, how each barman he
// met greeted him) and answers only through the window's messages, as keys
// held and released and the mouse moved and pressed. His day: work in the
// morning, every other day at least (or lose the job), every day he is fresh;
// a trip to district 1 and its pubs for the money found there, and back; the
// pubs of district 0; home to sleep. He keeps out of the pubs whose barman is
// Draxo's friend and calls him. At a bar he bribes the barman toward a
// friend's prices, buys a pistol once he can pay for one, then ammunition;
// with a gun in hand he fires at whoever hunts him and reloads when the clip
// runs dry. Armed with rounds to spare he goes after Draxo: to a pub of his
// friends, who call him, or to the houses where he lives. Once he has fired
// at Draxo (or armed from the sixth day on) he wounds a passer-by, once a
// game, and waits for the police to arrest him, holding his fire at them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/M3tMath.h"

class AIHuman;
class Kob_Draxo;
class MainScene;
struct Place;
struct TownRect;

class TownPlayer {
public:
    // What he did, for the run's figures.
    struct Tally {
        int workDays = 0, pubVisits = 0, offersSeen = 0, bribes = 0, trips = 0, sleeps = 0, stuck = 0, errands = 0;
        int hunts = 0, misdeeds = 0, loots = 0;
    };

    // What the run still lacks, so that he goes for it: an arrest, a shot at Draxo.
    struct Wants {
        bool arrest = true, draxo = true;
    };
    TownPlayer(Kob_Draxo& app, MainScene& scene, Wants wants);

    // Posts the input for the next frame, which lasts dt.
    void input(float dt);
    const Tally& tally() const { return tally_; }
    // The errand under way, for messages.
    std::string doing() const;
    // Whom he aimed at in the last frame's fight; null: nobody.
    const AIHuman* aimedAt() const { return aim_; }

private:
    enum class Errand { Work, Pub, Trip, TripBack, Home, Sleep, Houses };
    struct Goal {
        M3tVectorf point;
        float reach;
        const TownRect* room = nullptr;  // reached once strictly inside, whatever the distance
    };
    // At a bar: waiting for the barman's offer, then the keys of the deals.
    struct Bar {
        bool on = false, seen = false, bribed = false, again = false;
        float waited = 0.0f;
        int key = 0, frames = 0, clips = 0;
    };

    Kob_Draxo& app_;
    MainScene& scene_;
    Tally tally_;
    Errand errand_ = Errand::Work;
    std::vector<Goal> way_;  // the places still to walk to, then the errand's point
    bool wayPlanned_ = false;
    int workedDay_ = 0, tripDay_ = 0, tripKeyDay_ = 0, tripBackKeyDay_ = 0;
    int pubDay_[4][3] = {};  // the round's day each pub was visited
    int tripTo_ = 1;         // the district of the day's trip
    int pub_ = 0;            // the pub of the district he is in that he walks to
    Bar bar_;
    bool backToBar_ = false;
    int attitude_[4][3];      // how each barman greeted him; -1: not met
    float insideFor_ = 0.0f;  // seconds in the pub he is in
    int house_ = 0;           // the next of Draxo's houses to pass
    bool firedAtDraxo_ = false, misdeedDone_ = false;
    AIHuman* victim_ = nullptr;  // the passer-by of the misdeed
    int victimHealth_ = 0, misdeedTries_ = 0;
    int misdeed_ = 0;  // 1 firing at the passer-by, 2 waiting for the police
    float waitedForPolice_ = 0.0f, unseen_ = 0.0f;
    const AIHuman* aim_ = nullptr;
    Wants wants_;
    AIHuman* body_ = nullptr;  // the body he walks over for what it carries
    float toBody_ = 0.0f;
    std::vector<const AIHuman*> lootedOrLost_;
    const Place* fleeTo_ = nullptr;
    float fleeFor_ = 0.0f;
    int replans_ = 0;
    float bestDistance_ = 1e30f, sinceProgress_ = 0.0f, strafeLeft_ = 0.0f, waited_ = 0.0f;
    bool strafeRight_ = false;
    bool waking_ = false;
    bool started_ = false;  // the first errand is chosen on the game's clock
    int turnSign_ = 0;      // the turn one mouse step to the right gives
    uint8_t buttons_ = 0;
    bool held_[256] = {};
    std::vector<int> releaseNext_;
    M3tVectorf lastPosition_;

    void key(int vk, bool down);
    void tap(int vk);
    void hold(int vk, bool down);
    void mouse(int dx);

    bool fight(float dt);
    bool reload();
    // The pub of his district he stands in, or -1.
    int pubHere() const;
    // What the barman's greeting told him of the pub he stands in.
    void noteBarman(float dt);
    bool armedForDraxo() const;
    // The misdeed's shots at the passer-by, then the wait for the police; true while it lasts.
    bool misdeed(float dt);
    // To a body near him with money or a weapon on it; true while he walks there.
    bool lootNear(float dt);
    // Without rounds and Draxo after him: away along the streets; true while he runs.
    bool flee(float dt);
    bool inSight(const M3tVectorf& point) const;
    // The keys at the bar; true while he stays there.
    bool deal(float dt);
    void chooseErrand();
    int nextPub() const;
    M3tVectorf errandPoint() const;
    bool plan(const M3tVectorf& to);
    // Steers toward the next goal; true when the last one is reached.
    bool walk(float dt);
    void arrive();
    void stop();
    float turnTowards(const M3tVectorf& point, float dt);
    // The signed turn that faces the point.
    float aimError(const M3tVectorf& point) const;
    AIHuman* hunter() const;
};
