// The town's answers to the engine's frame loop and window: the end-of-game
// question from the game-state flags, and F5/F6 only by day, with the gamma
// they set kept for the clock's dusk and dawn. The game's application derives
// from it.
#pragma once

#include "core/GLApp.h"
#include "town/GameState.h"

// The question for the end flags as they stand; false while the game goes on.
bool gameEndQuestion(GLEndQuestion& q);

template <class App>
class TownApp : public App {
public:
    using App::App;

    bool endOfGameQuestion(GLEndQuestion& q) override { return gameEndQuestion(q); }
    void endOfGameDeclined() override { gGameEnded = 0; }
    bool gammaKeysAct() override { return gDaylight; }
    void gammaKeysSet(float gamma) override { gGammaCopy = gamma; }
};
