/*
 * Moves a worker between home, work and pub, with destinationKind as the link between the choice
 * of a route and what happens at its end. atHomeState, leaveWork and headOn each pair a route with
 * a destination; startWalk derives the walk's flags from it and arrive the state to enter. Planned
 * routes serve the trips that begin at home or at work, while headOn searches from wherever he
 * stands after a pub visit or a flight.
 */
#include "ai/AIWorkingDrinkingMan.h"

#include <iterator>

#include "ai/AIPopulation.h"
#include "core/Dice.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"

namespace {
constexpr StateName kWorkingDrinkingManStates[] = {
    {AIWorkingDrinkingMan::STATE_AT_WORK, "at work"},
    {AIWorkingDrinkingMan::STATE_AT_HOME, "at home"},
};
}  // namespace

const StateTable AIWorkingDrinkingMan::kStateTable = {"AIWorkingDrinkingMan", kWorkingDrinkingManStates,
                                                      int(std::size(kWorkingDrinkingManStates)),
                                                      &AICivilian::kStateTable};

namespace {

CivilianLine blockedLine(const AIHuman& self, int r) {
    if (r < 20) return {23, "OK, what do you want?"};
    if (r < 40) return {17, "Now, what exactly is your problem, pal?"};
    // The unchecked cast holds because this function is handed out only through this class's
    // kTraits; putting it in another class's traits would break it.
    switch (static_cast<const AIWorkingDrinkingMan&>(self).destinationKind) {
        case AIWorkingDrinkingMan::DESTINATION_WORK:
            return {19, "Move! I've got a job to do."};
        case AIWorkingDrinkingMan::DESTINATION_PUB:
            return {20, "Man, I need to get a drink..."};
        default:
            return {20, "I'm tired.. just let me go..."};
    }
}

CivilianLine thankYouLine(int r) {
    if (r < 30) return {27, "That's better."};
    if (r < 60) return {28, "Cheers mate."};
    return {31, "Good."};
}

}  // namespace

const AICivilian::Traits AIWorkingDrinkingMan::kTraits = [] {
    Traits t;
    t.civilianWalkTick = true;
    t.lines = {blockedLine, thankYouLine, menPanicLine};
    return t;
}();

AIWorkingDrinkingMan::AIWorkingDrinkingMan(HumanList* const lists[kHumanLists]) : AICivilianWorker(kTraits, lists) {}

AIWorkingDrinkingMan::AIWorkingDrinkingMan(GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row, int workC,
                                           int workR, PubRecord* record, AIPopulation* population,
                                           HumanList* const lists[kHumanLists])
    : AICivilianWorker(kTraits, lvl, b, n, d, column, row, workC, workR, population, lists) {
    destinationKind = DESTINATION_WORK;
    pub = record;
    state = STATE_AT_HOME;
    static const int kMoneyBase[3] = {7, 5, 3};
    money = drawMoney(kMoneyBase);
}

// ---- the town's notices ---------------------------------------------------------------

void AIWorkingDrinkingMan::placeHim(Place* place, int newState) {
    // A dead man is left where he is. For a living one the seat is given back whatever he was
    // doing, so a reset in mid-visit or on the way to the pub doesn't keep it reserved.
    if (dead) return;
    placeAt(place, newState);
    seat.giveBack(this);
}

void AIWorkingDrinkingMan::resetToWork() { placeHim(workPlace(), STATE_AT_WORK); }
void AIWorkingDrinkingMan::resetHome() { placeHim(homePlace(), STATE_AT_HOME); }

void AIWorkingDrinkingMan::askToMove() {
    // Only raises a flag in the visit; he isn't moved here.
    if (!dead) seat.askedToLeave = 1;
}

void AIWorkingDrinkingMan::leaveRegistry() {
    if (registry) registry->removeWorker(this);
}

// ---- his day ------------------------------------------------------------------------------

void AIWorkingDrinkingMan::startWalk() {
    // Only a walk home ends hidden by the walk itself. walkingToWork is cleared for the other two
    // destinations, so no value from an earlier walk survives.
    hideAtRouteEnd = destinationKind == DESTINATION_HOME;
    walkingToWork = destinationKind == DESTINATION_WORK;
}

void AIWorkingDrinkingMan::arrive() {
    switch (destinationKind) {
        case DESTINATION_HOME:
            setState(STATE_AT_HOME, "home");
            break;
        case DESTINATION_PUB:
            setState(STATE_PUB_SEAT, "at the pub");
            break;
        default:
            setState(STATE_AT_WORK, "at work");
            break;
    }
}

void AIWorkingDrinkingMan::headOn() {
    // afterWork decides, not the old destination: a man who fled on his way to the pub after work
    // goes home, and one who fled during the working day returns to work.
    if (afterWork) {
        findRoute(currentPlace, homePlace());
        destinationKind = DESTINATION_HOME;
    } else {
        findRoute(currentPlace, workPlace());
        destinationKind = DESTINATION_WORK;
    }
    setState(STATE_WALK, afterWork ? "on home" : "on to work");
}

void AIWorkingDrinkingMan::updateOwnState(float) {
    switch (state) {
        case STATE_AT_WORK:
            atWorkState();
            break;
        case STATE_AT_HOME:
            atHomeState();
            break;
        case STATE_HIDING:
            hidingState(30, 21);
            break;
        case STATE_PUB_SEAT:
            pubSeatState(seat, 35, 166);
            break;
        default:
            break;
    }
}

void AIWorkingDrinkingMan::leaveWork() {
    const int r = roll100();
    // The tests run from left to right and reserve comes last, so a seat is claimed only when the
    // roll and the free-seat test have passed. A roll of 80 still allows the pub, 81 sends him
    // home, and so does a null pub, a full one or a refused reservation.
    if (r <= 80 && pub && pub->nextFreeSeat != -1 && seat.reserve(pub, this)) {
        findRoute(currentPlace, seat.seatPlace);
        destinationKind = DESTINATION_PUB;
    } else {
        // routeBack can be used unsearched because he is leaving his workplace, where it begins.
        route = routeBack;
        destinationKind = DESTINATION_HOME;
    }
}

void AIWorkingDrinkingMan::atHomeState() {
    switch (step) {
        case STEP_ENTER:
            goInside();
            seat.giveBack(this);
            step = STEP_RUN;
            break;
        case STEP_RUN:
            // goToWork isn't cleared by the showdown, so he stays in while it lasts and the
            // pending call to work still counts if the flag drops.
            if (goToWork && !gShowdownStarted) step = STEP_EXIT;
            break;
        default:
            // Copied from the way planned from home, which is where this state keeps him.
            route = routeToWork;
            setState(STATE_WALK, "to work");
            destinationKind = DESTINATION_WORK;
            active = 1;
            break;
    }
}
