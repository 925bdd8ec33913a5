/*
 * Counts, sends and hires the members of the gangs in gSkinheadGangs. Each call first turns away a
 * district or gang number that isGang rejects, then walks that gang's array, passing over null and
 * dead members.
 */
#include "game/Gangs.h"

#include "ai/AIHuman.h"
#include "ai/AISkinhead.h"
#include "game/MainScene.h"
#include "game/PubRecord.h"
#include "town/GameState.h"

namespace {

bool isGang(int district, int gang) {
    return district == kSkinheadGangDistrict && gang >= 0 && gang < kSkinheadGangCount;
}

// The gangs hold their members as characters; only skinheads are hired or sent.
AISkinhead* livingSkinhead(AIHuman* member) {
    // The cast gives null for a null member as well as for another class, so callers need no check
    // of their own.
    auto* skinhead = dynamic_cast<AISkinhead*>(member);
    return skinhead && !skinhead->dead ? skinhead : nullptr;
}

}  // namespace

bool gangHasMembers(int district, int gang, int n) {
    if (!isGang(district, gang)) return false;
    const DSStaticArray<AIHuman*>& members = gSkinheadGangs[gang];
    int living = 0;
    for (int i = 0; i < members.count; ++i)
        if (members[i] && !members[i]->dead) ++living;
    // Counts living members of whatever class, while sending and hiring take skinheads only.
    return living >= n;
}

void sendGangAfterAntagonist(int district, int gang) {
    if (!isGang(district, gang)) return;
    DSStaticArray<AIHuman*>& members = gSkinheadGangs[gang];
    for (int i = 0; i < members.count; ++i)
        if (AISkinhead* skinhead = livingSkinhead(members[i])) skinhead->joinHunt();
}

void MainScene::hireSkinheads(int district, int gang, int n) {
    if (!isGang(district, gang)) return;
    DSStaticArray<AIHuman*>& members = gSkinheadGangs[gang];
    int hired = 0;
    // With n = 3 and two living skinheads, both are hired and the walk ends with the array.
    for (int i = 0; i < members.count && hired < n; ++i)
        if (AISkinhead* skinhead = livingSkinhead(members[i])) {
            skinhead->hire(gang);
            ++hired;
        }
    // A gang with nobody left alive is marked all the same: the sale was made.
    if (PubRecord* pub = pubs[kSkinheadGangDistrict][gang]) pub->markSkinheadsHired();
}
