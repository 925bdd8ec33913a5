// The runtime's random generator: every piece of game code draws from it.
// Same sequence as the original runtime for a given seed; values 0 to 32767.
#pragma once
#include <vector>

namespace pf {

constexpr int RANDOM_MAX = 32767;

void srand(unsigned seed);
int rand();

// Tests may script the next values; once the script is used up the
// generator goes on from its seed.
void scriptRandom(const std::vector<int>& values);

}  // namespace pf
