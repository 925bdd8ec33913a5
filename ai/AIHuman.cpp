/*
 * Moves a town character on foot and works out what being shot does to him. Places queued in route
 * become the waypoint one at a time, routeStep walks or runs straight at it, and a refused step
 * leads to a detour state in which detourStep goes round by way of subGoal, or to a blocked state.
 * Hits become damage, cries, police reports and state changes, while planFleeRoute picks a start
 * and a goal away from fleeFromPosition. Senses and obstacle checks go through the character's own
 * district list and the roaming list. Several operations here are empty or return nothing.
 * Position and the body's matrix must move together, so changes of place go through moveTo.
 */
#include "ai/AIHuman.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "ai/AITownCharacters.h"
#include "core/Dice.h"
#include "core/M3tMath.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/SpotGroup.h"
#include "town/TownGraph.h"
#include "town/WorldEvents.h"
#include "world/GLBot.h"
#include "world/GLBsp.h"

namespace {

constexpr StateName kHumanStates[] = {
    {AIHuman::STATE_WALK, "walk"},
    {AIHuman::STATE_DETOUR, "detour"},
    {AIHuman::STATE_BLOCKED, "blocked"},
    {AIHuman::STATE_FLEE, "flee"},
    {AIHuman::STATE_FLEE_DETOUR, "flee detour"},
    {AIHuman::STATE_FLEE_BLOCKED, "flee blocked"},
    {AIHuman::STATE_HOME, "home"},
    {AIHuman::STATE_PUB_SEAT, "pub seat"},
    {AIHuman::STATE_GIVE_WAY, "give way"},
    {AIHuman::STATE_DYING, "dying"},
    {AIHuman::STATE_DEAD, "dead"},
};

// Half-widths of the square searched for a witness when someone is killed: the narrower one is
// used when the player fired, the wider one when another character did.
constexpr float kWitnessOfPlayer = 1500.0f;
constexpr float kWitnessOfCharacter = 3000.0f;
constexpr float kReportNear = 3000.0f;
// Compared with the damage of one hit, not with the health left. By the damage table a pistol
// reaches 85 only in its nearest band (70 to 130), while a rifle can do so at any distance.
constexpr int kHeavyHit = 85;
constexpr int kHeavyKill = 110;
// In radians: an obstacle whose bearing is above this makes routeStep ask for the first side when
// it looks for a side-step.
constexpr float kDetourSide = 0.2f;
// Side-steps allowed for one blockage. The first refused step starts the count at 0 and each
// side-step adds one, so the sixth refusal finds 5 and gives up.
constexpr int kDetourLimit = 5;
// Redraws of a flight cell before the character hides where it is.
constexpr int kFleeTries = 64;

// The town's records ask the characters through this: filled before main, so
// before any character exists.
[[maybe_unused]] const bool kTownAsksCharacters = (setTownCharacters(&aiTownCharacters()), true);

// Draxo derives AIHuman alone, so both pointers name the same object.
bool isAntagonist(const AIHuman* shooter) {
    // The null test matters: a shot by the player comes with no shooter, and without the test it
    // would match an antagonist pointer that is null as well.
    return shooter && static_cast<const void*>(shooter) == static_cast<const void*>(gAntagonist);
}

}  // namespace

// The row count is taken from the array, so a state added to kHumanStates needs no second edit
// here.
const StateTable AIHuman::kStateTable = {"AIHuman", kHumanStates, int(std::size(kHumanStates)), nullptr};

// ---- construction -------------------------------------------------------------

void AIHuman::initDefaults(HumanList* const lists[kHumanLists]) {
    // A null array is allowed and leaves the pointers null, which forEachOther takes as nobody
    // else being there.
    for (int i = 0; i < kDistrictLists; ++i) districtLists[i] = lists ? lists[i] : nullptr;
    roamingList = lists ? lists[kRoamingList] : nullptr;
}

AIHuman::AIHuman() = default;

AIHuman::AIHuman(HumanList* const lists[kHumanLists]) { initDefaults(lists); }

AIHuman::AIHuman(GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row, HumanList* const lists[kHumanLists]) {
    initDefaults(lists);
    body = b;
    level = lvl;
    // strncpy writes no terminator when the name fills the space it is given, so the last byte is
    // set by hand below. Longer names are cut short.
    if (n) std::strncpy(name, n, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    district = d;
    homeColumn = column;
    homeRow = row;
    // A cell outside the grid, or one with no place, leaves him at the origin and marked unplaced,
    // and resyncWalk then passes him over.
    Place* home = cellPlace(d, column, row);
    unplaced = home ? 0 : 1;
    position.set(home ? home->x : 0.0f, kStandingHeight, home ? home->z : 0.0f);
    // Must come after position is set, since the body's translation is taken from it.
    standBodyAtPosition();
    waypoint = position;
    previousPlace = currentPlace = home;
}

// Tilts the model upright and adds the position to the translation the matrix already holds. It is
// meant for a freshly loaded body: a second call would tilt and shift it again, where moveTo sets
// the translation outright.
void AIHuman::standBodyAtPosition() {
    if (!body) return;
    // The model files stand with z up.
    body->multiplyRotation(*body, M3tRotationX<float>(-kPi / 2));
    body->m[12] += position.x;
    body->m[13] += position.y;
    body->m[14] += position.z;
    body->startAnimation(LEGS_STAND, false);
    if (body->torso) body->torso->startAnimation(TORSO_STAND, false);
}

AIHuman::~AIHuman() = default;

// ---- the base behaviour of the operations -------------------------------------

void AIHuman::update(Kob_Draxo*, float) {}
void AIHuman::onShotHeard(const M3tVectorf&, AIHuman*) {}

// Two separate answers: within kHearing he reacts to the shot, while the result tells whether he
// stands within the weapon's reach. Both are square boxes round him, and an inactive or dead
// character does neither.
bool AIHuman::hearShot(const M3tVectorf& shot, bool isPistol, AIHuman* shooter) {
    if (!active || dead) return false;
    if (isWithinBox(shot, kHearing)) onShotHeard(shot, shooter);
    return isWithinBox(shot, isPistol ? kPistolReach : kRifleReach);
}

// Applies one shot. A null shooter stands for the player. Damage and cry both depend on the
// squared ground distance, and a dead character is left alone, so a kill is counted and reported
// once at most.
void AIHuman::onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) {
    if (dead) return;
    const float d = groundDistanceSquared(position, shooterPosition);
    const int damage = damageForDistance(d, isPistol);
    sayCentred(cryFor(d, isPistol, roll100()), 2);
    health -= damage;
    // The police are sent to the shooter's position if it is close by, otherwise to the victim's
    // own.
    const M3tVectorf& where = isWithinBox(shooterPosition, kReportNear) ? shooterPosition : position;

    if (health > 0) {
        // A heavy hit makes him give way at once. If he is doing so already, only the record of
        // whom he flees is brought up to date.
        if (damage >= kHeavyHit) {
            fleeFrom = shooter;
            fleeFromPosition = shooterPosition;
            if (state != STATE_GIVE_WAY) {
                sayToPlayer("", 3);
                setState(STATE_GIVE_WAY, "wounded");
                badlyHurt = 1;
            }
        } else if (state != STATE_FLEE && state != STATE_GIVE_WAY) {
            // A light hit is treated like a shot heard, unless he is already fleeing or giving
            // way, which a new reaction would interrupt. The shooter is passed as null here, so
            // the reaction has only the position to go by.
            onShotHeard(shooterPosition, nullptr);
        }
        reportToPolice(district, shooter, where.x, where.y, where.z, 1);
        return;
    }

    // The killer is nobody's witness of his own deed.
    if (findNear(shooter ? kWitnessOfCharacter : kWitnessOfPlayer, shooter))
        reportToPolice(district, shooter, where.x, where.y, where.z, 0);
    if (damage >= kHeavyKill) badlyHurt = 1;
    sayCentred("Aaaaarrrgh!", 2);
    fleeFrom = shooter;
    fleeFromPosition = shooterPosition;
    setState(STATE_DYING, "killed");
    if (!shooter)
        countPlayerKill(district);
    else if (isAntagonist(shooter))
        countAntagonistKill(district);
    dead = 1;
}

void AIHuman::startWork() {}
void AIHuman::stopWork() {}
void AIHuman::resetToWork() {}

// Puts a living character straight onto his home place, without a walk. The route is emptied and a
// waypoint asked for, so a later routeStep finds nothing left to walk. With no home place he stays
// where he is and both place pointers become null.
void AIHuman::resetHome() {
    if (dead) return;
    setState(STATE_HOME, "sent home");
    Place* home = cellPlace(district, homeColumn, homeRow);
    if (home) moveTo(home->x, home->z);
    route.clear();
    previousPlace = currentPlace = home;
    needsWaypoint = 1;
}

// Brings a walk or flight up to date after time was skipped. Detour and blocked states count as
// the walk or flight they interrupted, and other states are left alone. A timetable walk with 500
// units left when 600 were covered ends on its last place; one with 900 left is carried on by
// walkOn, and jumps to its end only if the player could see him.
void AIHuman::resyncWalk(int walkingSeconds) {
    if (dead || unplaced) return;
    int resumed;
    if (state == STATE_WALK || state == STATE_DETOUR || state == STATE_BLOCKED)
        resumed = STATE_WALK;
    else if (state == STATE_FLEE || state == STATE_FLEE_DETOUR || state == STATE_FLEE_BLOCKED)
        resumed = STATE_FLEE;
    else
        return;
    // The town's timetable goes on through the skipped time, and a walk it
    // would have ended must not run on into hours it has no part in (the
    // evening's last walk at one in the morning). The last leg of a walk
    // that ends indoors is walked hidden, so he need not be active. A hunt
    // is not the timetable's: only the player's view brings it up to date.
    const bool timetable = resumed == STATE_WALK && !isHunter;
    const float walked = kWalkSpeed * float(walkingSeconds);
    if (!timetable || walkLeft() > walked) {
        // A walk that goes on is carried as far as the skipped time reaches.
        if (timetable && state == STATE_WALK) walkOn(walked);
        if (!active || district != gPlayerDistrict) return;
        if (!hasLineOfSight(gPlayerPos.x, gPlayerPos.y, gPlayerPos.z)) return;
    }
    // The last entry of the route is the destination. With an empty route he is already on the
    // last leg, and currentPlace is where it leads.
    if (!route.empty() && route.back()) previousPlace = currentPlace = route.back();
    if (currentPlace) moveTo(currentPlace->x, currentPlace->z);
    route.clear();
    switchState(resumed, STEP_EXIT, "the time jump ended the walk");
    needsWaypoint = 1;
}

// Length of the walk still ahead, as the sum of straight legs: first to the pending waypoint, then
// from place to place. When needsWaypoint is set the waypoint has been reached, so that leg is
// left out.
float AIHuman::walkLeft() const {
    float left = 0.0f;
    M3tVectorf from = position;
    if (!needsWaypoint) {
        left += std::sqrt(groundDistanceSquared(from, waypoint));
        from = waypoint;
    }
    for (const Place* p : route) {
        if (!p) continue;  // passed over by the walk
        left += std::sqrt(groundDistanceSquared(from.x, from.z, p->x, p->z));
        from.set(p->x, p->y, p->z);
    }
    return left;
}

// Spends the distance leg by leg and puts him on the last place it fully reaches; what is left
// over is dropped. With legs of 300, 400 and 500 and a distance of 800, 500 and then 100 remain,
// the third leg is too long, and he stands on the second place. resyncWalk calls this only when
// more walk is left than that, so the final leg stays for takeNextPlace and its hiding.
void AIHuman::walkOn(float distance) {
    M3tVectorf from = position;
    Place* reached = nullptr;
    if (!needsWaypoint) {
        const float d = std::sqrt(groundDistanceSquared(from, waypoint));
        // The waypoint itself is out of reach, or there is no place to put him on, so he stays
        // where he is.
        if (d > distance || !currentPlace) return;
        distance -= d;
        from = waypoint;
        reached = currentPlace;
    }
    while (!route.empty()) {
        Place* next = route.front();
        if (next) {
            const float d = std::sqrt(groundDistanceSquared(from.x, from.z, next->x, next->z));
            if (d > distance) break;
            distance -= d;
            from.set(next->x, next->y, next->z);
            reached = next;
        }
        route.pop_front();
    }
    if (!reached) return;
    previousPlace = currentPlace = reached;
    moveTo(reached->x, reached->z);
    needsWaypoint = 1;
}

void AIHuman::skipDays(int) {}
void AIHuman::startLeisure() {}
void AIHuman::endLeisure() {}
void AIHuman::onHoursPassed(int) {}
void AIHuman::setDaylight(bool) {}
void AIHuman::askToMove() {}
void AIHuman::turnOnPlayer() {}
void AIHuman::onAlarm(const M3tVectorf&, AIHuman*) {}
AIHuman* AIHuman::getTarget() { return nullptr; }

// Accepts for any living character and returns true, which tells isBlockedByHuman that the way is
// free. The asker becomes the one to move away from.
bool AIHuman::giveWay(AIHuman* asker) {
    if (dead || !asker) return false;
    fleeFrom = asker;
    fleeFromPosition = asker->position;
    setState(STATE_GIVE_WAY, "asked to give way");
    // Marked after the state change, so that the sides fit the waypoint and position as they stand
    // then.
    markWaypointSide();
    return true;
}

bool AIHuman::hasLoot() { return state == STATE_DEAD && money >= 1; }

// Empties the purse as it reads it, so a second call yields nothing and hasLoot turns false.
int AIHuman::takeMoney() {
    const int taken = money;
    money = 0;
    return taken;
}

int AIHuman::takeWeapon() { return 0; }
int AIHuman::takeAmmo() { return 0; }
AIHuman* AIHuman::getPartner() { return nullptr; }
void AIHuman::onThreatened(AIHuman*) {}
void AIHuman::onPoliceDispatched() {}
void AIHuman::attackPlayer() {}

// ---- state, places, bearings ----------------------------------------------------

void AIHuman::restoreState(const char* reason) {
    // A seat taken once is not taken again.
    if (savedState == STATE_PUB_SEAT)
        resumeState(savedState, reason);
    else
        setState(savedState, reason);
}

void AIHuman::districtFromPosition() { district = districtAt(position.x, position.z); }

Place* AIHuman::cellPlace(int d, int column, int row, int kind) {
    // The range check lets callers pass computed or random cells: anything outside the grid gives
    // null, the same answer as an empty cell. Note that the grid is indexed by row before column.
    if (d < 0 || d >= kDistrictCount || column < 0 || column >= kCellsPerSide || row < 0 || row >= kCellsPerSide ||
        kind < 0 || kind >= kPlaceCellKinds)
        return nullptr;
    return gCellGrid[d][row][column][kind];
}

bool AIHuman::areWithinBox(float x1, float z1, float x2, float z2, float r) {
    // A square, not a circle, and the edge itself is outside. Points 900 apart on both axes lie
    // within a box of 1000 although they are about 1273 apart.
    return std::fabs(x1 - x2) < r && std::fabs(z1 - z2) < r;
}

float AIHuman::placeDistanceSquared(const Place* a, const Place* b) {
    // Returns the square of the distance, so compare it with squared limits. Both places must be
    // non-null.
    return groundDistanceSquared(a->x, a->z, b->x, b->z);
}

// Angle on the ground from a to b, positive when turning from the x axis toward the z axis: a =
// (1, 0) and b = (0, 1) in x and z give +π/2, and swapping them gives -π/2. A vector with no
// ground length gives 0.
float AIHuman::signedAngleBetween(const M3tVectorf& a, const M3tVectorf& b) {
    const float la = std::sqrt(a.x * a.x + a.z * a.z), lb = std::sqrt(b.x * b.x + b.z * b.z);
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    float c = (a.x * b.x + a.z * b.z) / (la * lb);
    // Rounding can push the cosine just past 1 for parallel vectors, and acos would then return
    // NaN.
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    const float angle = std::acos(c);
    return b.z * a.x > b.x * a.z ? angle : -angle;
}

float AIHuman::bearingTo(const M3tVectorf& point) const {
    float dx = point.x - position.x, dz = point.z - position.z;
    const float lengthSquared = dx * dx + dz * dz;
    // A point practically on the character has no direction, so it counts as straight ahead.
    if (lengthSquared <= 0.001f * 0.001f) return 0.0f;
    // The body's first axis is its facing direction; without a body the stored heading serves
    // instead.
    const float fx = body ? body->m[0] : heading.x;
    const float fz = body ? body->m[2] : heading.z;
    return std::atan2(dz, dx) - std::atan2(fz, fx);
}

float AIHuman::absBearingTo(const M3tVectorf& point) const {
    float a = std::fabs(bearingTo(point));
    if (a > 6.26f) a -= 6.26f;
    return a;
}

// Sets heading to a unit vector on the ground, which the movement code multiplies by speed and
// time to get a step. A point exactly on him leaves heading and body as they were.
void AIHuman::turnTowards(const M3tVectorf& point) {
    M3tVectorf direction(point.x - position.x, 0.0f, point.z - position.z);
    if (direction.x == 0.0f && direction.z == 0.0f) return;
    direction.normalize();
    heading = direction;
    if (!body) return;
    // Face the heading outright, so that no turn can leave the body off it.
    const float t0 = body->m[12], t1 = body->m[13], t2 = body->m[14];
    M3tMatrixf facing;
    facing.setProduct(M3tRotationX<float>(-kPi / 2), M3tRotationY<float>(std::atan2(-heading.z, heading.x)));
    body->copyFrom(facing);
    body->m[12] = t0, body->m[13] = t1, body->m[14] = t2;
}

// Sets the ground position only; the height stays as it was. The body is given the same
// coordinates, which keeps what is drawn and what the obstacle checks use together.
void AIHuman::moveTo(float x, float z) {
    position.x = x;
    position.z = z;
    if (!body) return;
    body->m[12] = position.x;
    body->m[13] = position.y;
    body->m[14] = position.z;
}

HumanList* AIHuman::ownDistrictList() const {
    return district >= 0 && district < kDistrictLists ? districtLists[district] : nullptr;
}

template <class Visit>
bool AIHuman::forEachOther(Visit visit) const {
    // Both lists are searched, the district's own first. The visitor returns true to stop, and
    // that is also the result. Inactive and dead characters are skipped, so someone walking hidden
    // blocks nobody and a corpse can be walked over.
    HumanList* lists[2] = {ownDistrictList(), roamingList};
    for (HumanList* list : lists) {
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            AIHuman* other = (*list)[i];
            if (!other || other == this || !other->active || other->dead) continue;
            if (visit(other)) return true;
        }
    }
    return false;
}

// Returns the first match in list order, which need not be the nearest one.
AIHuman* AIHuman::findNear(float box, const AIHuman* besides) const {
    AIHuman* found = nullptr;
    forEachOther([&](AIHuman* other) {
        if (other == besides || !isWithinBox(other->position, box)) return false;
        found = other;
        return true;
    });
    return found;
}

void AIHuman::showBody() {
    // A corpse stays visible even when its character is no longer active.
    if (body) body->visible = active || dead;
}

// ---- speech ---------------------------------------------------------------------

bool AIHuman::sayToPlayer(const char* text, int seconds) {
    // Nothing is said when the player is out of hearing, and the false result tells the caller so.
    if (!isWithinBox(gPlayerPos, kHearing)) return false;
    say(text, seconds);
    gSpeakerKind = 0;
    return true;
}

bool AIHuman::sayCentred(const char* text, int seconds) {
    char line[kHudLineLength + 1];
    centredLine(text, line, sizeof line);
    return sayToPlayer(line, seconds);
}

bool AIHuman::sayCentred(const char* first, const char* second, int seconds) {
    char a[kHudLineLength + 1], b[kHudLineLength + 1];
    centredLine(first, a, sizeof a);
    centredLine(second, b, sizeof b);
    return sayTwoLinesToPlayer(a, b, seconds);
}

bool AIHuman::sayTwoLinesToPlayer(const char* line1, const char* line2, int seconds) {
    if (!isWithinBox(gPlayerPos, kHearing)) return false;
    say2(line1, line2, seconds);
    gSpeakerKind = 0;
    return true;
}

// Pads both sides with half the missing width, rounded down: a text 5 characters short of the row
// gets 2 spaces on each side. Longer text gets no padding and is cut at size - 1, so the result is
// terminated whenever size is positive. Null is treated as empty text.
void AIHuman::centredLine(const char* text, char* out, int size) {
    if (size <= 0) return;
    if (!text) text = "";
    const int length = int(std::strlen(text));
    const int pad = length < kSpeechRow ? (kSpeechRow - length) / 2 : 0;
    int n = 0;
    for (int i = 0; i < pad && n < size - 1; ++i) out[n++] = ' ';
    for (int i = 0; i < length && n < size - 1; ++i) out[n++] = text[i];
    for (int i = 0; i < pad && n < size - 1; ++i) out[n++] = ' ';
    out[n] = '\0';
}

// ---- senses -----------------------------------------------------------------------

bool AIHuman::hasLineOfSight(float x, float y, float z) const {
    return hasLineOfSightBetween(position.x, position.y, position.z, x, y, z);
}

bool AIHuman::hasLineOfSightBetween(float x1, float y1, float z1, float x2, float, float z2) const {
    // With no level loaded nothing can hide anything, so the view counts as clear. The height of
    // the far point plays no part.
    return !level || isGroundLineClear(*level, x1, y1, z1, x2, z2);
}

// The distance is squared: the bands end at 100, about 447 and about 1414 units. The roll adds 0
// to width - 1 to the base, so a pistol within 100 units does 70 to 130 and a rifle 140 to 260.
int AIHuman::damageForDistance(float d, bool isPistol) {
    struct Band {
        int base, width;
    };
    // Pistol, then rifle, nearest band first.
    static const Band kBands[2][4] = {{{70, 61}, {50, 21}, {40, 21}, {20, 31}},
                                      {{140, 121}, {100, 41}, {80, 41}, {40, 61}}};
    const int band = d < 10000.0f ? 0 : d < 200000.0f ? 1 : d < 2000000.0f ? 2 : 3;
    const Band& b = kBands[isPistol ? 0 : 1][band];
    return pf::rand() % b.width + b.base;
}

// The distance is squared here too, but the bands are not those of the damage table: the pistol's
// middle band ends at 1000 units. r is a percentage roll that picks the line within a band.
const char* AIHuman::cryFor(float d, bool isPistol, int r) {
    if (isPistol) {
        if (d < 200000.0f)
            return r < 60 ? "Aaaaaa!   Please don't kill me!" : "Aaaaaargh!  Why are you doing this to me?";
        if (d < 1000000.0f) {
            if (r < 25) return "Aaaaaah..  Oh no..!";
            if (r < 50) return "Aaaaaa!   Somebody call the police!";
            if (r < 75) return "Aaaaaa!   Some mad man is shooting!";
            return "Aaaaaa!    Somebody stop this guy!";
        }
        if (r < 30) return "Aaaaa!  Someone is shooting at me!";
        if (r < 60) return "Aaaaa!  Why is this happening to me?";
        return "Aaaaaaaa!";
    }
    if (d < 200000.0f) return "Aaaaarrgh...!";
    if (d < 2000000.0f) {
        if (r < 30) return "Aaaaarrghhh!  Oh God...";
        if (r < 60) return "Aaaaarrghh!  Jesus he's killing me!";
        if (r < 80) return "Aaaaaarrghh!   Somebody call the police!";
        return "Aaaaaaarrghh!    Somebody stop this guy!";
    }
    if (r < 30) return "Aaaaa! Somebody help me please!";
    if (r < 60) return "Aaaaaaaa!   What's happening to me?";
    return "Aaaaa! Someone just shot me!";
}

// ---- walking ----------------------------------------------------------------------

struct AIHuman::Gait {
    bool fleeing;
    float limit;       // seconds of refused steps before giving up
    int detourState;   // 1 or 4
    int blockedState;  // 2 or 5
    bool asksWay;      // walking: humans in the way are asked to give way, the player is pushed
};

// Remembers on which side of him the waypoint lies on each axis. It has to be called again
// whenever the waypoint is replaced, or isWaypointAhead compares with old signs and may report an
// arrival far too early.
void AIHuman::markWaypointSide() {
    waypointSide[0] = waypoint.x - position.x >= 0.0f;
    waypointSide[1] = waypoint.z - position.z >= 0.0f;
}

void AIHuman::markSubGoalSide() {
    subGoalSide[0] = subGoal.x - position.x >= 0.0f;
    subGoalSide[1] = subGoal.z - position.z >= 0.0f;
}

namespace {
// Ahead while the marked axis keeps its sign; within 10 on both axes it is reached.
bool stillAhead(const M3tVectorf& goal, const M3tVectorf& from, const uint8_t side[2]) {
    // The sign test catches a long step that leaps over the arrival box. With the goal 50 ahead in
    // x, a step that leaves it 12 behind flips the sign and counts as arrival, although 12 is
    // outside the box. The z axis is consulted only once x is within the box.
    const float dx = goal.x - from.x, dz = goal.z - from.z;
    if (std::fabs(dx) >= AIHuman::kArrival) return (dx >= 0.0f) == (side[0] != 0);
    if (std::fabs(dz) < AIHuman::kArrival) return false;
    return (dz >= 0.0f) == (side[1] != 0);
}
}  // namespace

bool AIHuman::isWaypointAhead() const { return stillAhead(waypoint, position, waypointSide); }
bool AIHuman::isSubGoalAhead() const { return stillAhead(subGoal, position, subGoalSide); }

namespace {
bool withinEdgeBox(const M3tVectorf& p, float x, float z, float b) {
    // The edge counts as inside here, unlike in areWithinBox.
    return std::fabs(p.x - x) <= b && std::fabs(p.z - z) <= b;
}
}  // namespace

bool AIHuman::isInFront(const M3tVectorf& point, float halfAngle) const {
    const float dx = point.x - position.x, dz = point.z - position.z;
    // A point on his own spot is not in front, so two characters standing on top of each other can
    // still walk apart.
    if (dx * dx + dz * dz <= 0.001f * 0.001f) return false;
    return absBearingTo(point) < halfAngle;
}

// The box is laid round the end of the planned step, but the angle is taken from where he stands
// now. That lets him walk away from a player who is close behind him.
bool AIHuman::isBlockedByPlayer(float x, float z) const {
    return active && !gPlayerDead && withinEdgeBox(gPlayerPos, x, z, playerBox) &&
           isInFront(gPlayerPos, playerFrontAngle);
}

// Looks for what stands in the way without asking anyone to move, the player first. When it is the
// player, obstacle keeps its earlier value, so obstacleIsPlayer must be read before it. A hidden
// walker meets no obstacle.
bool AIHuman::findObstacle(float x, float z) {
    if (!active) return false;
    if (isBlockedByPlayer(x, z)) {
        obstaclePosition = gPlayerPos;
        obstacleIsPlayer = 1;
        return true;
    }
    return forEachOther([&](AIHuman* other) {
        if (!withinEdgeBox(other->position, x, z, playerBox) || !isInFront(other->position, humanFrontAngle))
            return false;
        obstaclePosition = other->position;
        obstacleIsPlayer = 0;
        obstacle = other;
        return true;
    });
}

// Tests all round with no regard to facing, because a side-step moves toward subGoal while the
// body faces the waypoint.
bool AIHuman::isSpaceOccupied(float x, float z) const {
    if (!gPlayerDead && withinEdgeBox(gPlayerPos, x, z, personalBox)) return true;
    return forEachOther([&](AIHuman* other) { return withinEdgeBox(other->position, x, z, personalBox); });
}

// Used when the waypoint cannot be reached in a straight line from where the side-step left him.
// chooseSidestep may have moved the waypoint on to the following place, while currentPlace is
// still the one skipped, so he goes back to that.
void AIHuman::giveUpSidestep() {
    if (!currentPlace || hasLineOfSight(waypoint.x, waypoint.y, waypoint.z)) return;
    waypoint.set(currentPlace->x, currentPlace->y, currentPlace->z);
    markWaypointSide();
    turnTowards(waypoint);
}

// Asks each character in the way to give way. One who agrees no longer counts, even though he has
// not moved yet; the first who refuses becomes the obstacle. The player is not tested, since
// routeStep pushes him in the gaits that use this.
bool AIHuman::isBlockedByHuman(float x, float z) {
    if (!active) return false;
    return forEachOther([&](AIHuman* other) {
        if (!withinEdgeBox(other->position, x, z, playerBox) || !isInFront(other->position, humanFrontAngle))
            return false;
        if (other->giveWay(this)) {
            char line[100];
            centredLine("Sorry!", line, sizeof line);
            sayToPlayer(line, 1);
            return false;
        }
        obstaclePosition = other->position;
        obstacle = other;
        obstacleIsPlayer = 0;
        return true;
    });
}

bool AIHuman::takeNextPlace(uint8_t hideAtEnd) {
    // A missing entry is passed over.
    while (!route.empty() && !route.front()) route.pop_front();
    if (route.empty()) return false;
    // currentPlace is the place he is heading for, not the one he stands on; that one becomes
    // previousPlace. planFleeRoute chooses between the two.
    previousPlace = currentPlace;
    currentPlace = route.front();
    route.pop_front();
    // Taking the last place switches him off at once, so the final leg is walked unseen and
    // without obstacle checks.
    if (hideAtEnd && route.empty()) active = 0;
    waypoint.set(currentPlace->x, currentPlace->y, currentPlace->z);
    markWaypointSide();
    turnTowards(waypoint);
    needsWaypoint = 0;
    return true;
}

// One frame along the route. False means the route is used up; true means the frame was dealt
// with, even if it only took a place or changed state, so callers must not read it as movement.
// Reaching a waypoint, taking the next place and stepping toward it happen in separate calls.
bool AIHuman::routeStep(float dt, const Gait& gait) {
    if (needsWaypoint) {
        if (takeNextPlace(gait.fleeing ? hideAtFleeEnd : hideAtRouteEnd)) return true;
        // A hunter's run ends on its last place (a pub, his house), not in
        // the arrival box about it, nor a step past it in the wall: his step
        // onto a place never passes it, and the last few units are walked.
        if (isHunter && currentPlace && isWithinBox(M3tVectorf(currentPlace->x, 0.0f, currentPlace->z), kArrival))
            moveTo(currentPlace->x, currentPlace->z);
        return false;
    }
    if (!isWaypointAhead()) {
        needsWaypoint = 1;
        return true;
    }
    // A hunter's step heads for its waypoint, whatever turned him since he
    // took it: a shot heard that he could neither see nor follow leaves him
    // facing the shooter, and a walk along that facing goes through walls.
    if (isHunter) turnTowards(waypoint);
    // velocity is this frame's displacement, already multiplied by dt, not a speed.
    velocity = heading * ((gait.fleeing ? runSpeed : kWalkSpeed) * dt);
    if (isHunter) {
        const float dx = waypoint.x - position.x, dz = waypoint.z - position.z;
        if (velocity.x * velocity.x + velocity.z * velocity.z >= dx * dx + dz * dz) velocity.set(dx, 0.0f, dz);
    }
    const M3tVectorf end = position + velocity;
    // Besides answering, this records the obstacle's position, which the choice of side below
    // depends on. With an asking gait it may also set others to give way.
    if (isStepRefused(gait.fleeing, gait.fleeing || gait.asksWay, end.x, end.z)) {
        // blocked stays set from the first refused step until a step succeeds, so time and
        // side-steps add up over several detours round the same obstacle. detourStep adds its own
        // time to the same clock.
        if (blocked) {
            blockedTime += dt;
            if (blockedTime > gait.limit || detourTries >= kDetourLimit) {
                setState(gait.blockedState, "blocked too long");
                return true;
            }
        } else {
            blocked = 1;
            blockedTime = 0.0f;
            detourTries = 0;
        }
        if (!chooseSidestep(gait.fleeing, bearingTo(obstaclePosition) > kDetourSide)) {
            setState(gait.blockedState, "no way round");
            return true;
        }
        // The side is marked before the detour starts, as detourStep uses it to tell when subGoal
        // has been reached.
        markSubGoalSide();
        setState(gait.detourState, "a side-step round the way's obstacle");
        ++detourTries;
        return true;
    }
    // In these gaits the player does not refuse the step but is pushed out of the way before the
    // character moves. A plain walk never gets here with the player in front, because findObstacle
    // has already refused it.
    if ((gait.fleeing || gait.asksWay) && isBlockedByPlayer(end.x, end.z))
        pushPlayer(position.x, position.y, position.z, gait.fleeing ? runSpeed : kWalkSpeed, dt);
    moveTo(end.x, end.z);
    blocked = 0;
    return true;
}

bool AIHuman::isStepRefused(bool, bool asksWay, float x, float z) {
    return asksWay ? isBlockedByHuman(x, z) : findObstacle(x, z);
}

// Tries first to go round toward the next place and, failing that, toward the current waypoint. In
// the first case the next place stays in the route: it is taken again on arrival and passed at
// once, since he already stands there.
bool AIHuman::chooseSidestep(bool, bool firstSide) {
    Place* next = nullptr;
    for (Place* p : route)
        if (p) {
            next = p;
            break;
        }
    if (next) {
        const M3tVectorf nextPoint(next->x, 0.0f, next->z);
        // Round the obstacle toward the next place, skipping the current waypoint.
        if (findSidestepPoint(subGoal, nextPoint, kSidestep, sideAFirst(firstSide))) {
            waypoint = nextPoint;
            return true;
        }
    }
    return findSidestepPoint(subGoal, waypoint, kSidestep, sideAFirst(firstSide));
}

bool AIHuman::sidestepMove() {
    // Uses the velocity set by detourStep, which has checked that the space is free beforehand.
    moveTo(position.x + velocity.x, position.z + velocity.z);
    return true;
}

// One frame of a side-step: he slides toward subGoal while facing the waypoint. False means
// subGoal is reached, with the waypoint's side marked anew because he has moved off the old line.
bool AIHuman::detourStep(float dt, const Gait& gait) {
    M3tVectorf direction(subGoal.x - position.x, 0.0f, subGoal.z - position.z);
    direction.normalize();
    blockedTime += dt;
    turnTowards(waypoint);
    if (!isSubGoalAhead()) {
        markWaypointSide();
        return false;
    }
    velocity = direction * ((gait.fleeing ? runSpeed : kWalkSpeed) * dt);
    if (isHunter) {
        // A hunter's side-step ends on its point, not a run's stride past it.
        const float dx = subGoal.x - position.x, dz = subGoal.z - position.z;
        if (velocity.x * velocity.x + velocity.z * velocity.z >= dx * dx + dz * dz) velocity.set(dx, 0.0f, dz);
    }
    const M3tVectorf end = position + velocity;
    // If someone stands there he waits where he is, and only once the blockage has lasted past the
    // gait's limit does he go over to the blocked state.
    const bool moved = !isSpaceOccupied(end.x, end.z) && sidestepMove();
    if (!moved && blockedTime > gait.limit) {
        // Bounded whether or not a refused step started the detour.
        markWaypointSide();
        setState(gait.blockedState, "the side-step made no headway");
    }
    return true;
}

// A walker puts up with two seconds of blockage, a fleeing character with one. The asking flag is
// false for flight only in form: routeStep treats fleeing as asking.
const AIHuman::Gait AIHuman::kWalking = {false, 2.0f, STATE_DETOUR, STATE_BLOCKED, false};
const AIHuman::Gait AIHuman::kFleeing = {true, 1.0f, STATE_FLEE_DETOUR, STATE_FLEE_BLOCKED, false};
const AIHuman::Gait AIHuman::kWalkingThrough = {false, 2.0f, STATE_DETOUR, STATE_BLOCKED, true};

bool AIHuman::walkStep(float dt) { return routeStep(dt, kWalking); }
bool AIHuman::fleeStep(float dt) { return routeStep(dt, kFleeing); }
bool AIHuman::walkThroughStep(float dt) { return routeStep(dt, kWalkingThrough); }
bool AIHuman::walkDetourStep(float dt) { return detourStep(dt, kWalking); }
bool AIHuman::fleeDetourStep(float dt) { return detourStep(dt, kFleeing); }

// ---- side-steps -----------------------------------------------------------------------

void AIHuman::sidestepCandidates(const M3tVectorf& target, float d, M3tVectorf& a, M3tVectorf& b) const {
    const float x = position.x, y = position.y, z = position.z;
    const float ax = std::fabs(target.x - x), az = std::fabs(target.z - z);
    float da[2], db[2];  // offsets in x and z
    auto set = [&](float ax_, float az_, float bx_, float bz_) { da[0] = ax_, da[1] = az_, db[0] = bx_, db[1] = bz_; };
    if (z > target.z && az > 3 * ax)
        set(-d, 0, d, 0);
    else if (x <= target.x && ax > 3 * az)
        set(0, -d, 0, d);
    else if (z <= target.z && az > 3 * ax)
        set(d, 0, -d, 0);
    else if (x > target.x && ax > 3 * az)
        set(0, d, 0, -d);
    else if (z > target.z && x <= target.x)
        set(-d, -d, d, d);
    else if (z > target.z)
        set(-d, d, d, -d);
    else if (x <= target.x)
        set(d, -d, -d, d);
    else
        set(d, d, -d, -d);
    a.set(x + da[0], y, z + da[1]);
    b.set(x + db[0], y, z + db[1]);
}

bool AIHuman::sidestepPoint(M3tVectorf& out, const M3tVectorf& target, float distance, bool sideGiven, bool firstSide,
                            bool targetMustSee) const {
    M3tVectorf candidates[2];
    sidestepCandidates(target, distance, candidates[0], candidates[1]);
    // With no side given a coin is tossed. The other side is still tried if the first fails; if
    // both fail, out is left untouched.
    const bool aFirst = sideGiven ? firstSide : roll100() < 50;
    for (int i = 0; i < 2; ++i) {
        const M3tVectorf& c = candidates[aFirst ? i : 1 - i];
        if (!hasLineOfSight(c.x, c.y, c.z)) continue;
        // Without this a side-step could end behind a corner from which the target cannot be
        // walked to in a straight line.
        if (targetMustSee && !hasLineOfSightBetween(c.x, c.y, c.z, target.x, target.y, target.z)) continue;
        out = c;
        return true;
    }
    return false;
}

bool AIHuman::findSidestepPoint(M3tVectorf& out, const M3tVectorf& target, float distance, bool sideGiven,
                                bool firstSide) const {
    return sidestepPoint(out, target, distance, sideGiven, firstSide, true);
}

// Needs only the point itself to be in view, so it can succeed where findSidestepPoint fails, but
// the way on to the target may be closed.
bool AIHuman::findOpenSidestepPoint(M3tVectorf& out, const M3tVectorf& target, float distance, bool sideGiven,
                                    bool firstSide) const {
    return sidestepPoint(out, target, distance, sideGiven, firstSide, false);
}

// ---- flight -------------------------------------------------------------------------------

namespace {

// A column (or row) away from the threat: toward lower indices when the threat
// lies on the higher side.
int awayFrom(int from, bool threatHigher, int lo, int hi) {
    // Moves lo to hi cells down, shortened so that it stays on the grid. From 5 with 3 to 6, the
    // upper limit becomes 5 and the result lies in 0 to 2. Below 2 there is no room to move away,
    // so a cell from 0 to hi is drawn instead. from must already be on the grid, or the range of
    // the remainder could fall to zero or below.
    if (threatHigher) {
        if (from < 2) return pf::rand() % (hi + 1);
        const int kLo = std::min(lo, from), kHi = std::min(hi, from);
        return from - (kLo + pf::rand() % (kHi - kLo + 1));
    }
    // The mirror case: near the upper edge a cell is drawn from the last hi + 1, and elsewhere the
    // move upward is cut to the room left.
    if (from >= 9) return kCellsPerSide - 1 - hi + pf::rand() % (hi + 1);
    const int room = kCellsPerSide - 1 - from;
    const int kLo = std::min(lo, room), kHi = std::min(hi, room);
    return from + kLo + pf::rand() % (kHi - kLo + 1);
}

int clampCell(int i) { return i < 0 ? 0 : i >= kCellsPerSide ? kCellsPerSide - 1 : i; }

}  // namespace

// Works on fleeFromPosition, so that must be set first. Without a given start it picks one of the
// two places he is between, then draws a goal away from the threat. If there is no place to start
// from, nothing is changed.
void AIHuman::planFleeRoute(float dt, Place* start) {
    const M3tVectorf& threat = fleeFromPosition;
    // The axis on which the threat is farther away decides both the choice of start and the
    // direction of the long move.
    const bool alongX = std::fabs(threat.x - position.x) > std::fabs(threat.z - position.z);
    if (!start) {
        Place* a = previousPlace;
        Place* b = currentPlace;
        if (!a || !b) {
            start = a ? a : b;
        } else {
            const float ta = alongX ? a->x : a->z, tb = alongX ? b->x : b->z;
            const float own = alongX ? position.x : position.z, t = alongX ? threat.x : threat.z;
            // Farther from the threat: the current place wins a tie on the low side, the previous one on the high side.
            start = t > own ? (ta < tb ? a : b) : (tb > ta ? b : a);
            // The run to it is straight: one behind a wall (a side-step that
            // skipped a place leaves him off the line between the two) gives
            // way to the other.
            Place* other = start == a ? b : a;
            if (!hasLineOfSight(start->x, start->y, start->z) && hasLineOfSight(other->x, other->y, other->z))
                start = other;
        }
    }
    if (!start) return;

    Place* goal = start;
    // A start that is itself a building is shelter enough: it becomes the goal and no cell is
    // drawn.
    if (start->kind == kPlaceBuilding) {
        hideAtFleeEnd = 1;
    } else {
        goal = nullptr;
        for (int attempt = 1; attempt <= kFleeTries && !goal; ++attempt) {
            int column, row;
            // The first five draws go 3 to 6 cells along the main axis and 1 to 3 along the other,
            // away from the threat. After that any cell of the district will do, so that a corner
            // with nothing suitable does not end the search.
            if (attempt <= 5) {
                column = awayFrom(clampCell(start->column), threat.x > position.x, alongX ? 3 : 1, alongX ? 6 : 3);
                row = awayFrom(clampCell(start->row), threat.z > position.z, alongX ? 1 : 3, alongX ? 3 : 6);
            } else {
                column = pf::rand() % kCellsPerSide;
                row = pf::rand() % kCellsPerSide;
            }
            column = clampCell(column);
            row = clampCell(row);
            Place* building = cellPlace(district, column, row, kPlaceBuilding);
            // Pubs are not used to hide in. Such a cell, or one without a building, offers one of
            // its other places in the open, and he stays visible there. A cell that lacks the
            // drawn kind gives null and leads to another draw.
            if (building && !isPubCell(district, column, row)) {
                goal = building;
                hideAtFleeEnd = 1;
            } else {
                hideAtFleeEnd = 0;
                goal = cellPlace(district, column, row, 1 + pf::rand() % 5);
            }
        }
        if (!goal) {
            // Nowhere to run to: stay by the start place.
            goal = start;
            hideAtFleeEnd = 0;
        }
    }
    findRoute(start, goal);
    previousPlace = currentPlace;
    currentPlace = start;
    // He runs to the start place first; the route is taken up from there by routeStep. Clearing
    // needsWaypoint keeps this waypoint from being replaced before he gets there.
    waypoint.set(start->x, start->y, start->z);
    markWaypointSide();
    turnTowards(waypoint);
    velocity = heading * (runSpeed * dt);
    needsWaypoint = 0;
}

// ---- search records ---------------------------------------------------------------------------

int AIHuman::findNodeByPlace(const std::vector<PathNode>& records, const Place* place) {
    // A linear search that returns the first match, or -1 when the place has no record yet.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].place == place) return int(i);
    return -1;
}

// On equal cost the earlier record wins. An empty list also gives 0, so the caller must make sure
// there is at least one record before using the index.
int AIHuman::cheapestNode(const std::vector<PathNode>& records) {
    int best = 0;
    for (size_t i = 1; i < records.size(); ++i)
        if (records[i].f < records[best].f) best = int(i);
    return best;
}
