/*
 * Holds the shared game flags, starting with daylight and nobody dead.
 */
#include "game/GameState.h"

uint8_t gGameEnded = 0;
uint8_t gPlayerDead = 0;
uint8_t gAntagonistDead = 0;
uint8_t gAntagonistKilledBySkinhead = 0;
uint8_t gAntagonistKilledByPolice = 0;

bool gDaylight = true;
float gGammaCopy = 1.0f;
