// What every frame of a running town must keep, checked from outside: motion
// finite and inside the town's wall, nobody inside a solid brush for long,
// every step from place to place along a link of the graph, every character
// in one list once, the registry holding only the living, and
// every square, hall and pub place held by one known, living character who
// holds no second place of its kind. Each fault found is written once (per
// character and kind) with the time it was seen. The dead stay dead.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIHuman.h"

struct Place;
class AIPopulation;
class GLBsp;
class IndoorSpots;
class PubRecord;
class SpotGroup;

namespace gamekit {

class TownChecks {
public:
    explicit TownChecks(HumanList* const lists[kHumanLists]);

    // What to look at besides the lists; any may stay unset.
    GLBsp* level = nullptr;            // set: the solid-brush check runs
    AIPopulation* registry = nullptr;  // set: the registry check runs
    std::vector<SpotGroup*> squares;   // the venues whose places are checked
    std::vector<IndoorSpots*> halls;
    std::vector<PubRecord*> pubs;
    // Holders the test itself puts into places (they need not be in the lists).
    std::set<const AIHuman*> outsiders;
    // The holder of a place walks to it (the route's last place) or stands at it.
    bool holdersHeadThere = true;
    float solidLimit = 1.0f;  // seconds inside a brush before it counts
    int deadFrames = 2;       // frames a dead character may keep its registry entries and places

    // A pause a character is in: the seconds it may last and the value that
    // marks its end (a new value is a new pause).
    struct Pause {
        double bound = 0;
        double end = 0;
    };
    // Which pause a character is in, if any; the civilians' by default.
    std::function<bool(const AIHuman&, Pause&)> pauseOf = civilianPause;
    static bool civilianPause(const AIHuman& h, Pause& pause);

    std::vector<std::string> faults;

    // All checks of one frame; time is the test's clock, for the messages.
    void frame(double time, float dt);

    void checkMotion();
    // A character's current place that moves on while its previous place
    // follows (a step of a walk or flight) is linked to it, either way.
    void checkLinks();
    void checkLists();
    void checkPlaces();
    void checkRegistry();
    void checkSolid(float dt);
    // Nobody stays in a pause longer than its bound.
    void checkPauses(float dt);
    // A place changes hands or falls free only when its holder lets it go: a
    // civilian that still walks to it or stays at it has not.
    void checkReleases();

    // Every character of the five lists, in list order, nulls skipped.
    std::vector<AIHuman*> everyone() const;

private:
    // Frames since each character was first seen dead; the dead stay dead.
    void countDead();
    bool deadLong(const AIHuman* h) const;
    void fault(const AIHuman* who, const std::string& kind, const std::string& text);
    // The last turns of a character's moves (state, step, waypoint), written
    // with a fault of where it stands.
    void recordMoves();
    std::string movesOf(const AIHuman* h) const;
    std::string whereabouts(const AIHuman* h) const;

    HumanList* lists_[kHumanLists];
    double time_ = 0;
    std::set<std::pair<const AIHuman*, std::string>> told_;
    std::map<const AIHuman*, float> inSolid_;
    std::map<const AIHuman*, const Place*> lastPlace_;
    std::map<const AIHuman*, int> deadFor_;
    std::map<const AIHuman*, std::deque<std::string>> moves_;
    std::map<const AIHuman*, std::string> lastMove_;
    struct PauseSeen {
        int state;
        double end;
        double seconds;
    };
    std::map<const AIHuman*, PauseSeen> pauses_;
    std::map<const void*, const AIHuman*> holders_;  // by the venue's place record
};

}  // namespace gamekit
