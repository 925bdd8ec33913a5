// What the town's records ask of the characters they hold, without knowing
// their classes: whether one is dead, a barman's turn of attitude, a gang
// member's call to the hunt. The characters' layer fills it before any of
// them exists; until then the town holds no characters and asks nothing.
#pragma once

class AIHuman;
class AIBarman;

class TownCharacters {
public:
    virtual ~TownCharacters() = default;

    virtual bool isDead(const AIHuman& human) const = 0;
    virtual void worsenAttitude(AIBarman& barman) const = 0;
    virtual void improveAttitude(AIBarman& barman) const = 0;
    // A living skinhead joins the hunt for Draxo; anyone else stays as he is.
    virtual void joinHunt(AIHuman& member) const = 0;
};

// Null until the characters' layer has filled it.
const TownCharacters* townCharacters();
void setTownCharacters(const TownCharacters* characters);
