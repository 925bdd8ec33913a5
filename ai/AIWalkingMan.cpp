/*
 * Keeps a pedestrian cycling between a stay inside a building, the choice of an outing, the walk
 * there, and another stay or a pub seat. outingKind ties the steps together: planNextOuting reads
 * it as the trip just ended, sets the route and, where it changes, the new kind, then enters
 * STATE_WALK, and arrive picks STATE_PUB_SEAT or STATE_HIDING from it. A pub trip needs choosePub
 * first, because goToPubSeat reserves in the pub that currentPub names.
 */
#include "ai/AIWalkingMan.h"

#include "ai/AIPopulation.h"
#include "core/Dice.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"

const StateTable AIWalkingMan::kStateTable = {"AIWalkingMan", nullptr, 0, &AICivilian::kStateTable};

namespace {

// Draws of a random destination before he gives up and goes home.
constexpr int kDestinationDraws = 32;

CivilianLine blockedLine(const AIHuman&, int r) {
    if (r < 30) return {23, "OK, what do you want?"};
    if (r < 60) return {17, "Now, what exactly is your problem?"};
    return {23, "Why don't you just move?"};
}

CivilianLine thankYouLine(int r) {
    if (r < 30) return {27, "That's better."};
    if (r < 60) return {29, "Thank you."};
    return {31, "Good."};
}

}  // namespace

const AICivilian::Traits AIWalkingMan::kTraits = [] {
    Traits t;
    t.tracksDistrict = true;
    t.sparesStepAside = true;
    t.lines = {blockedLine, thankYouLine, menPanicLine};
    return t;
}();

AIWalkingMan::AIWalkingMan(HumanList* const lists[kHumanLists]) : AICivilian(kTraits, lists) {}

AIWalkingMan::AIWalkingMan(GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row, bool fixedRoute, int endD,
                           int endC, int endR, PubRecord* const pubRecords[kPubs], int ownPub, AIPopulation* population,
                           HumanList* const lists[kHumanLists])
    : AICivilian(kTraits, lvl, b, n, d, column, row, lists) {
    homeDistrict = d;
    outingKind = OUTING_HOME;
    hasFixedRoute = fixedRoute;
    endDistrict = endD;
    endColumn = endC;
    endRow = endR;
    for (int i = 0; i < kPubs; ++i) pubs[i] = pubRecords ? pubRecords[i] : nullptr;
    // An index outside 0 to 2 falls back to 0, because choosePub starts its search of the array
    // here.
    pubIndex = ownPub >= 0 && ownPub < kPubs ? ownPub : 0;
    currentPub = pubIndex;
    registry = population;
    state = STATE_HIDING;
    playerBox = 65.0f;
    humanFrontAngle = 0.3f;
    playerFrontAngle = 0.4f;

    // Both routes are planned once and reused for each outing. If routeOut is A, E with E the end
    // building, the reversal gives E, A, adding home H gives E, A, H, and dropping the front
    // leaves A, H: the walk back starts where he already stands.
    if (hasFixedRoute) {
        findRouteInto(homePlace(), cellPlace(endDistrict, endColumn, endRow), routeOut);
        routeBack.assign(routeOut.rbegin(), routeOut.rend());
        routeBack.push_back(homePlace());
        if (!routeBack.empty()) routeBack.pop_front();
    }

    static const int kMoneyBase[3] = {12, 10, 8};
    money = drawMoney(kMoneyBase);
    // Rolled once per man, so one who refuses to give way does so on every request.
    givesWay = roll100() < 50;
    if (registry) registry->addPedestrian(this);
}

// ---- outings ---------------------------------------------------------------------------

bool AIWalkingMan::choosePub() {
    auto hasSeat = [&](int i) { return pubs[i] && pubs[i]->nextFreeSeat != -1; };
    // The search starts at his own pub and wraps round: with pubIndex 2 it tries 2, 0, 1. When it
    // fails, currentPub is left at the last one tried and names no pub with a seat.
    for (int k = 0; k < kPubs; ++k) {
        currentPub = (pubIndex + k) % kPubs;
        if (hasSeat(currentPub)) return true;
    }
    return false;
}

// The reservation comes first because it decides seatPlace, the goal of the route. A refusal
// returns before route and outingKind are touched, so planNextOuting can fall through to another
// outing.
bool AIWalkingMan::goToPubSeat() {
    if (!seat.reserve(pubs[currentPub], this)) return false;
    findRoute(currentPlace, seat.seatPlace);
    outingKind = OUTING_PUB;
    return true;
}

void AIWalkingMan::goToRandomPlace() {
    // Draws from his home district, even if he stands in another. A district out of range counts
    // as having no destinations, which also keeps the modulo below from dividing by zero.
    const int count = homeDistrict >= 0 && homeDistrict < kDistrictCount ? gRandomDestinationCounts[homeDistrict] : 0;
    Place* place = nullptr;
    for (int draw = 0; draw < kDestinationDraws && count > 0 && !place; ++draw) {
        const TownCell cell = gRandomDestinations[homeDistrict][pf::rand() % count];
        destinationColumn = cell.column;
        destinationRow = cell.row;
        place = cellPlace(homeDistrict, cell.column, cell.row);
        // The building he is in counts as a failed draw, like a cell without a place, so that the
        // outing leads somewhere else.
        if (place == currentPlace) place = nullptr;
    }
    if (!place) {
        goHome();
        return;
    }
    findRoute(currentPlace, place);
    outingKind = OUTING_RANDOM_PLACE;
}

void AIWalkingMan::followFixedRoute() {
    route = routeOut;
    outingKind = OUTING_FIXED_ROUTE;
}

void AIWalkingMan::goHome() {
    findRoute(currentPlace, homePlace());
    outingKind = OUTING_HOME;
}

void AIWalkingMan::planNextOuting() {
    switch (outingKind) {
        case OUTING_HOME: {
            // One roll serves both tests. With a fixed route, r = 20 means a pub, or the fixed
            // route if no seat is found; r = 60 means the fixed route and r = 97 a random
            // building.
            const int r = roll100();
            if (r < 35 && choosePub() && goToPubSeat()) break;
            if (hasFixedRoute && r < 95)
                followFixedRoute();
            else
                goToRandomPlace();
            break;
        }
        case OUTING_RANDOM_PLACE:
            if (!(roll100() < 50 && choosePub() && goToPubSeat())) goHome();
            break;
        case OUTING_FIXED_ROUTE:
            // routeBack fits only a start at the end building. After a walk cut short the kind
            // stays OUTING_FIXED_ROUTE, so this test is made again at the next choice.
            if (currentPlace && currentPlace->column == endColumn && currentPlace->row == endRow &&
                currentPlace->kind == kPlaceBuilding) {
                route = routeBack;
                outingKind = OUTING_HOME;
            } else {
                // The walk was cut short: on to the end building.
                findRoute(currentPlace, cellPlace(endDistrict, endColumn, endRow));
            }
            break;
        case OUTING_PUB:
            goHome();
            break;
        default:
            // Reached after a flight: startFlight has overwritten the kind, so his district
            // decides whether he resumes the outward trip or turns home.
            if (hasFixedRoute && district == endDistrict) {
                findRoute(currentPlace, cellPlace(endDistrict, endColumn, endRow));
                outingKind = OUTING_FIXED_ROUTE;
            } else {
                goHome();
            }
            break;
    }
    setState(STATE_WALK, "out on an outing");
}

// ---- the town's notices ---------------------------------------------------------------

void AIWalkingMan::resetHome() {
    if (dead) return;
    setState(STATE_HIDING, "sent home");
    Place* home = homePlace();
    if (home) moveTo(home->x, home->z);
    // Must follow moveTo, since the district is worked out from where he now stands.
    districtFromPosition();
    route.clear();
    previousPlace = currentPlace = home;
    needsWaypoint = 1;
    seat.giveBack(this);
}

void AIWalkingMan::resyncWalk(int walkingSeconds) {
    if (dead) return;
    AICivilian::resyncWalk(walkingSeconds);
    districtFromPosition();
}

void AIWalkingMan::askToMove() {
    if (!dead) seat.askedToLeave = 1;
}

bool AIWalkingMan::giveWay(AIHuman* asker) { return givesWay && AICivilian::giveWay(asker); }

void AIWalkingMan::leaveRegistry() {
    if (registry) registry->removePedestrian(this);
}

// ---- his states -----------------------------------------------------------------------

void AIWalkingMan::startWalk() { hideAtRouteEnd = outingKind != OUTING_PUB; }

void AIWalkingMan::arrive() { setState(outingKind == OUTING_PUB ? STATE_PUB_SEAT : STATE_HIDING, "the walk ended"); }

void AIWalkingMan::updateOwnState(float) {
    if (state == STATE_HIDING)
        insideState();
    else if (state == STATE_PUB_SEAT)
        pubSeatState(seat, 30, 21);
}

void AIWalkingMan::insideState() {
    switch (step) {
        case STEP_ENTER:
            goInside();
            readClock();
            // With the clock at 1000, an ordinary stay gets homeUntil 1005 to 1010 and one after a
            // flight 1030 to 1050; the strict comparison below lets him out a second later at the
            // earliest. In the showdown no time is added, as the flag itself holds him in.
            if (gShowdownStarted) {
                homeUntil = clockNow;
            } else if (hideAtFleeEnd) {
                hideAtFleeEnd = 0;
                homeUntil = clockNow + 30 + pf::rand() % 21;
            } else {
                homeUntil = clockNow + 5 + pf::rand() % 6;
            }
            seat.giveBack(this);
            step = STEP_RUN;
            break;
        case STEP_RUN:
            readClock();
            // During the showdown he stays inside.
            if (clockNow > homeUntil && !gShowdownStarted) step = STEP_EXIT;
            break;
        default:
            planNextOuting();
            active = 1;
            break;
    }
}
