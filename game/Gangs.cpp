#include "game/Gangs.h"

#include "ai/AIHuman.h"
#include "ai/AISkinhead.h"
#include "game/GameState.h"

bool gangHasMembers(int district, int gang, int n) {
    if (district != kSkinheadGangDistrict || gang < 0 || gang >= kSkinheadGangCount) return false;
    const DSStaticArray<AIHuman*>& members = gSkinheadGangs[gang];
    int living = 0;
    for (int i = 0; i < members.count; ++i)
        if (members[i] && !members[i]->dead) ++living;
    return living >= n;
}

void sendGangAfterAntagonist(int district, int gang) {
    if (district != kSkinheadGangDistrict || gang < 0 || gang >= kSkinheadGangCount) return;
    DSStaticArray<AIHuman*>& members = gSkinheadGangs[gang];
    // The gangs hold the members as characters; only skinheads can join.
    for (int i = 0; i < members.count; ++i)
        if (auto* skinhead = dynamic_cast<AISkinhead*>(members[i]); skinhead && !skinhead->dead) skinhead->joinHunt();
}
