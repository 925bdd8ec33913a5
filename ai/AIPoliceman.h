// The town's policemen: they wait at their station until a report sends them
// out, run to it, chase, fire their pistols, strafe, call their partner, look
// around for a lost target, arrest the player when asked to, and go back.
#pragma once

#include <cstdint>

#include "ai/AIHuntingHuman.h"
#include "ai/HunterSteps.h"

// Tuning written by every policeman's constructor from gDifficulty; intervals
// in tenths of a second, drawn between min and max inclusive.
extern int gPoliceMaxHealth;
extern int gPoliceAccuracy;
extern int gPoliceLookAhead;
extern int gPoliceBackupDelay;  // wall-clock seconds
extern int gPoliceFarFireMin, gPoliceFarFireMax;
extern int gPoliceCloseFireMin, gPoliceCloseFireMax;
extern int gPoliceAttackStrafeMin, gPoliceAttackStrafeMax;
extern int gPoliceChaseStrafeMin, gPoliceChaseStrafeMax;

inline constexpr int gPoliceClipSize = 7;
inline constexpr float gPoliceCloseBox = 130.0f;

class AIPoliceman : public AIHuntingHuman {
public:
    enum {
        STATE_CHASE = 19,
        STATE_STRAFE = STATE_RUN_DETOUR,
        STATE_CHASE_BLOCKED = STATE_RUN_BLOCKED,
        STATE_POST = 24,
        STATE_TO_REPORT = 25,
        STATE_LOOK_AROUND = 26,
        STATE_ATTACK = 27,
        STATE_BACK_TO_POST = 28,
        STATE_TO_SUSPECT = 29,
        STATE_OVER_SUSPECT = 30,
    };
    const StateTable& stateTable() const override { return kStateTable; }
    static const StateTable kStateTable;
    enum { TORSO_RUN = 6, TORSO_FIRE = 7, TORSO_FIRE_CLOSE = 8, TORSO_RELOAD = 9, TORSO_AIM = 11, TORSO_IDLE = 12 };

    // How he waits out a stop, and how he goes on after it.
    struct BlockedWait {
        enum class OnSight { Wait, Attack };
        enum class Gait { Run, Walk };
        int waitMin, waitSpread;  // wall-clock seconds: waitMin plus a roll below waitSpread (1: none)
        OnSight onSight;          // the target in sight as he stops
        const char* enoughLine;   // said as he turns on whoever is still in his way
        Gait resumeGait;          // when nobody is there to fight
    };

    static constexpr float kReloadTime = 1.5f;
    static constexpr int kMovingPenalty = 50;
    static constexpr int kCloseAccuracyLoss = 40;

    uint8_t dispatched = 0;
    uint8_t arrest = 0;
    int lookAhead = 0;
    uint8_t warned = 0;
    uint8_t sawShooter = 0;
    AIPoliceman* partner = nullptr;  // not owned
    uint8_t hasPartner = 0;
    uint8_t provoked = 0;
    float tauntTimer = 0.0f;
    float postOffset = 0.0f;
    int64_t clockNow = 0, waitUntil = 0;
    float strafeTimer = 0.0f, strafeInterval = 0.0f;
    SidestepHeadway headway;
    float suspectTimer = 0.0f;  // time over the suspect

    AIPoliceman(GLBsp* level, GLBot* body, const char* name, int district, int column, int row, GLEmitter* muzzleFlash,
                AIPopulation* registry, HumanList* const lists[kHumanLists], bool fast, float postOffset);

    bool isAlive() const { return !dead && state != STATE_DYING && state != STATE_DEAD; }
    void setPartner(AIPoliceman* other);
    // district -1 for every report but the wiped-out one, which passes its own.
    void receiveTargetReport(AIHuman* target, float x, float y, float z, uint8_t arrest, int district);
    void onPartnerKilled();
    // Heard within a 1500 box of the player unless forced; the police's voice.
    bool sayToPlayer(const char* text, int seconds, bool force = false);

    // ---- slots ------------------------------------------------------------------
    void update(Kob_Draxo* app, float dt) override;
    void onShotHeard(const M3tVectorf& position, AIHuman* shooter) override;
    void onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) override;
    void resetHome() override;
    void skipDays(int days) override;
    void onHoursPassed(int hours) override;
    bool giveWay(AIHuman* asker) override;
    bool hasLoot() override;
    AIHuman* getPartner() override;

    // ---- helpers ------------------------------------------------------------------
    void advanceTauntTimer(float dt);
    bool isAtDestination() const;
    void callBackup();
    void avoidPartnerInLine();
    void fireStep(float dt);

private:
    AIPopulation* registry_ = nullptr;

    void updatePost();
    void updateToReport(float dt);
    void updateLookAround(float dt);
    void updateChase(float dt);
    void updateStrafe(float dt);
    void updateAttack(float dt);
    void updateBlocked(float dt, const BlockedWait& wait);
    void updateRetreat(float dt);
    void updateBackToPost(float dt);
    void updateToSuspect(float dt);
    void updateOverSuspect(float dt);
    void updateDying();

    bool isHunted(const AIHuman* shooter) const;
    void say(const char* text, int seconds, bool force = false);
    void stand(int torso);
    void run();
    void walk(int torso);
    // Back to the state that was left, past its entry.
    void resume(const char* reason);
    // The target is down: the player's death reported, the previous target
    // taken back; true when the state was changed.
    bool onTargetDown();
    void reportPlayerDeath();
    // The fight's every-frame checks: false once the target is down or he retreats.
    bool holdsFight(float dt);
    void clearTarget();
    // planRouteToTargetLimited: to 25, else 26.
    void replan();
    // Into the chase or the attack by the distance to where the target was seen.
    void engageSeenTarget();
    void strafe(float dt, int minTenths, int maxTenths);
    void startSidestep();
    void reportTo(AIPoliceman* other);
    float drawInterval(int minTenths, int maxTenths) const;
};
