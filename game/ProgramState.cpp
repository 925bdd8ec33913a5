#include "game/ProgramState.h"

#include "ai/AIHuntingHuman.h"
#include "ai/AIPopulation.h"
#include "ai/AIRelaxedWoman.h"
#include "town/GameState.h"
#include "town/HudMessages.h"

// One call per module that keeps state of its own.
void resetProgramState() {
    resetGameState();
    resetHudMessages();
    resetStaggerIntervals();
    resetHunterState();
    gIndoorWaitTotal = 0.0f;
}
