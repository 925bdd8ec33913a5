/*
 * Draws values from a scripted list while it lasts, then from the generator, whose state scripted
 * draws don't advance.
 */
#include "platform/Random.h"

#include <deque>

namespace pf {
namespace {
unsigned long gRandomState = 1;
std::deque<int> gScripted;
}  // namespace

void srand(unsigned seed) { gRandomState = seed; }

int rand() {
    if (!gScripted.empty()) {
        int v = gScripted.front();
        gScripted.pop_front();
        return v;
    }
    // The runtime's linear congruential generator, kept to 32 bits.
    gRandomState = (gRandomState * 214013UL + 2531011UL) & 0xFFFFFFFFUL;
    // From state 1 the next is 2745024, and shifting by 16 gives 41.
    return int((gRandomState >> 16) & 0x7FFF);
}

void scriptRandom(const std::vector<int>& values) { gScripted.assign(values.begin(), values.end()); }

}  // namespace pf
