/*
 * Equips a hunter with its target, its routes across the four districts, its chase moves and its
 * gun; update does nothing here, so these are steps for a state machine to call. A target chosen
 * by setTarget is tracked by canSeeTarget, the planners turn its place into route and waypoint,
 * the movers step toward the waypoint and switch to detour or blocked states when refused, and
 * shoot fires along the body's facing. Tuning, daylight, gates and prepared routes are globals
 * shared by all hunters. The full constructor fills the tuning, and prepareHuntRoutes must have
 * run before a way between districts is read.
 */
#include "ai/AIHuntingHuman.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "ai/HunterSteps.h"
#include "core/Dice.h"
#include "core/M3tMath.h"
#include "platform/Random.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/PlayerControl.h"
#include "town/TownGraph.h"
#include "town/WorldEvents.h"
#include "world/GLBot.h"
#include "world/GLBsp.h"
#include "world/GLEmitter.h"

namespace {
// Only the states added to the shared ones are named here; the base's table is handed over with
// this one below.
constexpr StateName kHuntingHumanStates[] = {
    {AIHuntingHuman::STATE_RUN_DETOUR, "run detour"},
    {AIHuntingHuman::STATE_RUN_BLOCKED, "run blocked"},
    {AIHuntingHuman::STATE_WALK_DETOUR, "walk detour"},
    {AIHuntingHuman::STATE_WALK_BLOCKED, "walk blocked"},
};
}  // namespace

const StateTable AIHuntingHuman::kStateTable = {"AIHuntingHuman", kHuntingHumanStates,
                                                int(std::size(kHuntingHumanStates)), &AIHuman::kStateTable};

// Zero until a hunter is built with the full constructor. gHunterSightRange is the one
// canSeeTarget reads; setDaylight copies the day or the night value into it.
float gHunterRunSpeed = 0.0f;
float gHunterDaySight = 0.0f;
float gHunterNightSight = 0.0f;
int gHunterHealPerHour = 0;
float gHunterAttackDistance = 0.0f;
int gHunterKeepDistance = 0;
int gHunterRetreatHealth = 0;
float gHunterSightRange = 0.0f;
// The game begins by day, as the constructors' sight range does.
uint8_t gHuntersDaylight = 1;
AIPopulation* gHunterRegistry = nullptr;
uint8_t gHunterRoutesBuilt = 0;

// The first digit is the district the gate belongs to, the second the district it faces: leaving 0
// for 1 uses gHuntGate01 and arrives at gHuntGate10.
Place* gHuntGate01 = nullptr;
Place* gHuntGate10 = nullptr;
Place* gHuntGate03 = nullptr;
Place* gHuntGate30 = nullptr;
Place* gHuntGate12 = nullptr;
Place* gHuntGate21 = nullptr;
Place* gHuntGate23 = nullptr;
Place* gHuntGate32 = nullptr;

// planHuntRoute appends copies of these, so changes to a hunter's own route leave the shared ones
// whole.
PlaceRoute gHunterRoutes[kHuntRouteCount];

namespace {

// The town graph build the gates and routes were taken from.
int gHuntRoutesBuild = -1;

constexpr float kFieldOfView = 1.57f;  // either side of the facing
constexpr float kSubGoalWalk = 10.0f;
constexpr float kSubGoalRun = 12.0f;
constexpr float kSubGoalRunSlower = 30.0f;
constexpr float kTargetArrival = 5.0f;
constexpr float kStartSearch = 1500.0f;  // how far a route's start is looked for about a hunter off the graph
constexpr size_t kStartTries = 8;        // the nearest places tried for a clear line
constexpr float kOnThePlace = 1.0f;      // a place this near is the one he stands on

// A place of the streets, or one linked to them (a pub seat, a square's or
// the hall's place): the town graph leads on from it. The bar line's places
// lead only to one another.
bool leadsOntoTheStreets(const Place* p) {
    auto street = [](const Place* q) { return q && (q->kind < kPlaceCellKinds || q->kind == kPlaceGate); };
    if (street(p)) return true;
    // Only direct links count: a place two links away from a street is not accepted as a start.
    for (const PlaceLink* l = p->links.first; l; l = l->next)
        if (street(l->place)) return true;
    return false;
}
constexpr float kRunSidestep = 30.0f;
constexpr float kDetourSide = 0.2f;
constexpr float kGiveUpTime = 2.0f;
constexpr int kGiveUpDetours = 4;
constexpr float kProbeLength = 10000.0f;
constexpr float kOpenSpace = 200.0f;
constexpr float kShotStep = 0.003f;
constexpr float kShotLength = 10000.0f;
constexpr float kHitSquare = 10.0f;
constexpr float kFlashOffset = 30.0f;
constexpr float kNoHit = 1000000000.0f;
constexpr float kNoHeadway = 0.01f;  // a slide shorter than this stalled
constexpr int kCryHeavy = 70;

struct HunterTuning {
    float runSpeed, daySight, nightSight;
    int healPerHour;
    float attackDistance;
    int keepDistance, retreatHealth;
};
// One row for each difficulty column, so difficultyColumn has to give 0 to 2. Down the rows
// hunters run faster, see farther, heal more, come closer and hold out to a lower health before
// they retreat.
constexpr HunterTuning kTuning[3] = {
    {230, 3000, 1000, 10, 250, 150, 65},
    {250, 4000, 1500, 20, 200, 100, 50},
    {270, 5000, 2000, 30, 150, 70, 35},
};

// Writes the values for all hunters at once, each time one is built. Hunters already there keep
// their own copies of run speed and keep distance, but the sight ranges and the retreat health are
// read from the globals and change for them too.
void writeTuning() {
    const HunterTuning& t = kTuning[difficultyColumn(gDifficulty)];
    gHunterRunSpeed = t.runSpeed;
    gHunterDaySight = t.daySight;
    gHunterNightSight = t.nightSight;
    gHunterHealPerHour = t.healPerHour;
    gHunterAttackDistance = t.attackDistance;
    gHunterKeepDistance = t.keepDistance;
    gHunterRetreatHealth = t.retreatHealth;
    gHunterSightRange = t.daySight;
}

}  // namespace

// The limits are cumulative, not shares: with 30 and 70 a roll up to 30 gives the first text, 31
// to 70 the second and anything above the third. With b no greater than a the second can never
// come.
const char* AIHuntingHuman::oneOfThree(int a, const char* first, int b, const char* second, const char* third) {
    const int r = roll100();
    return r <= a ? first : r <= b ? second : third;
}

// The moving flag is more than bookkeeping: shoot takes its penalty off the accuracy when the
// target's isMoving is true.
void AIHuntingHuman::pose(int legs, int torso, bool moves, Play play) {
    startLegs(body, legs, play);
    startTorso(body, torso, play);
    moving = moves ? 1 : 0;
}

namespace {

Place* stripEntry(Place* const* strip, int count, int i) { return i >= 0 && i < count ? strip[i] : nullptr; }

// The two must be different routes, since a vector cannot insert a range of its own elements.
void append(PlaceRoute& to, const PlaceRoute& more) { to.insert(to.end(), more.begin(), more.end()); }

// The search from one gate to another, through the via place when there is one.
void searchRoute(Place* from, Place* via, Place* to, PlaceRoute& route) {
    if (!via) {
        planRoute(from, to, route);
        return;
    }
    PlaceRoute rest;
    planRoute(from, via, route);
    planRoute(via, to, rest);
    append(route, rest);
}

// The forward route without its end gate, backwards, then the forward start gate.
void reverseRoute(const PlaceRoute& forward, Place* forwardStart, PlaceRoute& reverse) {
    // A forward route B, C, D that starts from gate A becomes C, B, A: whoever walks back already
    // stands at D and has to end on A.
    reverse.assign(forward.begin(), forward.end());
    // pop_back on an empty vector is undefined, and a search that found nothing may leave one.
    if (!reverse.empty()) reverse.pop_back();
    std::reverse(reverse.begin(), reverse.end());
    if (forwardStart) reverse.push_back(forwardStart);
}

// One way between two districts: the own gate, the prepared route, the far gate.
struct Way {
    // The gates are held by the address of their globals because this table is set up before
    // prepareHuntRoutes fills them, and they change again when the graph is rebuilt.
    Place** ownGate;
    int route;
    Place** farGate;
};
// The null ownGate is the mark planHuntRoute tests to see whether a second way exists. The
// same-district entries are never followed, as that case returns earlier.
constexpr Way kNoWay = {nullptr, -1, nullptr};

// [from][to][way]; opposite districts have two ways, neighbours one.
const Way kWays[kDistrictCount][kDistrictCount][2] = {
    {{kNoWay, kNoWay},
     {{&gHuntGate01, kRoute0To1, &gHuntGate10}, kNoWay},
     {{&gHuntGate01, kRoute0To2Via1, &gHuntGate21}, {&gHuntGate03, kRoute0To2Via3, &gHuntGate23}},
     {{&gHuntGate03, kRoute0To3, &gHuntGate30}, kNoWay}},
    {{{&gHuntGate10, kRoute1To0, &gHuntGate01}, kNoWay},
     {kNoWay, kNoWay},
     {{&gHuntGate12, kRoute1To2, &gHuntGate21}, kNoWay},
     {{&gHuntGate12, kRoute1To3Via2, &gHuntGate32}, {&gHuntGate10, kRoute1To3Via0, &gHuntGate30}}},
    {{{&gHuntGate21, kRoute2To0Via1, &gHuntGate01}, {&gHuntGate23, kRoute2To0Via3, &gHuntGate03}},
     {{&gHuntGate21, kRoute2To1, &gHuntGate12}, kNoWay},
     {kNoWay, kNoWay},
     {{&gHuntGate23, kRoute2To3, &gHuntGate32}, kNoWay}},
    {{{&gHuntGate30, kRoute3To0, &gHuntGate03}, kNoWay},
     {{&gHuntGate32, kRoute3To1Via2, &gHuntGate12}, {&gHuntGate30, kRoute3To1Via0, &gHuntGate10}},
     {{&gHuntGate32, kRoute3To2, &gHuntGate23}, kNoWay},
     {kNoWay, kNoWay}},
};

// A step that would pass the point ends on it, so that a slow frame cannot
// make the runner overshoot and come back without end.
void clipStepTo(M3tVectorf& step, const M3tVectorf& from, const M3tVectorf& point) {
    const float dx = point.x - from.x, dz = point.z - from.z;
    // Squared lengths are compared, which saves two roots. A step of 12 toward a point 5 away is
    // replaced by the 5 that remain.
    if (step.x * step.x + step.z * step.z >= dx * dx + dz * dz) step.set(dx, 0.0f, dz);
}

}  // namespace

void prepareHuntRoutes() {
    // Cheap to call before every plan. Gates and routes hold pointers into the town graph, so a
    // new build number means they must be taken afresh, even though they were built once.
    if (gHunterRoutesBuilt && gHuntRoutesBuild == gTownGraphBuilds) return;
    gHuntGate01 = stripEntry(gGates01, kGateColumnCount, 6);
    gHuntGate10 = stripEntry(gGates10, kGateColumnCount, 8);
    gHuntGate03 = stripEntry(gGates03, kGateRowCount, 8);
    gHuntGate30 = stripEntry(gGates30, kGateRowCount, 6);
    gHuntGate12 = stripEntry(gGates12, kGateRowCount, 8);
    gHuntGate21 = stripEntry(gGates21, kGateRowCount, 6);
    gHuntGate23 = stripEntry(gGates23, kGateColumnCount, 8);
    gHuntGate32 = stripEntry(gGates32, kGateColumnCount, 6);

    struct Forward {
        int route;
        Place* from;
        Place* via;
        Place* to;
    };
    // Only one direction of each way is searched. A via place, where given, forces the path to an
    // opposite district through the chosen neighbour; the search alone might take another.
    const Forward forwards[] = {
        {kRoute0To1, gHuntGate01, nullptr, gHuntGate10},
        {kRoute0To2Via1, gHuntGate01, stripEntry(gGates12, kGateRowCount, 11), gHuntGate21},
        {kRoute0To2Via3, gHuntGate03, nullptr, gHuntGate23},
        {kRoute0To3, gHuntGate03, nullptr, gHuntGate30},
        {kRoute1To2, gHuntGate12, nullptr, gHuntGate21},
        {kRoute1To3Via2, gHuntGate12, stripEntry(gGates23, kGateColumnCount, 10), gHuntGate32},
        {kRoute1To3Via0, gHuntGate10, stripEntry(gGates03, kGateRowCount, 11), gHuntGate30},
        {kRoute2To3, gHuntGate23, nullptr, gHuntGate32},
    };
    for (const Forward& f : forwards) {
        searchRoute(f.from, f.via, f.to, gHunterRoutes[f.route]);
        // The return route goes to the very next index, so every forward route's number must be
        // followed directly by that of its reverse, or planHuntRoute would walk the wrong one.
        reverseRoute(gHunterRoutes[f.route], f.from, gHunterRoutes[f.route + 1]);
    }
    gHuntRoutesBuild = gTownGraphBuilds;
    gHunterRoutesBuilt = 1;
}

// Gates and routes are left alone, since their build number already tells when they are out of
// date. The tuning stays zero, and hunters see nothing, until the next full construction.
void resetHunterState() {
    gHunterRunSpeed = gHunterDaySight = gHunterNightSight = gHunterAttackDistance = gHunterSightRange = 0.0f;
    gHunterHealPerHour = gHunterKeepDistance = gHunterRetreatHealth = 0;
    gHuntersDaylight = 1;
    gHunterRegistry = nullptr;
}

// ---- construction ----------------------------------------------------------------

AIHuntingHuman::AIHuntingHuman() { isHunter = 1; }

AIHuntingHuman::AIHuntingHuman(GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row, GLEmitter* flash,
                               AIPopulation* registry, HumanList* const lists[kHumanLists])
    : AIHuman(lvl, b, n, d, column, row, lists) {
    muzzleFlash = flash;
    homeDistrict = d;
    homePlace = cellPlace(d, column, row);
    nextShotTime = 1.0f;
    isHunter = 1;
    gHunterRegistry = registry;
    // Has to come before the two copies below, which would otherwise take the values of an earlier
    // difficulty, or zero.
    writeTuning();
    // runSpeed may change during a chase; baseRunSpeed keeps the original for fleeRouteStep.
    runSpeed = baseRunSpeed = gHunterRunSpeed;
    keepDistance = gHunterKeepDistance;
    // Either 5 to 20 rounds, that is 5 plus a remainder of 0 to 15, or none at all when the roll
    // is 70 or more.
    rounds = roll100() < 70 ? 5 + pf::rand() % 16 : 0;
    prepareHuntRoutes();
}

// ---- slots ------------------------------------------------------------------------

void AIHuntingHuman::update(Kob_Draxo*, float) {}

void AIHuntingHuman::onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) {
    if (dead) return;
    // The victim turns on whoever fired, null standing for the player. setTarget ignores a shooter
    // who has died meanwhile, and the old target stays.
    setTarget(shooter);
    const int damage = damageForDistance(groundDistanceSquared(position, shooterPosition), isPistol);
    char line[100];
    centredLine(damage < kCryHeavy ? "Aaaaah!" : "Aaargh..  shit...!", line, sizeof line);
    sayToPlayer(line, 2);
    health -= damage;
    if (health <= 0) {
        setState(STATE_DYING, "killed");
        // Set at once rather than when the fall ends, so that a further hit returns at the top and
        // cannot start the dying state again.
        dead = 1;
    }
}

// Called on one hunter but effective for all, since both values are shared. Besides the sight
// range, the flag costs 20 points of accuracy by night in shoot.
void AIHuntingHuman::setDaylight(bool day) {
    gHunterSightRange = day ? gHunterDaySight : gHunterNightSight;
    gHuntersDaylight = day ? 1 : 0;
}

void AIHuntingHuman::askToMove() {}
void AIHuntingHuman::turnOnPlayer() {}
AIHuman* AIHuntingHuman::getTarget() { return target; }
bool AIHuntingHuman::giveWay(AIHuman*) { return false; }
int AIHuntingHuman::takeWeapon() { return 0; }

// Emptied as it is taken, so a second search of the same hunter finds 0.
int AIHuntingHuman::takeAmmo() {
    const int taken = rounds;
    rounds = 0;
    return taken;
}

AIHuman* AIHuntingHuman::getPartner() { return nullptr; }
void AIHuntingHuman::onThreatened(AIHuman*) {}
void AIHuntingHuman::onPoliceDispatched() {}

// ---- targets and sight ---------------------------------------------------------------

void AIHuntingHuman::setTarget(AIHuman* character) {
    // A null character means the player. A dead one is refused without touching the present
    // target.
    if (character ? character->dead != 0 : gPlayerDead != 0) return;
    // target is null both when the player is hunted and when nobody is, so comparing pointers
    // cannot tell the two apart; the second half lets the player be chosen from the idle case. The
    // previous pair is saved only on a real change, so naming the same target twice does not
    // overwrite it.
    if (character != target || (!character && !huntingPlayer)) {
        previousTarget = target;
        previousHuntingPlayer = huntingPlayer;
        target = character;
        huntingPlayer = character == nullptr;
    }
    updateTargetPosition();
}

void AIHuntingHuman::updateTargetPosition() {
    // With no target at all, the position last stored stays as it is.
    if (huntingPlayer)
        targetPosition = gPlayerPos;
    else if (target)
        targetPosition = target->position;
}

// No target gives false, so this does not tell whether there is anyone to hunt.
bool AIHuntingHuman::isTargetDead() const {
    if (huntingPlayer) return gPlayerDead != 0;
    return target && target->dead;
}

// The tests run from cheap to dear, with the ray through the level last. An inactive character
// counts as unseen even when its stored position lies in view.
bool AIHuntingHuman::canSeeTarget() {
    if (huntingPlayer) {
        if (gPlayerDead) return false;
    } else if (!target || target->dead || !target->active) {
        return false;
    }
    updateTargetPosition();
    if (!isWithinBox(targetPosition, gHunterSightRange)) return false;
    const float b = absBearingTo(targetPosition);
    // The bearing is unsigned and may run up to nearly a full turn, so slightly to one side can
    // read as 6.0 instead of 0.28. The second half accepts those values, from about 4.71 upward;
    // 3.14, straight behind, fails both.
    if (!(b < kFieldOfView || b > 2 * kPi - kFieldOfView)) return false;
    if (!hasLineOfSight(targetPosition.x, targetPosition.y, targetPosition.z)) return false;
    // Written only on a real sighting, so once the target is lost it still holds the point where
    // goToLastSeenPosition sends the hunter.
    lastSeenPosition = targetPosition;
    return true;
}

bool AIHuntingHuman::goToLastSeenPosition() {
    Place* place = nullptr;
    int d = 0;
    // The place found is not used; the lookup only makes sure that the point lies where the town
    // has places. On failure the waypoint is untouched.
    if (!placeAt(int(lastSeenPosition.x), int(lastSeenPosition.z), place, d)) return false;
    waypoint = lastSeenPosition;
    return true;
}

bool AIHuntingHuman::goStraightToTarget() {
    if (!hasTarget()) return false;
    updateTargetPosition();
    // Without a clear line the waypoint stays as it was, and the caller can plan a route instead.
    if (!hasLineOfSight(targetPosition.x, targetPosition.y, targetPosition.z)) return false;
    waypoint = targetPosition;
    markWaypointSide();
    return true;
}

// ---- planning ---------------------------------------------------------------------------

void AIHuntingHuman::takeCurrentWaypoint() {
    if (!currentPlace) return;
    waypoint.set(currentPlace->x, currentPlace->y, currentPlace->z);
    markWaypointSide();
    // Already standing there, he asks for the next place of the route at once; turning toward a
    // point underfoot would give him a meaningless facing.
    if (isWithinBox(waypoint, kArrival)) {
        needsWaypoint = 1;
    } else {
        turnTowards(waypoint);
        needsWaypoint = 0;
    }
}

// Finds a graph place he can reach in a straight line from where he stands. The place of his own
// cell is preferred, but after a chase a wall may lie between, and a route begun there would run
// him into it.
Place* AIHuntingHuman::placeToStartFrom() {
    Place* here = nullptr;
    int d = 0;
    placeAt(int(position.x), int(position.z), here, d);
    if (!level || (here && hasLineOfSight(here->x, here->y, here->z))) return here;
    // The nearest few places about him that lead on to the streets, tried
    // nearest first; the one he stands on needs no clear line.
    std::vector<std::pair<float, Place*>> near;
    for (Place* p = gPlaceList.first; p; p = p->next) {
        if (!leadsOntoTheStreets(p)) continue;
        const float d2 = groundDistanceSquared(position.x, position.z, p->x, p->z);
        if (d2 < kStartSearch * kStartSearch) near.push_back({d2, p});
    }
    // Only the nearest eight are put in order, which is cheaper than sorting every place in range.
    // The minimum keeps the sort's middle inside the vector when fewer were found.
    const size_t tried = std::min(near.size(), kStartTries);
    std::partial_sort(near.begin(), near.begin() + std::ptrdiff_t(tried), near.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < tried; ++i) {
        Place* p = near[i].second;
        if (near[i].first < kOnThePlace * kOnThePlace || hasLineOfSight(p->x, p->y, p->z)) return p;
    }
    // Nothing near is in clear view: the cell's own place is still better than no start, and it
    // may be null.
    return here;
}

Place* AIHuntingHuman::nearestWaypoint() {
    // A route planned off the graph (after a chase, a walk to a body, a
    // side-step) starts where he stands, not at a place he left long ago.
    if (Place* start = placeToStartFrom()) currentPlace = start;
    // Off the graph with no start to be found, he falls back on the place he was last walking to,
    // then on the one before it.
    if (!currentPlace) currentPlace = previousPlace;
    if (!currentPlace) return nullptr;
    previousPlace = currentPlace;
    takeCurrentWaypoint();
    return currentPlace;
}

void AIHuntingHuman::beginRouteAt(Place* start) {
    Place* first = route.empty() ? nullptr : route.front();
    // When the route's first place is already in view he heads straight for it, instead of running
    // back to the start first. This needs the route to be planned before the call.
    if (first && hasLineOfSight(first->x, first->y, first->z)) start = first;
    if (!start) return;
    previousPlace = currentPlace = start;
    takeCurrentWaypoint();
}

// Joins three legs: from the hunter to his own gate, the prepared route, and from the far gate to
// the goal. On false the route, current place and waypoint are unchanged. True does not promise
// any steps, as the route is empty when he already stands on the goal.
bool AIHuntingHuman::planHuntRoute(int goalDistrict, Place* goalPlace) {
    if (goalDistrict < 0 || goalDistrict >= kDistrictCount || !goalPlace) return false;
    const int from = district;
    if (from < 0 || from >= kDistrictCount) return false;
    Place* start = nearestWaypoint();
    if (!start) return false;
    prepareHuntRoutes();
    route.clear();
    if (from == goalDistrict) {
        findRouteInto(start, goalPlace, route);
        return true;
    }
    const Way* ways = kWays[from][goalDistrict];
    // Neighbours have one way and do not roll; opposite districts use the second on 50 or more.
    // From 0 to 2 with a roll of 60 he goes to gHuntGate03, along kRoute0To2Via3 to gHuntGate23,
    // and on to the goal.
    const Way& way = ways[1].ownGate && roll100() >= 50 ? ways[1] : ways[0];
    findRouteInto(start, *way.ownGate, route);
    append(route, gHunterRoutes[way.route]);
    PlaceRoute last;
    findRouteInto(*way.farGate, goalPlace, last);
    append(route, last);
    return true;
}

bool AIHuntingHuman::planRouteToTarget() {
    if (!hasTarget()) return false;
    updateTargetPosition();
    Place *there = nullptr, *here = nullptr;
    int targetDistrict = 0, ownDistrict = 0;
    // Both ends are checked before planning, so a target or hunter off the grid leaves the old
    // route standing.
    if (!placeAt(int(targetPosition.x), int(targetPosition.z), there, targetDistrict) || !there) return false;
    if (!placeAt(int(position.x), int(position.z), here, ownDistrict) || !here) return false;
    // The route's start is the hunt route's own (nearestWaypoint).
    return planHuntRoute(targetDistrict, there);
}

// Searches straight to the target without the district gates and keeps only the first n places, so
// that the chase can be planned anew before the target has moved far from the route's end. A
// negative n keeps the whole route.
bool AIHuntingHuman::planRouteToTargetLimited(int n) {
    if (!hasTarget()) return false;
    updateTargetPosition();
    Place *there = nullptr, *here = nullptr;
    int d = 0;
    if (!placeAt(int(position.x), int(position.z), here, d) || !here) return false;
    if (!placeAt(int(targetPosition.x), int(targetPosition.z), there, d) || !there) return false;
    here = placeToStartFrom();
    currentPlace = previousPlace = here;
    takeCurrentWaypoint();
    findRoute(here, there);
    if (n >= 0 && route.size() > size_t(n)) route.resize(size_t(n));
    return true;
}

bool AIHuntingHuman::planRouteHome() { return planHuntRoute(homeDistrict, homePlace); }

bool AIHuntingHuman::retreatIfWounded(float) {
    // The limit itself already retreats: with 65 a hunter at 65 flees and one at 66 fights on.
    if (health > gHunterRetreatHealth) return false;
    Place* here = nullptr;
    int d = 0;
    if (!placeAt(int(position.x), int(position.z), here, d) || !here) return false;
    // Standing on the home place leaves the route empty: the start serves.
    Place* start = placeToStartFrom();
    // Without a plan the old route must go, or the flight would follow the chase's places toward
    // the target.
    if (!planHuntRoute(homeDistrict, homePlace)) route.clear();
    beginRouteAt(start);
    setState(STATE_FLEE, "retreats wounded");
    return true;
}

// ---- open space ----------------------------------------------------------------------------

namespace {
// The order is also the order of preference in faceOpenDirection, and index i here belongs to
// openDirections[i].
const M3tVectorf kProbeAxes[4] = {{0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}};
}

void AIHuntingHuman::probeOpenDirections() {
    for (int i = 0; i < 4; ++i) {
        const M3tVectorf& axis = kProbeAxes[i];
        float reached = kProbeLength;
        if (level) {
            level->traceRay(position, position + axis * kProbeLength);
            // One component of the axis is zero, so the sum is the plain distance reached along
            // it. From x 100 toward -x with a wall at -150 it gives 250, which is above kOpenSpace
            // and counts as open.
            reached = (level->trace.end.x - position.x) * axis.x + (level->trace.end.z - position.z) * axis.z;
        }
        openDirections[i] = reached > kOpenSpace;
    }
    directionsProbed = 1;
}

// Each direction is struck off once faced, so repeated calls go through the open ones in turn.
// False means that none is left until probeOpenDirections runs again.
bool AIHuntingHuman::faceOpenDirection() {
    for (int i = 0; i < 4; ++i) {
        if (!openDirections[i]) continue;
        turnTowards(position + kProbeAxes[i]);
        openDirections[i] = 0;
        return true;
    }
    return false;
}

// ---- moves -------------------------------------------------------------------------------------

void AIHuntingHuman::slideMove() {
    // velocity is the displacement of this frame, already multiplied by dt, not a speed per
    // second.
    if (level) {
        level->stepSlideMove(position, velocity, M3tVectorf(kSlideHalfExtent, kSlideHalfExtent, kSlideHalfExtent));
    } else {
        position = position + velocity;
    }
    if (body) {
        // Elements 12 and 14 are the matrix's x and z placing; the height in 13 is deliberately
        // left out.
        body->m[12] = position.x;
        body->m[14] = position.z;
    }
    // Must follow every move: route planning starts from the district, and a stale one would lead
    // through the wrong gate.
    districtFromPosition();
}

bool AIHuntingHuman::sidestepMove() {
    const M3tVectorf from = position;
    slideMove();
    const float dx = position.x - from.x, dz = position.z - from.z;
    // The slide may be stopped by a wall although velocity is not zero, so the ground actually
    // covered is measured rather than the step intended.
    return dx * dx + dz * dz > kNoHeadway * kNoHeadway;
}

// False both on arrival and when the step would end on an occupied spot; either way the side-step
// is over, and the caller cannot tell which it was.
bool AIHuntingHuman::moveToSubGoal(float dt, float speed, float box) {
    M3tVectorf direction(subGoal.x - position.x, 0.0f, subGoal.z - position.z);
    // Tested before normalize, which would otherwise meet a zero vector when he stands exactly on
    // the point.
    if (isWithinBox(subGoal, box)) return false;
    direction.normalize();
    velocity = direction * (speed * dt);
    clipStepTo(velocity, position, subGoal);
    const M3tVectorf end = position + velocity;
    if (isSpaceOccupied(end.x, end.z)) return false;
    slideMove();
    return true;
}

bool AIHuntingHuman::walkToSubGoal(float dt) { return moveToSubGoal(dt, kWalkSpeed, kSubGoalWalk); }

// Side-steps are taken a little slower than the chase, 200 for a run speed of 230, and end in a
// slightly wider box than walking ones.
bool AIHuntingHuman::runToSubGoal(float dt) { return moveToSubGoal(dt, runSpeed - kSubGoalRunSlower, kSubGoalRun); }

// Counts time only on frames that refuse a step, so the two seconds are time spent blocked. The
// fourth detour without a free step in between also ends the attempt.
bool AIHuntingHuman::refusedStepGivesUp(float dt) {
    blockedTime += dt;
    return blockedTime > kGiveUpTime || detourTries >= kGiveUpDetours;
}

// Relies on obstaclePosition, so it may only follow a check that has just found an obstacle. Only
// a side-step that was found counts as a try.
void AIHuntingHuman::detourOrGiveUp(float sidestep, int detourState, int stuckState) {
    const bool firstSide = bearingTo(obstaclePosition) > kDetourSide;
    if (findSidestepPoint(subGoal, waypoint, sidestep, sideAFirst(firstSide))) {
        markSubGoalSide();
        setState(detourState, "a side-step round the way's obstacle");
        ++detourTries;
    } else {
        setState(stuckState, "no way round");
    }
}

// True means the run is still going on or has switched to another state; false means he has
// arrived or is close enough.
bool AIHuntingHuman::runToTarget(float dt) {
    turnTowards(waypoint);
    if (isWithinBox(waypoint, kTargetArrival)) return false;
    // The keep distance applies only while the target is seen. Out of sight he runs right up to
    // the waypoint, or he would stop short of a corner and never look round it.
    if (seesTarget && isWithinBox(targetPosition, float(keepDistance))) return false;
    velocity = heading * (runSpeed * dt);
    clipStepTo(velocity, position, waypoint);
    const M3tVectorf end = position + velocity;
    if (isBlockedByHuman(end.x, end.z)) {
        // The first refusal starts the clock and goes straight to a detour. blocked stays set
        // until a step succeeds, so a refusal after returning from the detour adds to the same
        // attempt.
        if (!blocked) {
            blocked = 1;
            blockedTime = 0.0f;
        } else if (refusedStepGivesUp(dt)) {
            setState(STATE_RUN_BLOCKED, "blocked too long");
            // Cleared so that the next run has its full number of detours again.
            detourTries = 0;
            return true;
        }
        detourOrGiveUp(kRunSidestep, STATE_RUN_DETOUR, STATE_RUN_BLOCKED);
        return true;
    }
    // Characters are run round, but the player is pushed aside and does not stop the chase.
    if (isBlockedByPlayer(end.x, end.z)) pushPlayer(position.x, position.y, position.z, runSpeed, dt);
    slideMove();
    blocked = 0;
    detourTries = 0;
    return true;
}

// Built like runToTarget, but whatever findObstacle reports is walked round, nobody is pushed, and
// seeing the target does not end the walk early.
bool AIHuntingHuman::walkToDestination(float dt, float box) {
    turnTowards(waypoint);
    if (isWithinBox(waypoint, box)) return false;
    velocity = heading * (kWalkSpeed * dt);
    const M3tVectorf end = position + velocity;
    if (findObstacle(end.x, end.z)) {
        if (!blocked) {
            blocked = 1;
            blockedTime = 0.0f;
            detourTries = 0;
        } else if (refusedStepGivesUp(dt)) {
            setState(STATE_WALK_BLOCKED, "blocked too long");
            return true;
        }
        detourOrGiveUp(kSidestep, STATE_WALK_DETOUR, STATE_WALK_BLOCKED);
        return true;
    }
    slideMove();
    blocked = 0;
    detourTries = 0;
    return true;
}

bool AIHuntingHuman::walkRouteStep(float dt) { return walkThroughStep(dt); }

bool AIHuntingHuman::fleeRouteStep(float dt) {
    // The flight runs at the route speed, whatever the chase speed is now.
    const float chaseSpeed = runSpeed;
    runSpeed = baseRunSpeed;
    const bool result = fleeStep(dt);
    runSpeed = chaseSpeed;
    return result;
}

// ---- the shot ------------------------------------------------------------------------------------

float AIHuntingHuman::groundDistance(float x1, float z1, float x2, float z2) {
    return std::sqrt(groundDistanceSquared(x1, z1, x2, z2));
}

// Clips the ray to the square's extent on each axis and asks whether the two spans overlap. From
// (0, 0) along (1, 0.1), a point at (100, 5) gives 90 to 110 and -50 to 150, a hit; at (100, 25)
// the second span is 150 to 350, a miss. Starting the span at 0 rules out points behind.
bool AIHuntingHuman::inLineOfFire(const M3tVectorf& point, float dx, float dz, float levelStop) const {
    // The forward ray against the square, one axis at a time.
    float tMin = 0.0f, tMax = kNoHit;
    const float origin[2] = {position.x, position.z}, direction[2] = {dx, dz}, centre[2] = {point.x, point.z};
    for (int i = 0; i < 2; ++i) {
        const float lo = centre[i] - kHitSquare, hi = centre[i] + kHitSquare;
        // A ray parallel to this axis never enters or leaves the span, and dividing by zero must
        // be avoided: it passes only if it starts inside.
        if (direction[i] == 0.0f) {
            if (origin[i] < lo || origin[i] > hi) return false;
            continue;
        }
        float t1 = (lo - origin[i]) / direction[i], t2 = (hi - origin[i]) / direction[i];
        // A negative direction meets the far edge first.
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
    }
    // The wall must lie beyond the mark's centre. Both sides are squared distances.
    return levelStop > groundDistanceSquared(position, point);
}

// False means the shot was held because clearShot found somebody else in the way: blocker names
// him, or is null for the player. A miss still returns true. rounds is not touched, so spending
// ammunition is left to the caller.
bool AIHuntingHuman::shoot(int accuracy, int penalty, bool isPistol, bool clearShot) {
    const bool targetMoves = huntingPlayer ? gPlayerMoving != 0 : target && target->isMoving();
    int a = targetMoves ? std::max(accuracy - penalty, 0) : accuracy;
    if (!gHuntersDaylight) a -= 20;
    // Above 100 the spread's divisor would reach zero.
    a = std::clamp(a, 0, 100);

    const float fx = body ? body->m[0] : heading.x;
    const float fz = body ? body->m[2] : heading.z;
    // The spread shrinks as accuracy grows. At 60 the remainder is 0 to 40 less 20, so each
    // component shifts by up to 0.06; at 100 the remainder is always 0 and the shot goes exactly
    // along the facing.
    const int h = (100 - a) / 2;
    const float dx = fx + float(pf::rand() % (101 - a) - h) * kShotStep;
    const float dz = fz + float(pf::rand() % (101 - a) - h) * kShotStep;

    const float reach = isPistol ? kPistolReach : kRifleReach;
    float levelStop = kNoHit * kNoHit;
    if (level) {
        // The ray is level, with no height aimed at; its end tells how far the shot carries before
        // a wall.
        level->traceRay(position, position + M3tVectorf(dx * kShotLength, 0.0f, dz * kShotLength));
        levelStop = groundDistanceSquared(position, level->trace.end);
    }

    float best = kNoHit;
    bool playerIsHit = false;
    AIHuman* hit = nullptr;
    // The dead player is no longer a mark: his fall and message must not replay.
    if (!gPlayerDead && isWithinBox(gPlayerPos, reach) && inLineOfFire(gPlayerPos, dx, dz, levelStop)) {
        playerIsHit = true;
        best = float(int(groundDistanceSquared(position, gPlayerPos)));
    }
    // Characters listed under another district are not considered, even when they stand just
    // across the border.
    HumanList* lists[2] = {ownDistrictList(), roamingList};
    for (HumanList* list : lists) {
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            AIHuman* other = (*list)[i];
            if (!other || other == this) continue;
            // Called for everyone in the lists, before the line test, because this is also how
            // they learn of the shot; moved below it, only those in the line would hear. It
            // happens even if the shot is then held.
            if (!other->hearShot(position, isPistol, this)) continue;
            if (!inLineOfFire(other->position, dx, dz, levelStop)) continue;
            const float d = groundDistanceSquared(position, other->position);
            // The nearest mark takes the bullet, so a character standing before the player
            // replaces him.
            if ((!playerIsHit && !hit) || d < best) {
                hit = other;
                playerIsHit = false;
                best = d;
            }
        }
    }

    if (playerIsHit) {
        if (clearShot && !huntingPlayer) {
            blocker = nullptr;
            return false;
        }
        playerHit(position, isPistol);
    } else if (hit) {
        // While the player is hunted target is null, so any character in front counts as being in
        // the way.
        if (clearShot && hit != target) {
            blocker = hit;
            return false;
        }
        hit->onHit(position, isPistol, this);
    }

    // Reached by hits and misses alike, but not by a held shot, which has already returned.
    if (muzzleFlash) {
        M3tMatrixf tag;
        if (body && body->tagMatrix(isPistol ? "tag_gun" : "tag_rifle", tag)) {
            M3tVectorf along(tag.m[0], tag.m[1], tag.m[2]);
            // The tag may carry a scale; normalizing keeps the flash exactly kFlashOffset ahead of
            // it.
            along.normalize();
            muzzleFlash->copyFrom(tag);
            muzzleFlash->m[12] += along.x * kFlashOffset;
            muzzleFlash->m[13] += along.y * kFlashOffset;
            muzzleFlash->m[14] += along.z * kFlashOffset;
        }
        muzzleFlash->visible = 1;
        muzzleFlash->restart();
    }
    return true;
}
