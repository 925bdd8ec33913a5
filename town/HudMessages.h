// The game's voice on screen: one status line chosen from a table of numbered
// texts, and two speech lines in which the characters talk. Both expire on the
// wall clock, so they go on during the town clock's time jumps.
#pragma once
#include <cstdint>

#include "town/GameState.h"

constexpr int kHudLineLength = 99;  // characters a line holds
constexpr int kStatusMessageCount = 69;

extern char gStatusText[kHudLineLength + 1];
extern uint8_t gStatusShown;
extern uint8_t gStatusSticky;   // a timed message is up and blocks every other
extern int64_t gStatusExpiry;   // wall-clock seconds
extern uint8_t gPubOfferShown;  // a pub notice (ids 9 to 12): clearStatus without force leaves it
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
void say(const char* text, int seconds);
void say2(const char* line1, const char* line2, int seconds);
void clearSpeech();
// Once a frame: takes down what has run out.
void expireMessages();

// The message state as at program start.
void resetHudMessages();
