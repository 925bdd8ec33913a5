/*
 * Passes each request straight on to the character object and adds no state of its own, so one
 * const instance can be shared.
 */
#include "ai/AITownCharacters.h"

#include "ai/AIBarman.h"
#include "ai/AIHuman.h"
#include "ai/AISkinhead.h"

bool AITownCharacters::isDead(const AIHuman& human) const { return human.dead; }

void AITownCharacters::worsenAttitude(AIBarman& barman) const { barman.worsenAttitude(); }

void AITownCharacters::improveAttitude(AIBarman& barman) const { barman.improveAttitude(); }

// A dead member or another kind of character is silently skipped.
void AITownCharacters::joinHunt(AIHuman& member) const {
    if (AISkinhead* skinhead = livingSkinhead(&member)) skinhead->joinHunt();
}

// Built on the first call, so static initialisation order does not matter.
const AITownCharacters& aiTownCharacters() {
    static const AITownCharacters characters;
    return characters;
}

// A null member is accepted, since dynamic_cast of null gives null.
AISkinhead* livingSkinhead(AIHuman* member) {
    auto* skinhead = dynamic_cast<AISkinhead*>(member);
    return skinhead && !skinhead->dead ? skinhead : nullptr;
}
