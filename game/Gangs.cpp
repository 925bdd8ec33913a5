#include "game/Gangs.h"

#include "ai/AIHuman.h"
#include "game/GameState.h"

bool gangHasMembers(int district, int gang, int n) {
    if (district != kSkinheadGangDistrict || gang < 0 || gang >= kSkinheadGangCount) return false;
    const DSStaticArray<AIHuman*>& members = gSkinheadGangs[gang];
    int living = 0;
    for (int i = 0; i < members.count; ++i)
        if (members[i] && !members[i]->dead) ++living;
    return living >= n;
}
