// The town's skinheads: a cycle of outings (a pub seat, the spot group, a
// random street cell and inside again), the pistol decided the first time it
// matters, quarrels with whoever blocks the way, fights when shot, and, once
// hired, the whole gang after Draxo. He walks everywhere and never flees.
#pragma once

#include <cstdint>

#include "ai/AIHuntingHuman.h"
#include "ai/HunterSteps.h"

class GLModel;
class PubRecord;
class SpotGroup;

// Tuning written by every skinhead's constructor from gDifficulty.
extern int gSkinheadAccuracy;
extern float gSkinheadAttackDistance;
extern int gSkinheadFireMin, gSkinheadFireMax;  // tenths of a second
extern float gSkinheadRange;                    // the day sight range at construction

class AISkinhead : public AIHuntingHuman {
public:
    enum {
        STATE_INSIDE = 8,
        STATE_SPOT = 10,
        STATE_CHASE = 19,
        STATE_SIDESTEP = STATE_WALK_DETOUR,
        STATE_ATTACK = 27,
    };
    const StateTable& stateTable() const override { return kStateTable; }
    static const StateTable kStateTable;
    enum { OUTING_HOME = 0, OUTING_RANDOM = 1, OUTING_PUB = 2, OUTING_SPOT = 3, OUTING_HUNT = 4 };
    enum {
        TORSO_WALK = 6,
        TORSO_GESTURE = 7,
        TORSO_FIRE = 8,
        TORSO_DRINK_DOWN = 9,
        TORSO_DRINK_UP = 10,
        TORSO_IDLE = 12
    };
    static constexpr int kMovingPenalty = 60;

    int outing = OUTING_RANDOM;
    uint8_t gunRolled = 0;
    uint8_t hasGun = 0;
    uint8_t wasHit = 0;
    uint8_t committed = 0;
    uint8_t hired = 0;
    int gang = 0;
    GLModel* gunModel = nullptr;  // not owned
    int64_t clockNow = 0, waitUntil = 0;
    int64_t nextAction = 0;
    uint8_t drinking = 0;
    uint8_t gesturing = 0;
    SpotGroup* spotGroup = nullptr;    // not owned
    PubRecord* const* pubs = nullptr;  // the district's three; not owned
    int pubIndex = 0;
    M3tVectorf spotFacing{1, 0, 0};
    int seatIndex = 0;
    uint8_t askedToMove = 0;
    SidestepHeadway headway;

    AISkinhead(GLBsp* level, GLBot* body, const char* name, int district, int column, int row, GLEmitter* muzzleFlash,
               AIPopulation* registry, SpotGroup* spotGroup, PubRecord* const* pubs, int pubIndex, GLModel* gunModel,
               HumanList* const lists[kHumanLists]);

    void hire(int gang);
    void joinHunt();
    bool isEngagingPlayer() const { return huntingPlayer && seesTarget; }
    void attachWeapon();
    void detachWeapon();

    // ---- slots ------------------------------------------------------------------
    void update(Kob_Draxo* app, float dt) override;
    void onShotHeard(const M3tVectorf& position, AIHuman* shooter) override;
    void onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) override;
    void resetHome() override;
    void askToMove() override;
    void turnOnPlayer() override;
    bool giveWay(AIHuman* asker) override;
    bool hasLoot() override;
    int takeWeapon() override;

    // ---- outings ----------------------------------------------------------------
    bool choosePub();
    void goToPubSeat();
    void goToSpotGroup();
    void goToRandomPlace();
    // Leaving somebody who stood in his way (`blocker`): a goal whose way
    // starts straight back into him is drawn again.
    void leaveToRandomPlace(const M3tVectorf* blocker = nullptr);
    void walkHome();
    void fireStep(float dt);

private:
    AIPopulation* registry_ = nullptr;

    void updateInside();
    void updateWalk(float dt);
    void updateBlocked(float dt);
    void updatePubSeat();
    void updateSpot();
    void updateChase(float dt);
    void updateSidestep(float dt);
    void updateWalkBlocked();
    void updateAttack(float dt);
    void updateDying();
    void endFight();

    PubRecord* pub() const;
    // The seat and the spot slot he holds, given back.
    void releasePlaces();
    // The first place of a random cell of the district other than the current
    // place; the current place when none is found.
    Place* randomGoal() const;
    Place* homeCellPlace() const;
    void startOuting(int kind);
    void faceSpot();
    bool isAntagonist(const AIHuman* other) const;
    void startSidestep();
};
