// The base of every character of the town: body and position, district and
// home cell, the scene's five lists, the state frame the classes drive, the
// route and walking bookkeeping, health and money, and the operations through
// which the scene, the clock, shots and other characters reach a character.
#pragma once

#include <cstdint>
#include <vector>

#include "ai/Routes.h"
#include "ai/StateTrace.h"
#include "core/DSContainers.h"
#include "core/M3tMath.h"

class AIHuman;
class GLBot;
class GLBsp;
class Kob_Draxo;
struct Place;

// The scene's growable array of characters (not owned); null entries are skipped.
class HumanList : public DSBorrowingArray<AIHuman> {
public:
    explicit HumanList(int growthStep = 16) : DSBorrowingArray<AIHuman>(growthStep) {}
};

// Indices of the scene's five lists.
inline constexpr int kDistrictLists = 4;
inline constexpr int kRoamingList = 4;
inline constexpr int kHumanLists = 5;

class AIHuman {
public:
    // States every class shares: the walk, the flight and their side-steps
    // and stops run here in the base, and so do giving way and dying, so
    // every class numbers them alike.
    enum {
        STATE_WALK = 0,
        STATE_DETOUR = 1,
        STATE_BLOCKED = 2,
        STATE_FLEE = 3,
        STATE_FLEE_DETOUR = 4,
        STATE_FLEE_BLOCKED = 5,
        // Not run by the base, but numbered alike in every class that has
        // them: resetHome sends any character to its home as 7, and
        // restoreState does not repeat the seat's entry on coming back to 9.
        STATE_HOME = 7,
        STATE_PUB_SEAT = 9,
        STATE_GIVE_WAY = 11,
        STATE_DYING = 12,
        STATE_DEAD = 13,
    };
    // The steps of every state: its entry on the first frame, its work on
    // each frame after, and its end, where the next state is chosen.
    enum { STEP_ENTER = 0, STEP_RUN = 1, STEP_EXIT = 2 };
    // How an animation helper starts its animation: only when it does not
    // already play, or over again from its first frame.
    enum class Play { UnlessPlaying, Restart };
    // Animations every body has.
    enum {
        LEGS_WALK = 7,
        LEGS_RUN = 8,
        LEGS_STAND = 15,
        FALL_AHEAD = 0,
        FALL_BEHIND = 2,
        FALL_HEAVY = 4,
        TORSO_STAND = 11
    };

    static constexpr float kWalkSpeed = 70.0f;
    static constexpr float kArrival = 10.0f;
    static constexpr float kSidestep = 20.0f;
    static constexpr float kHearing = 1500.0f;  // box in which a shot or a line is heard
    static constexpr float kPistolReach = 2000.0f;
    static constexpr float kRifleReach = 10000.0f;
    static constexpr float kStandingHeight = 30.0f;

    GLBot* body = nullptr;
    M3tVectorf position;
    uint8_t active = 0;
    uint8_t dead = 0;
    uint8_t isHunter = 0;
    uint8_t isPoliceman = 0;
    uint8_t isBarman = 0;
    // The full constructor found no place for the home cell: the character
    // stays inactive where it is rather than walk from nowhere.
    uint8_t unplaced = 0;
    char name[15] = {};
    GLBsp* level = nullptr;
    int district = 0;
    int homeColumn = 0, homeRow = 0;
    HumanList* districtLists[kDistrictLists] = {};
    HumanList* roamingList = nullptr;
    int state = 0;
    int step = STEP_ENTER;
    int savedState = 0;
    int torsoAnimation = TORSO_STAND, legsAnimation = LEGS_STAND;
    M3tVectorf waypoint;
    M3tVectorf subGoal;
    uint8_t waypointSide[2] = {};
    uint8_t subGoalSide[2] = {};
    uint8_t moving = 0;
    M3tVectorf heading{1, 0, 0};
    M3tVectorf velocity{1, 0, 0};
    PlaceRoute route;
    uint8_t needsWaypoint = 1;
    Place* previousPlace = nullptr;
    Place* currentPlace = nullptr;
    uint8_t hideAtRouteEnd = 0;
    uint8_t blocked = 0;
    float blockedTime = 0.0f;
    int detourTries = 0;
    M3tVectorf obstaclePosition;
    AIHuman* obstacle = nullptr;
    uint8_t obstacleIsPlayer = 0;
    float playerBox = 45.0f;
    float personalBox = 15.0f;
    float humanFrontAngle = 0.5f;
    float playerFrontAngle = 0.5f;
    float runSpeed = 200.0f;
    int health = 100;
    int money = 0;
    AIHuman* fleeFrom = nullptr;
    M3tVectorf fleeFromPosition;
    uint8_t hideAtFleeEnd = 0;
    uint8_t badlyHurt = 0;

    // Placed on the home cell's place of the district, standing, facing +x.
    // lists: districts 0 to 3, then the roaming list.
    AIHuman(GLBsp* level, GLBot* body, const char* name, int district, int column, int row,
            HumanList* const lists[kHumanLists]);
    // Lists and defaults only: the caller places the character itself.
    explicit AIHuman(HumanList* const lists[kHumanLists]);
    AIHuman();
    AIHuman(const AIHuman&) = delete;
    AIHuman& operator=(const AIHuman&) = delete;

    // ---- the operations through which the town reaches a character ----------
    virtual void update(Kob_Draxo* app, float dt);
    virtual void onShotHeard(const M3tVectorf& position, AIHuman* shooter);  // shooter null: the player
    virtual bool hearShot(const M3tVectorf& position, bool isPistol, AIHuman* shooter);
    virtual void onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter);
    virtual void startWork();
    virtual void stopWork();
    virtual void resetToWork();
    virtual void resetHome();
    // A jump of the town clock by walkingSeconds of real time: a walk that
    // would have ended meanwhile ends at once, and so does a walk or flight
    // the player can see.
    virtual void resyncWalk(int walkingSeconds);
    virtual void skipDays(int days);
    virtual void startLeisure();
    virtual void endLeisure();
    virtual void onHoursPassed(int hours);
    virtual void setDaylight(bool day);
    virtual void askToMove();
    virtual void turnOnPlayer();
    virtual void onAlarm(const M3tVectorf& position, AIHuman* shooter);
    virtual AIHuman* getTarget();
    virtual bool giveWay(AIHuman* asker);
    virtual bool hasLoot();
    virtual int takeMoney();
    virtual int takeWeapon();  // 0 none, 1 pistol, 2 rifle
    virtual int takeAmmo();
    virtual AIHuman* getPartner();
    virtual void onThreatened(AIHuman* by);
    virtual void onPoliceDispatched();
    virtual void attackPlayer();
    // Frees the route only; the body is the scene's.
    virtual ~AIHuman();

    // The switch's trace (null: none); not owned.
    StateTrace* stateTrace = nullptr;
    // Why the last switch was made; empty when it gave none.
    const char* stateReason = "";

    // ---- state frame ------------------------------------------------------------
    // Into the state at its entry; the reason goes to the trace.
    void setState(int s, const char* reason = nullptr) { switchState(s, STEP_ENTER, reason); }
    // Back into a state past its entry: it goes on where it was.
    void resumeState(int s, const char* reason = nullptr) { switchState(s, STEP_RUN, reason); }
    void switchState(int s, int st, const char* reason) {
        const int from = state;
        state = s;
        step = st;
        stateReason = reason ? reason : "";
        if (stateTrace) stateTrace->stateSwitched(*this, from, stateReason);
    }
    void restoreState(const char* reason = nullptr);
    // The class's states with their printable names.
    virtual const StateTable& stateTable() const { return kStateTable; }
    // The printable name of one of this class's states; "?" for a number it does not use.
    const char* stateName(int s) const { return stateTable().nameOf(s); }
    const char* stateName() const { return stateName(state); }
    static const StateTable kStateTable;
    void startDying() { setState(STATE_DYING); }
    bool isMoving() const { return moving != 0; }

    // ---- places, boxes, distances and bearings -----------------------------
    void districtFromPosition();
    // The place of the district's cell: kind 0, the cell's building place; null
    // for a cell outside the grid.
    static Place* cellPlace(int district, int column, int row, int kind = 0);
    bool isWithinBox(const M3tVectorf& point, float r) const {
        return areWithinBox(point.x, point.z, position.x, position.z, r);
    }
    static bool areWithinBox(float x1, float z1, float x2, float z2, float r);
    static float placeDistanceSquared(const Place* a, const Place* b);
    static float groundDistanceSquared(const M3tVectorf& a, const M3tVectorf& b) {
        return groundDistanceSquared(a.x, a.z, b.x, b.z);
    }
    static float groundDistanceSquared(float x1, float z1, float x2, float z2) {
        return (x2 - x1) * (x2 - x1) + (z2 - z1) * (z2 - z1);
    }
    static float signedAngleBetween(const M3tVectorf& a, const M3tVectorf& b);
    // Bearing of the point from the body's facing, unsigned; above 6.26 it is
    // folded once by 6.26, so values between pi and 6.26 stay (they are not ahead).
    float absBearingTo(const M3tVectorf& point) const;
    // The same with its sign, unfolded: which side to pass on.
    float bearingTo(const M3tVectorf& point) const;
    // Faces the point; a point on the own ground position changes nothing.
    void turnTowards(const M3tVectorf& point);
    // Position and the body's placing to (x, z); the height stays.
    void moveTo(float x, float z);
    // The list the character searches first (its district's), or null.
    HumanList* ownDistrictList() const;
    // The body is drawn while the character is out in the street and where
    // he fell; inside a building or away it is not left standing at the door.
    void showBody();

    // ---- speech ---------------------------------------------------------------
    // Said only within a 1500 box of the player; true when said.
    bool sayToPlayer(const char* text, int seconds);
    bool sayTwoLinesToPlayer(const char* line1, const char* line2, int seconds);
    // The text padded with blanks on both sides so that it sits centred in the speech row.
    static void centredLine(const char* text, char* out, int size);
    // The text, or the two lines, centred and said to the player.
    bool sayCentred(const char* text, int seconds);
    bool sayCentred(const char* first, const char* second, int seconds);
    static constexpr int kSpeechRow = 56;

    // ---- senses and hits --------------------------------------------------------
    bool hasLineOfSight(float x, float y, float z) const;
    bool hasLineOfSightBetween(float x1, float y1, float z1, float x2, float y2, float z2) const;
    // d: squared ground distance between victim and shooter.
    static int damageForDistance(float d, bool isPistol);
    // The cry of a hit that leaves the victim alive; roll 1..100.
    static const char* cryFor(float d, bool isPistol, int roll);
    // The first other active living character within the box of the own
    // position, district list first, then the roaming list, passing over
    // besides; null for none.
    AIHuman* findNear(float box, const AIHuman* besides = nullptr) const;

    // ---- walking ----------------------------------------------------------------
    bool walkStep(float dt);
    bool walkDetourStep(float dt);
    bool fleeStep(float dt);
    // walkStep that asks humans in the way to give way and pushes the player aside.
    bool walkThroughStep(float dt);
    bool fleeDetourStep(float dt);
    void markWaypointSide();
    bool isWaypointAhead() const;
    void markSubGoalSide();
    bool isSubGoalAhead() const;
    bool isBlockedByPlayer(float x, float z) const;
    // In the way of a step: within the half-angle of the facing. A body on
    // the very own point is behind, or two that met there would each stop
    // the other for good.
    bool isInFront(const M3tVectorf& point, float halfAngle) const;
    bool findObstacle(float x, float z);
    bool isSpaceOccupied(float x, float z) const;
    // After a side-step that gave up: when the place it skipped to cannot be
    // seen from here, the walk heads again for the place it was walking to.
    void giveUpSidestep();
    bool isBlockedByHuman(float x, float z);
    bool findSidestepPoint(M3tVectorf& out, const M3tVectorf& target, float distance, bool sideGiven,
                           bool firstSide) const;
    // Which of the two side-step candidates is tried first: the one given
    // (A when aFirst), or either by a roll.
    struct SidestepOrder {
        bool given, aFirst;
    };
    static constexpr SidestepOrder kEitherSideByRoll{false, false};
    static constexpr SidestepOrder sideAFirst(bool aFirst) { return {true, aFirst}; }
    bool findSidestepPoint(M3tVectorf& out, const M3tVectorf& target, float distance, SidestepOrder order) const {
        return findSidestepPoint(out, target, distance, order.given, order.aFirst);
    }
    bool findOpenSidestepPoint(M3tVectorf& out, const M3tVectorf& target, float distance, bool sideGiven,
                               bool firstSide) const;
    // The two side-step candidates in their table order (A, B).
    void sidestepCandidates(const M3tVectorf& target, float distance, M3tVectorf& a, M3tVectorf& b) const;

    // ---- routes -----------------------------------------------------------------
    // The ground length still to walk: to the waypoint, then from place to
    // place to the route's end.
    float walkLeft() const;
    // Carried along the route by the distance, place by place: he stands on
    // the last place it reaches, or where he is when it reaches none.
    void walkOn(float distance);
    bool findRoute(Place* from, Place* goal) { return findRouteInto(from, goal, route); }
    bool findRouteInto(Place* from, Place* goal, PlaceRoute& into) { return planRoute(from, goal, into); }
    void planFleeRoute(float dt, Place* start);
    // Index of the first record for the place, or -1.
    static int findNodeByPlace(const std::vector<PathNode>& records, const Place* place);
    // Index of the record with the lowest f, the first among equals; 0 when empty.
    static int cheapestNode(const std::vector<PathNode>& records);

protected:
    // Hooks of a walking or fleeing tick for classes that walk otherwise.
    // Whether the step to (x, z) is refused: walkers stop at whatever stands
    // ahead; runners, and walkers that ask for way, ask others to give way.
    virtual bool isStepRefused(bool fleeing, bool asksWay, float x, float z);
    // The side-step point (subGoal) round the obstacle of a refused step; it
    // may move the waypoint. The default rounds it toward the next place.
    virtual bool chooseSidestep(bool fleeing, bool firstSide);
    // A side-step's tick along velocity; false when it made no headway. The
    // default steps straight on.
    virtual bool sidestepMove();
    // A new body turned upright, moved to position and standing.
    void standBodyAtPosition();

private:
    void initDefaults(HumanList* const lists[kHumanLists]);
    bool sidestepPoint(M3tVectorf& out, const M3tVectorf& target, float distance, bool sideGiven, bool firstSide,
                       bool targetMustSee) const;
    // One walking or fleeing tick; the two differ only in these.
    struct Gait;
    static const Gait kWalking, kFleeing, kWalkingThrough;
    bool routeStep(float dt, const Gait& gait);
    bool detourStep(float dt, const Gait& gait);
    bool takeNextPlace(uint8_t hideAtEnd);
    // Whether the box about (x, z) holds another body: the player (when
    // withPlayer and alive) or an active character.
    template <class Visit>
    bool forEachOther(Visit visit) const;
};
