// The barman's state machine: away at the counter, walking behind the bar,
// serving, at the player's section, waiting; blocked, running to the back,
// knocked aside, dying.
#include "ai/AIBarman.h"
#include "ai/AIPopulation.h"
#include "ai/HunterSteps.h"
#include "core/Dice.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "town/GameState.h"
#include "town/PubRecord.h"

namespace {

// blockedTime is compared with this at the entry of blockedState, not during a wait. A wait that
// carries the total from 14 to 17 seconds therefore runs to its end, and he gives up the next time
// he is blocked.
constexpr float kGiveUpBlocked = 15.0f;  // seconds blocked before he runs back to the counter
constexpr int kReturnWait = 40;          // seconds at the counter before he comes back
constexpr int kServeWait = 3;
constexpr int kTalkWait = 15;
constexpr float kAhead = 1.57f;

}  // namespace

void AIBarman::readClock() { clockNow = pf::wallClockSeconds(); }

// The deadline is an absolute clock time and there is a single one, so each call replaces the wait
// set before it. A wait of 0 is valid and counts as reached at the next waitReached.
void AIBarman::waitFor(int seconds) {
    readClock();
    waitUntil = clockNow + seconds;
}

// The comparison includes the deadline itself: a wait of 3 set at 100 is over at 103.
// blockedWaitOver uses a strict comparison on the same field and would still hold at 103.
bool AIBarman::waitReached() {
    readClock();
    return clockNow >= waitUntil;
}

void AIBarman::play(int legs, int torso) {
    legsAnimation = legs;
    torsoAnimation = torso;
    startLegs(body, legs);
    startTorso(body, torso);
}

// Legs and torso take the same index because a fall is one animation for the whole body. The two
// fields are recorded even when there is no body to show it.
void AIBarman::playFall(int index) {
    legsAnimation = torsoAnimation = index;
    if (body) body->startAnimationWithTorso(index, false);
}

void AIBarman::faceServingDirection() { turnTowards(position + M3tVectorf(faceDirection[0], 0, faceDirection[2])); }

// The greeting comes before the counting on purpose. greetAntagonist clears
// antagonistVisitCounted, so a visit greeted in this pass is not counted as well unless
// onAntagonistVisit sets the flag again.
void AIBarman::noticeVisits() {
    if (!pub) return;
    if (pub->playerPresent && !pub->playerVisitNoted) notePlayerVisit();
    if (pub->antagonistPresent && !pub->antagonistGreeted) greetAntagonist();
    if (pub->antagonistVisitCounted) {
        pub->antagonistVisitCounted = 0;
        countAntagonistVisit(pub->lastVisitDay, pub->lastVisitHour);
    }
}

// Needs a pub: the pointer is used unchecked, and both noticeVisits and walkState test it before
// calling.
void AIBarman::greetAntagonist() {
    pub->antagonistVisitCounted = 0;
    onAntagonistVisit();
}

// Picks the next errand in a fixed order: the player's call, a seat waiting for service, the
// waiting place while the pub is open, otherwise the counter. askCalled is true after serving and
// false after a talk, where the call has just been dealt with.
void AIBarman::afterService(bool askCalled) {
    if (!pub) return;
    if (askCalled && pub->barmanCalled)
        greetPlayer();
    else if (pub->firstOccupiedSeat() >= 0)
        walkToCustomer();
    else if (pubOpen)
        walkToWaitingPlace();
    else
        walkToCounter();
}

// Acts only while he is still in STATE_AT_PLAYER, so it has to run before afterService sends him
// elsewhere. Otherwise the call and the talk would stay marked in the pub record.
void AIBarman::endTalk() {
    if (state != STATE_AT_PLAYER || !pub) return;
    pub->barmanCalled = 0;
    pub->talked = 0;
}

void AIBarman::update(Kob_Draxo*, float dt) {
    // Whatever set dead without the dying state still falls.
    if (dead && state != STATE_DYING && state != STATE_DEAD) setState(STATE_DYING, "found dead");
    // Each handler runs one step per update: entry, then run until its condition is met, then
    // exit. The test for a dead barman stands before the switch so that his fall starts in this
    // same update.
    switch (state) {
        case STATE_WALK:
            walkState(dt);
            break;
        case STATE_DETOUR:
            if (step == STEP_ENTER) {
                // The torso keeps whatever it was playing; just the legs are set for the
                // side-step.
                play(LEGS_WALK, torsoAnimation);
                step = STEP_RUN;
            } else if (!walkDetourStep(dt) && state == STATE_DETOUR) {
                // Reached only if the side-step ended while he was still in STATE_DETOUR. A state
                // set inside walkDetourStep is left alone, since going back to walking would
                // overwrite it.
                setState(STATE_WALK, "the side-step ended");
            }
            break;
        case STATE_BLOCKED:
            blockedState(dt);
            break;
        case STATE_FLEE:
            fleeState(dt);
            break;
        case STATE_FLEE_DETOUR:
            if (step == STEP_ENTER) {
                play(LEGS_RUN, TORSO_RUN);
                step = STEP_RUN;
            } else if (!fleeDetourStep(dt) && state == STATE_FLEE_DETOUR) {
                // Resumed rather than set anew, because the entry of fleeState would clear the
                // route and plan it again.
                resumeState(savedState, "the side-step ended");
            }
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
        case STATE_SERVE:
            serveState();
            break;
        case STATE_AT_PLAYER:
            atPlayerState();
            break;
        case STATE_AWAY:
            awayState();
            break;
        case STATE_WAITING:
            waitingState();
            break;
        default:
            break;  // 6 to 10 and the dead do nothing
    }
}

void AIBarman::awayState() {
    switch (step) {
        case STEP_ENTER:
            if (pub) pub->barmanAway();
            play(LEGS_STAND, TORSO_STAND);
            active = 0;
            // Closed, or during the showdown, the deadline is simply now and the test in STEP_RUN
            // holds him instead. If he arrives at 1000 with the pub closed and it opens at 1600,
            // he leaves at once; if he arrives while it is open, he stays until 1040.
            waitFor(pubOpen && !gShowdownStarted ? kReturnWait : 0);
            moving = 0;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            if (!pubOpen || gShowdownStarted) break;
            // Reached, not passed: the first opening brings him at once.
            if (waitReached()) step = STEP_EXIT;
            break;
        default:
            if (!pub) {
                step = STEP_RUN;
                break;
            }
            // Undoes the barmanAway of the entry, so the record counts him as back from the moment
            // he sets off, not from his arrival.
            pub->barmanBack();
            route.clear();
            // Bar places are walked from the highest index down to the waiting spot, which is
            // included. With five places and waiting spot 2 the route is 4, 3, 2. The test against
            // 0 keeps a negative spot from indexing before the array.
            for (int i = kPubBarPlaceCount - 1; i >= pub->barmanWaitingSpot && i >= 0; --i)
                route.push_back(pub->barPlaces[i]);
            barIndex = pub->barmanWaitingSpot;
            needsWaypoint = 1;
            // walkMode is what the exit of walkState reads to choose the next state, so it must be
            // set along with the route.
            walkMode = WALK_WAITING;
            setState(STATE_WALK, "off to wait at the bar");
            active = 1;
            break;
    }
}

void AIBarman::walkState(float dt) {
    switch (step) {
        case STEP_ENTER:
            play(LEGS_WALK, TORSO_STAND);
            // blockedState goes back to savedState once its wait is over, so the walk records
            // itself before it can be stopped.
            savedState = STATE_WALK;
            moving = 1;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            // On his way back to the counter he pays no heed to visits. On other walks he handles
            // at most one per update, the player's first.
            if (walkMode != WALK_COUNTER && pub) {
                if (pub->playerPresent && !pub->playerVisitNoted)
                    notePlayerVisit();
                else if (pub->antagonistPresent && !pub->antagonistGreeted)
                    greetAntagonist();
            }
            // A greeting above or walkStep itself may have put him in another state or step.
            // Without these tests, STEP_EXIT would be forced on that new state and its entry
            // skipped.
            if (!walkStep(dt) && state == STATE_WALK && step == STEP_RUN) step = STEP_EXIT;
            break;
        default:
            switch (walkMode) {
                case WALK_CUSTOMER:
                    setState(STATE_SERVE, "at the customer");
                    break;
                case WALK_WAITING:
                    setState(STATE_WAITING, "at the waiting spot");
                    break;
                case WALK_PLAYER:
                    setState(STATE_AT_PLAYER, "at the player");
                    break;
                default:
                    setState(STATE_AWAY, "back at the counter");
                    break;
            }
            break;
    }
}

// Shared entry of both blocked states. The obstacle is asked to move only if it is another living
// character; the player just hears the line.
void AIBarman::stopBlocked(const char* line, int seconds) {
    play(LEGS_STAND, TORSO_STAND);
    sayCentred(line, 3);
    waitFor(seconds);
    if (obstacle && !obstacleIsPlayer && !obstacle->dead) obstacle->askToMove();
    moving = 0;
    step = STEP_RUN;
}

// blockedTime adds up over successive waits, and blockedState compares the sum with
// kGiveUpBlocked. It is not reset here.
bool AIBarman::blockedWaitOver(float dt) {
    blockedTime += dt;
    readClock();
    return clockNow > waitUntil;
}

void AIBarman::blockedState(float dt) {
    switch (step) {
        case STEP_ENTER:
            if (blockedTime > kGiveUpBlocked) {
                // He gives up and runs back to the counter.
                setState(STATE_FLEE, "blocked too long: back to the counter");
                break;
            }
            {
                // The line's roll comes before the wait's.
                const char* line = roll100() <= 50 ? "Just let me work here! Move!" : "Move! I've got work to do.";
                // The wait is 1 to 3 seconds.
                stopBlocked(line, 1 + pf::rand() % 3);
            }
            break;
        case STEP_RUN:
            if (blockedWaitOver(dt)) step = STEP_EXIT;
            break;
        default:
            setState(savedState, "the way is clear");
            break;
    }
}

void AIBarman::fleeState(float dt) {
    switch (step) {
        case STEP_ENTER:
            play(LEGS_RUN, TORSO_RUN);
            if (pub) {
                // The way to the counter from where he is: a flight taken up
                // again (after giving way, or a blocked run) replaces the rest
                // of the last one, and one already on its last leg runs it on.
                route.clear();
                // Standing at the counter place already, he gets from = kPubBarPlaceCount below,
                // so the loop adds nothing and the route is the counter alone.
                const bool lastLeg = currentPlace == pub->counterPlace;
                // At the corner, or on his way to the door, he has reached no
                // bar place yet, whatever bar place his walk was going to.
                const bool front = currentPlace == pub->cornerPlace || currentPlace == pub->doorPlace;
                // The door comes first when he has no bar place yet (barIndex is -1) or stands at
                // the corner.
                if ((barIndex == -1 || currentPlace == pub->cornerPlace) && !lastLeg) route.push_back(pub->doorPlace);
                // Broken off mid-walk, he runs on from the last bar place he reached.
                const int from = lastLeg ? kPubBarPlaceCount
                                 : front ? -1
                                         : pub->barPlaceReached(currentPlace, barIndex);
                // Flight goes up the bar, opposite to the way out in awayState. If place 2 of five
                // was the last reached, the route is 3, 4, counter; from the front, where from is
                // -1, it is 0 to 4, then the counter.
                for (int i = from + 1; i < kPubBarPlaceCount; ++i)
                    if (i >= 0) route.push_back(pub->barPlaces[i]);
                route.push_back(pub->counterPlace);
            }
            // Cleared because giveWayState tests it on exit: left set, every later knock would end
            // in a new flight.
            badlyHurt = 0;
            savedState = STATE_FLEE;
            moving = 1;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            if (!fleeStep(dt) && state == STATE_FLEE && step == STEP_RUN) step = STEP_EXIT;
            break;
        default:
            setState(STATE_AWAY, "back at the counter");
            break;
    }
}

void AIBarman::fleeBlockedState(float dt) {
    switch (step) {
        case STEP_ENTER:
            stopBlocked(roll100() <= 50 ? "Let me through!" : "Move!", 1);
            break;
        case STEP_RUN:
            if (blockedWaitOver(dt)) step = STEP_EXIT;
            break;
        default:
            // Whoever stood in the way becomes the one he flees from. giveWayState and dyingState
            // later use this position to choose the direction of a fall.
            fleeFromPosition = obstaclePosition;
            fleeFrom = obstacleIsPlayer ? nullptr : obstacle;
            if (savedState == STATE_FLEE) {
                resumeState(STATE_FLEE, "the flight goes on");
                // stopBlocked left him in the standing animation, and a resumed flight skips the
                // entry that would start the run, so it is started here.
                play(LEGS_RUN, TORSO_RUN);
            } else {
                setState(STATE_FLEE, "blocked in flight: a new flight");
            }
            break;
    }
}

void AIBarman::giveWayState() {
    switch (step) {
        case STEP_ENTER:
            // The fall depends on where the threat lies: a bearing of 1.0 gives FALL_AHEAD, one of
            // 2.0 gives FALL_BEHIND.
            playFall(absBearingTo(fleeFromPosition) < kAhead ? FALL_AHEAD : FALL_BEHIND);
            // He stays down for 2 to 5 seconds.
            waitFor(2 + pf::rand() % 4);
            moving = 0;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            if (waitReached()) step = STEP_EXIT;
            break;
        default:
            if (badlyHurt)
                setState(STATE_FLEE, "badly hurt: away");
            else
                restoreState("gave way");
            break;
    }
}

void AIBarman::dyingState() {
    if (step == STEP_ENTER) {
        // A heavy wound decides the fall whatever the bearing.
        playFall(badlyHurt ? FALL_HEAVY : absBearingTo(fleeFromPosition) < kAhead ? FALL_AHEAD : FALL_BEHIND);
        if (registry) registry->removeBarman(this);
        // His death closes the pub and drops any pending call or talk, since there is no one left
        // to answer them.
        if (pub) {
            pub->barmanAway();
            pub->closed = 1;
            pub->barmanCalled = 0;
            pub->talked = 0;
        }
        // Set while the state is already STATE_DYING, which the test at the top of update excepts,
        // so the fall does not start a second time.
        dead = 1;
        sayCentred("Aaaaaaaaargh!", 4);
        active = 0;
        moving = 0;
        // A dead barman counts as Draxo's friend in his district's news.
        setMirror(ANTAGONIST_FRIEND);
        step = STEP_EXIT;
    } else {
        setState(STATE_DEAD, "fell");
    }
}

void AIBarman::serveState() {
    switch (step) {
        case STEP_ENTER:
            faceServingDirection();
            play(LEGS_STAND, TORSO_SERVE);
            waitFor(kServeWait);
            moving = 0;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            // The step is set before noticeVisits, so that a greeting which changes state there is
            // not overwritten with STEP_EXIT.
            if (waitReached()) step = STEP_EXIT;
            noticeVisits();
            break;
        default:
            // barIndex still names the seat just served; it must be released before afterService
            // looks for the next one, or he would find the same customer again.
            if (pub) pub->releaseSeat(barIndex);
            route.clear();
            afterService(true);
            break;
    }
}

void AIBarman::atPlayerState() {
    switch (step) {
        case STEP_ENTER:
            faceServingDirection();
            play(LEGS_STAND, TORSO_STAND);
            offerWeapons();
            waitFor(kTalkWait);
            moving = 0;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            turnTowards(gPlayerPos);
            readClock();
            if (!pub) {
                step = STEP_EXIT;
            } else if (pub->offer.bribePrice > -1 && pub->bribePaid) {
                acceptBribe();
                pub->bribePaid = 0;
                step = STEP_EXIT;
            } else if (!pub->playerPresent || clockNow >= waitUntil) {
                step = STEP_EXIT;
            }
            break;
        default:
            // The call is cleared first, then the next errand is chosen; endTalk depends on the
            // state that afterService may change.
            endTalk();
            afterService(false);
            break;
    }
}

void AIBarman::waitingState() {
    switch (step) {
        case STEP_ENTER:
            if (pub) barIndex = pub->barmanWaitingSpot;
            faceIndex(barIndex);
            faceServingDirection();
            play(LEGS_STAND, TORSO_STAND);
            moving = 0;
            step = STEP_RUN;
            break;
        case STEP_RUN:
            noticeVisits();
            // noticeVisits may have sent him off, in which case the step now belongs to another
            // state and must not be touched.
            if (state != STATE_WAITING || step != STEP_RUN) break;
            // He keeps waiting while the pub is open, no seat needs him and he is not called.
            // Closing time also ends the wait.
            if (!pub || (pub->firstOccupiedSeat() < 0 && pubOpen && !pub->barmanCalled)) break;
            step = STEP_EXIT;
            break;
        default:
            if (!pub) {
                step = STEP_RUN;
            } else if (pub->barmanCalled) {
                step = STEP_RUN;  // unless the greeting sends him off, he stays
                greetPlayer();
            } else if (!pubOpen) {
                walkToCounter();
            } else if (pub->firstOccupiedSeat() >= 0) {
                walkToCustomer();
            } else {
                // An update passes between the decision to leave and this exit. If the reason has
                // gone by then, he goes back to waiting.
                step = STEP_RUN;
            }
            break;
    }
}
