// Draxo, the hired killer who hunts the player: his tuning by difficulty, his
// memory of sightings, his choice of pubs and places over the game hours, his
// rifle fire, his answers to shots, hits and the police, his evasion, and the
// state machine of the hunt.
#pragma once

#include <cstdint>

#include "ai/AIHuntingHuman.h"
#include "town/PubRecord.h"
#include "town/TownGeometry.h"

class AIPopulation;

// Class-wide values, rewritten by every constructor from gDifficulty. Times in
// tenths are tenths of a second.
struct DraxoTuning {
    int closeShotIntervalMax, closeShotIntervalMin;
    int farShotIntervalMax, farShotIntervalMin;
    float sightDayCalm, sightDayAlert, sightNightCalm, sightNightAlert;
    float currentSight;  // the range in force: one of the four above
    int chaseSidestepMin, chaseSidestepMax;
    int attackSidestepMin, attackSidestepMax;
    int standoffFirstMin, standoffFirstMax;
    int standoffMin, standoffMax;
    int maxHealth, evadeHealth, evadeHealthFloor, huntHealth;
    float pubWeightSides, pubWeightHome;
    int shotPenalty, accuracy;
    float frustrationRate, frustrationRateRise, frustrationLimit;
    float routeRunSpeed;
    int lowAmmo, stayChance, roundsPerPurchase;
    int huntSkill, maxSkill, skillStep, minSkill, searchChance;
    float closeRange;  // half-size of the box within which he aims carefully
};
extern DraxoTuning gDraxoTuning;
// Writes the table of the difficulty (0 easy, 1 normal, otherwise hard).
void writeDraxoTuning(int difficulty);

// Where he met the player; empty while day is 0.
struct SightingRecord {
    int district = 0;
    Place* place = nullptr;  // a street sighting's place
    int day = 0;
    int hour = 0;
    int reserved = 0;
    uint8_t atPub = 0;  // a barman's phone tip
    int pub = 0;
};

class AIDraxo : public AIHuntingHuman {
public:
    enum {
        STATE_HOME = AIHuman::STATE_HOME,
        STATE_PUB = STATE_PUB_SEAT,
        STATE_CHASE = 19,
        STATE_RUN_SIDESTEP = STATE_RUN_DETOUR,
        STATE_WALK_SIDESTEP = STATE_WALK_DETOUR,
        STATE_RUN_ROUTE = 25,
        STATE_LOST = 26,
        STATE_ATTACK = 27,
        STATE_WALK_HOME = 28,
        STATE_WALK_TO_FALLEN = 29,
        STATE_VICTORY = 30,
        STATE_WALK_ROUTE = 31,
        STATE_COVER = 32,
    };
    const StateTable& stateTable() const override { return kStateTable; }
    static const StateTable kStateTable;
    // Why he walks or runs a route.
    enum { MOVE_PUB = 0, MOVE_INVESTIGATE = 1, MOVE_HOME = 2, MOVE_COVER = 3, MOVE_RETREAT = 4, MOVE_ESCAPE = 5 };
    // "pub", "investigate", ...; "?" for a number that is none of them.
    static const char* moveModeName(int mode);
    enum {
        TORSO_MOVE = 6,
        TORSO_FIRE_CLOSE = 7,
        TORSO_FIRE_FAR = 8,
        TORSO_RELOAD = 9,
        TORSO_AIM_FAR = 10,
        TORSO_AIM = 12,
    };
    static constexpr int kSightings = 5;
    static constexpr float kTauntCap = 5.0f;

    PubRecord* pubs[kDistrictCount][kPubsPerDistrict] = {};
    SightingRecord sightings[kSightings];
    float frustration = 0.0f;
    float frustrationRate = 0.0f;
    int moveMode = MOVE_PUB;
    int goalDistrict = 2, goalPub = 0;
    int nextPubDistrict = 0, nextPub = 0;
    int searchDepth = 3;
    uint8_t greeted = 0;
    uint8_t fromBehind = 0;
    uint8_t recentlyFled = 0;
    uint8_t pubPreferred[kDistrictCount][kPubsPerDistrict] = {};
    int lastEventPub = -1;
    Place* houseRoom = nullptr;
    M3tVectorf houseRoomPosition;
    Place* seatPlace = nullptr;
    int skill = 0;
    uint8_t firedFlag = 0;
    uint8_t rifleOnBody = 1;
    int reserveRounds = 0;
    float tauntTimer = 0.0f;
    int64_t clockNow = 0;
    int64_t leaveTime = 0;
    float stateTimer = 0.0f;
    float standoffTimer = 0.0f, standoffDelay = 0.0f;
    float sidestepTimer = 0.0f, sidestepDelay = 0.0f;
    M3tVectorf watchPoint;
    Place* coverPlace = nullptr;
    PlaceRoute homeRouteA;  // house room to the district-2 gate toward district 1
    PlaceRoute homeRouteB;  // house room to the district-2 gate toward district 3

    // The seat he holds and the pub whose barman knows him inside; -1: none.
    int seatDistrict = -1, seatPub = -1;
    int visitDistrict = -1, visitPub = -1;
    // Headway of a side-step: 1 s without it ends the side-step.
    float slideTimer = 0.0f;
    M3tVectorf slideStart;
    AIPopulation* registry = nullptr;

    // startIndex picks one of the three houses; pubs: the scene's table, district-major.
    AIDraxo(GLBsp* level, GLBot* body, const char* name, int district, int column, int row, int startIndex,
            GLEmitter* muzzleFlash, AIPopulation* registry, HumanList* const lists[kHumanLists],
            PubRecord* const pubs[kDistrictCount][kPubsPerDistrict]);
    AIDraxo();

    // ---- slots ----------------------------------------------------------------
    void update(Kob_Draxo* app, float dt) override;
    void onShotHeard(const M3tVectorf& position, AIHuman* shooter) override;
    void onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) override;
    void skipDays(int days) override;
    void onHoursPassed(int hours) override;
    void setDaylight(bool day) override;
    bool hasLoot() override { return rifleOnBody != 0; }
    int takeWeapon() override;
    void onThreatened(AIHuman* by) override;
    void onPoliceDispatched() override;
    void attackPlayer() override;

    // ---- speech, sight, skill and ammunition ------------------------------------
    // The line with its leading blanks; heard only near the player unless forced.
    bool sayToPlayer(const char* text, int seconds, bool force = false);
    bool speak(int blanks, const char* text, int seconds, bool force = false);
    struct Line {
        int blanks;
        const char* text;
    };
    // The first line when r < 30, the second when r < 60, else the third.
    void speakOneOf(int r, const Line (&lines)[3], int seconds, bool force = false);
    void chooseSightRange(bool alert);
    // The hunter's sight test with his own range in force.
    bool canSeeTarget();
    void advanceTauntTimer(float dt);
    void gainSkill() { skill += gDraxoTuning.skillStep; }
    int reload();
    void restockAmmo(int district, int pub);
    void placeAtHome();

    // ---- memory and choice of places ----------------------------------------------
    void rememberSighting(const M3tVectorf& position, int day, int hour, bool atPub, int district, int pub);
    int countSightings() const;
    int chooseSightingToCheck() const;
    static bool isOpenAt(int district, int hour);
    bool choosePubToVisit(int day, int hour, int firstTry, bool stay);
    bool planNextSearch(bool stay);
    void chooseNextMove();
    bool isReadyToHunt(float dt);
    bool pickVictim();
    void simulateHours(int hours);
    void enterPub(int district, int pub, int hour, const AntagonistTip& tip);
    void takePubTip(int district, int pub, const AntagonistTip& tip);
    bool planRouteToPlace(int district, Place* place);
    bool planRouteToHouse() { return planRouteToPlace(2, houseRoom); }
    bool planRouteToPubSeat(int district, int pub);
    bool planRouteToPub(int district, int pub);
    void onShotEvent(int district, int pub, uint8_t atPub, float x, float y, float z);
    bool isEngagingPlayer();

    // ---- fire, hits and evasion ------------------------------------------------------
    void fireStep(float dt);
    void onTargetKilled();
    bool shouldEvade() const;
    bool chooseEvasion();
    bool isTargetHidden();
    bool seekCover();
    bool followCoverRoute();
    bool canRetreatHome();
    bool retreatHome();
    bool planEscapeRoute();
    void planRouteToRefuge();

    // ---- places held -------------------------------------------------------------------
    PubRecord* pubAt(int district, int pub) const;
    // Gives the seat back, wherever it is; holding none changes nothing.
    void releaseSeat();
    // Tells the pub whose barman knows him inside that he has gone.
    void leavePub(uint8_t speak);
    // Known inside the pub (the one before told he left): the barman's tip.
    AntagonistTip checkIn(PubRecord* pub, int district, int pubIndex);

    // r = 1..100; a draw between two values in tenths, in seconds.
    static int roll();
    static float tenths(int lo, int hi);

private:
    // The state machine, one handler per state; each returns once it changes state or step.
    void home(float dt);
    void inPub(float dt);
    void dying();
    void chase(float dt);
    void runSidestep(float dt);
    void runBlocked(float dt, int state);
    void walkSidestep(float dt);
    void walkBlocked(float dt);
    void runRoute(float dt);
    void lost(float dt);
    void attack(float dt);
    void walkHome(float dt);
    void walkToFallen(float dt);
    void victory(float dt);
    void walkRoute(float dt);
    void holdCover(float dt);
    void walkInterlude(float dt, int state);
    void flee(float dt);

    void playLegs(int animation);
    void playTorso(int animation);
    float aimTorso() const;
    void resume(const char* reason);
    void setStandoff();
    void waitFor(int seconds);
    bool waitOver();
    bool look();
    bool changed(int s, int st) const { return state != s || step != st; }
    void replanChase();
    void investigate();
    bool spotAndAttack();
    bool finishIfTargetDead();
    void standStill();
    void waitWhileBlocked(float dt, bool watching);
    AIHuman* humanObstacle() const { return obstacle && !obstacleIsPlayer ? obstacle : nullptr; }
    void attackBlocker(AIHuman* who, int blanks);
    void routeLeg(float dt, int s, bool running);
    void beginStroll();
    void settleStroll(int s);
    void beginSidestep(int legs);
    bool sidestepUnderFire(float dt, float distance, int minTenths, int maxTenths, float failBack);
    void rememberLastSeen();
    void leaveFallen();
    void startSlideCheck();
    bool slideStalled(float dt);
    void settleHeldPlaces();
    void takeOnShot(const M3tVectorf& position, AIHuman* shooter);
    void answerHit(float d);
    void visitPubAt(int district, int pub, int day, int hour, int hours, int elapsed, int total, int& used);
    bool cellOf(Place* place, int district, int& column, int& row) const;
    int registryDay() const;
    int registryHour() const;
};
