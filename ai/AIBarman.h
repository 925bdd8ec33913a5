// A pub's barman: his attitude toward the player, which the player's and
// Draxo's kills in his district turn.
#pragma once
#include "ai/AIHuman.h"

class AIBarman : public AIHuman {
public:
    enum { FRIEND = 0, NEUTRAL = 1, HOSTILE = 2, ANTAGONIST_FRIEND = 3 };

    int attitude = NEUTRAL;
    int previousAttitude = NEUTRAL;
    uint8_t callsPolice = 0;

    // Lists and defaults only: the barman places himself.
    explicit AIBarman(HumanList* const lists[kHumanLists]);

    // One step less friendly; Draxo's friend stays. Turned hostile or worse
    // outside district 3 while its police live, he reports the player.
    void worsenAttitude();
    // One step friendlier; a friend stays.
    void improveAttitude();

private:
    void changeAttitude(int a);
};
