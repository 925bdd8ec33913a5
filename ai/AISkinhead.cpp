/*
 * Runs a skinhead's day and his fights as a state machine. He waits indoors, goes out to a pub
 * seat, a spot or a random place, and goes on from there. A shot, someone blocking his way or the
 * sight of his target moves him into the attack and chase states, which hand over to each other
 * until endFight sends him off again. update calls one handler per frame, and most handlers split
 * into enter, run and exit steps. Seats and slots are reserved when an outing starts, and
 * releasePlaces has to free them whenever he gives the outing up.
 */
#include "ai/AISkinhead.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ai/AIPopulation.h"
#include "core/Dice.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/Gangs.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/SpotGroup.h"
#include "town/TownGraph.h"
#include "town/WorldEvents.h"
#include "world/GLBot.h"

namespace {
constexpr StateName kSkinheadStates[] = {
    {AISkinhead::STATE_INSIDE, "inside"},     {AISkinhead::STATE_SPOT, "spot"},     {AISkinhead::STATE_CHASE, "chase"},
    {AISkinhead::STATE_SIDESTEP, "sidestep"}, {AISkinhead::STATE_ATTACK, "attack"},
};
}  // namespace

const StateTable AISkinhead::kStateTable = {"AISkinhead", kSkinheadStates, int(std::size(kSkinheadStates)),
                                            &AIHuntingHuman::kStateTable};

// One set for all skinheads, written again by each constructor: after a change of gDifficulty the
// next skinhead created retunes the living ones too. Health and money are settled per man.
int gSkinheadAccuracy = 0;
float gSkinheadAttackDistance = 0.0f;
int gSkinheadFireMin = 0, gSkinheadFireMax = 0;
float gSkinheadRange = 0.0f;

namespace {

constexpr float kStuckBox = 10.0f;
constexpr float kArrivalBox = 5.0f;
constexpr int kRandomDraws = 64;
constexpr int kUnarmedRoll = 40;  // a second roll at or below it: he left his gun at home
constexpr int kLeaveDraws = 8;    // goals drawn for a way that does not start into the one he leaves

// Whether a walk from `from` straight to `to` runs into a body at `body`: it
// lies ahead of the walk within `angle` and not beyond its end and the box.
// A body on the very point is behind, as the walk's own test has it.
bool walksInto(const M3tVectorf& from, const Place& to, const M3tVectorf& body, float angle, float box) {
    const float wx = to.x - from.x, wz = to.z - from.z, bx = body.x - from.x, bz = body.z - from.z;
    const float walk = std::sqrt(wx * wx + wz * wz), reach = std::sqrt(bx * bx + bz * bz);
    // Near-zero lengths are refused because they would divide by zero below.
    if (walk <= 0.001f || reach <= 0.001f || reach > walk + box) return false;
    // The dot product over both lengths is the cosine of the angle between walk and body, and a
    // larger cosine means a smaller angle. For a walk of (100, 0) and a body at (40, 30) it is
    // 4000 / 5000 = 0.8, inside any angle wider than about 0.64 radians.
    return (wx * bx + wz * bz) / (walk * reach) > std::cos(angle);
}

struct SkinheadTuning {
    int health, moneyAbove, moneyBase, accuracy;
    float attackDistance;
    int fireMin, fireMax;
};
constexpr SkinheadTuning kTuning[3] = {
    {150, 60, 3, 50, 300, 16, 26},
    {200, 50, 2, 60, 250, 13, 23},
    {250, 40, 1, 70, 200, 10, 20},
};

// Legs and torso together, unless the legs already play it.
void startWalking(GLBot* body, int legs, int torso) {
    // The legs decide for both: if they already play the walk, the torso is left alone and keeps
    // what it is doing.
    if (!body || body->animation == legs) return;
    body->startAnimation(legs, false);
    if (body->torso) body->torso->startAnimation(torso, false);
}

}  // namespace

AISkinhead::AISkinhead(GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row, GLEmitter* flash,
                       AIPopulation* registry, SpotGroup* group, PubRecord* const* districtPubs, int firstPub,
                       GLModel* gun, HumanList* const lists[kHumanLists])
    : AIHuntingHuman(lvl, b, n, d, column, row, flash, registry, lists),
      gunModel(gun),
      spotGroup(group),
      pubs(districtPubs),
      pubIndex(std::clamp(firstPub, 0, 2)),
      registry_(registry) {
    // Set directly, so his first update enters the stay indoors and draws how long it lasts.
    state = STATE_INSIDE;
    step = STEP_ENTER;
    const SkinheadTuning& t = kTuning[difficultyColumn(gDifficulty)];
    health = t.health;
    // In the first row a roll above 60 gives 30 to 60, in the last a roll above 40 gives 10 to 40.
    money = roll100() > t.moneyAbove ? (t.moneyBase + pf::rand() % 4) * 10 : 0;
    gSkinheadAccuracy = t.accuracy;
    gSkinheadAttackDistance = t.attackDistance;
    gSkinheadFireMin = t.fireMin;
    gSkinheadFireMax = t.fireMax;
    gSkinheadRange = gHunterSightRange;
    playerBox = 35.0f;
    if (registry) registry->addPedestrian(this);
}

// ---- called from outside ----------------------------------------------------------------

bool AISkinhead::isAntagonist(const AIHuman* other) const {
    // Draxo derives the hunter alone, so both pointers name the same object.
    return other && static_cast<const void*>(other) == static_cast<const void*>(gAntagonist);
}

void AISkinhead::hire(int hiredFrom) {
    if (dead) return;
    // Draxo's class derives AIHuman alone: the pointers name the same object.
    setTarget(static_cast<AIHuman*>(static_cast<void*>(gAntagonist)));
    // gunRolled goes with the gun: without it the next hit or blocked walk would roll, and might
    // decide that he has none.
    gunRolled = hasGun = committed = 1;
    gang = hiredFrom;
    hired = 1;
}

void AISkinhead::joinHunt() {
    if (dead || !target || !isAntagonist(target) || outing == OUTING_HUNT) return;
    // Already fighting him: the call would only break off the fight.
    if (state == STATE_CHASE || state == STATE_ATTACK || state == STATE_SIDESTEP || state == STATE_WALK_BLOCKED) return;
    // The route is planned before anything is given up, so that he keeps his seat or slot when
    // there is no way to the target.
    if (!planRouteToTarget()) return;
    releasePlaces();
    setState(STATE_WALK, "joins the hunt");
    // If the walk ends with the target unseen, updateWalk has no case for this outing and sends
    // him to a random place.
    outing = OUTING_HUNT;
    active = 1;
}

void AISkinhead::attachWeapon() {
    if (body && body->torso) body->torso->attach("tag_weapon", gunModel);
}

void AISkinhead::detachWeapon() {
    if (body && body->torso) body->torso->attach("tag_weapon", nullptr);
}

// ---- slots ---------------------------------------------------------------------------------

void AISkinhead::onShotHeard(const M3tVectorf& shot, AIHuman*) {
    // The shot is only noted here; his state does not change.
    if (!dead) fleeFromPosition = shot;
}

void AISkinhead::onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) {
    if (dead) return;
    wasHit = 1;
    const float d = groundDistanceSquared(position, shooterPosition);
    health -= damageForDistance(d, isPistol);
    // The state and the flag change here, but the fall itself is started by updateDying on a later
    // update.
    if (health <= 0) {
        sayCentred("Aaaaaaaargh...", 2);
        setState(STATE_DYING, "killed");
        dead = 1;
        // The dead hold nothing and are told nothing, from the hit on: his
        // own update may already have run this frame.
        releasePlaces();
        if (registry_) registry_->removePedestrian(this);
        // No shooter means the player fired.
        if (!shooter)
            countPlayerKill(district);
        else if (isAntagonist(shooter))
            countAntagonistKill(district);
        return;
    }
    const int r = roll100();
    // Too far off to answer. He only complains and takes no new target; a man at his seat or spot
    // with 60 health or less gives it up and walks home.
    if (!isWithinBox(shooterPosition, gSkinheadRange - 20.0f)) {
        sayCentred(r < 30 ? "Who's shooting at me?" : r < 60 ? "Shit, I'm hit!" : "Someone is shooting at me!", 2);
        if ((state == STATE_PUB_SEAT || state == STATE_SPOT) && health <= 60) {
            releasePlaces();
            walkHome();
        }
        return;
    }
    // Has to be worked out before setTarget, after which shooter and target would be the same.
    const bool other = shooter && shooter != target;
    setTarget(shooter);
    // The gun is decided the first time it matters and then stays decided until his next stay
    // indoors. A roll of 40 or less leaves him without one, and he goes home instead of fighting.
    if (!gunRolled) {
        gunRolled = 1;
        if (roll100() <= kUnarmedRoll) {
            hasGun = 0;
            if (r < 20)
                sayCentred("Aaagh! The f*** is your problem!", "I'll remember you!", 2);
            else if (r < 60)
                sayCentred("Damn, I'm going home..", "I'll catch you later!", 2);
            else
                sayCentred("F***, if I only had my gun with me...", "I'll be back!", 2);
            releasePlaces();
            // A man already on his way home keeps his walk; calling walkHome again would start it
            // over.
            if (!(state == STATE_WALK && outing == OUTING_HOME)) walkHome();
        } else {
            hasGun = 1;
            attachWeapon();
            turnTowards(targetPosition);
            setState(STATE_ATTACK, "shot at: draws his gun");
            sayCentred(r < 25   ? "Yeah? Let's do it!"
                       : r < 50 ? "Here the fun begins."
                       : r < 75 ? "Oh yeah, make my day!"
                                : "Don't start what you can't finish!",
                       2);
        }
    } else if (hasGun && state != STATE_ATTACK && state != STATE_CHASE) {
        turnTowards(targetPosition);
        setState(STATE_ATTACK, "shot at: fights back");
        attachWeapon();
        sayCentred(r < 50 ? "Again?" : "You want more?", 2);
    } else if (!gSpeechShown) {
        sayCentred(r < 40 ? "Shit!" : r < 60 ? "Damn, what an annoying prick.." : "Aaaargh!  I'll get you!", 2);
    }
    if (other) {
        sayCentred(r < 50 ? "Homie, you shooting at me?" : "What's your problem, homie?", 2);
        if (hasGun) turnTowards(targetPosition);
    }
}

void AISkinhead::resetHome() {
    if (dead) return;
    setState(STATE_INSIDE, "sent home");
    Place* home = homeCellPlace();
    if (home) moveTo(home->x, home->z);
    // The old route and waypoint belong to where he stood before. Cleared like this, his next walk
    // has to take a new waypoint from home.
    route.clear();
    previousPlace = currentPlace = home;
    needsWaypoint = 1;
    releasePlaces();
}

void AISkinhead::askToMove() {
    // Read only at the pub seat, which clears it on sitting down, so a request made elsewhere has
    // no effect.
    if (!dead) askedToMove = 1;
}

void AISkinhead::turnOnPlayer() {
    if (dead) return;
    // A null target stands for the player. His state is left alone: the chase begins when a walk
    // brings the player into view.
    setTarget(nullptr);
    gunRolled = hasGun = committed = 1;
}

bool AISkinhead::giveWay(AIHuman*) {
    if (!dead) markWaypointSide();
    return false;
}

bool AISkinhead::hasLoot() { return state == STATE_DEAD && (money >= 1 || hasGun); }

int AISkinhead::takeWeapon() {
    if (!hasGun) return 0;
    detachWeapon();
    return 1;
}

// ---- outings --------------------------------------------------------------------------------

PubRecord* AISkinhead::pub() const { return pubs ? pubs[pubIndex] : nullptr; }

void AISkinhead::releasePlaces() {
    // Only the pub at pubIndex is asked, so choosePub, which moves the index, must not run while
    // he still holds a seat.
    if (PubRecord* p = pub()) p->releaseSeatOf(this);
    if (spotGroup) spotGroup->releaseSlot(this);
}

Place* AISkinhead::homeCellPlace() const {
    Place* home = cellPlace(district, homeColumn, homeRow);
    return home ? home : homePlace;
}

Place* AISkinhead::randomGoal() const {
    if (district < 0 || district >= kDistrictCount) return currentPlace;
    // The count is held to the size of the table, so that a larger one cannot index past its end.
    const int count = std::min(gRandomDestinationCounts[district], kRandomDestinationSlots);
    if (count <= 0) return currentPlace;
    // The draws are limited because a district whose only destination is the place he stands on
    // would otherwise never yield another. When they run out, the goal is where he is.
    for (int i = 0; i < kRandomDraws; ++i) {
        const TownCell& cell = gRandomDestinations[district][pf::rand() % count];
        Place* p = cellPlace(district, cell.column, cell.row);
        if (p && p != currentPlace) return p;
    }
    return currentPlace;
}

void AISkinhead::startOuting(int kind) {
    outing = kind;
    setState(STATE_WALK, "out on an outing");
    active = 1;
}

bool AISkinhead::choosePub() {
    if (!pubs) return false;
    for (int tries = 0;; ++tries) {
        PubRecord* p = pub();
        if (p && p->nextFreeSeat != -1) return true;
        // Each pub is looked at once, beginning with the current one: from index 2 the order is 2,
        // 0, 1. On success the index rests on the pub with room, which is where goToPubSeat
        // reserves.
        if (tries == 2) return false;
        pubIndex = (pubIndex + 1) % 3;
    }
}

void AISkinhead::goToPubSeat() {
    PubRecord* p = pub();
    PubSeat* seat = p ? p->reserveSeat(this) : nullptr;
    if (!seat || !seat->place) {
        goToRandomPlace();
        return;
    }
    findRoute(currentPlace, seat->place);
    // Facing and index are kept for the arrival, when updatePubSeat turns him and marks the seat
    // by them.
    spotFacing.set(seat->facing[0], seat->facing[1], seat->facing[2]);
    seatIndex = seat->index;
    startOuting(OUTING_PUB);
}

void AISkinhead::goToSpotGroup() {
    SpotSlot* slot = spotGroup ? spotGroup->reserveSlot(this) : nullptr;
    if (!slot || !slot->place) {
        if (spotGroup) spotGroup->releaseSlot(this);
        goToRandomPlace();
        return;
    }
    findRoute(currentPlace, slot->place);
    spotFacing.set(slot->facing[0], slot->facing[1], slot->facing[2]);
    startOuting(OUTING_SPOT);
}

void AISkinhead::goToRandomPlace() {
    findRoute(currentPlace, randomGoal());
    startOuting(OUTING_RANDOM);
}

void AISkinhead::leaveToRandomPlace(const M3tVectorf* blocker) {
    releasePlaces();
    // A new walk counts its own refusals: with the old count past every
    // limit he would be blocked again at his first refused step.
    blocked = 0;
    blockedTime = 0.0f;
    detourTries = 0;
    Place* start = nullptr;
    int d = 0;
    // A chase or a side-step may have taken him off his route, so the way starts from the place
    // under his feet, and from currentPlace only when none is found.
    if (!placeAt(int(position.x), int(position.z), start, d) || !start) start = currentPlace;
    // The one he leaves neither gives way nor moves off (a spot-group mate
    // stands his 80 to 120 s): a way through him would only block him again.
    Place* head = nullptr;
    for (int i = 0; i < kLeaveDraws; ++i) {
        findRoute(start, randomGoal());
        Place* first = route.empty() ? nullptr : route.front();
        // He heads straight for the first place of the route if he can see it, otherwise for the
        // start, so that no wall lies in between.
        head = first && hasLineOfSight(first->x, first->y, first->z) ? first : start;
        // The first route that does not lead into the blocker is taken. If all eight do, the last
        // one stands; without a blocker a single draw is enough.
        if (!blocker || !head || !walksInto(position, *head, *blocker, humanFrontAngle, playerBox)) break;
    }
    if (head) currentPlace = previousPlace = head;
    takeCurrentWaypoint();
    startOuting(OUTING_RANDOM);
}

void AISkinhead::walkHome() {
    findRoute(currentPlace, homeCellPlace());
    Place* first = route.empty() ? nullptr : route.front();
    // With the first place in view he skips the way back to currentPlace; otherwise the walk
    // begins there.
    if (first && hasLineOfSight(first->x, first->y, first->z))
        currentPlace = previousPlace = first;
    else
        previousPlace = currentPlace;
    takeCurrentWaypoint();
    startOuting(OUTING_HOME);
}

void AISkinhead::faceSpot() { turnTowards(position + spotFacing); }

// ---- fire and side-steps ------------------------------------------------------------------------

void AISkinhead::fireStep(float dt) {
    shotClock += dt;
    if (shotClock <= nextShotTime) return;
    // The body is turned to the target before the shot is tried.
    aimBodyBy(*this, bearingTo(targetPosition));
    const bool clear = committed || roll100() < 50;
    if (shoot(gSkinheadAccuracy, kMovingPenalty, kPistolShot, clear)) {
        startTorso(body, TORSO_FIRE, Play::Restart);
        // The range is in tenths of a second, and the + 1 lets the upper bound be drawn: 16 and 26
        // give a pause of 1.6 to 2.6 seconds.
        nextShotTime = float(gSkinheadFireMin + pf::rand() % (gSkinheadFireMax - gSkinheadFireMin + 1)) / 10.0f;
    } else {
        // A refused shot is tried again after one second. With no blocker recorded it is the
        // player who stands in the line, so the side-step is worked out around his position.
        nextShotTime = 1.0f;
        sayCentred(!blocker ? "Move, asshole!" : blocker->isPoliceman ? "Move, cop!" : "Move, homie!", 2);
        const M3tVectorf& in = blocker ? blocker->position : gPlayerPos;
        if (findBlockedShotSidestep(*this, in)) startSidestep();
    }
    // Counted from zero after a refused shot as well. A side-step may have begun by now, so
    // callers have to check the state before they go on.
    shotClock = 0.0f;
}

void AISkinhead::startSidestep() {
    // Expects one of the side-step searches to have found the point already; this only starts the
    // walk to it.
    markSubGoalSide();
    setState(STATE_SIDESTEP, "a side-step");
}

// ---- the state machine ------------------------------------------------------------------------

void AISkinhead::update(Kob_Draxo*, float dt) {
    switch (state) {
        case STATE_INSIDE:
            updateInside();
            break;
        case STATE_WALK:
            updateWalk(dt);
            break;
        case STATE_DETOUR:
            if (step == STEP_ENTER) {
                startWalking(body, LEGS_WALK, TORSO_WALK);
                moving = 1;
                step = STEP_RUN;
            } else if (step == STEP_RUN) {
                // The state is read after the step because the step can change it. Then the
                // side-step is given up instead of being finished on its point.
                if (!walkDetourStep(dt) && state == STATE_DETOUR)
                    step = STEP_EXIT;
                else if (state != STATE_DETOUR)
                    giveUpSidestep();
            } else {
                // The side-step ends on its point, from which the waypoint was
                // seen: from a few units off the way on may cut through a wall.
                moveTo(subGoal.x, subGoal.z);
                turnTowards(waypoint);
                markWaypointSide();
                setState(STATE_WALK, "the side-step ended");
            }
            break;
        case STATE_BLOCKED:
            updateBlocked(dt);
            break;
        case STATE_PUB_SEAT:
            updatePubSeat();
            break;
        case STATE_SPOT:
            updateSpot();
            break;
        case STATE_CHASE:
            updateChase(dt);
            break;
        case STATE_SIDESTEP:
            updateSidestep(dt);
            break;
        case STATE_WALK_BLOCKED:
            updateWalkBlocked();
            break;
        case STATE_ATTACK:
            updateAttack(dt);
            break;
        case STATE_DYING:
            updateDying();
            break;
        default:
            break;
    }
}

void AISkinhead::updateInside() {
    const int64_t now = pf::wallClockSeconds();
    if (step == STEP_ENTER) {
        startLegs(body, LEGS_STAND, Play::Restart);
        startTorso(body, TORSO_IDLE, Play::Restart);
        clockNow = now;
        // In this district the wait is over at once, but the run step holds him until the showdown
        // flag is down, so he then leaves without delay.
        if (gShowdownStarted && district == 2)
            waitUntil = now;
        else if (wasHit)
            waitUntil = now + 5;
        else
            waitUntil = now + 5 + pf::rand() % 26;
        active = 0;
        // Each stay indoors settles the gun afresh: a man who was hit comes out armed, any other
        // undecided until somebody shoots at him or blocks him.
        gunRolled = hasGun = wasHit ? 1 : 0;
        moving = 0;
        releasePlaces();
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        if (now >= waitUntil && !gShowdownStarted) step = STEP_EXIT;
        return;
    }
    // The choices fall through. A roll of 50 with all pubs full still tries the spot and only then
    // a random place; a roll above 90 goes straight to the random place.
    const int r = roll100();
    if (r <= 65 && choosePub())
        goToPubSeat();
    else if (r <= 90 && spotGroup && spotGroup->nextFreeSlot != -1)
        goToSpotGroup();
    else
        goToRandomPlace();
    active = 1;
}

void AISkinhead::updateWalk(float dt) {
    if (step == STEP_ENTER) {
        startLegs(body, LEGS_WALK, Play::UnlessPlaying);
        startTorso(body, TORSO_WALK, Play::UnlessPlaying);
        // Outings home and to random places end indoors, so he may vanish there; at a pub or a
        // spot he has to stay visible.
        hideAtRouteEnd = outing == OUTING_HOME || outing == OUTING_RANDOM;
        moving = 1;
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        // The step can itself leave this state, for instance when somebody is in the way. Only a
        // walk that ended while still in it counts as an arrival.
        if (!walkRouteStep(dt) && state == STATE_WALK) step = STEP_EXIT;
        if (state != STATE_WALK) return;
        // Only an armed man looks out for his target. Sighting him cuts the walk short, and the
        // exit step tells the two endings apart by seesTarget.
        if (hasGun && hasTarget()) {
            seesTarget = canSeeTarget();
            if (seesTarget) step = STEP_EXIT;
        }
        return;
    }
    if (hasTarget() && seesTarget) {
        const int r = roll100();
        if (committed)
            sayCentred(r < 30 ? "Here you are!" : r < 60 ? "You can run but you cannot hide!" : "Here he is!", 3);
        else
            sayCentred(r < 30 ? "Hey, I remember you!" : r < 60 ? "HA HA!  It's you!" : "Here you are!", 3);
        // A seat or slot reserved for this outing is still held during the fight;
        // leaveToRandomPlace gives it back afterwards.
        setState(STATE_CHASE, "spotted the target");
        return;
    }
    switch (outing) {
        case OUTING_HOME:
        case OUTING_RANDOM:
            setState(STATE_INSIDE, "the outing ended indoors");
            break;
        case OUTING_PUB:
            setState(STATE_PUB_SEAT, "at the pub");
            break;
        case OUTING_SPOT:
            setState(STATE_SPOT, "at the spot");
            break;
        default:
            goToRandomPlace();
            break;
    }
}

void AISkinhead::updateBlocked(float dt) {
    const int64_t now = pf::wallClockSeconds();
    if (step == STEP_ENTER) {
        startLegs(body, LEGS_STAND, Play::UnlessPlaying);
        startTorso(body, TORSO_STAND, Play::UnlessPlaying);
        if (!gunRolled) {
            gunRolled = 1;
            hasGun = roll100() > kUnarmedRoll;
        }
        const int r = roll100();
        // The player and the dead count as nobody here, which keeps them from being threatened or
        // taken as a target through the pointer.
        AIHuman* other = obstacleIsPlayer || (obstacle && obstacle->dead) ? nullptr : obstacle;
        const bool someone = obstacleIsPlayer || other;
        if (!obstacleIsPlayer && isAntagonist(other) && !hired) {
            // Not hired, he will not fight this man, and without a gun he does not start on him at
            // the next sight either.
            hasGun = 0;
            sayCentred(r < 50 ? "I won't be fighting this guy" : "Sorry mate, I'll be going", 3);
            leaveToRandomPlace(&obstaclePosition);
            setState(STATE_WALK, "will not fight Draxo");
            return;
        }
        // blockedTime grows over repeated visits while he waits, tries the walk and is stopped
        // again. At 0 he just stands, at 3 he threatens, at 4.5 he waits once more, and past 5 he
        // fights if armed or leaves if not.
        if (blockedTime > 2.0f && blockedTime < 4.0f && other) {
            other->onThreatened(this);
            if (hasGun)
                sayCentred(r < 50 ? "Move, or I'll kill you!" : "Move or I'll get angry!", 3);
            else
                sayCentred(r < 50 ? "Move!" : "What's your problem?", 3);
        } else if (blockedTime > 5.0f && someone) {
            // Set even when he has no gun: he remembers whoever it was and goes for him if a later
            // outing finds him armed.
            setTarget(obstacleIsPlayer ? nullptr : other);
            if (hasGun) {
                setState(STATE_ATTACK, "turned on whoever blocked him");
                return;
            }
            leaveToRandomPlace(&obstaclePosition);
            setState(STATE_WALK, "leaves whoever blocked him");
            return;
        } else if (blockedTime > 5.0f && !hasGun) {
            sayCentred(r < 30 ? "I'll remember you!" : r < 60 ? "I'll get you later!" : "I'll be back with my gun!", 2);
            leaveToRandomPlace();
            setState(STATE_WALK, "leaves whoever blocked him");
            return;
        }
        clockNow = now;
        waitUntil = now + 2 + pf::rand() % 4;
        moving = 0;
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        blockedTime += dt;
        if (now > waitUntil) step = STEP_EXIT;
        return;
    }
    // Nothing has checked the way: the walk tries it and comes back here if it is still blocked.
    setState(STATE_WALK, "the way is clear");
}

void AISkinhead::updatePubSeat() {
    const int64_t now = pf::wallClockSeconds();
    PubRecord* p = pub();
    if (step == STEP_ENTER) {
        // A closed pub sends him to the exit step, where the reserved seat is given back and the
        // next outing chosen.
        if (!p || !p->isOpen(500)) {
            step = STEP_EXIT;
            return;
        }
        p->markSeat(seatIndex);
        clockNow = now;
        wasHit = 0;
        waitUntil = now + 40 + pf::rand() % 21;
        // The first drink comes after 5 seconds, the later ones 5 to 10 after the glass went down.
        nextAction = now + 5;
        faceSpot();
        startLegs(body, LEGS_STAND, Play::Restart);
        startTorso(body, TORSO_STAND, Play::Restart);
        drinking = 0;
        askedToMove = 0;
        moving = 0;
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        // He never leaves with the glass raised: both the end of his time and a request to move
        // wait until drinking is 0.
        if ((now >= waitUntil || askedToMove) && !drinking) {
            step = STEP_EXIT;
        } else if (p && p->isSeatFree(seatIndex) && now > nextAction) {
            if (!drinking) {
                startTorso(body, TORSO_DRINK_UP, Play::Restart);
                drinking = 1;
                nextAction = now + 1;
            } else {
                startTorso(body, TORSO_DRINK_DOWN, Play::Restart);
                drinking = 0;
                nextAction = now + 5 + pf::rand() % 6;
            }
        }
        return;
    }
    if (p) p->releaseSeatOf(this);
    // A roll of 60 or less goes to the spot if it has a free slot; anything else, a full spot
    // included, ends in a random place.
    if (roll100() <= 60 && spotGroup && spotGroup->nextFreeSlot != -1)
        goToSpotGroup();
    else
        goToRandomPlace();
}

void AISkinhead::updateSpot() {
    const int64_t now = pf::wallClockSeconds();
    if (step == STEP_ENTER) {
        clockNow = now;
        wasHit = 0;
        // He stands 80 to 120 seconds. A gesture lasts about 2 and must be over before he goes,
        // with 5 to 10 seconds between two.
        waitUntil = now + 80 + pf::rand() % 41;
        nextAction = now + 3;
        faceSpot();
        pose(LEGS_STAND, TORSO_STAND, false, Play::Restart);
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        if (now >= waitUntil && !gesturing) {
            step = STEP_EXIT;
        } else if (now >= nextAction) {
            if (!gesturing) {
                startTorso(body, TORSO_GESTURE, Play::Restart);
                gesturing = 1;
                nextAction = now + 2;
            } else {
                startTorso(body, TORSO_STAND, Play::Restart);
                gesturing = 0;
                nextAction = now + 5 + pf::rand() % 6;
            }
        }
        return;
    }
    if (spotGroup) spotGroup->releaseSlot(this);
    if (roll100() <= 70 && choosePub())
        goToPubSeat();
    else
        goToRandomPlace();
}

void AISkinhead::updateChase(float dt) {
    if (step == STEP_ENTER) {
        startWalking(body, LEGS_WALK, TORSO_WALK);
        attachWeapon();
        if (!gSpeechShown) {
            sayCentred(oneOfThree(30, "Oh do I really have to move my ass?", 70, "Come here you little bastard!",
                                  "Now he's running away..."),
                       2);
        }
        checkPositionA = checkPositionB = position;
        shotClock = 0.0f;
        // No shot falls in the first 2 seconds of a chase. updateAttack leaves both values alone,
        // so the pause runs on when one state hands over to the other.
        nextShotTime = 2.0f;
        checkTimerA = checkTimerB = 0.0;
        checkAtA = 0.3;
        checkAtB = 1.0;
        active = 1;
        moving = 1;
        step = STEP_RUN;
        // A hired man who starts after the antagonist brings his gang along.
        if (hired && isAntagonist(target)) {
            sendGangAfterAntagonist(homeDistrict, gang);
            if (!gSpeechShown && (district == 2 || district == 3)) {
                ::say(district == 2 ? "(Skinhead on the phone) 'We're attacking Draxo in his own district!'"
                                    : "(Skinhead on the phone) 'We're attacking Draxo in our district!'",
                      3);
                gSpeakerKind = 0;
            }
        }
        return;
    }
    if (step == STEP_RUN) {
        // Tested ahead of the walk. A short hold-up gets a side-step if one can be found; anything
        // else ends the chase.
        if (const ChaseStuck stuck = chaseStuckCheck(*this, dt, kStuckBox, kStuckBox); stuck != ChaseStuck::None) {
            if (stuck == ChaseStuck::Short && findStuckChaseSidestep(*this))
                startSidestep();
            else
                step = STEP_EXIT;
            return;
        }
        if (isTargetDead()) {
            step = STEP_EXIT;
            return;
        }
        seesTarget = canSeeTarget();
        if (seesTarget) {
            // The torso goes back to aiming, but a running shot animation is not cut off.
            if (body && body->torso && body->torso->animation != TORSO_IDLE && body->torso->animation != TORSO_FIRE)
                body->torso->startAnimation(TORSO_IDLE, false);
            // Renewed in each frame he sees the target, so the walk follows it. Once it is out of
            // sight the last position stays the goal, and reaching that without a new sighting
            // ends the chase.
            goToLastSeenPosition();
            if (isWithinBox(targetPosition, kHunterFireBox)) {
                fireStep(dt);
                if (state != STATE_CHASE) return;
            }
            // The 30 units keep him from flipping between the two states: with an attack distance
            // of 300 he stops to attack inside 270 and takes up the chase again only beyond 300.
            if (isWithinBox(lastSeenPosition, gSkinheadAttackDistance - 30.0f)) {
                setState(STATE_ATTACK, "the target in reach");
                return;
            }
        } else {
            startTorso(body, TORSO_WALK, Play::UnlessPlaying);
        }
        if (!walkToDestination(dt, kArrivalBox) && state == STATE_CHASE) {
            if (!gSpeechShown) {
                sayCentred(oneOfThree(30, "I lost him. So be it...", 60, "He ran away! he he he...",
                                      "I am not gonna look for you."),
                           2);
            }
            step = STEP_EXIT;
        }
        return;
    }
    endFight();
}

void AISkinhead::updateSidestep(float dt) {
    if (step == STEP_ENTER) {
        startLegs(body, LEGS_WALK, Play::UnlessPlaying);
        moving = 1;
        headway.start(*this);
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        // A side-step also ends when he makes no headway, so an obstacle on the way cannot hold
        // him in it.
        if ((!walkToSubGoal(dt) || headway.lost(*this, dt)) && state == STATE_SIDESTEP) step = STEP_EXIT;
        return;
    }
    // It leads to the chase even if it began in the attack; from there he attacks again once the
    // target is near enough.
    resumeState(STATE_CHASE, "the side-step ended");
}

void AISkinhead::updateWalkBlocked() {
    startLegs(body, LEGS_STAND, Play::UnlessPlaying);
    startTorso(body, TORSO_STAND, Play::UnlessPlaying);
    AIHuman* other = obstacle && !obstacle->dead ? obstacle : nullptr;
    if (!obstacleIsPlayer && other) other->onThreatened(this);
    // Saved before the blocker replaces them, so that endFight can take the earlier target up
    // again when this one is dead.
    previousTarget = target;
    previousHuntingPlayer = huntingPlayer;
    if (obstacleIsPlayer) {
        if (!gPlayerDead) huntingPlayer = 1;
    } else if (other) {
        target = other;
        huntingPlayer = 0;
    }
    // This state has no steps: one update settles the target and hands over to the attack.
    setState(STATE_ATTACK, "turned on whoever blocked him");
    moving = 0;
}

void AISkinhead::updateAttack(float dt) {
    if (step == STEP_ENTER) {
        startLegs(body, LEGS_STAND, Play::Restart);
        startTorso(body, TORSO_IDLE, Play::Restart);
        attachWeapon();
        if (!gSpeechShown) sayCentred(roll100() <= 50 ? "Hold still." : "I'll make it quick.", 1);
        active = 1;
        moving = 0;
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        if (isTargetDead()) {
            step = STEP_EXIT;
            return;
        }
        seesTarget = canSeeTarget();
        turnTowards(lastSeenPosition);
        // Losing sight while standing ends the fight; only a target seen but out of reach is
        // chased.
        if (!seesTarget) {
            step = STEP_EXIT;
            return;
        }
        fireStep(dt);
        if (state != STATE_ATTACK) return;
        if (!isWithinBox(lastSeenPosition, gSkinheadRange)) {
            step = STEP_EXIT;
            return;
        }
        // Between the attack distance and gSkinheadRange he follows. If no way there can be set he
        // stays and goes on firing.
        if (!isWithinBox(lastSeenPosition, gSkinheadAttackDistance) && goToLastSeenPosition())
            setState(STATE_CHASE, "after the target out of reach");
        return;
    }
    endFight();
}

void AISkinhead::endFight() {
    if (isTargetDead()) {
        const int r = roll100();
        sayCentred(r < 20   ? "I knew it would end like this"
                   : r < 40 ? "Dead men tell no tales"
                   : r < 75 ? "Fine. Now I have to go home."
                            : "Bastard.. a dead bastard is a good bastard.",
                   3);
        reportPlayerFoundDead(*this);
        // The dead target is cleared first, so that an earlier one can take its place.
        target = nullptr;
        huntingPlayer = 0;
        if (takeBackPreviousTarget(*this)) {
            // An earlier target is chased only if he is in view now. Otherwise he stays the target
            // while the man walks off, and updateWalk may spot him on the way.
            if (canSeeTarget()) {
                seesTarget = 1;
                setState(STATE_CHASE, "back to the earlier target");
                sayCentred(roll100() < 40 ? "Now I'll deal with you." : "Next!", 2);
                return;
            }
        }
    }
    leaveToRandomPlace();
    // Only the model goes from his hand. hasGun stays set, so a living target he lost is still
    // attacked if they meet on this walk.
    detachWeapon();
}

void AISkinhead::updateDying() {
    if (step != STEP_ENTER) {
        setState(STATE_DEAD, "fell");
        return;
    }
    startFall(*this);
    // onHit has done this and the removal below already for a man who was shot. Done again here
    // they also cover a death that came another way, and removing a pointer that is no longer
    // listed changes nothing.
    releasePlaces();
    active = 0;
    dead = 1;
    moving = 0;
    if (registry_) registry_->removePedestrian(this);
    step = STEP_EXIT;
}
