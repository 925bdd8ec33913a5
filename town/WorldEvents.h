// The town's messages between the rules and the characters: police reports,
// reports of dead policemen, the one event Draxo investigates, kill counts,
// news and the push a character gives the player. The records themselves are
// game-state globals (town/GameState.h); the character dispatch delivers them.
#pragma once
#include <cstdint>

class AIHuman;

// Every record, count and flag at its value for a new game; the pending
// event's position is the player's.
void resetWorldEvents();

// A newer event overwrites one not yet delivered.
void raiseEvent(int district, int id, uint8_t flag, float x, float y, float z);
// Lower levels are more important; an equal level replaces the older news.
void postNews(int level, int district);
// shooter null: the player. District 3 has no police and is dropped.
void reportToPolice(int district, AIHuman* shooter, float x, float y, float z, uint8_t arrest);
// A policeman of district 0 to 2 died; killer null: the player.
void reportPoliceKilled(int district, AIHuman* killer, float x, float y, float z);
void countPlayerKill(int district);
void countAntagonistKill(int district);
// A character at (x, y, z) bumps the player: the push for his next step.
void pushPlayer(float x, float y, float z, float force, float factor);

// Draxo's kills between two turns of the district, by difficulty.
int antagonistKillStep(int difficulty);
