/*
 * Drives a woman's day through work, rest and evening walks, with goingHome deciding how each walk
 * ends: resting when set, at work when clear. The flags goToWork, afterWork and goingOut say what
 * the time of day allows; restingState and headOn turn them into a route and set goingHome to
 * match. An evening walk also counts as going home, so it leads back into restingState, which can
 * send her out again while goingOut holds. waitUntil is shared by the gesture in walkTick and the
 * wait in restingState.
 */
#include "ai/AIWorkingWoman.h"

#include <iterator>

#include "ai/AIPopulation.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/TownGraph.h"

namespace {
constexpr StateName kWorkingWomanStates[] = {
    {AIWorkingWoman::STATE_AT_WORK, "at work"},
    {AIWorkingWoman::STATE_RESTING, "resting"},
};
}  // namespace

const StateTable AIWorkingWoman::kStateTable = {"AIWorkingWoman", kWorkingWomanStates,
                                                int(std::size(kWorkingWomanStates)), &AICivilian::kStateTable};

namespace {

CivilianLine blockedLine(const AIHuman& self, int r) {
    if (r < 25) return {20, "Hey honey, you want something?"};
    if (r < 50) return {24, "Baby, another time maybe..."};
    if (static_cast<const AIWorkingWoman&>(self).goingHome) return {21, "Please let me go home!"};
    return {20, "I've got to go to work!"};
}

}  // namespace

const AICivilian::Traits AIWorkingWoman::kTraits = [] {
    Traits t;
    t.civilianWalkTick = true;
    t.civilianFleeTick = true;
    t.alarmedFlight = true;
    t.alwaysFleesAnew = true;
    t.lines = {blockedLine, womenThankYouLine, womenPanicLine};
    return t;
}();

AIWorkingWoman::AIWorkingWoman(HumanList* const lists[kHumanLists]) : AICivilianWorker(kTraits, lists) {}

AIWorkingWoman::AIWorkingWoman(GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row, int workC, int workR,
                               AIPopulation* population, HumanList* const lists[kHumanLists])
    : AICivilianWorker(kTraits, lvl, b, n, d, column, row, workC, workR, population, lists) {
    goingOut = goingHome = gesturing = 0;
    waitUntil = 0;
    state = STATE_RESTING;
    health = 50;
    // She is entered in a second list besides the workers', so leaveRegistry has to take her out
    // of both.
    if (registry) registry->addWoman(this);
    static const int kMoneyBase[3] = {7, 5, 3};
    money = drawMoney(kMoneyBase);
}

// ---- the town's notices ---------------------------------------------------------------

void AIWorkingWoman::startWork() {
    if (dead) return;
    AICivilianWorker::startWork();
    // The evening out is allowed from the start of the working day; it takes effect only once she
    // rests, and lasts until endLeisure clears it.
    goingOut = 1;
}

void AIWorkingWoman::endLeisure() {
    if (!dead) goingOut = 0;
}

void AIWorkingWoman::resetToWork() {
    if (dead) return;
    placeAt(workPlace(), STATE_AT_WORK);
    // Sets the flags to match a day already under way, so that later choices such as headOn agree
    // with where she was put.
    goToWork = 1;
    afterWork = 0;
    goingOut = 1;
}

void AIWorkingWoman::resetHome() {
    if (dead) return;
    placeAt(homePlace(), STATE_RESTING);
    // goingOut is left alone here, so an evening still in progress can take her out again after
    // the reset.
    goToWork = 0;
    afterWork = 1;
}

void AIWorkingWoman::leaveRegistry() {
    if (!registry) return;
    registry->removeWorker(this);
    registry->removeWoman(this);
}

// ---- her walks --------------------------------------------------------------------------

void AIWorkingWoman::startWalk() {
    hideAtRouteEnd = goingHome;
    walkingToWork = !goingHome;
    // The entry has put the standing torso back: no gesture runs on.
    gesturing = 0;
}

bool AIWorkingWoman::walkTick(float dt) {
    // Noted before walkStep, which may change it. Wanted before and not after means a new waypoint
    // was taken; the reverse means one was just reached. The gesture starts on the first change
    // and ends on the second.
    const bool wantedWaypoint = needsWaypoint != 0;
    const bool more = walkStep(dt);
    if (state != STATE_WALK || step != STEP_RUN) return more;  // blocked or side-stepping
    if (wantedWaypoint) {
        // The draw gives 1 to 10, so three values in ten start a gesture. Evening walks set
        // goingHome and therefore have none.
        if (!needsWaypoint && !goingHome && !gesturing && pf::rand() % 10 + 1 <= 3) {
            playTorso(TORSO_GESTURE, Play::Restart);
            gesturing = 1;
            readClock();
            waitUntil = clockNow + 1;
        }
    } else if (needsWaypoint && gesturing) {
        // Ended only at a waypoint, and not before a second has passed.
        readClock();
        // A gesture begun at second 100 has waitUntil 101 and can end at the first waypoint
        // reached at 102 or later.
        if (clockNow > waitUntil) {
            playTorso(TORSO_STAND, Play::Restart);
            gesturing = 0;
        }
    }
    return more;
}

void AIWorkingWoman::headOn() {
    // Searches from where she stands, since a flight may have left her far from both planned
    // routes.
    if (afterWork) {
        findRoute(currentPlace, homePlace());
        goingHome = 1;
    } else {
        findRoute(currentPlace, workPlace());
        goingHome = 0;
    }
    setState(STATE_WALK, afterWork ? "on home" : "on to work");
}

// ---- her states --------------------------------------------------------------------------

void AIWorkingWoman::updateOwnState(float) {
    switch (state) {
        case STATE_AT_WORK:
            atWorkState();
            break;
        case STATE_RESTING:
            restingState();
            break;
        case STATE_HIDING:
            hidingState(40, 21);
            break;
        default:
            break;
    }
}

void AIWorkingWoman::leaveWork() {
    goingHome = 1;
    route = routeBack;
}

void AIWorkingWoman::restingState() {
    switch (step) {
        case STEP_ENTER:
            goInside();
            readClock();
            step = STEP_RUN;
            break;
        case STEP_RUN:
            readClock();
            // Work is tested before the evening, so when both flags are set in the morning she
            // goes to work.
            if (goToWork && !gShowdownStarted)
                step = STEP_EXIT;
            else if (goingOut && clockNow > waitUntil)
                step = STEP_EXIT;  // the evening goes on during the showdown too
            break;
        default:
            // The reason for leaving isn't stored, so it is tested again here. If the showdown
            // began since the last step, she takes an evening walk instead of going to work.
            if (const bool toWork = goToWork && !gShowdownStarted; toWork) {
                leaveForWork();
                setState(STATE_WALK, "to work");
            } else {
                eveningWalk();
                setState(STATE_WALK, "out for the evening");
            }
            active = 1;
            break;
    }
}

void AIWorkingWoman::leaveForWork() {
    goingHome = 0;
    // The way to work starts at home; from any other building she finds her own.
    if (currentPlace == homePlace())
        route = routeToWork;
    else
        findRoute(currentPlace, workPlace());
}

void AIWorkingWoman::eveningWalk() {
    // Uses the district she is in now. A count of zero skips the loop, and with it a modulo by
    // zero.
    const int count = district >= 0 && district < kDistrictCount ? gRandomDestinationCounts[district] : 0;
    Place* place = nullptr;
    for (int draw = 0; draw < kDestinationDraws && count > 0 && !place; ++draw) {
        const TownCell cell = gRandomDestinations[district][pf::rand() % count];
        // Only a cell without a place is drawn again; the building she is in is accepted. After 32
        // failures she heads home.
        place = cellPlace(district, cell.column, cell.row);
    }
    findRoute(currentPlace, place ? place : homePlace());
    // Every evening walk ends resting, even when the day's walks did not
    // (a showdown kept her from work).
    goingHome = 1;
}
