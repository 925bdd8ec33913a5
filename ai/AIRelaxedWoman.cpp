/*
 * Moves a woman between her home, a slot on the square and a place in the hall. The town's notices
 * mostly just set goingOut, which her states read when they choose where to go next. A trip
 * reserves a place, finds the route and stores destinationKind; when the walk is over, arrive
 * turns that kind into the state of the venue. Each of her states runs through an enter, a run and
 * an exit step. Stays in the hall share gIndoorWaitTotal, so whatever takes her out of there has
 * to pass through leaveInside.
 */
#include "ai/AIRelaxedWoman.h"

#include <iterator>

#include "ai/AIPopulation.h"
#include "core/Dice.h"
#include "platform/Random.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/IndoorSpots.h"
#include "town/SpotGroup.h"
#include "town/TownGraph.h"

namespace {
constexpr StateName kRelaxedWomanStates[] = {
    {AIRelaxedWoman::STATE_AT_HOME, "at home"},
    {AIRelaxedWoman::STATE_INSIDE, "inside"},
    {AIRelaxedWoman::STATE_AT_SPOT, "at spot"},
};
}  // namespace

const StateTable AIRelaxedWoman::kStateTable = {"AIRelaxedWoman", kRelaxedWomanStates,
                                                int(std::size(kRelaxedWomanStates)), &AICivilian::kStateTable};

float gIndoorWaitTotal = 0.0f;

namespace {

CivilianLine blockedLine(const AIHuman&, int r) {
    if (r < 30) return {20, "Hey honey, you want something?"};
    if (r < 60) return {24, "Baby, another time maybe..."};
    return {20, "OK, now you can just let me go please."};
}

// Money by gDifficulty: a roll up to 10, 30 or 50 gives none, else tens up to 60, 50 or 40.
int relaxedMoney() {
    static const int kWithout[3] = {10, 30, 50};
    static const int kTens[3] = {6, 5, 4};
    const int level = difficultyColumn(gDifficulty);
    if (roll100() <= kWithout[level]) return 0;
    return (pf::rand() % kTens[level] + 1) * 10;
}

}  // namespace

// Built by a lambda called on the spot, so that traits not named here keep the defaults of the
// struct.
const AICivilian::Traits AIRelaxedWoman::kTraits = [] {
    Traits t;
    t.civilianWalkTick = true;
    t.civilianFleeTick = true;
    t.alarmedFlight = true;
    t.lines = {blockedLine, womenThankYouLine, womenPanicLine};
    return t;
}();

AIRelaxedWoman::AIRelaxedWoman(HumanList* const lists[kHumanLists]) : AICivilian(kTraits, lists) {}

AIRelaxedWoman::AIRelaxedWoman(GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row, SpotGroup* group,
                               IndoorSpots* hall, AIPopulation* population, HumanList* const lists[kHumanLists])
    : AICivilian(kTraits, lvl, b, n, d, column, row, lists) {
    spotGroup = group;
    indoorSpots = hall;
    registry = population;
    goingOut = 0;
    standPose = 1;
    state = STATE_AT_HOME;
    health = 50;
    if (registry) {
        // The women's list brings the leisure notices, the pedestrians' list the time jumps. Both
        // keep the bare pointer, so leaveRegistry has to run before she is destroyed.
        registry->addWoman(this);
        registry->addPedestrian(this);
    }
    money = relaxedMoney();
}

// ---- the town's notices ---------------------------------------------------------------

void AIRelaxedWoman::startLeisure() {
    if (!dead) goingOut = 1;
}

void AIRelaxedWoman::endLeisure() {
    // Only the flag changes. A woman on the square or in the hall finishes her stay and goes home
    // from its exit step.
    if (!dead) goingOut = 0;
}

void AIRelaxedWoman::resetHome() {
    if (dead) return;
    givePlacesBack();
    placeAt(cellPlace(district, homeColumn, homeRow), STATE_AT_HOME);
    goingOut = 0;
}

void AIRelaxedWoman::leaveRegistry() {
    if (!registry) return;
    registry->removeWoman(this);
    registry->removePedestrian(this);
}

// ---- her venues ---------------------------------------------------------------------------

void AIRelaxedWoman::leaveInside() {
    // Makes a second call harmless: the exit step and givePlacesBack can both come here for one
    // stay.
    if (!countedInside) return;
    gIndoorWaitTotal -= indoorShare;
    // A share is the whole total at the moment she went in, so shares overlap. With stays of 10
    // and 8 the shares are 10 and 18; the first to leave brings the total from 18 to 8, the second
    // would bring it to -10.
    if (gIndoorWaitTotal < 0.0f) gIndoorWaitTotal = 0.0f;
    countedInside = 0;
}

void AIRelaxedWoman::givePlacesBack() {
    if (spotGroup) spotGroup->releaseSlot(this);
    if (indoorSpots) indoorSpots->releaseSlot(this);
    leaveInside();
}

bool AIRelaxedWoman::goToSpotGroup() {
    if (!spotGroup || spotGroup->nextFreeSlot == -1) return false;
    spotGroup->releaseSlot(this);  // never two of one square
    SpotSlot* slot = spotGroup->reserveSlot(this);
    if (!slot) return false;
    // A slot without a place cannot be walked to. It goes back at once, or it would stay taken
    // with nobody on it.
    if (!slot->place) {
        spotGroup->releaseSlot(this);
        return false;
    }
    findRoute(currentPlace, slot->place);
    // Copied for the arrival, when atSpotState turns her by it. The hall needs no such thing,
    // since she is hidden there.
    for (int i = 0; i < 3; ++i) spotFacing[i] = slot->facing[i];
    setState(STATE_WALK, "to a slot on her square");
    // startWalk, openEnd and arrive all go by this value, so it has to be right before the walk's
    // first update.
    destinationKind = DESTINATION_SPOT;
    active = 1;
    return true;
}

bool AIRelaxedWoman::goToIndoorSpots() {
    if (!indoorSpots || indoorSpots->nextFreeSlot == -1) return false;
    indoorSpots->releaseSlot(this);
    IndoorSlot* slot = indoorSpots->reserveSlot(this);
    if (!slot) return false;
    if (!slot->place) {
        indoorSpots->releaseSlot(this);
        return false;
    }
    findRoute(currentPlace, slot->place);
    setState(STATE_WALK, "to a place in the hall");
    destinationKind = DESTINATION_HALL;
    active = 1;
    return true;
}

void AIRelaxedWoman::goHome() {
    // Gives nothing back itself: the exit steps release their own venue before they call it, and
    // the enter step at home releases whatever is still held.
    findRoute(currentPlace, cellPlace(district, homeColumn, homeRow));
    destinationKind = DESTINATION_HOME;
    setState(STATE_WALK, "home");
}

// ---- her walks ------------------------------------------------------------------------------

void AIRelaxedWoman::startWalk() {
    // She goes inside at home and in the hall.
    hideAtRouteEnd = destinationKind != DESTINATION_SPOT;
}

void AIRelaxedWoman::arrive() {
    switch (destinationKind) {
        case DESTINATION_SPOT:
            setState(STATE_AT_SPOT, "at her square");
            break;
        case DESTINATION_HALL:
            setState(STATE_INSIDE, "in the hall");
            break;
        default:
            setState(STATE_AT_HOME, "home");
            break;
    }
}

void AIRelaxedWoman::goOnAfterFlight() {
    // Only the hall is tried, not the square: after a fright she goes on indoors or home.
    if (!(goingOut && goToIndoorSpots())) goHome();
}

// ---- her states -------------------------------------------------------------------------------

void AIRelaxedWoman::updateOwnState(float dt) {
    switch (state) {
        case STATE_AT_HOME:
            atHomeState();
            break;
        case STATE_INSIDE:
            insideState(dt);
            break;
        case STATE_AT_SPOT:
            atSpotState();
            break;
        default:
            break;
    }
}

void AIRelaxedWoman::atHomeState() {
    switch (step) {
        case STEP_ENTER:
            goInside();
            givePlacesBack();
            step = STEP_RUN;
            break;
        case STEP_RUN:
            if (goingOut && !gShowdownStarted) step = STEP_EXIT;
            break;
        default:
            // A time jump in between ended her free time (or began a showdown): she stays.
            if (!goingOut || gShowdownStarted) {
                step = STEP_RUN;
                break;
            }
            if (goToSpotGroup() || goToIndoorSpots()) break;
            // Nothing free: home for the rest of this free time.
            goingOut = 0;
            step = STEP_RUN;
            break;
    }
}

void AIRelaxedWoman::insideState(float dt) {
    switch (step) {
        case STEP_ENTER: {
            goInside();
            // After a flight that ended in hiding she stays 20 to 40 seconds, otherwise 5 to 15.
            // The flag is cleared at once so that it lengthens one stay only.
            const int stay = hideAtFleeEnd ? 20 + pf::rand() % 21 : 5 + pf::rand() % 11;
            hideAtFleeEnd = 0;
            // If one woman draws 10 and the next, right behind her, draws 8, they wait 10 and 18
            // seconds, and so come out one after the other.
            gIndoorWaitTotal += float(stay);
            indoorShare = gIndoorWaitTotal;
            indoorTimer = gIndoorWaitTotal;
            countedInside = 1;
            step = STEP_RUN;
            break;
        }
        case STEP_RUN:
            indoorTimer -= dt;
            if (indoorTimer <= 0.0f) step = STEP_EXIT;
            break;
        default:
            leaveInside();
            if (indoorSpots) indoorSpots->releaseSlot(this);
            if (!(goingOut && goToSpotGroup())) goHome();
            // goToSpotGroup sets this itself, goHome does not.
            active = 1;
            break;
    }
}

void AIRelaxedWoman::atSpotState() {
    switch (step) {
        case STEP_ENTER:
            readClock();
            // Wall-clock seconds, unlike the hall's timer, which counts frame time: a stay of 40
            // to 60, with the first change of pose after 3 to 5.
            waitUntil = clockNow + 40 + pf::rand() % 21;
            nextGesture = clockNow + 3 + pf::rand() % 3;
            // spotFacing is a direction, so it is added to her position to get a point to look at;
            // her own height is kept to turn her level.
            turnTowards(M3tVectorf(position.x + spotFacing[0], position.y, position.z + spotFacing[2]));
            playLegs(LEGS_STAND, Play::Restart);
            playTorso(TORSO_INSIDE, Play::Restart);
            standPose = 1;
            moving = 0;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            readClock();
            // Leaving is tested first, so no new gesture begins once her time is up.
            if (clockNow >= waitUntil) {
                step = STEP_EXIT;
            } else if (clockNow >= nextGesture) {
                nextGesture = clockNow + 3 + pf::rand() % 6;
                standPose = !standPose;
                playTorso(standPose ? int(TORSO_INSIDE) : int(TORSO_STAND), Play::Restart);
            }
            break;
        default:
            if (spotGroup) spotGroup->releaseSlot(this);
            if (!(goingOut && goToIndoorSpots())) goHome();
            break;
    }
}
