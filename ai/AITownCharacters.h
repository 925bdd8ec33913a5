// The characters as the town's records ask them: what town/TownCharacters.h
// declares, answered by the character classes.
#pragma once

#include "town/TownCharacters.h"

class AISkinhead;

class AITownCharacters : public TownCharacters {
public:
    bool isDead(const AIHuman& human) const override;
    void worsenAttitude(AIBarman& barman) const override;
    void improveAttitude(AIBarman& barman) const override;
    void joinHunt(AIHuman& member) const override;
};

// The one the town is given.
const AITownCharacters& aiTownCharacters();

// The gangs hold their members as characters; only a living skinhead is hired
// or sent. Null for anyone else.
AISkinhead* livingSkinhead(AIHuman* member);
