// The game's dice, all drawn from the runtime's generator, so that a seeded
// game plays the same rolls.
#pragma once
#include "platform/Random.h"

// 1 to 100: "at most 30" is a 30 per cent chance.
inline int roll100() { return pf::rand() % 100 + 1; }
