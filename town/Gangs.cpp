/*
 * Counts a gang's living members and sends a gang on the hunt, joining the pointer lists in
 * gSkinheadGangs with the character system, which knows who is dead. Both need that system:
 * without it no member counts as living and nobody is sent.
 */
#include "town/Gangs.h"

#include "town/GameState.h"
#include "town/TownCharacters.h"

bool isSkinheadGang(int district, int gang) {
    return district == kSkinheadGangDistrict && gang >= 0 && gang < kSkinheadGangCount;
}

bool gangHasMembers(int district, int gang, int n) {
    // This test must come before the array access, as gang is used as an index unchecked below.
    // For a valid gang, n of 0 or less is met even by an empty one.
    if (!isSkinheadGang(district, gang)) return false;
    const TownCharacters* characters = townCharacters();
    const DSStaticArray<AIHuman*>& members = gSkinheadGangs[gang];
    int living = 0;
    for (int i = 0; i < members.count; ++i)
        if (members[i] && characters && !characters->isDead(*members[i])) ++living;
    return living >= n;
}

void sendGangAfterAntagonist(int district, int gang) {
    const TownCharacters* characters = townCharacters();
    if (!isSkinheadGang(district, gang) || !characters) return;
    DSStaticArray<AIHuman*>& members = gSkinheadGangs[gang];
    for (int i = 0; i < members.count; ++i)
        if (members[i]) characters->joinHunt(*members[i]);
}
