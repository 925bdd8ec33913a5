// The game's shared state: values the rules, the characters and the HUD read
// and write. The engine's frame loop and window keys read a few of them.
#pragma once
#include <cstdint>

// End of the game.
extern uint8_t gGameEnded;
extern uint8_t gPlayerDead;
extern uint8_t gAntagonistDead;
extern uint8_t gAntagonistKilledBySkinhead;
extern uint8_t gAntagonistKilledByPolice;

// Day and the display gamma to go back to.
extern bool gDaylight;
extern float gGammaCopy;
