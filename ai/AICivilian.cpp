/*
 * Runs the behaviour shared by civilians: walking, side-stepping, being blocked, fleeing, hiding,
 * giving way, dying and sitting in the pub. update picks a handler by state, and each handler
 * moves through an entry, a run and an exit step, leaving states it doesn't know to
 * updateOwnState. Differences between kinds of civilian come from the traits, while arrive,
 * goOnAfterFlight and leavePubSeat decide what follows a walk, a flight or a visit. Events such as
 * a heard shot change the state from outside the tick, so a state may be replaced before its entry
 * has run. savedState and gaveWayIn carry what an interruption must return to.
 */
#include "ai/AICivilian.h"

#include <cstring>
#include <iterator>

#include "core/Dice.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"
#include "world/GLBot.h"

namespace {
// Holds only the state added by this class; kStateTable points on to the AIHuman table for the
// rest.
constexpr StateName kCivilianStates[] = {
    {AICivilian::STATE_HIDING, "hiding"},
};
}  // namespace

const StateTable AICivilian::kStateTable = {"AICivilian", kCivilianStates, int(std::size(kCivilianStates)),
                                            &AIHuman::kStateTable};

namespace {

constexpr float kAhead = 1.57f;
// Compared with blockedTime, which adds up over several stops, so repeated short blocks can also
// lead to flight.
constexpr float kFlightAfterBlocked = 8.0f;
// Applies to blocked flights only, and not to civilians whose traits make them always flee anew.
constexpr float kPassThrough = 30.0f;

}  // namespace

// The number in each line is the count of blanks composeLine writes in front of the text.
CivilianLine menPanicLine(int r) {
    if (r < 50) return {26, "Let me through!"};
    return {31, "Move!"};
}

// The roll is split at 30 and 60: a roll of 45 gives "See ya.".
CivilianLine womenThankYouLine(int r) {
    if (r < 30) return {28, "Thank you."};
    if (r < 60) return {29, "See ya."};
    return {30, "Bye."};
}

CivilianLine womenPanicLine(int r) {
    if (r < 50) return {27, "Aaaaaaaaaaaa!"};
    return {30, "Noooo!"};
}

// Difficulty picks both the chance of having nothing and the base amount, in tens. With the middle
// column and a base of 4, a roll of 30 or less gives 0, and a higher one gives 40 to 90.
int AICivilian::drawMoney(const int (&base)[3]) {
    static const int kWithout[3] = {10, 30, 50};
    const int level = difficultyColumn(gDifficulty);
    return roll100() > kWithout[level] ? (pf::rand() % 6 + base[level]) * 10 : 0;
}

// ---- pub seats -------------------------------------------------------------------

bool PubVisit::reserve(PubRecord* record, AIHuman* who) {
    if (!record || !who) return false;
    // An earlier seat goes back first, so one visit holds at most one seat. It also clears pub,
    // which then stays null if the reservation fails.
    giveBack(who);
    PubSeat* seat = record->reserveSeat(who);
    // The seat counts as his only if the record names him as occupant; a seat returned for someone
    // else is a refusal.
    if (!seat || seat->occupant != who) return false;
    pub = record;
    seatIndex = seat->index;
    seatPlace = seat->place;
    for (int i = 0; i < 3; ++i) seatFacing[i] = seat->facing[i];
    return true;
}

// A non-null pub marks a held seat, so a second call does nothing. That matters because a shot
// heard in the seat gives it back at once and the entry of the flight does so again.
void PubVisit::giveBack(AIHuman* who) {
    if (!pub) return;
    pub->releaseSeatOf(who);
    pub = nullptr;
}

// ---- construction ------------------------------------------------------------------

AICivilian::AICivilian(const Traits& traits, HumanList* const lists[kHumanLists]) : AIHuman(lists), traits_(traits) {}

AICivilian::AICivilian(const Traits& traits, GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row,
                       HumanList* const lists[kHumanLists])
    : AIHuman(lvl, b, n, d, column, row, lists), traits_(traits) {}

// ---- speech ---------------------------------------------------------------------------

bool AICivilian::sayToPlayer(const char* text, int seconds) {
    // While another speech is shown the line is dropped, not queued, and the caller gets false.
    return !gSpeechShown && AIHuman::sayToPlayer(text, seconds);
}

// Cuts to fit and ends the text with a null whenever size is positive; a null text counts as
// empty. With size 6, three blanks and "Move!", the result is three blanks and "Mo".
void AICivilian::composeLine(const CivilianLine& line, char* out, int size) {
    if (size <= 0) return;
    int n = 0;
    for (int i = 0; i < line.blanks && n < size - 1; ++i) out[n++] = ' ';
    for (const char* c = line.text ? line.text : ""; *c && n < size - 1; ++c) out[n++] = *c;
    out[n] = '\0';
}

bool AICivilian::sayLine(const CivilianLine& line, int seconds) {
    char text[kHudLineLength + 1];
    composeLine(line, text, sizeof text);
    return sayToPlayer(text, seconds);
}

// ---- reactions ------------------------------------------------------------------------

void AICivilian::fleeFromThreat(AIHuman* from, const M3tVectorf& where) {
    fleeFrom = from;
    fleeFromPosition = where;
    setState(STATE_FLEE, "threatened");
    // The old route is useless now; the entry of fleeState plans the new one from where he stands.
    route.clear();
}

void AICivilian::onShotHeard(const M3tVectorf& where, AIHuman* shooter) {
    if (dead) return;
    // Only someone walking, side-stepping, blocked or in a venue state reacts. A civilian already
    // in flight keeps the threat and route he has.
    if (state != STATE_WALK && state != STATE_DETOUR && state != STATE_BLOCKED && !isVenueState(state)) return;
    givePlacesBack();
    fleeFromThreat(shooter, where);
}

void AICivilian::onAlarm(const M3tVectorf& where, AIHuman* shooter) {
    if (!dead && isWithinBox(where, kHearing)) onShotHeard(where, shooter);
}

void AICivilian::onThreatened(AIHuman* by) {
    if (dead) return;
    fleeFrom = by;
    // No attacker given means the player, so his position is used. fleeState makes the same
    // assumption when fleeFrom is null.
    fleeFromPosition = by ? by->position : gPlayerPos;
    setState(STATE_FLEE, "threatened");
}

void AICivilian::resyncWalk(int walkingSeconds) {
    // A flight whose entry has not run yet still holds what the entry gives
    // back; ended by the jump, it would leave him walking on with it.
    if (!dead && state == STATE_FLEE && step == STEP_ENTER) {
        // These are the two calls from the entry of fleeState that must not be lost; the route is
        // not planned here.
        givePlacesBack();
        startFlight();
    }
    AIHuman::resyncWalk(walkingSeconds);
}

bool AICivilian::giveWay(AIHuman* asker) {
    if (dead) return false;
    const int was = state;
    // A walk or a flight records itself in its entry: asked before that has
    // run (a shot heard in his seat, the seat just left), he would come back
    // to the seat he gave up. He comes back to what he had begun.
    if (step == STEP_ENTER && (state == STATE_WALK || state == STATE_FLEE)) savedState = state;
    if (!AIHuman::giveWay(asker)) return false;
    // Asked again while already giving way, he keeps the state recorded the first time. A
    // side-step interrupted twice is thus still known as a side-step when giveWayState ends.
    if (was != STATE_GIVE_WAY) gaveWayIn = was;
    return true;
}

// ---- ticks ------------------------------------------------------------------------------

bool AICivilian::isStepRefused(bool fleeing, bool asksWay, float x, float z) {
    // With this trait a fleeing civilian is stopped by obstacles alone, and asksWay has no effect.
    if (fleeing && traits_.civilianFleeTick) return findObstacle(x, z);
    return AIHuman::isStepRefused(fleeing, asksWay, x, z);
}

bool AICivilian::chooseSidestep(bool fleeing, bool firstSide) {
    if (fleeing || !traits_.civilianWalkTick) return AIHuman::chooseSidestep(fleeing, firstSide);
    Place* last = nullptr;
    int left = 0;
    // Counts the places still ahead, skipping null entries. The first one found is kept, which is
    // the final one exactly when the count is 1, the one case that uses it.
    for (Place* p : route)
        if (p) {
            if (!left) last = p;
            ++left;
        }
    // Walks leave the graph's lines only where the level lets them: every
    // side-step point must also see what it leads to.
    if (left == 0) return findSidestepPoint(subGoal, waypoint, kSidestep, sideAFirst(firstSide));
    if (left == 1) {
        if (openEnd()) {
            // Round the obstacle straight toward the end, skipping the current waypoint.
            const M3tVectorf end(last->x, 0.0f, last->z);
            // The waypoint is replaced only once a point leading to the end is found. On failure
            // it is unchanged, and the search below tries again with it.
            if (findSidestepPoint(subGoal, end, kSidestep, sideAFirst(firstSide))) {
                waypoint = end;
                return true;
            }
        }
        return findSidestepPoint(subGoal, waypoint, kSidestep, sideAFirst(firstSide));
    }
    return AIHuman::chooseSidestep(fleeing, firstSide);
}

void AICivilian::finishSidestep() {
    // The side-step ends on its point, from which the waypoint was seen, and
    // the walk goes on from there straight at the waypoint.
    moveTo(subGoal.x, subGoal.z);
    turnTowards(waypoint);
    markWaypointSide();
}

void AICivilian::readClock() { clockNow = pf::wallClockSeconds(); }

// The index is recorded even without a body. With UnlessPlaying, an animation already running goes
// on instead of jumping back to its first frame.
void AICivilian::playLegs(int index, Play play) {
    legsAnimation = index;
    if (body && !(play == Play::UnlessPlaying && body->animation == index)) body->startAnimation(index, false);
}

void AICivilian::playTorso(int index, Play play) {
    torsoAnimation = index;
    if (body && body->torso && !(play == Play::UnlessPlaying && body->torso->animation == index))
        body->torso->startAnimation(index, false);
}

// Used for falls, where legs and torso must run as one animation.
void AICivilian::playBoth(int index) {
    legsAnimation = torsoAnimation = index;
    if (body) body->startAnimationWithTorso(index, false);
}

// ---- the routine's states --------------------------------------------------------------

void AICivilian::update(Kob_Draxo*, float dt) {
    // Whatever set dead without the dying state still falls.
    if (dead && state != STATE_DYING && state != STATE_DEAD) setState(STATE_DYING, "found dead");
    // A civilian without a place in town is kept inactive and runs no state. Dead ones pass, so
    // that their fall can still finish.
    if (unplaced && !dead) {
        active = 0;
        return;
    }
    switch (state) {
        case STATE_WALK:
            walkState(dt);
            break;
        case STATE_DETOUR:
            sidestepState(dt, false);
            break;
        case STATE_BLOCKED:
            blockedState(dt);
            break;
        case STATE_FLEE:
            fleeState(dt);
            break;
        case STATE_FLEE_DETOUR:
            sidestepState(dt, true);
            break;
        case STATE_FLEE_BLOCKED:
            fleeBlockedState(dt);
            break;
        case STATE_GIVE_WAY:
            giveWayState();
            break;
        case STATE_DYING:
            dyingState();
            break;
        case STATE_DEAD:
            break;
        default:
            // Hiding, pub seats and the other states of a routine arrive here and are left to the
            // derived class.
            updateOwnState(dt);
            break;
    }
}

void AICivilian::walkState(float dt) {
    switch (step) {
        case STEP_ENTER:
            playLegs(LEGS_WALK, Play::UnlessPlaying);
            playTorso(TORSO_STAND, Play::Restart);
            startWalk();
            // Recorded at entry so that giveWayState can return to the walk. A side-step records
            // nothing, which is why gaveWayIn exists.
            savedState = STATE_WALK;
            moving = 1;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            if (traits_.tracksDistrict) districtFromPosition();
            if (!walkTick(dt)) step = STEP_EXIT;
            break;
        default:
            arrive();
            break;
    }
}

void AICivilian::sidestepState(float dt, bool fleeing) {
    switch (step) {
        case STEP_ENTER:
            playLegs(fleeing ? LEGS_RUN : LEGS_WALK, Play::UnlessPlaying);
            if (fleeing) playTorso(TORSO_RUN, Play::UnlessPlaying);
            moving = 1;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            if (traits_.tracksDistrict) districtFromPosition();
            // A false return means the side-step is finished, and he is set on its end point. A
            // true return with a changed state means it was broken off, and it has to be given up
            // instead.
            if (!(fleeing ? fleeDetourStep(dt) : walkDetourStep(dt))) {
                finishSidestep();
                step = STEP_EXIT;
            } else if (state != (fleeing ? STATE_FLEE_DETOUR : STATE_DETOUR)) {
                giveUpSidestep();
            }
            break;
        default:
            if (!fleeing) {
                // A walk is entered afresh, unlike the flight below, which must keep its route.
                setState(STATE_WALK, "the side-step ended");
                break;
            }
            resumeState(STATE_FLEE, "the side-step ended");  // without a new plan
            break;
    }
}

void AICivilian::standStill(int seconds) {
    readClock();
    waitUntil = clockNow + seconds;
    moving = 0;
    step = STEP_RUN;
}

// Strictly past the deadline: a wait of 1 second set at 100 still holds at 101. The time also goes
// into blockedTime, on which the blocked states base their choice.
void AICivilian::waitStandingStill(float dt) {
    blockedTime += dt;
    readClock();
    if (clockNow > waitUntil) step = STEP_EXIT;
}

// A null fleeFrom stands for the player, matching onThreatened and the end of fleeState.
void AICivilian::obstacleIsThreat() {
    fleeFrom = obstacleIsPlayer ? nullptr : obstacle;
    fleeFromPosition = obstaclePosition;
}

void AICivilian::blockedState(float dt) {
    switch (step) {
        case STEP_ENTER:
            playLegs(LEGS_STAND, Play::UnlessPlaying);
            playTorso(TORSO_STAND, Play::UnlessPlaying);
            // Lines are optional: a kind of civilian without this function stays silent.
            if (traits_.lines.blocked) sayLine(traits_.lines.blocked(*this, roll100()), 3);
            // He stands for 2 or 3 seconds.
            standStill(2 + pf::rand() % 2);
            break;
        case STEP_RUN:
            waitStandingStill(dt);
            break;
        default:
            // Judged after the wait, so the time just spent counts: 6.5 seconds from before plus a
            // stop of 2 comes to 8.5, and he flees.
            if (blockedTime > kFlightAfterBlocked) {
                obstacleIsThreat();
                setState(STATE_FLEE, "blocked too long: away");
            } else {
                if (traits_.lines.thankYou) sayLine(traits_.lines.thankYou(roll100()), 1);
                setState(STATE_WALK, "the way is clear");
            }
            break;
    }
}

void AICivilian::fleeState(float dt) {
    switch (step) {
        case STEP_ENTER:
            // Whatever was held is left behind.
            givePlacesBack();
            playLegs(LEGS_RUN, Play::Restart);
            // The draw gives 1 to 3 and both 1 and 2 raise the arms, so an alarmed civilian runs
            // that way two times in three.
            playTorso(traits_.alarmedFlight && pf::rand() % 3 + 1 < 3 ? TORSO_ARMS_UP : TORSO_RUN, Play::Restart);
            // Cleared here because giveWayState starts a flight whenever it is set; left standing,
            // it would send him fleeing after each later knock.
            badlyHurt = 0;
            planFleeRoute(dt, nullptr);
            savedState = STATE_FLEE;
            moving = 1;
            startFlight();
            step = STEP_RUN;
            break;
        case STEP_RUN:
            if (traits_.tracksDistrict) districtFromPosition();
            if (!fleeStep(dt)) step = STEP_EXIT;
            break;
        default:
            // hidingState clears this flag in its entry, so one plan to hide leads to one stay.
            if (hideAtFleeEnd) {
                setState(STATE_HIDING, "the flight ended in hiding");
                break;
            }
            // The threat may have moved during the flight, so the distance is taken from where it
            // is now, not from where the flight began. fleeFrom must still be a valid object at
            // this point.
            fleeFromPosition = fleeFrom ? fleeFrom->position : gPlayerPos;
            if (isWithinBox(fleeFromPosition, kHearing))
                step = STEP_ENTER;  // still too near: a new flight from here
            else
                goOnAfterFlight();
            break;
    }
}

void AICivilian::fleeBlockedState(float dt) {
    switch (step) {
        case STEP_ENTER:
            playLegs(LEGS_STAND, Play::UnlessPlaying);
            playTorso(TORSO_STAND, Play::UnlessPlaying);
            if (traits_.lines.panic) sayLine(traits_.lines.panic(roll100()), 3);
            standStill(1);
            break;
        case STEP_RUN:
            waitStandingStill(dt);
            break;
        default:
            obstacleIsThreat();
            if (traits_.alwaysFleesAnew) {
                setState(STATE_FLEE, "blocked in flight: a new flight");
                break;
            }
            // Kept back too long: from now on he runs through whoever stands there.
            if (blockedTime > kPassThrough) active = 0;
            // A short block resumes the old route. With 5 seconds blocked and the flight recorded,
            // he runs on; with 9, or if the flight never got through its entry, he plans a new
            // one.
            if (blockedTime > kFlightAfterBlocked || savedState != STATE_FLEE) {
                setState(STATE_FLEE, "blocked in flight: a new flight");
            } else {
                resumeState(STATE_FLEE, "the flight goes on");
                // The resumed flight skips its entry, so the running animations are started here
                // in place of the standing ones.
                playLegs(LEGS_RUN, Play::UnlessPlaying);
                playTorso(TORSO_RUN, Play::UnlessPlaying);
            }
            break;
    }
}

void AICivilian::giveWayState() {
    switch (step) {
        case STEP_ENTER: {
            const bool steppingAside = body && (body->animation == FALL_AHEAD || body->animation == FALL_BEHIND);
            // With this trait, a step aside already being played is not started again when he is
            // asked once more.
            if (!traits_.sparesStepAside || !steppingAside)
                playBoth(absBearingTo(fleeFromPosition) < kAhead ? FALL_AHEAD : FALL_BEHIND);
            readClock();
            // Kept apart from waitUntil, because hiding and pub visits use that one and an
            // interrupted stay must find its deadline unchanged. He stays aside for 2 to 5
            // seconds.
            stepAsideUntil = clockNow + 2 + pf::rand() % 4;
            moving = 0;
            step = STEP_RUN;
            break;
        }
        case STEP_RUN:
            readClock();
            if (clockNow >= stepAsideUntil) step = STEP_EXIT;
            break;
        default:
            if (badlyHurt) {
                setState(STATE_FLEE, "badly hurt: away");
                break;
            }
            restoreState("gave way");
            if (state != STATE_WALK) break;
            // The walk goes on along the heading: a side-step broken into is
            // finished first (it faces the waypoint), else he faces it again.
            if (gaveWayIn == STATE_DETOUR)
                setState(STATE_DETOUR, "gave way: the side-step goes on");
            else if (!needsWaypoint) {
                turnTowards(waypoint);
                markWaypointSide();
            }
            break;
    }
}

void AICivilian::dyingState() {
    if (step == STEP_ENTER) {
        // A heavy wound overrides the bearing. Both values are read at the moment of the fall,
        // before anything else changes.
        playBoth(badlyHurt ? FALL_HEAVY : absBearingTo(fleeFromPosition) < kAhead ? FALL_AHEAD : FALL_BEHIND);
        active = 0;
        dead = 1;
        moving = 0;
        leaveRegistry();
        // A reserved seat would otherwise stay taken by a dead man.
        givePlacesBack();
        step = STEP_RUN;
    } else {
        setState(STATE_DEAD, "fell");
    }
}

// ---- a pub seat ----------------------------------------------------------------------------

void AICivilian::goInside() {
    playLegs(LEGS_STAND, Play::Restart);
    playTorso(TORSO_INSIDE, Play::Restart);
    active = 0;
    moving = 0;
}

// spread must be above 0, since it divides the random draw. A minimum of 20 and a spread of 10 set
// the deadline 20 to 29 seconds ahead.
void AICivilian::hidingState(int minimumStay, int spread) {
    switch (step) {
        case STEP_ENTER:
            readClock();
            hideAtFleeEnd = 0;
            waitUntil = clockNow + minimumStay + pf::rand() % spread;
            active = 0;
            moving = 0;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            readClock();
            if (clockNow > waitUntil) step = STEP_EXIT;
            break;
        default:
            goOnAfterFlight();
            active = 1;
            break;
    }
}

// Puts him somewhere without walking. A null place leaves him standing where he is but still
// clears the route and both places, and needsWaypoint makes the next walk choose a fresh waypoint.
void AICivilian::placeAt(Place* place, int newState) {
    setState(newState);
    if (place) moveTo(place->x, place->z);
    route.clear();
    previousPlace = currentPlace = place;
    needsWaypoint = 1;
}

void AICivilian::planWorkRoutes(Place* home, Place* work, PlaceRoute& toWork, PlaceRoute& back) {
    findRouteInto(home, work, toWork);
    // The way back is the way out reversed, with the workplace dropped from the front and home
    // added at the end. If toWork is A, B, work, then back becomes B, A, home; if toWork is empty,
    // back is home alone.
    back.assign(toWork.rbegin(), toWork.rend());
    back.push_back(home);
    if (!toWork.empty()) back.pop_front();
}

void AICivilian::pubSeatState(PubVisit& visit, int minimumStay, int spread) {
    if (step == STEP_ENTER) {
        enterPubSeat(visit, minimumStay, spread);
    } else if (step == STEP_RUN) {
        if (pubSeatWork(visit)) step = STEP_EXIT;
    } else {
        // Given back before leavePubSeat, so that whatever is chosen next starts without a seat.
        // It also covers an entry that went straight to the exit.
        visit.giveBack(this);
        leavePubSeat();
    }
}

void AICivilian::enterPubSeat(PubVisit& visit, int minimumStay, int spread) {
    if (!visit.pub || !visit.pub->isOpen(500)) {
        // No order has been placed and no wait set; the exit step returns the reserved seat on the
        // next update.
        step = STEP_EXIT;  // nobody behind the bar
        return;
    }
    // Marks the seat as wanting service. pubSeatWork later takes a seat that is free again as the
    // sign that he has been served.
    visit.pub->markSeat(visit.seatIndex);  // he wants to be served
    readClock();
    waitUntil = clockNow + minimumStay + pf::rand() % spread;
    visit.nextGesture = clockNow + 5;
    // The facing is a direction, so it is added to his position to give a point to turn to.
    turnTowards(M3tVectorf(position.x + visit.seatFacing[0], position.y, position.z + visit.seatFacing[2]));
    playLegs(LEGS_STAND, Play::Restart);
    playTorso(TORSO_INSIDE, Play::Restart);
    visit.gesturing = 0;
    visit.askedToLeave = 0;
    // Recorded only once he is really seated, so giving way brings him back to the seat and not to
    // a visit that failed.
    savedState = STATE_PUB_SEAT;
    moving = 0;
    step = STEP_RUN;
}

bool AICivilian::pubSeatWork(PubVisit& visit) {
    readClock();
    // He doesn't leave between the two halves of a gesture, even when the time is up or he has
    // been asked to go.
    if ((clockNow >= waitUntil || visit.askedToLeave) && !visit.gesturing) return true;
    // Served: now and then a word and a gesture to whoever sits by.
    if (visit.pub && visit.pub->isSeatFree(visit.seatIndex) && clockNow >= visit.nextGesture) {
        if (!visit.gesturing) {
            playTorso(TORSO_ARMS_UP, Play::Restart);
            visit.nextGesture = clockNow + 1;
            visit.gesturing = 1;
        } else {
            playTorso(TORSO_GESTURE, Play::Restart);
            // Counted from the second half: arms up at 100 and the gesture at 101 put the next one
            // at 106 to 111.
            visit.nextGesture = clockNow + 5 + pf::rand() % 6;
            visit.gesturing = 0;
        }
    }
    return false;
}
