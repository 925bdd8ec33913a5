/*
 * Moves a worker between home and job by two opposite notices, goToWork and afterWork: startWork
 * and stopWork only set them, and the states act on them when their next step runs.
 */
#include "ai/AICivilianWorker.h"

#include "ai/AIPopulation.h"

AICivilianWorker::AICivilianWorker(const Traits& traits, HumanList* const lists[kHumanLists])
    : AICivilian(traits, lists) {}

AICivilianWorker::AICivilianWorker(const Traits& traits, GLBsp* lvl, GLBot* b, const char* n, int d, int column,
                                   int row, int workC, int workR, AIPopulation* population,
                                   HumanList* const lists[kHumanLists])
    : AICivilian(traits, lvl, b, n, d, column, row, lists) {
    workColumn = workC;
    workRow = workR;
    registry = population;
    // workColumn and workRow must be set before this, because workPlace() reads them.
    planWorkRoutes(homePlace(), workPlace(), routeToWork, routeBack);
    if (registry) registry->addWorker(this);
}

void AICivilianWorker::startWork() {
    if (dead) return;
    goToWork = 1;
    afterWork = 0;
}

void AICivilianWorker::stopWork() {
    if (dead) return;
    afterWork = 1;
    goToWork = 0;
}

void AICivilianWorker::atWorkState() {
    switch (step) {
        case STEP_ENTER:
            goInside();
            step = STEP_RUN;
            break;
        case STEP_RUN:
            if (afterWork) step = STEP_EXIT;
            break;
        default:
            // Leaving takes one more call after afterWork is seen; leaveWork prepares the walk
            // before the state changes to it.
            leaveWork();
            setState(STATE_WALK, "the working day is over");
            active = 1;
            break;
    }
}
