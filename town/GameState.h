// The game's shared state: values the rules, the characters and the HUD read
// and write. The engine's frame loop and window keys read a few of them.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/M3tMath.h"

class GLBot;
class GLOverlaySprite;
class AIHuman;
class AIBarman;
class AIDraxo;

// Clock copy, written by the town clock.
extern int gDay;
extern int gHour;
extern int gMinute;
extern bool gDaylight;
extern float gGammaCopy;  // the display gamma to go back to after a time jump

// The player.
extern M3tVectorf gPlayerPos;
extern int gPlayerDistrict;
extern int gPlayerHealth;
extern int gPlayerMaxHealth;
extern int gPlayerEnergy;
extern int gPlayerMaxEnergy;
extern int gPlayerMoney;
extern int gShootingSkill;
extern int gEffectiveSkill;  // the skill that counts: halved while the energy is 0
extern uint8_t gDistrictKnown[4];
extern M3tVectorf gHomePosition;
extern int gDailyWage;
extern GLBot* gPlayerModel;
extern uint8_t gPlayerMoving;
extern uint8_t gRunMode;
extern uint8_t gUnsteady;
extern uint8_t gMoveAnimationSet;
extern uint8_t gArrestRequested;
extern uint8_t gBeingArrested;
extern M3tVectorf gPlayerPush;
extern M3tVectorf gLastShotAtPlayer;
extern uint8_t gTiredWarned;
extern uint8_t gExhaustedWarned;
extern uint8_t gFlyModeUsed;
extern uint8_t gFlyMode;

// Weapons: 0 none, 1 pistol, 2 rifle.
extern uint8_t gHasPistol;
extern uint8_t gHasRifle;
extern int gCurrentWeapon;
extern int gPistolClip;
extern int gRifleClip;
extern int gPistolClipSize;
extern int gRifleClipSize;
extern int gPistolAmmo;
extern int gRifleAmmo;
extern float gShotInterval;
extern uint8_t gWeaponRaised;
extern uint8_t gReloading;
extern uint8_t gReloadRequested;
extern GLOverlaySprite* gCurrentCrosshair;

// Single-slot town records: whoever fills one overwrites what is still pending.
struct TownEvent {
    uint8_t pending = 0;
    int district = 0;
    int id = 0;
    uint8_t flag = 0;  // 1: a barman phoned
    M3tVectorf position;
};
struct WitnessReport {
    uint8_t pending = 0;
    AIHuman* shooter = nullptr;  // null: the player
    M3tVectorf position;
    uint8_t arrest = 0;
};
struct PoliceKilledReport {
    uint8_t pending = 0;
    AIHuman* killer = nullptr;  // null: the player
    M3tVectorf position;
};
struct PoliceWipedOutReport {
    uint8_t pending = 0;
    AIHuman* killer = nullptr;
    int district = 0;
    M3tVectorf position;
};

// The town.
extern int gNewsLevel;  // 9: no news
extern int gNewsDistrict;
extern int gPolicemenAlive[3];
extern int gPoliceKilledByAntagonist[4];
extern int gPlayerKills[4];
extern int gAntagonistKills[4];
extern uint8_t gDistrictAlarm[4];
extern uint8_t gAntagonistAlarm[4];
extern uint8_t gDistrictTurnsHostile[2];  // districts 2 and 3
extern TownEvent gPendingEvent;
extern WitnessReport gWitnessReports[3];
extern PoliceKilledReport gPoliceKilledReports[3];
extern PoliceWipedOutReport gPoliceWipedOut;
extern AIBarman* gBarmen[4][3];
extern int gBarmanAttitudes[4][3];  // every barman's attitude; a dead one counts as Draxo's friend
// District 3's gangs, by pub; not owned. Their members are the district's
// skinheads, held as the characters they are.
extern DSStaticArray<AIHuman*> gSkinheadGangs[3];
extern AIDraxo* gAntagonist;

// End of the game.
extern uint8_t gGameEnded;
extern uint8_t gPlayerDead;
extern uint8_t gAntagonistDead;
extern uint8_t gAntagonistKilledBySkinhead;
extern uint8_t gAntagonistKilledByPolice;
extern uint8_t gGameEndReported;  // the player's death has raised gGameEnded once
extern uint8_t gShowdownStarted;

// HUD: the status line drawn as an alarm, and who speaks (1 Draxo, 2 police, else a civilian).
extern uint8_t gStatusAlarm;
extern int gSpeakerKind;

// Scene selection.
extern char* gMapNames[1];  // owned (malloc, as strdup gives); only the first is used
extern int gMapCount;
extern int gMapIndex;  // negative: the built-in level
extern int gNextScene;

// Difficulty, 0 easy, 1 normal, 2 hard, and what it selects.
extern int gDifficulty;
extern int gStartWage;
extern int gWageRise;
extern int gLessonSkillGain;
extern int gLessonPrice;
extern int gLessonHours;
extern int gWorkoutHours;
extern int gWorkoutPrice;
extern int gWorkoutHealthGain;
extern int gWorkoutEnergyGain;
extern int gKillSkillGain;
extern int gPoliceKillSkillGain;
extern int gUnsteadyPenalty;
extern int gPistolHandicap;
extern int gEnergyPerHour;

// The pub trade's values, set by the pub records by difficulty.
extern int gPubMoneyChance;  // per cent
extern int gSkinheadHirePrice;
extern int gSkinheadsPerHire;
extern int gPistolStockFactor;
extern int gRifleStockFactor;

// Run speed factors, lowered while the energy is 0.
extern float gRunFactorForward;
extern float gRunFactorSide;

// Every value above back at its program-start value; the map name is freed
// and the gangs emptied.
void resetGameState();
