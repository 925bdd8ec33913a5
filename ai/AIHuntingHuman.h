// The armed character, base of Draxo, the policemen and the skinheads: a
// target and the sight of it, runs and walks that slide along the level, a
// probe for open space, planning across the districts through fixed gates and
// prepared routes, and the shot with its spread, hit test and muzzle flash.
// It has no state machine of its own: each subclass's update drives these.
#pragma once

#include <cstdint>

#include "ai/AIHuman.h"

class AIPopulation;
class GLEmitter;

// Tuning shared by every hunter, rewritten by each constructor from gDifficulty.
extern float gHunterRunSpeed;
extern float gHunterDaySight;
extern float gHunterNightSight;
extern int gHunterHealPerHour;
extern float gHunterAttackDistance;
extern int gHunterKeepDistance;
extern int gHunterRetreatHealth;
extern float gHunterSightRange;  // the day or the night range, as last told
extern uint8_t gHuntersDaylight;
extern AIPopulation* gHunterRegistry;  // given to the last hunter constructed
extern uint8_t gHunterRoutesBuilt;

// One gate place on each side of every border between neighbouring districts,
// named by the district it stands in and the district it leads to.
extern Place* gHuntGate01;
extern Place* gHuntGate10;
extern Place* gHuntGate03;
extern Place* gHuntGate30;
extern Place* gHuntGate12;
extern Place* gHuntGate21;
extern Place* gHuntGate23;
extern Place* gHuntGate32;

// The prepared routes between the gates: from the place after the start gate
// up to the end gate. Odd entries are the reverses of the entry before.
enum HuntRoute {
    kRoute0To1,
    kRoute1To0,
    kRoute0To2Via1,
    kRoute2To0Via1,
    kRoute0To2Via3,
    kRoute2To0Via3,
    kRoute0To3,
    kRoute3To0,
    kRoute1To2,
    kRoute2To1,
    kRoute1To3Via2,
    kRoute3To1Via2,
    kRoute1To3Via0,
    kRoute3To1Via0,
    kRoute2To3,
    kRoute3To2,
    kHuntRouteCount
};
extern PlaceRoute gHunterRoutes[kHuntRouteCount];

// Builds the gates and routes unless they stand for the town graph's current build.
void prepareHuntRoutes();
// Hunters' shared values back to their program-start values. The gates and
// routes stay: they follow the town graph's builds.
void resetHunterState();

class AIHuntingHuman : public AIHuman {
public:
    static constexpr float kSlideHalfExtent = 10.0f;

    float baseRunSpeed = 0.0f;
    int homeDistrict = 0;
    Place* homePlace = nullptr;
    float shotClock = 0.0f;
    float nextShotTime = 0.0f;
    float reloadEnd = 0.0f;
    uint8_t reloading = 0;
    AIHuman* blocker = nullptr;      // in the line of the last aborted clear shot; null: the player
    uint8_t openDirections[4] = {};  // -z, -x, +x, +z
    uint8_t directionsProbed = 0;
    AIHuman* target = nullptr;  // null when the player or nobody is hunted
    uint8_t huntingPlayer = 0;
    AIHuman* previousTarget = nullptr;
    uint8_t previousHuntingPlayer = 0;
    M3tVectorf targetPosition{0, 0, 0};
    M3tVectorf lastSeenPosition{0, 0, 0};
    uint8_t seesTarget = 0;
    int keepDistance = 0;
    uint8_t standsGround = 0;
    double checkTimerA = 0.0, checkAtA = 0.0;
    double checkTimerB = 0.0, checkAtB = 0.0;
    M3tVectorf checkPositionA{0, 0, 0};
    M3tVectorf checkPositionB{0, 0, 0};
    GLEmitter* muzzleFlash = nullptr;  // shared by several hunters; not owned
    int rounds = 0;

    AIHuntingHuman(GLBsp* level, GLBot* body, const char* name, int district, int column, int row,
                   GLEmitter* muzzleFlash, AIPopulation* registry, HumanList* const lists[kHumanLists]);
    AIHuntingHuman();

    // ---- slots ----------------------------------------------------------------
    void update(Kob_Draxo* app, float dt) override;
    void onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) override;
    void setDaylight(bool day) override;
    void askToMove() override;
    void turnOnPlayer() override;
    AIHuman* getTarget() override;
    bool giveWay(AIHuman* asker) override;
    int takeWeapon() override;
    int takeAmmo() override;
    AIHuman* getPartner() override;
    void onThreatened(AIHuman* by) override;
    void onPoliceDispatched() override;

    // ---- targets and sight ------------------------------------------------------
    // Null hunts the player. A dead character, or the player once dead, is ignored.
    void setTarget(AIHuman* character);
    void updateTargetPosition();
    bool isTargetDead() const;
    bool hasTarget() const { return huntingPlayer || target; }
    bool canSeeTarget();
    bool goToLastSeenPosition();
    bool goStraightToTarget();

    // ---- planning -----------------------------------------------------------------
    void takeCurrentWaypoint();
    // The place a route planned from where the hunter stands begins at: the
    // place at his position when the line to it is clear (the route ticks
    // walk straight, through whatever stands in the way); else the nearest
    // place in sight (or under his feet) that leads on to the streets; else
    // the place at his position. Null when there is none.
    Place* placeToStartFrom();
    // previousPlace and currentPlace both to the start (a new route, not a
    // step along a link), then the waypoint taken from it.
    Place* nearestWaypoint();
    // A route planned from start is walked from its first place when he can
    // see it, else from start; either becomes previousPlace and currentPlace.
    void beginRouteAt(Place* start);
    // False, the route untouched, when the hunter stands on no place or the goal is missing.
    bool planHuntRoute(int goalDistrict, Place* goalPlace);
    bool planRouteToTarget();
    bool planRouteToTargetLimited(int n);
    bool planRouteHome();
    bool retreatIfWounded(float dt);

    // ---- open space ---------------------------------------------------------------
    void probeOpenDirections();
    bool faceOpenDirection();

    // ---- moves --------------------------------------------------------------------
    bool walkToSubGoal(float dt);
    bool runToSubGoal(float dt);
    bool runToTarget(float dt);
    bool walkToDestination(float dt, float box);
    bool walkRouteStep(float dt);
    bool fleeRouteStep(float dt);
    // The level's step-and-slide move along velocity (a plain move without a level).
    void slideMove();
    // The side-step slides along the level too: its point was tested by a
    // ray, not by his body, and the body can still meet a wall on the way.
    bool sidestepMove() override;

    // ---- the shot -------------------------------------------------------------------
    bool shoot(int accuracy, int penalty, bool isPistol, bool clearShot);
    static float groundDistance(float x1, float z1, float x2, float z2);
    // One of three lines by a roll of 1..100: the first up to a, the second
    // up to b, else the third.
    static const char* oneOfThree(int a, const char* first, int b, const char* second, const char* third);

protected:
    // Legs and torso to their animations (unless they play, or restarted), and whether he moves.
    void pose(int legs, int torso, bool moves, bool restart = false);

private:
    bool moveToSubGoal(float dt, float speed, float box);
    // Counts a refused step; true when the hunter gives up (more than 2 s or 4 detours).
    bool refusedStepGivesUp(float dt);
    // Side-steps around the waypoint into detourState, or gives up into stuckState.
    void detourOrGiveUp(float sidestep, int detourState, int stuckState);
    // Whether the shot along (dx, dz) from the hunter crosses the 10 square around the point
    // nearer than the level stops it.
    bool inLineOfFire(const M3tVectorf& point, float dx, float dz, float levelStop) const;
};
