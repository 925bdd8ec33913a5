// What every frame of a running town must keep, checked from outside: motion
// finite and inside the town's wall, nobody inside a solid brush for long,
// every step from place to place along a link of the graph, every character
// in one list once, the registry holding only the living, and
// every square, hall and pub place held by one known, living character who
// holds no second place of its kind; no hunter standing in one spot while he
// walks; and, by the registry's clock, the women's days: out on each day's
// leisure, home by 01:00. Each fault found is written once (per character and
// kind) with the time it was seen. The dead stay dead.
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
    float solidLimit = 1.0f;   // seconds inside a brush before it counts
    float standLimit = 60.0f;  // seconds a hunter may walk without leaving a spot
    int deadFrames = 2;        // frames a dead character may keep its registry entries and places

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
    // No hunter stays within a small box for standLimit seconds in a
    // walking state (those of the routes, chases and side-steps, and their
    // blocked waits).
    void checkHuntersMove(float dt);
    static bool isWalkingState(const AIHuman& h);
    // By the registry's clock. The women's leisure hours (10:00 to 20:00,
    // the showdown left out) are counted from their start and again from
    // each time jump that lands in them: each relaxed woman is out (away from
    // home, or about to be) before they end, once they lasted long enough
    // for the leisure notices, handed out one by one in the registry's order,
    // to reach her; one who found every place of her venues taken may give
    // up. At 01:00 every relaxed woman is home and every working woman rests,
    // unless she is still on her way back from a flight.
    void checkWomensDays(float dt);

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
    struct Standing {
        M3tVectorf at;
        double seconds;
    };
    std::map<const AIHuman*, Standing> standing_;
    // The women's days.
    struct WomanSeen {
        bool out = false;         // away from home in this stretch of leisure
        bool gaveUp = false;      // her venues were full as she set out
        bool goingOut = false;    // last frame's flag
        bool fromFlight = false;  // fled, and not yet back to rest
        int turn = -1;            // her place in the registry's women at the stretch's start
    };
    std::map<const AIHuman*, WomanSeen> women_;
    int clock_ = -1;  // the registry's last time, in minutes since day 1's midnight
    bool inLeisure_ = false;
    double leisure_ = 0;  // seconds of this stretch of leisure
    int leisureDay_ = 0;
    void beginLeisure();
    void endLeisure();
};

}  // namespace gamekit
