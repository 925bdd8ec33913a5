// The game's voice on screen: one status line chosen from a table of numbered
// texts, and two speech lines in which the characters talk. Both expire on the
// wall clock, so they go on during the town clock's time jumps.
#pragma once
#include <cstdint>

#include "town/GameState.h"

constexpr int kHudLineLength = 99;  // characters a line holds

// The status texts' ids, named for what the line says (the table is in
// HudMessages.cpp, in this order).
enum StatusMessage : int {
    kMsgHit = 0,
    kMsgRifleShotHeard = 1,
    kMsgAtHome = 2,
    kMsgSleepOffer = 3,
    kMsgSlept = 4,
    kMsgBecomingTired = 5,
    kMsgTired = 6,
    kMsgNotWhileChased = 7,
    kMsgNoSleepWhileChased = 8,
    kMsgPubHours = 9,
    kMsgInFirstPub = 10,  // then the second and the third pub
    kMsgNotEnoughMoney = 13,
    kMsgOfferBribe = 14,
    kMsgOfferGunBribe = 15,
    kMsgOfferRifleBribe = 16,
    kMsgOfferGunRifleBribe = 17,
    kMsgOfferRifleBribeAmmo = 18,
    kMsgOfferGunBribeAmmo = 19,
    kMsgOfferAmmoBribe = 20,
    kMsgOfferGunRifle = 21,
    kMsgOfferGun = 22,
    kMsgOfferRifle = 23,
    kMsgOfferRifleAmmo = 24,
    kMsgOfferGunAmmo = 25,
    kMsgOfferAmmo = 26,
    kMsgOfferHire = 27,
    kMsgOfferHireAmmo = 28,
    kMsgSkinheadsHired = 29,
    kMsgOfferDuelAmmo = 30,
    kMsgOfferDuel = 31,
    kMsgDuelStarting = 32,
    kMsgPickedMoney = 33,
    kMsgPickedAmmo = 34,
    kMsgPickedMoneyAndAmmo = 35,
    kMsgPickedPistol = 36,
    kMsgPickedRifle = 37,
    kMsgLessonOffer = 38,
    kMsgLessonNoMoney = 39,
    kMsgLessonTooTired = 40,
    kMsgSkillImproved = 41,
    kMsgOneLessonADay = 42,
    kMsgSkillAtMaximum = 43,
    kMsgClubHours = 44,
    kMsgWorkoutOffer = 45,
    kMsgWorkoutNoMoney = 46,
    kMsgWorkoutTooTired = 47,
    kMsgOneWorkoutADay = 48,
    kMsgStrengthIncreased = 49,
    kMsgStrengthAtMaximum = 50,
    kMsgGymHours = 51,
    kMsgFired = 52,
    kMsgDayWorked = 53,
    kMsgJobStartsAtNine = 54,
    kMsgHomeAhead = 55,
    kMsgHomeLeft = 56,
    kMsgHomeRight = 57,
    kMsgHomeBehind = 58,
    kMsgDistrictUnknown = 59,
    kMsgNoEnergyToTravel = 60,
    kMsgArrivalOccupied = 61,
    kMsgCannotEscapeChase = 62,
    kMsgArrivedHomeDistrict = 63,  // then districts 1, 2 and 3
    kMsgArrested = 67,
    kMsgKilled = 68,
};
constexpr int kStatusMessageCount = kMsgKilled + 1;
// The pub notices, one per pub of a district.
constexpr int kMsgLastPub = kMsgInFirstPub + 2;

extern char gStatusText[kHudLineLength + 1];
extern uint8_t gStatusShown;
extern uint8_t gStatusSticky;   // a timed message is up and blocks every other
extern int64_t gStatusExpiry;   // wall-clock seconds
extern uint8_t gPubOfferShown;  // a pub notice (kMsgPubHours to kMsgLastPub): clearStatus without force leaves it
extern char gSpeechLine1[kHudLineLength + 1];
extern char gSpeechLine2[kHudLineLength + 1];
extern uint8_t gSpeechShown;
extern int64_t gSpeechExpiry;

// Puts status text id on the line; callers pass -1 for the values they do not use.
void showMessage(int id, uint8_t sticky, int a, int b, int c);
// The same, with the texts that name a weapon chosen by weapon (1 pistol,
// 2 rifle) rather than by the one in hand.
void showMessageFor(int weapon, int id, uint8_t sticky, int a, int b, int c);
// The answer to what the player has just done (a sleep, a day's work, a
// lesson, a trip, a purchase, the arrest's end): it takes the place of a timed
// warning, which would otherwise leave him reading advice he has just acted on.
void showResult(int id, uint8_t sticky, int a = -1, int b = -1, int c = -1);
// The reason a wish is refused (chased, no money, an unknown district): it
// takes the place of a warning as a result does, but an alarm that is up
// stays, for being hit matters more to the player than what he cannot do.
void showRefusal(int id, uint8_t sticky, int a = -1, int b = -1, int c = -1);
void clearStatus(uint8_t force);
// Leaving a room or a pub takes its text down, but not a timed message that
// is up: the answer to what was done inside, or what moved the player out (an
// arrest's end, the showdown).
void clearUntimedStatus();
void say(const char* text, int seconds);
void say2(const char* line1, const char* line2, int seconds);
void clearSpeech();
// Once a frame: takes down what has run out.
void expireMessages();

// The message state as at program start.
void resetHudMessages();
