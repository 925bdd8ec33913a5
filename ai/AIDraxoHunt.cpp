// Draxo's state machine: home, pubs, routes, the chase and the attack, looking
// around, cover, flight, the victory over a fallen player and his own death.
#include <algorithm>

#include "ai/AIDraxo.h"
#include "ai/AIPopulation.h"
#include "ai/HunterSteps.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGraph.h"
#include "world/GLBot.h"

namespace {

// Half-way marks for "has he moved at all": chase() measures this box over about a second, and
// kBlockedBox, far tighter, over about a tenth of one. walkToFallen() uses kBlockedBox over a full
// second.
constexpr float kStuckBox = 25.0f;
constexpr float kBlockedBox = 10.0f;
// The least headway a side-step must make in each full second before slideStalled() calls it off.
constexpr float kSlideHeadway = 5.0f;
// Once an investigation route has run out, a new one is planned only if the target is within this
// box; otherwise the search goes to STATE_LOST.
constexpr float kRouteNear = 700.0f;
constexpr float kStandoffReach = 10000.0f;
constexpr float kShowdownReach = 2500.0f;
// Standing this close to the last seen position without seeing the target means there is nothing
// left to walk to, so attack() gives up to STATE_LOST.
constexpr float kLastSeenHere = 5.0f;
constexpr int kBarmanPresentQuery = 500;  // isOpen asked whether the barman stands at his counter

}  // namespace

// ---- helpers ------------------------------------------------------------------------------

void AIDraxo::playLegs(int animation) {
    // The animation is recorded even without a body, because the states compare legsAnimation and
    // torsoAnimation to avoid restarting a pose that is already playing.
    legsAnimation = animation;
    if (body) body->startAnimation(animation, false);
}

void AIDraxo::playTorso(int animation) {
    torsoAnimation = animation;
    if (body && body->torso) body->torso->startAnimation(animation, false);
}

// Chooses the aiming pose by targetPosition, so that must be up to date before the call. The
// result is a float, and callers cast it to int for playTorso().
float AIDraxo::aimTorso() const {
    return isWithinBox(targetPosition, gDraxoTuning.closeRange) ? TORSO_AIM : TORSO_AIM_FAR;
}

// Goes back to whatever state last stored itself in savedState. Blocked, detour and side-step
// states never store themselves there, which is why they can interrupt a longer state and return
// to it.
void AIDraxo::resume(const char* reason) { resumeState(savedState, reason); }

// Timer and delay start equal, so the very first frame that adds time makes the standoff due: with
// both at 2.0 and a frame of 0.03, 2.03 > 2.0. The longer pauses between standoffs are set later,
// in chase().
void AIDraxo::setStandoff() {
    standoffTimer = standoffDelay = tenths(gDraxoTuning.standoffFirstMin, gDraxoTuning.standoffFirstMax);
}

// Waits run on the wall clock and not on the sum of dt, so slow or long frames do not stretch
// them.
void AIDraxo::waitFor(int seconds) {
    clockNow = pf::wallClockSeconds();
    leaveTime = clockNow + seconds;
}

// The comparison is strict: after waitFor(2) at clock 100, a reading of 102 still waits and only a
// later one ends it.
bool AIDraxo::waitOver() {
    clockNow = pf::wallClockSeconds();
    return clockNow > leaveTime;
}

// Refreshes seesTarget as well as returning it. attack() calls it for that side effect alone and
// reads the field afterwards.
bool AIDraxo::look() {
    seesTarget = canSeeTarget() ? 1 : 0;
    return seesTarget != 0;
}

// Plans a fresh route with searchDepth as its limit. It changes the state either way, so callers
// must not go on with the chase step afterwards.
void AIDraxo::replanChase() {
    if (planRouteToTargetLimited(searchDepth))
        investigate();
    else
        setState(STATE_LOST, "no route to the target");
}

// Needs a route that has just been planned, since it only sets the mode and the state.
// MOVE_INVESTIGATE makes the end of runRoute() look for the target again instead of entering a pub
// or the house.
void AIDraxo::investigate() {
    moveMode = MOVE_INVESTIGATE;
    setState(STATE_RUN_ROUTE, "a route to where the target was");
}

// True means the state has already changed, and the caller has to return at once so that it does
// not act on the old state.
bool AIDraxo::spotAndAttack() {
    if (!look()) return false;
    setState(STATE_ATTACK, "the target in sight");
    return true;
}

bool AIDraxo::finishIfTargetDead() {
    if (!isTargetDead()) return false;
    onTargetKilled();
    return true;
}

// Restarts the poses only if the legs are not standing yet, but clears moving in either case.
void AIDraxo::standStill() {
    if (legsAnimation != LEGS_STAND) {
        playLegs(LEGS_STAND);
        playTorso(TORSO_STAND);
    }
    moving = 0;
}

// The wait of a blocked state; watching, a sight of the target breaks it off into the chase.
void AIDraxo::waitWhileBlocked(float dt, bool watching) {
    // blockedTime adds up here and is read by the exit steps, which use it to decide between
    // walking on and attacking whoever is in the way.
    blockedTime += dt;
    if (watching && look()) {
        setState(STATE_CHASE, "the target in sight");
        // Returning here keeps the test below from writing STEP_EXIT over the step of the chase
        // just entered.
        return;
    }
    if (waitOver()) step = STEP_EXIT;
}

void AIDraxo::attackBlocker(AIHuman* who, int blanks) {
    // The blocker becomes the target before the attack starts, because attack() aims and looks by
    // the current target.
    setTarget(who);
    setState(STATE_ATTACK, "turned on whoever blocked him");
    speak(blanks, "OK, enough of that!!", 3);
}

void AIDraxo::routeLeg(float dt, int s, bool running) {
    districtFromPosition();
    const bool going = running ? fleeRouteStep(dt) : walkRouteStep(dt);
    // A step that returns false may have switched him to another state, for example a blocked one.
    // Only if he is still running state s does false mean the end of the route; otherwise
    // STEP_EXIT would land in the new state.
    if (!going && !changed(s, STEP_RUN)) step = STEP_EXIT;
}

void AIDraxo::beginStroll() {
    if (legsAnimation != LEGS_WALK) playLegs(LEGS_WALK);
    playTorso(TORSO_STAND);
    moving = 1;
}

void AIDraxo::settleStroll(int s) {
    // Blocked and detour states return here through resume().
    savedState = s;
    setStandoff();
    chooseSightRange(false);
    step = STEP_RUN;
}

void AIDraxo::beginSidestep(int legs) {
    if (legsAnimation != legs) playLegs(legs);
    moving = 1;
    // The stall check has to start from the place where this side-step begins, or its first second
    // would be measured from an older one. savedState is left alone so that resume() finds the
    // interrupted state.
    startSlideCheck();
    step = STEP_RUN;
}

void AIDraxo::rememberLastSeen() {
    // Sightings are remembered for the player only; a chase after a passer-by who blocked him
    // leaves no record.
    if (huntingPlayer) rememberSighting(lastSeenPosition, registryDay(), registryHour(), false, 0, -1);
}

// Done with a fallen target (or giving him up): a dead player ends the game.
void AIDraxo::leaveFallen() {
    // Reported while he still holds the target, which is cleared on the next line.
    reportPlayerFoundDead(*this);
    target = nullptr;
    huntingPlayer = 0;
    setState(STATE_WALK_HOME, "done with the fallen target");
}

void AIDraxo::startSlideCheck() {
    slideTimer = 0.0f;
    slideStart = position;
}

// Judges only once per full second and answers false in between. If he is still within
// kSlideHeadway of where that second began, say 4 units along, he is stalled; after 30 units the
// measuring starts afresh from the new spot.
bool AIDraxo::slideStalled(float dt) {
    slideTimer += dt;
    if (slideTimer < 1.0f) return false;
    const bool stalled = isWithinBox(slideStart, kSlideHeadway);
    startSlideCheck();
    return stalled;
}

// Starts a side-step when the delay has run out and a point beside the line to lastSeenPosition
// can be found. True means the state has changed and the caller must return.
bool AIDraxo::sidestepUnderFire(float dt, float distance, int minTenths, int maxTenths, float failBack) {
    sidestepTimer += dt;
    // The timer is advanced before this test, so time builds up while the player keeps his weapon
    // lowered, and the side-step may come as soon as he raises it.
    if (huntingPlayer && !gWeaponRaised) return false;
    if (sidestepTimer <= sidestepDelay) return false;
    if (findSidestepPoint(subGoal, lastSeenPosition, distance, kEitherSideByRoll)) {
        markSubGoalSide();
        setState(STATE_RUN_SIDESTEP, "a side-step under fire");
        sidestepTimer = 0.0f;
        sidestepDelay = tenths(minTenths, maxTenths);
        return true;
    }
    // With no free point the timer is set back by failBack, so the search is repeated after that
    // many seconds and not on each frame. A delay of 3.0 and a failBack of 0.5 give 2.5, half a
    // second short of due.
    sidestepTimer = sidestepDelay - failBack;
    return false;
}

// ---- the frame ----------------------------------------------------------------------------------

void AIDraxo::update(Kob_Draxo*, float dt) {
    // Each state runs one step per call: STEP_ENTER once, STEP_RUN frame after frame, then
    // STEP_EXIT, which picks the next state. dying() sets dead in its first step, so STATE_DYING
    // must still pass here for the other two; after that, nothing runs.
    if (dead && state != STATE_DYING) return;
    switch (state) {
        case STATE_DETOUR:
        case STATE_FLEE_DETOUR:
        case STATE_BLOCKED:
            walkInterlude(dt, state);
            break;
        case STATE_FLEE:
            flee(dt);
            break;
        case STATE_FLEE_BLOCKED:
            runBlocked(dt, STATE_FLEE_BLOCKED);
            break;
        case STATE_HOME:
            home(dt);
            break;
        case STATE_PUB:
            inPub(dt);
            break;
        case STATE_DYING:
            dying();
            return;
        case STATE_CHASE:
            chase(dt);
            break;
        case STATE_RUN_SIDESTEP:
            runSidestep(dt);
            break;
        case STATE_RUN_BLOCKED:
            runBlocked(dt, STATE_RUN_BLOCKED);
            break;
        case STATE_WALK_SIDESTEP:
            walkSidestep(dt);
            break;
        case STATE_WALK_BLOCKED:
            walkBlocked(dt);
            break;
        case STATE_RUN_ROUTE:
            runRoute(dt);
            break;
        case STATE_LOST:
            lost(dt);
            break;
        case STATE_ATTACK:
            attack(dt);
            break;
        case STATE_WALK_HOME:
            walkHome(dt);
            break;
        case STATE_WALK_TO_FALLEN:
            walkToFallen(dt);
            break;
        case STATE_VICTORY:
            victory(dt);
            break;
        case STATE_WALK_ROUTE:
            walkRoute(dt);
            break;
        case STATE_COVER:
            holdCover(dt);
            break;
        default:
            break;
    }
    // Tested after the switch because the state handler may have changed him. Dying returns above
    // and does not get here.
    if (!dead) settleHeldPlaces();
}

// States 1, 2 and 4: the walking interludes.
void AIDraxo::walkInterlude(float dt, int s) {
    // Being blocked has its own wait and exit; the two detours share the code below and differ
    // only in gait and step function.
    if (s == STATE_BLOCKED) {
        if (step == STEP_ENTER) {
            standStill();
            speak(21, "You better move your ass!", 3);
            // Two to five seconds.
            waitFor(2 + pf::rand() % 4);
            step = STEP_RUN;
        } else if (step == STEP_RUN) {
            waitWhileBlocked(dt, true);
        } else {
            // A short wait can end before three seconds of blocking have built up, and then he
            // just walks on. The attack also needs a human in the way, not merely an obstacle.
            if (blockedTime > 3.0f && humanObstacle()) {
                attackBlocker(obstacle, 13);
                return;
            }
            resume("the way is clear");
            if (legsAnimation != LEGS_WALK) {
                playLegs(LEGS_WALK);
                playTorso(TORSO_AIM);
            }
        }
        return;
    }
    const bool running = s == STATE_FLEE_DETOUR;
    if (step == STEP_ENTER) {
        const int legs = running ? LEGS_RUN : LEGS_WALK;
        if (legsAnimation != legs) {
            playLegs(legs);
            playTorso(TORSO_MOVE);
        }
        moving = 1;
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        const bool going = running ? fleeDetourStep(dt) : walkDetourStep(dt);
        if (!going && !changed(s, STEP_RUN)) step = STEP_EXIT;
    } else {
        resume("the side-step ended");
    }
}

void AIDraxo::flee(float dt) {
    const DraxoTuning& t = gDraxoTuning;
    if (step == STEP_ENTER) {
        speak(20, "Shit!", 2);
        playLegs(LEGS_RUN);
        playTorso(TORSO_MOVE);
        // Lets a detour or a block during the flight resume here without another entry step being
        // chosen by hand.
        savedState = STATE_FLEE;
        // Stays set until he next leaves home through home()'s exit step.
        recentlyFled = 1;
        baseRunSpeed = t.routeRunSpeed + 100.0f;
        moving = 1;
        if (gShowdownStarted) {
            gShowdownStarted = 0;
            speak(26, "F### this duel!", 2, true);
        }
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        // Looks only when he is about to need the next waypoint. If the target is then ahead,
        // within 0.8 radians to either side (5.48 is about a full turn, 6.28, less 0.8), he picks
        // another way out. If none is found he keeps to the route he has.
        if (needsWaypoint && look()) {
            const float b = absBearingTo(targetPosition);
            if (b < 0.8f || b > 5.48f) chooseEvasion();
        }
        routeLeg(dt, STATE_FLEE, true);
    } else {
        // What follows depends on the kind of route that has just ended. Where a new route is
        // found, step goes straight back to STEP_RUN, so the entry step with its shout and speed
        // change is not repeated.
        switch (moveMode) {
            case MOVE_ESCAPE:
                // The end of an escape leg is not yet safety: while the threat lasts he tries
                // another leg, and only when it is over does he plan the way home. With neither
                // available he fights or walks home.
                if (shouldEvade()) {
                    if (chooseEvasion()) {
                        step = STEP_RUN;
                    } else {
                        if (!gSpeechShown) speak(12, "OK, kill me you bastard!", 3);
                        setState(STATE_ATTACK, "no way to evade");
                    }
                } else if (retreatHome()) {
                    step = STEP_RUN;
                } else {
                    setState(STATE_WALK_HOME, "nowhere to retreat");
                }
                break;
            case MOVE_RETREAT:
                setState(STATE_HOME, "the retreat ended at home");
                break;
            case MOVE_COVER:
                setState(STATE_COVER, "at cover");
                break;
            default:
                setState(STATE_WALK_HOME, "the route ended");
                break;
        }
    }
}

// States 5 and 21: blocked while running.
void AIDraxo::runBlocked(float dt, int s) {
    if (step == STEP_ENTER) {
        standStill();
        speak(22, "Move!", 3);
        // The person in the way is told of the threat once, on entry, and then has the wait to
        // make room.
        if (AIHuman* human = humanObstacle()) human->onThreatened(this);
        waitFor(1);
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        waitWhileBlocked(dt, true);
    } else {
        AIHuman* human = humanObstacle();
        if (blockedTime > 1.0f && (s == STATE_FLEE_BLOCKED || human)) {
            attackBlocker(human, s == STATE_FLEE_BLOCKED ? 13 : 14);
            return;
        }
        resume("the way is clear");
        // standStill() replaced the running poses on entry, so they have to be put back for the
        // resumed run.
        playLegs(LEGS_RUN);
        playTorso(TORSO_MOVE);
    }
}

void AIDraxo::home(float dt) {
    const DraxoTuning& t = gDraxoTuning;
    if (step == STEP_ENTER) {
        playLegs(FALL_AHEAD);
        playTorso(FALL_AHEAD);
        // Coming home ends the previous hunt: the route, the previous target and the seats are
        // dropped here, so the next outing starts clean.
        route.clear();
        greeted = 0;
        previousTarget = nullptr;
        previousHuntingPlayer = 0;
        target = nullptr;
        // The player is the quarry by default, even though no target is held at this point.
        huntingPlayer = 1;
        chooseSightRange(false);
        stateTimer = 0.0f;
        active = 1;
        baseRunSpeed = t.routeRunSpeed;
        moving = 0;
        if (previousPlace) turnTowards(M3tVectorf(previousPlace->x, previousPlace->y, previousPlace->z));
        // Goes through the whole table and not just the last pub visited, so no seat stays taken
        // in his name while he is at home. Entries may be null.
        for (auto& row : pubs)
            for (PubRecord* pub : row)
                if (pub) pub->releaseSeatOf(this);
        seatDistrict = seatPub = -1;
        lastEventPub = -1;
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        if (look()) {
            if (roll() < 50)
                speak(11, "No way you get me in my house!", 3);
            else
                speak(12, "You think you'll get me here?", 3);
            setState(STATE_ATTACK, "the target at his house");
            return;
        }
        // The search is planned only once he is ready. If planning fails he stays in this step and
        // tries again on the next frame.
        if (isReadyToHunt(dt) && planNextSearch(false)) step = STEP_EXIT;
    } else {
        setState(STATE_RUN_ROUTE, "out on the hunt");
        // A full timer lets the next chase open with a taunt without waiting. If he leaves home by
        // attacking instead, this step is skipped, and recentlyFled keeps its value.
        tauntTimer = kTauntCap;
        recentlyFled = 0;
        baseRunSpeed = t.routeRunSpeed;
    }
}

void AIDraxo::inPub(float) {
    PubRecord* pub = pubAt(goalDistrict, goalPub);
    if (step == STEP_ENTER) {
        // Set first so that each early return below, for no pub, a closed one or an absent barman,
        // leads to the exit step on the next frame. Only a completed check-in replaces it with
        // STEP_RUN.
        step = STEP_EXIT;
        if (!pub) return;
        if (pub->closed) {
            // A closed pub loses its preference. One whose barman is merely away keeps it.
            pubPreferred[goalDistrict][goalPub] = 0;
            return;
        }
        if (!pub->isOpen(kBarmanPresentQuery)) return;
        playLegs(LEGS_STAND);
        playTorso(TORSO_AIM);
        moving = 0;
        // A run's last step can carry him past his seat into the bar: he sits on it.
        if (seatPlace && seatDistrict == goalDistrict && seatPub == goalPub) moveTo(seatPlace->x, seatPlace->z);
        const AntagonistTip tip = checkIn(pub, goalDistrict, goalPub);
        // The first matching case decides the stay, so keepHim wins over trick, and both win over
        // kind. Kind 0 gives 20 to 40 seconds, kind 1 gives 10 to 20, and whatever sets no time of
        // its own, kind 3 included, stays at 5.
        int stay = 5;
        if (tip.keepHim) {
            stay = 75;
        } else if (tip.trick) {
            stay = 2;
            // A successful trick costs him all the skill he has gained.
            skill = 0;
        } else if (tip.kind == 0) {
            stay = 20 + pf::rand() % 21;
        } else if (tip.kind == 1) {
            stay = 10 + pf::rand() % 11;
        } else if (tip.kind == 3) {
            gainSkill();
        }
        waitFor(stay);
        // Judged apart from the stay above: rifles on sale restock him whatever the kind, and only
        // without them does kind 3 cost the pub its preference.
        if (tip.riflesOnSale)
            restockAmmo(goalDistrict, goalPub);
        else if (tip.kind == 3)
            pubPreferred[goalDistrict][goalPub] = 0;
        if (previousPlace) turnTowards(M3tVectorf(previousPlace->x, previousPlace->y, previousPlace->z));
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        if (look()) {
            speak(5, "HAHA!  I knew I would spot you here!", 3);
            setState(STATE_ATTACK, "spotted the target at the pub");
            return;
        }
        // The stay also ends early if the pub closes or the barman leaves his counter.
        if (waitOver() || !pub || !pub->isOpen(kBarmanPresentQuery)) step = STEP_EXIT;
    } else {
        // Seat and visit are closed before the next move is chosen, since that choice may set a
        // new goal pub.
        releaseSeat();
        if (pub) pub->releaseSeatOf(this);
        leavePub(1);
        chooseNextMove();
    }
}

void AIDraxo::dying() {
    if (step == STEP_ENTER) {
        const int fall = absBearingTo(fleeFromPosition) < 1.57f ? FALL_AHEAD : FALL_BEHIND;
        playLegs(fall);
        playTorso(fall);
        speakOneOf(
            roll(),
            {{19, "Aaaaarghhh!"}, {16, "I don't believe it!  Arrhghhhh....."}, {18, "You got me!  Arrhghhhh....."}}, 4);
        active = 0;
        // From now on update() lets him through only because his state is STATE_DYING.
        dead = 1;
        moving = 0;
        // Registry, seat and pub all have to let go of him here, as no later state will do it for
        // him.
        if (registry) registry->removeHunter(this);
        releaseSeat();
        if (PubRecord* pub = pubAt(goalDistrict, goalPub)) pub->releaseSeatOf(this);
        // An open visit is ended through leavePub(). Without one, the pub he had as his goal, if
        // there is one, is told directly.
        if (visitDistrict >= 0)
            leavePub(0);
        else if (PubRecord* pub = pubAt(goalDistrict, goalPub))
            pub->antagonistLeaves(0);
        gAntagonistDead = 1;
        // Streets emptied for a duel fill again.
        gShowdownStarted = 0;
        // The middle step only lets one update pass, so the game is marked as ended on the third
        // update of this state.
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        step = STEP_EXIT;
    } else {
        gGameEnded = 1;
        setState(STATE_DEAD, "fell");
    }
}

void AIDraxo::chase(float dt) {
    const DraxoTuning& t = gDraxoTuning;
    if (step == STEP_ENTER) {
        if (legsAnimation != LEGS_RUN) {
            playLegs(LEGS_RUN);
            // The weapon is already up within twice the close range; further off he runs with the
            // plain moving pose.
            playTorso(isWithinBox(targetPosition, 2 * t.closeRange) ? TORSO_AIM : TORSO_MOVE);
        }
        moving = 1;
        if (!shouldEvade()) {
            // Only one line is tried per entry: the greeting comes first, then the broken duel,
            // then a taunt. greeted is cleared at home, so the greeting is heard once per outing.
            if (huntingPlayer && !greeted) {
                speakOneOf(
                    roll(),
                    {{15, "I finally found you!"}, {12, "You could not hide forever!"}, {15, "You won't live long!"}},
                    5, true);
                greeted = 1;
            } else if (gShowdownStarted) {
                gShowdownStarted = 0;
                speak(12, "You're trying to escape the duel, you chicken s%%t!", 4, true);
            } else if (tauntTimer >= kTauntCap && !gSpeechShown) {
                const int r = roll();
                bool said;
                if (r <= 25)
                    said = speak(18, "I can see you!", 2);
                else if (r <= 50)
                    said = speak(18, "Here you are!", 2);
                else if (r < 75)
                    said = speak(19, "Make my day!", 2);
                else
                    said = speak(11, "Yeah... run, make it more fun!", 2);
                // The timer restarts only if the line was really spoken; otherwise the next chase
                // may try again.
                if (said) tauntTimer = 0.0f;
            }
        }
        // Two independent checks start from this spot: A runs on stateTimer, B on checkTimerB.
        // Each has its own position and its own next time.
        checkPositionA = checkPositionB = position;
        checkAtA = 0.1;
        checkAtB = 1.0;
        stateTimer = 0.0f;
        checkTimerB = 0.0;
        savedState = STATE_CHASE;
        chooseSightRange(true);
        if (huntingPlayer) frustration = 0.0f;
        baseRunSpeed = t.routeRunSpeed + 100.0f;
        step = STEP_RUN;
        return;
    }
    // The run to the target has ended. If he sees him he attacks; if not, he needs a new route,
    // and the last sighting is recorded.
    if (step == STEP_EXIT) {
        if (spotAndAttack()) return;
        replanChase();
        rememberLastSeen();
        return;
    }
    stateTimer += dt;
    checkTimerB += dt;
    // The slow check catches movement that leads nowhere. Swinging 12 units to and fro passes the
    // quick check below, yet after a second he is still within 25 units of where he was, and a new
    // route is needed.
    if (checkTimerB > checkAtB) {
        checkAtB = checkTimerB + 1.0;
        if (isWithinBox(checkPositionB, kStuckBox)) {
            replanChase();
            return;
        }
        checkPositionB = position;
    }
    // The quick check catches him pushing against something. Leaving a box of 10 in a tenth of a
    // second takes roughly 100 units per second, so a much slower run speed would trip it on open
    // ground.
    if (stateTimer > checkAtA) {
        checkAtA = stateTimer + 0.1;
        if (isWithinBox(checkPositionA, kBlockedBox)) {
            // A small side-step of 20 units is tried first, as it keeps the chase going; a new
            // route is the fallback.
            if (findSidestepPoint(subGoal, lastSeenPosition, 20.0f, kEitherSideByRoll)) {
                markSubGoalSide();
                setState(STATE_RUN_SIDESTEP, "the chase is stuck");
            } else {
                replanChase();
            }
            return;
        }
        checkPositionA = position;
    }
    advanceTauntTimer(dt);
    if (finishIfTargetDead()) return;
    if (shouldEvade()) {
        if (chooseEvasion()) {
            setState(STATE_FLEE, "evading");
        } else {
            setState(STATE_ATTACK, "no way to evade");
            speak(12, "OK, try to kill me you bastard!", 3);
        }
        return;
    }
    if (look()) {
        if (isWithinBox(targetPosition, t.closeRange)) {
            // The firing pose is left alone so that a shot in progress is not cut off by the
            // aiming pose.
            if (torsoAnimation != TORSO_AIM && torsoAnimation != TORSO_FIRE_CLOSE) playTorso(TORSO_AIM);
            fireStep(dt);
            // Firing may itself change the state or step, and the rest of this frame belongs to
            // the chase only.
            if (changed(STATE_CHASE, STEP_RUN)) return;
        } else {
            if (torsoAnimation != TORSO_MOVE) playTorso(TORSO_MOVE);
            // Beyond close range he does not fire on the run. When the delay is over and the
            // target is within kStandoffReach he stops to attack, and a new random delay is set
            // for the next time.
            standoffTimer += dt;
            if (standoffTimer > standoffDelay && isWithinBox(targetPosition, kStandoffReach)) {
                setState(STATE_ATTACK, "the standoff is over");
                standoffTimer = 0.0f;
                standoffDelay = tenths(t.standoffMin, t.standoffMax);
                return;
            }
        }
        if (sidestepUnderFire(dt, 60.0f, t.chaseSidestepMin, t.chaseSidestepMax, 0.5f)) return;
        // Repeated on each frame with the target in sight, so the destination follows him as he
        // moves.
        if (!goToLastSeenPosition()) {
            setState(STATE_ATTACK, "the target in reach");
            return;
        }
    } else {
        // The standoff keeps counting without sight, and the side-step is put right at its limit,
        // so both can come due in the first frame the target shows again.
        standoffTimer += dt;
        sidestepTimer = sidestepDelay;
    }
    if (!runToTarget(dt) && !changed(STATE_CHASE, STEP_RUN)) step = STEP_EXIT;
}

void AIDraxo::runSidestep(float dt) {
    if (step == STEP_ENTER) {
        beginSidestep(LEGS_RUN);
    } else if (step == STEP_RUN) {
        advanceTauntTimer(dt);
        // The stall check is reached only while the run still goes on, so a finished run ends the
        // step at once.
        if (!runToSubGoal(dt) || slideStalled(dt)) step = STEP_EXIT;
    } else {
        resume("the side-step ended");
        // attack() sets the standing pose and clears moving only in its entry step. Coming back
        // into its middle would leave the legs running, so both are put right here.
        if (savedState == STATE_ATTACK) {
            playLegs(LEGS_STAND);
            moving = 0;
        }
    }
}

void AIDraxo::walkSidestep(float dt) {
    if (step == STEP_ENTER) {
        beginSidestep(LEGS_WALK);
    } else if (step == STEP_RUN) {
        if (!walkToSubGoal(dt) || slideStalled(dt)) step = STEP_EXIT;
    } else {
        resume("the side-step ended");
    }
}

void AIDraxo::walkBlocked(float dt) {
    if (step == STEP_ENTER) {
        standStill();
        speak(21, "You better move!", 3);
        if (AIHuman* human = humanObstacle()) human->onThreatened(this);
        waitFor(2 + pf::rand() % 2);
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        // Without watching: a sight of the target does not break off this wait, unlike the other
        // blocked states.
        waitWhileBlocked(dt, false);
    } else {
        if (blockedTime > 4.0f && humanObstacle()) {
            attackBlocker(obstacle, 13);
            return;
        }
        resume("the way is clear");
        playLegs(LEGS_WALK);
        playTorso(TORSO_AIM);
    }
}

void AIDraxo::runRoute(float dt) {
    if (step == STEP_ENTER) {
        // Skipped when he comes from a run, so the stride is not restarted between two routes.
        if (legsAnimation != LEGS_RUN) {
            playTorso(TORSO_MOVE);
            playLegs(LEGS_RUN);
        }
        moving = 1;
        savedState = STATE_RUN_ROUTE;
        setStandoff();
        if (gShowdownStarted) {
            gShowdownStarted = 0;
            speak(16, "So I guess the duel is over, eh?", 4, true);
        }
        // Trips to a pub or home go at the normal speed. An investigation keeps the speed it came
        // with, for example the extra 100 set by chase().
        if (moveMode == MOVE_PUB || moveMode == MOVE_HOME) baseRunSpeed = gDraxoTuning.routeRunSpeed;
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        if (spotAndAttack()) return;
        routeLeg(dt, STATE_RUN_ROUTE, true);
    } else if (moveMode == MOVE_PUB) {
        setState(STATE_PUB, "at the pub");
    } else if (moveMode == MOVE_HOME) {
        setState(STATE_HOME, "at home");
    } else if (!finishIfTargetDead()) {
        updateTargetPosition();
        // A route that comes back empty (the target stands on his own place) would run again each frame;
        // one that only leads back to the place he stands on (its start taken from another place in
        // sight) would run him to and fro between the two for as long as the target stays.
        if (isWithinBox(targetPosition, kRouteNear) && planRouteToTarget() && !route.empty() &&
            !(route.back() && isWithinBox(M3tVectorf(route.back()->x, 0.0f, route.back()->z), kArrival)))
            investigate();
        else
            setState(STATE_LOST, "lost the target");
    }
}

void AIDraxo::lost(float dt) {
    if (step == STEP_ENTER) {
        playLegs(LEGS_STAND);
        playTorso(TORSO_AIM);
        moving = 0;
        directionsProbed = 0;
        // First turn after half a second, later ones every 1.5 to 3 seconds. The whole search
        // lasts 15 to 25 seconds, counted separately on checkTimerB.
        checkAtA = 0.5;
        checkAtB = 15 + pf::rand() % 11;
        stateTimer = 0.0f;
        checkTimerB = 0.0;
        if (!gSpeechShown) {
            if (roll() <= 50)
                speak(11, "Damn! I lost him.", 3);
            else
                speak(12, "Where are you?", 3);
        }
        setStandoff();
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        if (spotAndAttack()) return;
        if (!directionsProbed) probeOpenDirections();
        stateTimer += dt;
        checkTimerB += dt;
        if (stateTimer > checkAtA) {
            if (faceOpenDirection()) {
                stateTimer = 0.0f;
                checkAtA = (15 + pf::rand() % 16) / 10.0;
            } else {
                // All directions have been faced, so they are probed again. stateTimer is not
                // reset, which lets the next frame turn at once.
                probeOpenDirections();
            }
        }
        if (checkTimerB >= checkAtB) {
            speakOneOf(roll(),
                       {{11, "You can run, but you cannot hide forever!"},
                        {15, "I'll get you another time."},
                        {11, "I aint got whole day for this..."}},
                       3);
            step = STEP_EXIT;
        }
    } else {
        setState(STATE_WALK_HOME, "gave up the search");
    }
}

void AIDraxo::attack(float dt) {
    const DraxoTuning& t = gDraxoTuning;
    if (step == STEP_ENTER) {
        if (legsAnimation != LEGS_STAND) playLegs(LEGS_STAND);
        // Must come before the pose is chosen, because aimTorso() measures the range to
        // targetPosition.
        updateTargetPosition();
        playTorso(int(aimTorso()));
        moving = 0;
        if (!gSpeechShown && !shouldEvade() && roll() < 50) {
            if (roll() < 60)
                speak(23, "HA HA!", 3);
            else
                speak(17, "Just stand still!", 3);
        }
        // With the flag cleared he has to fire at least once before he may evade, unless he has no
        // rounds left. Otherwise an attack could turn into flight on its first frame.
        firedFlag = 0;
        savedState = STATE_ATTACK;
        chooseSightRange(true);
        if (huntingPlayer) frustration = 0.0f;
        step = STEP_RUN;
        return;
    }
    advanceTauntTimer(dt);
    if (finishIfTargetDead()) return;
    // If no evasion can be found, he stays in the attack and goes on with this frame.
    if ((firedFlag || rounds + reserveRounds <= 0) && shouldEvade()) {
        if (chooseEvasion()) {
            setState(STATE_FLEE, "evading");
            gShowdownStarted = 0;
            return;
        }
        if (!gSpeechShown) speak(12, "OK, kill me you bastard!", 3);
    }
    look();
    // In a duel he keeps facing the target itself; otherwise he faces only what he last saw.
    turnTowards(gShowdownStarted ? targetPosition : lastSeenPosition);
    if (seesTarget) {
        fireStep(dt);
        if (changed(STATE_ATTACK, STEP_RUN)) return;
        // The roll is made on every frame that meets the earlier conditions, so it sets how soon
        // he leaves, not whether. goToLastSeenPosition() stands last because it sets a destination
        // and should run only if all else agrees.
        if (firedFlag && !isWithinBox(lastSeenPosition, gHunterAttackDistance) && !gShowdownStarted && roll() < 25 &&
            goToLastSeenPosition()) {
            setState(STATE_CHASE, "after the target out of reach");
            return;
        }
        if (sidestepUnderFire(dt, 40.0f, t.attackSidestepMin, t.attackSidestepMax, 1.0f)) return;
    } else {
        // Just past the limit, so the side-step is due as soon as he sees the target again.
        sidestepTimer = sidestepDelay + 0.1f;
        if (isWithinBox(lastSeenPosition, kLastSeenHere)) {
            setState(STATE_LOST, "lost the target where it was last seen");
            rememberLastSeen();
            return;
        }
        // Ways to go on, from the cheapest: straight to the last seen position, then a planned
        // route. If both fail he holds his ground and tries again on the next frame.
        if (goToLastSeenPosition()) {
            setState(STATE_CHASE, "after the target where it was last seen");
            return;
        }
        if (planRouteToTargetLimited(searchDepth)) {
            investigate();
            rememberLastSeen();
            return;
        }
    }
    // A duel is given up only when the target has gone beyond kShowdownReach. The flag is left set
    // here, since the entry steps of chase() and runRoute() check it to remark on the broken duel.
    if (gShowdownStarted && !isWithinBox(targetPosition, kShowdownReach)) {
        if (seesTarget && goToLastSeenPosition()) {
            setState(STATE_CHASE, "the showdown: after the target");
        } else if (planRouteToTarget()) {
            investigate();
            rememberLastSeen();
        }
    }
}

void AIDraxo::walkHome(float dt) {
    if (step == STEP_ENTER) {
        beginStroll();
        // Planned before the choice of gait, as both the walk here and the run through runRoute()
        // use this route.
        planRouteToHouse();
        // From difficulty 1 up, and outside district 2, he runs. MOVE_HOME makes runRoute() end in
        // STATE_HOME, just as this walk does.
        if (gDifficulty >= 1 && district != 2) {
            moveMode = MOVE_HOME;
            setState(STATE_RUN_ROUTE, "a run home");
            return;
        }
        settleStroll(STATE_WALK_HOME);
    } else if (step == STEP_RUN) {
        if (look()) {
            // Evasion comes first, then a chase if the last seen position can be reached, and an
            // attack from where he stands as the last choice.
            if (shouldEvade() && chooseEvasion()) {
                setState(STATE_FLEE, "evading");
            } else {
                speak(18, "Here you are!", 3);
                setState(goToLastSeenPosition() ? STATE_CHASE : STATE_ATTACK, "the target in sight on the way home");
            }
            return;
        }
        routeLeg(dt, STATE_WALK_HOME, false);
    } else {
        setState(STATE_HOME, "at home");
    }
}

void AIDraxo::walkToFallen(float dt) {
    if (step == STEP_ENTER) {
        playLegs(LEGS_WALK);
        playTorso(TORSO_AIM);
        moving = 1;
        if (!goStraightToTarget()) {
            // Giving up the walk still ends the game for a fallen player.
            leaveFallen();
            return;
        }
        checkPositionB = position;
        checkAtB = 1.0;
        checkTimerB = 0.0;
        savedState = STATE_WALK_TO_FALLEN;
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        checkTimerB += dt;
        if (checkTimerB >= checkAtB) {
            // Adding to the old limit keeps the checks one second apart even if a frame
            // overshoots.
            checkAtB += 1.0;
            // Less than this in a whole second means he cannot get through. He gives up the walk,
            // and leaveFallen() still reports a dead player.
            if (isWithinBox(checkPositionB, kBlockedBox)) {
                leaveFallen();
                return;
            }
            checkPositionB = position;
        }
        if (!walkToDestination(dt, 50.0f) && !changed(STATE_WALK_TO_FALLEN, STEP_RUN)) step = STEP_EXIT;
    } else {
        setState(STATE_VICTORY, "at the fallen target");
    }
}

void AIDraxo::victory(float dt) {
    if (step == STEP_ENTER) {
        playLegs(LEGS_STAND);
        playTorso(TORSO_AIM);
        moving = 0;
        // He stays five seconds over the fallen target; only then does leaveFallen() report a dead
        // player.
        checkAtB = 5.0;
        checkTimerB = 0.0;
        speakOneOf(roll(), {{13, "I am THE ONE here."}, {11, "Nice try, you poor bastard."}, {13, "I win, you loose."}},
                   3);
        seesTarget = 0;
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        checkTimerB += dt;
        if (checkTimerB > checkAtB) step = STEP_EXIT;
    } else {
        leaveFallen();
    }
}

void AIDraxo::walkRoute(float dt) {
    if (step == STEP_ENTER) {
        beginStroll();
        settleStroll(STATE_WALK_ROUTE);
    } else if (step == STEP_RUN) {
        if (spotAndAttack()) return;
        routeLeg(dt, STATE_WALK_ROUTE, false);
    } else {
        // A pub or an investigation has its own next state; all other modes count as arriving
        // home.
        setState(moveMode == MOVE_PUB           ? STATE_PUB
                 : moveMode == MOVE_INVESTIGATE ? STATE_LOST
                                                : STATE_HOME,
                 "the route ended");
    }
}

void AIDraxo::holdCover(float dt) {
    if (step == STEP_ENTER) {
        if (legsAnimation != LEGS_STAND) playLegs(LEGS_STAND);
        playTorso(int(aimTorso()));
        moving = 0;
        // He watches the place he came from, or his own position if there is none.
        watchPoint = previousPlace ? M3tVectorf(previousPlace->x, previousPlace->y, previousPlace->z) : position;
        turnTowards(watchPoint);
        probeOpenDirections();
        // The first glance around comes after 3 to 5 seconds; the whole stay in cover lasts about
        // 30.
        checkAtA = 3 + pf::rand() % 3;
        checkAtB = 30.0;
        stateTimer = 0.0f;
        checkTimerB = 0.0;
        if (rounds < gRifleClipSize) {
            reload();
            // Set after the aiming pose above, which it replaces until the reload has had its
            // second.
            playTorso(TORSO_RELOAD);
        }
        step = STEP_RUN;
    } else if (step == STEP_RUN) {
        stateTimer += dt;
        checkTimerB += dt;
        if (spotAndAttack()) return;
        // This works because the first glance, which resets stateTimer, is at least 3 seconds
        // away. The later gaps of 0.4 to 0.6 seconds would never let the timer pass 1.
        if (stateTimer > 1.0f && torsoAnimation == TORSO_RELOAD) playTorso(int(aimTorso()));
        if (stateTimer > checkAtA) {
            const bool faced = faceOpenDirection();
            stateTimer = 0.0f;
            if (faced) {
                // Quick glances, 0.4 to 0.6 seconds each, while open directions remain. Then he
                // turns back to the watch point for 2 to 4 seconds and probes for a new round.
                checkAtA = (4 + pf::rand() % 3) / 10.0;
            } else {
                turnTowards(watchPoint);
                checkAtA = 2 + pf::rand() % 3;
                probeOpenDirections();
            }
        }
        // Reached only if no sight of the target has broken off the watch. The exit step then
        // flees once more if there is still cause and a way, or else walks home.
        if (checkTimerB > checkAtB) step = STEP_EXIT;
    } else if (shouldEvade() && chooseEvasion()) {
        setState(STATE_FLEE, "evading");
    } else {
        setState(STATE_WALK_HOME, "the search is over");
    }
}
