/*
 * Defines the globals through which the rules, the characters and the HUD share the state of a
 * game, and puts them back for a new one. Each start value stands twice, at the definition and in
 * resetGameState, and nothing ties the two together: a global added or changed here needs the same
 * in the reset, or a second game begins with what the first one left. The reset also clears the
 * difficulty and its tuning values, so these must be chosen and applied after it.
 */
#include "town/GameState.h"

#include <cstdlib>

int gDay = 0;
int gHour = 0;
int gMinute = 0;
bool gDaylight = true;
float gGammaCopy = 1.0f;

M3tVectorf gPlayerPos;
int gPlayerDistrict = 0;
int gPlayerHealth = 0;
int gPlayerMaxHealth = 0;
int gPlayerEnergy = 0;
int gPlayerMaxEnergy = 0;
int gPlayerMoney = 0;
int gShootingSkill = 0;
int gEffectiveSkill = 0;
uint8_t gDistrictKnown[4] = {};
M3tVectorf gHomePosition;
int gDailyWage = 0;
GLBot* gPlayerModel = nullptr;
uint8_t gPlayerMoving = 0;
uint8_t gRunMode = 0;
uint8_t gUnsteady = 0;
uint8_t gMoveAnimationSet = 0;
uint8_t gArrestRequested = 0;
uint8_t gBeingArrested = 0;
M3tVectorf gPlayerPush;
M3tVectorf gLastShotAtPlayer;
uint8_t gTiredWarned = 0;
uint8_t gExhaustedWarned = 0;
uint8_t gFlyModeUsed = 0;
uint8_t gFlyMode = 0;

uint8_t gHasPistol = 0;
uint8_t gHasRifle = 0;
int gCurrentWeapon = 0;
int gPistolClip = 0;
int gRifleClip = 0;
int gPistolClipSize = 0;
int gRifleClipSize = 0;
int gPistolAmmo = 0;
int gRifleAmmo = 0;
float gShotInterval = 0.0f;
uint8_t gWeaponRaised = 0;
uint8_t gReloading = 0;
uint8_t gReloadRequested = 0;
GLOverlaySprite* gCurrentCrosshair = nullptr;

int gNewsLevel = 0;
int gNewsDistrict = 0;
int gPolicemenAlive[3] = {};
int gPoliceKilledByAntagonist[4] = {};
int gPlayerKills[4] = {};
int gAntagonistKills[4] = {};
uint8_t gDistrictAlarm[4] = {};
uint8_t gAntagonistAlarm[4] = {};
uint8_t gDistrictTurnsHostile[2] = {};
TownEvent gPendingEvent;
WitnessReport gWitnessReports[3];
PoliceKilledReport gPoliceKilledReports[3];
PoliceWipedOutReport gPoliceWipedOut;
AIBarman* gBarmen[4][3] = {};
int gBarmanAttitudes[4][3] = {};
// The arrays hold plain pointers to characters; emptying a gang deletes nobody.
DSStaticArray<AIHuman*> gSkinheadGangs[3] = {DSStaticArray<AIHuman*>(4), DSStaticArray<AIHuman*>(4),
                                             DSStaticArray<AIHuman*>(4)};
AIDraxo* gAntagonist = nullptr;

uint8_t gGameEnded = 0;
uint8_t gPlayerDead = 0;
uint8_t gAntagonistDead = 0;
uint8_t gAntagonistKilledBySkinhead = 0;
uint8_t gAntagonistKilledByPolice = 0;
uint8_t gGameEndReported = 0;
uint8_t gShowdownStarted = 0;

uint8_t gStatusAlarm = 0;
int gSpeakerKind = 0;

// Must hold null or a block from malloc, since resetGameState passes it to free; a string literal
// here would break the reset.
char* gMapNames[1] = {nullptr};
int gMapCount = 0;
int gMapIndex = -1;
int gNextScene = 0;

// This start value is the same number as easy, so it cannot be told from a choice already made.
int gDifficulty = 0;
int gStartWage = 0;
int gWageRise = 0;
int gLessonSkillGain = 0;
int gLessonPrice = 0;
int gLessonHours = 0;
int gWorkoutHours = 0;
int gWorkoutPrice = 0;
int gWorkoutHealthGain = 0;
int gWorkoutEnergyGain = 0;
int gKillSkillGain = 0;
int gPoliceKillSkillGain = 0;
int gUnsteadyPenalty = 0;
int gPistolHandicap = 0;
int gEnergyPerHour = 0;

int gPubMoneyChance = 0;
int gSkinheadHirePrice = 0;
int gSkinheadsPerHire = 0;
int gPistolStockFactor = 0;
int gRifleStockFactor = 0;

float gRunFactorForward = 12.0f;
float gRunFactorSide = 6.0f;

namespace {
// The array goes by reference so that its length N is deduced; a plain pointer parameter would
// lose it.
template <typename T, int N>
void zero(T (&values)[N]) {
    // T() gives 0 for numbers and null for pointers, and for the record structs it applies their
    // member defaults, so a report ends with pending 0 and a null killer or shooter.
    for (T& v : values) v = T();
}
}  // namespace

// Touches only the values and frees only the map name. The model, crosshair, barmen and antagonist
// are merely forgotten, so whoever owns them must release them separately.
void resetGameState() {
    gDay = gHour = gMinute = 0;
    gDaylight = true;
    gGammaCopy = 1.0f;

    gPlayerPos = M3tVectorf();
    gPlayerDistrict = gPlayerHealth = gPlayerMaxHealth = gPlayerEnergy = gPlayerMaxEnergy = 0;
    gPlayerMoney = gShootingSkill = gEffectiveSkill = 0;
    zero(gDistrictKnown);
    gHomePosition = M3tVectorf();
    gDailyWage = 0;
    gPlayerModel = nullptr;
    gPlayerMoving = gRunMode = gUnsteady = gMoveAnimationSet = gArrestRequested = gBeingArrested = 0;
    gPlayerPush = gLastShotAtPlayer = M3tVectorf();
    gTiredWarned = gExhaustedWarned = gFlyModeUsed = gFlyMode = 0;

    gHasPistol = gHasRifle = 0;
    gCurrentWeapon = gPistolClip = gRifleClip = gPistolClipSize = gRifleClipSize = gPistolAmmo = gRifleAmmo = 0;
    gShotInterval = 0.0f;
    gWeaponRaised = gReloading = gReloadRequested = 0;
    gCurrentCrosshair = nullptr;

    gNewsLevel = gNewsDistrict = 0;
    zero(gPolicemenAlive);
    zero(gPoliceKilledByAntagonist);
    zero(gPlayerKills);
    zero(gAntagonistKills);
    zero(gDistrictAlarm);
    zero(gAntagonistAlarm);
    zero(gDistrictTurnsHostile);
    gPendingEvent = TownEvent();
    zero(gWitnessReports);
    zero(gPoliceKilledReports);
    gPoliceWipedOut = PoliceWipedOutReport();
    // zero assigns element by element and a built-in array cannot be assigned, so the
    // two-dimensional tables are cleared one row of three at a time.
    for (auto& district : gBarmen) zero(district);
    for (auto& district : gBarmanAttitudes) zero(district);
    // Only the count goes back to 0. Loops over a gang run up to count, so the old pointers are no
    // longer reached.
    for (auto& gang : gSkinheadGangs) gang.count = 0;
    gAntagonist = nullptr;

    gGameEnded = gPlayerDead = gAntagonistDead = gAntagonistKilledBySkinhead = gAntagonistKilledByPolice = 0;
    gGameEndReported = gShowdownStarted = 0;

    gStatusAlarm = 0;
    gSpeakerKind = 0;

    // Freeing null does nothing, so a reset before any map was named is fine. The pointer is
    // cleared right after, otherwise the next reset would free the same block twice.
    std::free(gMapNames[0]);
    gMapNames[0] = nullptr;
    gMapCount = 0;
    // Not 0, which would be the index of the first map name; a negative index selects the built-in
    // level.
    gMapIndex = -1;
    gNextScene = 0;

    gDifficulty = 0;
    gStartWage = gWageRise = gLessonSkillGain = gLessonPrice = gLessonHours = gWorkoutHours = 0;
    gWorkoutPrice = gWorkoutHealthGain = gWorkoutEnergyGain = gKillSkillGain = gPoliceKillSkillGain = 0;
    gUnsteadyPenalty = gPistolHandicap = gEnergyPerHour = 0;

    gPubMoneyChance = gSkinheadHirePrice = gSkinheadsPerHire = gPistolStockFactor = gRifleStockFactor = 0;

    // These two start from working values rather than 0, and the reset undoes any lowering left
    // from an exhausted player.
    gRunFactorForward = 12.0f;
    gRunFactorSide = 6.0f;
}
