/*
 * Drives a policeman from his station to a report, through chase, shooting or arrest, and back.
 * The owner calls update each frame, which hands the current state to its handler; most handlers
 * pose him and set timers in STEP_ENTER, work in STEP_RUN and choose the next state in STEP_EXIT.
 * Reports, heard shots and hits come in between updates and change target and state directly.
 * Side-steps, detours and stops return to savedState, which the longer-lasting states write on
 * entry. Partners pass targets to each other through receiveTargetReport, and the tuning globals
 * are shared by all policemen.
 */
#include "ai/AIPoliceman.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ai/AIPopulation.h"
#include "core/Dice.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGraph.h"
#include "town/WorldEvents.h"
#include "world/GLBot.h"

namespace {
// Holds only the policeman's own states. Others handled in update, such as STATE_FLEE and
// STATE_BLOCKED, are not listed here; the table below links on to the hunter's.
constexpr StateName kPolicemanStates[] = {
    {AIPoliceman::STATE_CHASE, "chase"},
    {AIPoliceman::STATE_STRAFE, "strafe"},
    {AIPoliceman::STATE_CHASE_BLOCKED, "chase blocked"},
    {AIPoliceman::STATE_POST, "post"},
    {AIPoliceman::STATE_TO_REPORT, "to report"},
    {AIPoliceman::STATE_LOOK_AROUND, "look around"},
    {AIPoliceman::STATE_ATTACK, "attack"},
    {AIPoliceman::STATE_BACK_TO_POST, "back to post"},
    {AIPoliceman::STATE_TO_SUSPECT, "to suspect"},
    {AIPoliceman::STATE_OVER_SUSPECT, "over suspect"},
};
}  // namespace

const StateTable AIPoliceman::kStateTable = {"AIPoliceman", kPolicemanStates, int(std::size(kPolicemanStates)),
                                             &AIHuntingHuman::kStateTable};

// All of these stay zero until the first policeman is constructed. They are shared, so each later
// construction rewrites them for those already in town too.
int gPoliceMaxHealth = 0;
int gPoliceAccuracy = 0;
int gPoliceLookAhead = 0;
int gPoliceBackupDelay = 0;
// The fire and strafe bounds are in tenths of a second and go through drawInterval, which needs
// each minimum to be no greater than its maximum.
int gPoliceFarFireMin = 0, gPoliceFarFireMax = 0;
int gPoliceCloseFireMin = 0, gPoliceCloseFireMax = 0;
int gPoliceAttackStrafeMin = 0, gPoliceAttackStrafeMax = 0;
int gPoliceChaseStrafeMin = 0, gPoliceChaseStrafeMax = 0;

namespace {

// Both the pause between taunts and the cap of tauntTimer, so a timer that has reached the cap
// passes the >= tests exactly.
constexpr float kTauntPause = 5.0f;
constexpr float kPlayerHearing = 1500.0f;
constexpr float kHereBox = 700.0f;
constexpr float kDestinationBox = 50.0f;
constexpr float kSuspectBox = 50.0f;
constexpr float kPartnerLine = 0.35f;
constexpr float kPartnerSidestep = 40.0f;
constexpr float kStrafeSidestep = 30.0f;
// Compared with blockedTime, which a single short stop need not reach.
constexpr float kBlockedLimit = 3.0f;
// How far he must have come since each of the chase's two stuck checks.
constexpr float kChaseStuckLongBox = 25.0f;
constexpr float kChaseStuckShortBox = 10.0f;
// A squared distance, since it is compared with the result of groundDistanceSquared: 2000000 is
// about 1414 units.
constexpr float kSnipeDistance = 2000000.0f;
constexpr float kSuspectWait = 5.0f;
constexpr int kLookAheadFast = 3;
constexpr int kProvokedLookAhead = 100;

// The stops: a chase stopped attacks a target in sight at once; a walk goes
// on walking, a flight or a chase running.
using BlockedWait = AIPoliceman::BlockedWait;
constexpr BlockedWait kChaseBlockedWait = {1, 1, BlockedWait::OnSight::Attack, "OK, enough of that!!",
                                           BlockedWait::Gait::Run};
constexpr BlockedWait kWalkBlockedWait = {2, 4, BlockedWait::OnSight::Wait, "OK, enough of that!",
                                          BlockedWait::Gait::Walk};
constexpr BlockedWait kFleeBlockedWait = {3, 1, BlockedWait::OnSight::Wait, "OK, enough of that!!",
                                          BlockedWait::Gait::Run};
constexpr BlockedWait kRouteWalkBlockedWait = {2, 2, BlockedWait::OnSight::Wait, "OK, enough of that!!",
                                               BlockedWait::Gait::Walk};

struct PoliceTuning {
    int maxHealth, accuracy, lookAhead, backupDelay;
    int farMin, farMax, closeMin, closeMax, attackMin, attackMax, chaseMin, chaseMax;
};
// One row for each difficulty column, so difficultyColumn must give 0 to 2. Later rows mean more
// health, better accuracy and shorter pauses. In the first row a far shot is followed by a pause
// of 0.9 to 1.9 seconds, in the last by 0.6 to 1.5.
constexpr PoliceTuning kTuning[3] = {
    {150, 60, 2, 7, 9, 19, 8, 12, 20, 35, 25, 45},
    {200, 80, 3, 5, 7, 17, 6, 10, 15, 30, 20, 40},
    {250, 90, 4, 4, 6, 15, 4, 9, 10, 25, 15, 35},
};

void writeTuning() {
    const PoliceTuning& t = kTuning[difficultyColumn(gDifficulty)];
    gPoliceMaxHealth = t.maxHealth;
    gPoliceAccuracy = t.accuracy;
    gPoliceLookAhead = t.lookAhead;
    gPoliceBackupDelay = t.backupDelay;
    gPoliceFarFireMin = t.farMin, gPoliceFarFireMax = t.farMax;
    gPoliceCloseFireMin = t.closeMin, gPoliceCloseFireMax = t.closeMax;
    gPoliceAttackStrafeMin = t.attackMin, gPoliceAttackStrafeMax = t.attackMax;
    gPoliceChaseStrafeMin = t.chaseMin, gPoliceChaseStrafeMax = t.chaseMax;
}

}  // namespace

// writeTuning has to come first: health, rounds and the first strafe interval are taken from
// shared values that hold zeros before the first policeman. Without the fast flag he runs 20
// slower than runSpeed, until his partner's death gives him the full speed.
AIPoliceman::AIPoliceman(GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row, GLEmitter* flash,
                         AIPopulation* registry, HumanList* const lists[kHumanLists], bool fast, float offset)
    : AIHuntingHuman(lvl, b, n, d, column, row, flash, registry, lists), postOffset(offset), registry_(registry) {
    writeTuning();
    humanFrontAngle = 1.5f;
    playerBox = 40.0f;
    state = STATE_POST;
    step = STEP_ENTER;
    health = gPoliceMaxHealth;
    if (registry) registry->addHunter(this);
    isPoliceman = 1;
    lookAhead = gPoliceLookAhead + (fast ? kLookAheadFast : 0);
    baseRunSpeed = fast ? runSpeed : runSpeed - 20.0f;
    rounds = gPoliceClipSize;
    strafeInterval = drawInterval(gPoliceChaseStrafeMin, gPoliceChaseStrafeMax);
    // updatePost turns him towards previousPlace, so this makes him face the access place of his
    // cell when he first takes his post.
    if (Place* door = cellPlace(d, column, row, kPlaceAccess)) previousPlace = door;
}

// Both ends are included: for 9 and 19, rand() % 11 gives 0 to 10 and the result is 0.9 to 1.9. A
// maximum one below the minimum would divide by zero.
float AIPoliceman::drawInterval(int minTenths, int maxTenths) const {
    return float(minTenths + pf::rand() % (maxTenths - minTenths + 1)) / 10.0f;
}

// ---- called from outside ---------------------------------------------------------------

void AIPoliceman::setPartner(AIPoliceman* other) {
    // A null partner clears only the flag and leaves the old pointer standing, so hasPartner has
    // to be tested before partner is used.
    if (other) partner = other;
    hasPartner = other != nullptr;
}

// Gives him a target and a way to it; a null who means the player. A reportDistrict of -1 marks a
// call from his partner, any other value a report that names its district. The dead and those
// wounded down to the retreat health take no reports.
void AIPoliceman::receiveTargetReport(AIHuman* who, float x, float, float z, uint8_t arrestAsked, int reportDistrict) {
    if (dead || health <= gHunterRetreatHealth) return;
    // A dead target is no one to chase and no one to warn.
    const auto tell = [&] {
        if (who && !who->dead) who->onPoliceDispatched();
    };
    // Already out, he keeps to a chase or an attack under way. In other states the target changes
    // even when no route is found; only the new state and the warning depend on the route.
    if (dispatched) {
        if (state != STATE_DEAD && state != STATE_CHASE && state != STATE_ATTACK) {
            setTarget(who);
            if (planRouteToTarget()) {
                setState(STATE_TO_REPORT, "a new report");
                tell();
            }
        }
    } else {
        setTarget(who);
        clockNow = pf::wallClockSeconds();
        // A partner's call holds him at the post for gPoliceBackupDelay seconds of wall clock
        // time, while a direct report lets him leave at once. updatePost compares the clock with
        // this value.
        waitUntil = reportDistrict == -1 ? clockNow + gPoliceBackupDelay : clockNow;
        Place* there = nullptr;
        int d = 0;
        // Routes start at homePlace because dispatched is cleared on entering the post, so he
        // still stands there. When the report's position lies on no place, he only goes out to the
        // access place of his own cell and the target is not warned.
        if (placeAt(int(x), int(z), there, d) && there) {
            if (reportDistrict == -1)
                findRoute(homePlace, there);
            else
                planHuntRoute(reportDistrict, there);
            tell();
        } else {
            findRoute(homePlace, cellPlace(homeDistrict, homeColumn, homeRow, kPlaceAccess));
        }
        dispatched = 1;
    }
    active = 1;
    // This also runs when he is already chasing, so a partner's call with the arrest dropped ends
    // his arrest as well. Only the player can be arrested. With a playerBox of 40 the chase then
    // counts as having caught up within 43.
    arrest = arrestAsked && huntingPlayer;
    keepDistance = arrest ? int(playerBox) + 3 : gHunterKeepDistance;
}

// The survivor runs at full speed, plans further ahead and no longer retreats when wounded.
// provoked only picks the line he shouts at the start of his next chase.
void AIPoliceman::onPartnerKilled() {
    if (dead) return;
    hasPartner = 0;
    provoked = 1;
    baseRunSpeed = runSpeed;
    lookAhead = kProvokedLookAhead;
    standsGround = 1;
}

bool AIPoliceman::sayToPlayer(const char* text, int seconds, bool force) {
    // Unless forced, a line is dropped when the player is outside the hearing box, and
    // gSpeakerKind then keeps its value.
    if (!force && !isWithinBox(gPlayerPos, kPlayerHearing)) return false;
    ::say(text, seconds);
    gSpeakerKind = 2;
    return true;
}

void AIPoliceman::say(const char* text, int seconds, bool force) {
    char line[kHudLineLength + 1];
    centredLine(text, line, sizeof line);
    sayToPlayer(line, seconds, force);
}

// ---- slots ---------------------------------------------------------------------------------

bool AIPoliceman::isHunted(const AIHuman* shooter) const {
    // A null shooter stands for the player. Without the test of target, a shot by the player would
    // match a policeman who hunts nobody.
    return huntingPlayer ? shooter == nullptr : target && shooter == target;
}

// Reacts to a shot by the one he hunts or by his partner. sawShooter outlives the call: it is set
// only when he had to turn round to find the shooter, and onHit reads it to choose the line about
// being shot in the back.
void AIPoliceman::onShotHeard(const M3tVectorf& shot, AIHuman* shooter) {
    if (dead) return;
    sawShooter = 0;
    if (isHunted(shooter)) {
        arrest = 0;
        keepDistance = gHunterKeepDistance;
        // In a chase or a run to a report he counts as searching only while the target is out of
        // sight. In the other listed states he turns whatever he last saw.
        const bool searching = state == STATE_BACK_TO_POST || state == STATE_LOOK_AROUND ||
                               state == STATE_FLEE_BLOCKED || state == STATE_BLOCKED ||
                               ((state == STATE_CHASE || state == STATE_TO_REPORT) && !seesTarget);
        if (searching) {
            // The turn comes before the sight test, so that he looks from his new facing.
            turnTowards(shot);
            if (canSeeTarget()) {
                sawShooter = 1;
                if (roll100() >= 40)
                    say("Here you are!", 2);
                else
                    say("Don't start what you can't finish", 3);
                engageSeenTarget();
            } else if (planRouteToTarget()) {
                say("I can hear you!", 2);
                setState(STATE_TO_REPORT, "heard the target's shot");
            }
        } else if (state == STATE_ATTACK || state == STATE_CHASE) {
            if (tauntTimer >= kTauntPause && !gSpeechShown) {
                say(oneOfThree(40, "You better learn to shoot first!", 66, "And YOU wanted to kill ME?  HAHA!",
                               "What a loser!"),
                    2);
                tauntTimer = 0.0f;
            }
        }
        // The target's own shot ends here, even when he does nothing about it, and is not looked
        // at again as his partner's.
        return;
    }
    // His partner's shot draws him only from a search or the way back. On a run to a report, in a
    // chase or in a fight he already has something to do.
    if (hasPartner && shooter == partner && (state == STATE_BACK_TO_POST || state == STATE_LOOK_AROUND)) {
        turnTowards(shot);
        if (canSeeTarget()) {
            engageSeenTarget();
        } else if (planRouteToTarget()) {
            const int r = roll100();
            say(r < 30   ? "You got him, partner? I'm on my way."
                : r < 60 ? "Can you see him?  I'm on my way."
                         : "I'll be right with ya, partner.",
                2);
            setState(STATE_TO_REPORT, "his partner fired");
        }
    }
}

void AIPoliceman::onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) {
    // A second fatal hit in the same frame must not report him killed twice.
    if (dead) return;
    // A shot from someone he was not hunting cannot be the one he turned to, so the mark from
    // onShotHeard is dropped.
    if (!isHunted(shooter)) sawShooter = 0;
    setTarget(shooter);
    // Whoever fires on a policeman is arrested no more, by him or his partner.
    arrest = 0;
    keepDistance = gHunterKeepDistance;
    // Comes after the new target is set and the arrest dropped, because the call hands both on:
    // the partner must learn of the shooter and must not go on trying to arrest him.
    if (hasPartner) callBackup();
    turnTowards(targetPosition);
    fleeFromPosition = shooterPosition;

    // A squared distance, used as it is for the damage and again below against kSnipeDistance.
    const float d = groundDistanceSquared(position, shooterPosition);
    const int damage = damageForDistance(d, isPistol);
    const int r = roll100();
    const char* line;
    if (damage < 30)
        line = r < 50 ? "You think you can kill me with THAT?" : "That's only a scratch!";
    else if (damage < 70)
        line = r < 30 ? "Aaaah...  Damn!" : r < 60 ? "Shit, I'm hit!" : "Aaargh.. you annoying bast...";
    else
        line = r < 30   ? "Aaargh..!  You're already dead!"
               : r < 60 ? "Aaargh..!  I'll shoot you in the face for that!"
                        : "Aaargh..!  That hurt!";
    say(line, 2);
    health -= damage;

    if (health > 0) {
        if (sawShooter) say("So you shoot people in the back, punk!", 3);
        // Only the listed states are broken off or answered with a dodge. A side-step, a detour or
        // a retreat falls to the default and goes on.
        switch (state) {
            case STATE_BACK_TO_POST:
            case STATE_LOOK_AROUND:
            case STATE_TO_REPORT:
            case STATE_TO_SUSPECT:
            case STATE_OVER_SUSPECT:
            case STATE_FLEE_BLOCKED:
            case STATE_BLOCKED:
            case STATE_WALK_BLOCKED:
                if (canSeeTarget()) {
                    engageSeenTarget();
                } else {
                    planRouteToTarget();
                    setState(STATE_TO_REPORT, "hit from out of sight");
                }
                if (d > kSnipeDistance)
                    say(r < 60 ? "You're trying to snipe me!" : "Are you afraid to come closer?", 3);
                break;
            case STATE_ATTACK:
            case STATE_CHASE:
                // About half the hits make him dodge. findSidestepPoint fills subGoal, which
                // startSidestep relies on, so the dodge starts only when a point was found.
                if (roll100() < 50 && findSidestepPoint(subGoal, lastSeenPosition, kStrafeSidestep, kEitherSideByRoll))
                    startSidestep();
                break;
            default:
                break;
        }
        return;
    }
    // The killing is reported at the shooter's position, or at the player's when shooter is null.
    // The partner already has the target from the call above, so here he only learns that he is
    // alone.
    setState(STATE_DYING, "killed");
    const M3tVectorf& where = shooter ? shooter->position : gPlayerPos;
    reportPoliceKilled(homeDistrict, shooter, where.x, where.y, where.z);
    if (hasPartner && partner) partner->onPartnerKilled();
    dead = 1;
}

void AIPoliceman::resetHome() { skipDays(0); }

void AIPoliceman::skipDays(int) {
    // The count of days is not used: any skip puts a living policeman back. At the post there is
    // nothing to undo. homePlace is only a first position, as the post's entry step adds
    // postOffset.
    if (dead || state == STATE_POST) return;
    setState(STATE_POST, "back at the station after the skipped time");
    if (homePlace) moveTo(homePlace->x, homePlace->z);
    previousPlace = currentPlace = homePlace;
    needsWaypoint = 1;
}

void AIPoliceman::onHoursPassed(int hours) {
    if (dead || health >= gPoliceMaxHealth) return;
    // The cap keeps a long skip from lifting him above the tuned maximum: with 10 left to heal, a
    // gain of 50 still ends at gPoliceMaxHealth.
    health = std::min(health + hours * gHunterHealPerHour, gPoliceMaxHealth);
}

bool AIPoliceman::giveWay(AIHuman* asker) {
    // Gives way only to another policeman, and only while he is himself stopped on a route.
    // Clearing active is all it takes; resume sets it again when he moves on.
    if (dead || !asker || !asker->isPoliceman) return false;
    if (state != STATE_BLOCKED && state != STATE_FLEE_BLOCKED) return false;
    active = 0;
    return true;
}

// Nothing can be taken while he is still falling, since STATE_DEAD follows one update after the
// dying step, nor from a clip shot empty.
bool AIPoliceman::hasLoot() { return state == STATE_DEAD && rounds >= 1; }

AIHuman* AIPoliceman::getPartner() { return hasPartner ? partner : nullptr; }

// ---- helpers ---------------------------------------------------------------------------------

void AIPoliceman::advanceTauntTimer(float dt) { tauntTimer = std::min(tauntTimer + dt, kTauntPause); }

// While the route still has places the waypoint is only a stage on the way, so being near it does
// not count.
bool AIPoliceman::isAtDestination() const { return route.empty() && isWithinBox(waypoint, kDestinationBox); }

void AIPoliceman::reportTo(AIPoliceman* other) {
    if (!other) return;
    // The player's position also covers a missing target, which keeps the null pointer from being
    // read.
    const M3tVectorf& p = huntingPlayer || !target ? gPlayerPos : target->position;
    // A partner called to a player who is being arrested arrests him too: he
    // must not fire on a man who stands waiting to be taken.
    other->receiveTargetReport(huntingPlayer ? nullptr : target, p.x, p.y, p.z, arrest, -1);
}

void AIPoliceman::callBackup() {
    if (!hasPartner || !partner) return;
    // The shout needs a partner who does not see the target, a target already warned and no other
    // line on show. The report below goes out each time regardless.
    if (!partner->seesTarget && warned && !gSpeechShown)
        say(isWithinBox(lastSeenPosition, kHereBox) ? "He's over here!" : "He's over there!", 3);
    reportTo(partner);
}

void AIPoliceman::avoidPartnerInLine() {
    if (!hasPartner || !partner || partner->dead) return;
    // Only a partner nearer than the target can stand in the line of fire; squared distances serve
    // for the comparison. updateAttack has turned him to the target's last seen place before this,
    // so a bearing within 0.35 to either side means the partner is roughly in the line.
    if (groundDistanceSquared(position, partner->position) >= groundDistanceSquared(position, targetPosition)) return;
    const float b = bearingTo(partner->position);
    if (std::fabs(b) >= kPartnerLine) return;
    if (findSidestepPoint(subGoal, lastSeenPosition, kPartnerSidestep, sideAFirst(b >= 0.0f))) startSidestep();
}

// One frame of shooting: finishes a reload, starts one, waits for the pause or fires. shotClock
// counts from the last shot or blocked attempt. A blocked line can start a side-step, so callers
// must check the state again afterwards.
void AIPoliceman::fireStep(float dt) {
    shotClock += dt;
    const bool close = isWithinBox(targetPosition, gPoliceCloseBox);
    if (reloading) {
        if (shotClock >= reloadEnd) {
            reloading = 0;
            startTorso(body, close ? TORSO_AIM : TORSO_FIRE);
        }
        return;
    }
    if (rounds <= 0) {
        if (body && body->torso) body->torso->startAnimation(TORSO_RELOAD, false);
        reloading = 1;
        // The clock runs on during the reload, so the pause drawn after the last shot is pushed
        // back by the same time. With 1.5 seconds to wait, he fires about 1.5 seconds after the
        // reload ends. The clip counts as full at once; reloading is what holds back the shot.
        nextShotTime += kReloadTime;
        reloadEnd = shotClock + kReloadTime;
        rounds = gPoliceClipSize;
        return;
    }
    if (shotClock <= nextShotTime) return;
    aimBodyBy(*this, bearingTo(targetPosition));
    // Close in he loses accuracy but fires sooner: in the first tuning row 0.8 to 1.2 seconds
    // between shots instead of 0.9 to 1.9.
    const int accuracy = close ? gPoliceAccuracy - kCloseAccuracyLoss : gPoliceAccuracy;
    if (shoot(accuracy, kMovingPenalty, kPistolShot, kClearShotOnly)) {
        if (body && body->torso) body->torso->startAnimation(close ? TORSO_FIRE_CLOSE : TORSO_FIRE, false);
        --rounds;
        nextShotTime = close ? drawInterval(gPoliceCloseFireMin, gPoliceCloseFireMax)
                             : drawInterval(gPoliceFarFireMin, gPoliceFarFireMax);
        shotClock = 0.0f;
        return;
    }
    // No shot was fired, so no round is lost. He tries again after 1 or 2 seconds, counted from
    // the reset of shotClock at the end.
    nextShotTime = close ? 1.0f : 2.0f;
    const bool byPoliceman = blocker && blocker->isPoliceman;
    say(byPoliceman ? "Stop blocking my aim, pal!" : "Police!  Out of my way!", 2);
    // A null blocker means the player stood in the line, so the side-step is then chosen from the
    // player's position.
    const M3tVectorf& in = blocker ? blocker->position : gPlayerPos;
    if (findBlockedShotSidestep(*this, in)) startSidestep();
    shotClock = 0.0f;
}

void AIPoliceman::stand(int torso) { pose(LEGS_STAND, torso, false); }
void AIPoliceman::run() { pose(LEGS_RUN, TORSO_RUN, true); }
void AIPoliceman::walk(int torso) { pose(LEGS_WALK, torso, true); }

void AIPoliceman::resume(const char* reason) {
    // Goes back to savedState, so the state to return to must have written it on entry. active is
    // set because giveWay may have cleared it during the stop.
    resumeState(savedState, reason);
    active = 1;
}

// False tells the caller to leave its step at once: the target is dead or a retreat has begun, and
// the state may have changed. Standing his ground skips the retreat test altogether.
bool AIPoliceman::holdsFight(float dt) {
    advanceTauntTimer(dt);
    if (isTargetDead()) {
        onTargetDown();
        return false;
    }
    return standsGround || !retreatIfWounded(dt);
}

void AIPoliceman::clearTarget() {
    target = nullptr;
    huntingPlayer = 0;
}

void AIPoliceman::reportPlayerDeath() { reportPlayerFoundDead(*this); }

bool AIPoliceman::onTargetDown() {
    // Leaving the body for someone else, he reports its death here.
    const bool hadEarlier = previousHuntingPlayer ? !gPlayerDead : previousTarget && !previousTarget->dead;
    if (hadEarlier) reportPlayerDeath();
    if (!takeBackPreviousTarget(*this)) {
        setState(STATE_TO_SUSPECT, "the target is down");
        return true;
    }
    // False here means the earlier target is his again but out of sight, with the state left as it
    // was; the caller's next frame goes on with the new target.
    if (!canSeeTarget()) return false;
    setState(STATE_CHASE, "the target is down: after the earlier one");
    return true;
}

void AIPoliceman::replan() {
    if (planRouteToTargetLimited(lookAhead))
        setState(STATE_TO_REPORT, "a new route to the target");
    else
        setState(STATE_LOOK_AROUND, "no route to the target");
}

// Used where a searching policeman suddenly sees his target: inside the attack distance he stands
// and shoots, beyond it he runs. The caller must have had a successful canSeeTarget just before,
// as the last seen position decides.
void AIPoliceman::engageSeenTarget() {
    goToLastSeenPosition();
    if (isWithinBox(lastSeenPosition, gHunterAttackDistance))
        setState(STATE_ATTACK, "the target in reach");
    else
        setState(STATE_CHASE, "the target in sight");
}

// subGoal must already hold the point to step to. savedState is left alone, so the side-step ends
// in the chase or attack it interrupted.
void AIPoliceman::startSidestep() {
    markSubGoalSide();
    setState(STATE_STRAFE, "a side-step");
}

// The timer runs on while the player's weapon is lowered, so a dodge that is already due comes as
// soon as it is raised. When no point is found the timer is set one second short of the interval,
// for example 1.5 of 2.5, so the next try is a second away and not in the next frame.
void AIPoliceman::strafe(float dt, int minTenths, int maxTenths) {
    strafeTimer += dt;
    if (huntingPlayer && !gWeaponRaised) return;
    if (strafeTimer <= strafeInterval) return;
    if (findSidestepPoint(subGoal, lastSeenPosition, kStrafeSidestep, kEitherSideByRoll)) {
        startSidestep();
        strafeTimer = 0.0f;
        strafeInterval = drawInterval(minTenths, maxTenths);
    } else {
        strafeTimer = strafeInterval - 1.0f;
    }
}

// ---- the state machine --------------------------------------------------------------------------

void AIPoliceman::update(Kob_Draxo*, float dt) {
    // Whoever leaves the station, a giving way or a hiding place is seen and hit again.
    if (step == STEP_ENTER && state != STATE_POST && state != STATE_DYING && state != STATE_DEAD &&
        state != STATE_BLOCKED && state != STATE_FLEE_BLOCKED)
        active = 1;
    // A step function can change the state itself before it returns false. The branches below
    // therefore test that the state is still theirs before they call resume, which would otherwise
    // overwrite the new one.
    switch (state) {
        case STATE_POST:
            updatePost();
            break;
        case STATE_TO_REPORT:
            updateToReport(dt);
            break;
        case STATE_LOOK_AROUND:
            updateLookAround(dt);
            break;
        case STATE_CHASE:
            updateChase(dt);
            break;
        case STATE_STRAFE:
            updateStrafe(dt);
            break;
        case STATE_ATTACK:
            updateAttack(dt);
            break;
        case STATE_CHASE_BLOCKED:
            updateBlocked(dt, kChaseBlockedWait);
            break;
        case STATE_BLOCKED:
            updateBlocked(dt, kWalkBlockedWait);
            break;
        case STATE_FLEE_BLOCKED:
            updateBlocked(dt, kFleeBlockedWait);
            break;
        case STATE_WALK_BLOCKED:
            updateBlocked(dt, kRouteWalkBlockedWait);
            break;
        case STATE_DETOUR:
            if (step == STEP_ENTER) {
                walk(TORSO_RUN);
                step = STEP_RUN;
            } else if (!walkDetourStep(dt) && state == STATE_DETOUR) {
                resume("round what stood in his way");
            }
            break;
        case STATE_FLEE_DETOUR:
            if (step == STEP_ENTER) {
                if (isAtDestination()) {
                    // Arriving with his partner in the way, he does not stop to search if a short
                    // route of more than one place leads on to the target. The target's position
                    // is refreshed first, so the route goes to where it is now.
                    const bool partnerInWay = hasPartner && obstacle == partner;
                    if (partnerInWay) updateTargetPosition();
                    if (partnerInWay && planRouteToTargetLimited(2) && route.size() > 1)
                        setState(STATE_TO_REPORT, "past his partner, on to the target");
                    else
                        setState(STATE_LOOK_AROUND, "at the report's place");
                    break;
                }
                run();
                step = STEP_RUN;
            } else if (!fleeDetourStep(dt) && state == STATE_FLEE_DETOUR) {
                resume("round what stood in his way");
            }
            break;
        case STATE_WALK_DETOUR:
            if (step == STEP_ENTER) {
                walk(TORSO_RUN);
                // Gives headway.lost its starting point, so a side-step that gets nowhere ends
                // instead of pushing on against something.
                headway.start(*this);
                step = STEP_RUN;
            } else if ((!walkToSubGoal(dt) || headway.lost(*this, dt)) && state == STATE_WALK_DETOUR) {
                resume("the side-step ended");
            }
            break;
        case STATE_FLEE:
            updateRetreat(dt);
            break;
        case STATE_BACK_TO_POST:
            updateBackToPost(dt);
            break;
        case STATE_TO_SUSPECT:
            updateToSuspect(dt);
            break;
        case STATE_OVER_SUSPECT:
            updateOverSuspect(dt);
            break;
        case STATE_DYING:
            updateDying();
            break;
        default:
            break;
    }
}

void AIPoliceman::updatePost() {
    if (step == STEP_ENTER) {
        // Entering the post wipes the last call: target, route, warning and the longer look-ahead
        // of a provoked man. dispatched has to be cleared here, or he would leave again at once.
        stand(TORSO_IDLE);
        active = 0;
        dispatched = 0;
        route.clear();
        if (homePlace) moveTo(homePlace->x + postOffset, homePlace->z);
        warned = 0;
        lookAhead = gPoliceLookAhead;
        target = previousTarget = nullptr;
        huntingPlayer = previousHuntingPlayer = 0;
        if (previousPlace) turnTowards(M3tVectorf(previousPlace->x, previousPlace->y, previousPlace->z));
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        // Leaves only when there is a report and its delay has run out, by the wall clock.
        if (dispatched && pf::wallClockSeconds() >= waitUntil) step = STEP_EXIT;
        return;
    }
    setState(STATE_TO_REPORT, "sent to a report");
    // A full timer allows him a taunt as soon as he meets the target.
    tauntTimer = kTauntPause;
    active = 1;
}

void AIPoliceman::updateToReport(float dt) {
    if (step == STEP_ENTER) {
        run();
        savedState = STATE_TO_REPORT;
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        // The retreat comes before the look for the target, so a badly wounded man does not start
        // a new chase.
        if (!standsGround && retreatIfWounded(dt)) return;
        seesTarget = canSeeTarget();
        if (seesTarget) {
            if (hasPartner) callBackup();
            setState(STATE_CHASE, "the target in sight");
            return;
        }
        // False while the state is unchanged means the route is finished. If the step stopped him
        // or sent him round something, the new state stands.
        if (!fleeRouteStep(dt) && state == STATE_TO_REPORT) step = STEP_EXIT;
        return;
    }
    // A target that died on the way is noticed only here, at the end of the route.
    if (isTargetDead()) {
        onTargetDown();
        return;
    }
    setState(STATE_LOOK_AROUND, "at the route's end");
}

void AIPoliceman::updateLookAround(float dt) {
    if (step == STEP_ENTER) {
        stand(TORSO_IDLE);
        directionsProbed = 0;
        checkTimerA = checkTimerB = 0.0;
        // Timer A paces his turns: the first after half a second, later ones after 1.5 to 3.0.
        // Timer B ends the search after 15 to 25 seconds.
        checkAtA = 0.5;
        checkAtB = 15 + pf::rand() % 11;
        if (!gSpeechShown) {
            say(oneOfThree(30, "Where did he go...", 60, "I lost him!", "Where is he?"), 3);
            tauntTimer = 0.0f;
        }
        step = STEP_RUN;
        return;
    }
    advanceTauntTimer(dt);
    checkTimerA += dt;
    checkTimerB += dt;
    seesTarget = canSeeTarget();
    if (seesTarget) {
        if (hasPartner) callBackup();
        setState(STATE_ATTACK, "the target in sight");
        return;
    }
    if (!directionsProbed) probeOpenDirections();
    if (checkTimerA >= checkAtA) {
        // When no direction is left to face he probes again and leaves the timer due, so the next
        // frame tries once more.
        if (faceOpenDirection()) {
            checkTimerA = 0.0;
            checkAtA = (15 + pf::rand() % 16) / 10.0;
        } else {
            probeOpenDirections();
        }
    }
    if (checkTimerB >= checkAtB) {
        const int r = roll100();
        say(r < 30   ? "F**** him. Back to my police station."
            : r < 60 ? "Eeeeh... going back to base."
                     : "I aint got whole day for this...",
            3);
        setState(STATE_BACK_TO_POST, "gave up the search");
    }
}

void AIPoliceman::updateChase(float dt) {
    if (step == STEP_ENTER) {
        run();
        // The warning comes first and once for each turn of duty, then the line for a killed
        // partner, then a taunt. The first two are forced when he hunts the player, so they are
        // heard beyond the hearing box too.
        if (!warned) {
            say("This is the Ugly Town Police Department.  FREEZE!", huntingPlayer ? 5 : 2, huntingPlayer);
            warned = 1;
        } else if (provoked) {
            say("You're gonna pay for that!", huntingPlayer ? 3 : 2, huntingPlayer);
            provoked = 0;
        } else if (tauntTimer >= kTauntPause && !gSpeechShown) {
            say(oneOfThree(30, "I can see you!", 70, "You're going down!", "Yeah, keep running..."), 2);
            tauntTimer = 0.0f;
        }
        checkPositionA = checkPositionB = position;
        checkTimerA = checkTimerB = 0.0;
        checkAtA = 0.1;
        checkAtB = 1.0;
        savedState = STATE_CHASE;
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        // A chase that makes no progress is given a side-step when the short check caught it and a
        // point is found; otherwise a new route is planned.
        if (const ChaseStuck stuck = chaseStuckCheck(*this, dt, kChaseStuckLongBox, kChaseStuckShortBox);
            stuck != ChaseStuck::None) {
            if (stuck == ChaseStuck::Short && findStuckChaseSidestep(*this))
                startSidestep();
            else
                replan();
            return;
        }
        if (!holdsFight(dt)) return;
        seesTarget = canSeeTarget();
        if (seesTarget) {
            // When he cannot run on towards the target in sight, he fights from where he stands.
            if (!goToLastSeenPosition()) {
                setState(STATE_ATTACK, "the target in sight");
                return;
            }
            // He shoots while running, but not at someone he means to arrest. Both fireStep and
            // strafe may start a side-step, after which running on here would act for a state
            // already left.
            if (!arrest && isWithinBox(targetPosition, kHunterFireBox)) {
                fireStep(dt);
                if (state != STATE_CHASE) return;
            }
            strafe(dt, gPoliceChaseStrafeMin, gPoliceChaseStrafeMax);
            if (state != STATE_CHASE) return;
        }
        if (!runToTarget(dt) && state == STATE_CHASE) step = STEP_EXIT;
        return;
    }
    // An arrest needs the suspect in sight and within keepDistance. Any other end of the run leads
    // to the attack, or to a new route when the target is lost.
    if (arrest && seesTarget && isWithinBox(targetPosition, float(keepDistance)))
        setState(STATE_OVER_SUSPECT, "caught up with the suspect");
    else if (seesTarget)
        setState(STATE_ATTACK, "the chase's end, the target in sight");
    else
        replan();
}

void AIPoliceman::updateStrafe(float dt) {
    if (step == STEP_ENTER) {
        // Only the legs change, so the torso can go on aiming, firing or reloading during the
        // side-step.
        startLegs(body, LEGS_RUN);
        moving = 1;
        headway.start(*this);
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        advanceTauntTimer(dt);
        if (!standsGround && retreatIfWounded(dt)) return;
        seesTarget = canSeeTarget();
        if (seesTarget && !arrest) {
            fireStep(dt);
            // A blocked shot can start a fresh side-step from within this one. The state is then
            // the same and only step shows it, so both are tested.
            if (state != STATE_STRAFE || step != STEP_RUN) return;
        }
        if (!runToSubGoal(dt) || headway.lost(*this, dt)) step = STEP_EXIT;
        return;
    }
    resume("the side-step ended");
    // The attack poses him standing only in its entry step, so his legs are stopped by hand here.
    if (state == STATE_ATTACK) {
        startLegs(body, LEGS_STAND);
        moving = 0;
    }
}

void AIPoliceman::updateAttack(float dt) {
    if (step == STEP_ENTER) {
        stand(TORSO_AIM);
        if (!gSpeechShown && roll100() < 50) {
            say("HA HA!", 3);
            tauntTimer = 0.0f;
        }
        savedState = STATE_ATTACK;
        step = STEP_RUN;
        return;
    }
    if (!holdsFight(dt)) return;
    turnTowards(lastSeenPosition);
    seesTarget = canSeeTarget();
    if (seesTarget) {
        if (!arrest) {
            fireStep(dt);
            if (state != STATE_ATTACK) return;
        }
        // Beyond the attack distance he runs after the target, but only if there is a way;
        // otherwise he goes on shooting from here.
        if (!isWithinBox(lastSeenPosition, gHunterAttackDistance) && goToLastSeenPosition()) {
            setState(STATE_CHASE, "the target out of reach");
            return;
        }
        strafe(dt, gPoliceAttackStrafeMin, gPoliceAttackStrafeMax);
        if (state != STATE_ATTACK) return;
    } else if (isWithinBox(lastSeenPosition, 5.0f)) {
        setState(STATE_LOOK_AROUND, "lost the target where it was last seen");
        return;
    } else if (goToLastSeenPosition()) {
        setState(STATE_CHASE, "after the target where it was last seen");
        return;
    } else {
        replan();
        return;
    }
    // Reached only with the target in sight and the attack still on, since every other branch has
    // returned.
    if (hasPartner) avoidPartnerInLine();
}

void AIPoliceman::updateBlocked(float dt, const BlockedWait& wait) {
    // The stopped pose has to be replaced by hand: the resumed states put on their walking or
    // running pose only in their entry step.
    const auto resumeWith = [&](bool running) {
        resume("the way is clear");
        if (running) {
            startLegs(body, LEGS_RUN);
            startTorso(body, TORSO_RUN);
        } else {
            startLegs(body, LEGS_WALK);
            startTorso(body, TORSO_IDLE);
        }
    };
    if (step == STEP_ENTER) {
        stand(TORSO_AIM);
        if (wait.onSight == BlockedWait::OnSight::Attack && canSeeTarget()) {
            seesTarget = 1;
            say("Shit!", 3);
            setState(STATE_ATTACK, "the target in sight as he stopped");
            return;
        }
        say(!obstacleIsPlayer && obstacle && obstacle->isPoliceman ? "Move your ass, partner!" : "Police!   Move!", 3);
        clockNow = pf::wallClockSeconds();
        // Whole seconds: a minimum of 2 with a spread of 4 gives 2, 3, 4 or 5, and a spread of 1
        // gives just the minimum.
        waitUntil = clockNow + wait.waitMin + (wait.waitSpread > 1 ? pf::rand() % wait.waitSpread : 0);
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        // Nothing in this state clears the sum, so several short stops can together pass
        // kBlockedLimit.
        blockedTime += dt;
        if (pf::wallClockSeconds() >= waitUntil) step = STEP_EXIT;
        return;
    }
    if (blockedTime > kBlockedLimit) {
        AIHuman* other = obstacleIsPlayer ? nullptr : obstacle;
        // He turns on the living player or a living character who is no policeman. A missing, dead
        // or police obstacle is not fought, and he sets off again at a run.
        const bool fightable = obstacleIsPlayer ? !gPlayerDead : other && !other->dead && !other->isPoliceman;
        if (fightable) {
            setTarget(other);
            // Keeps a low health from breaking off at once the fight he has just picked.
            standsGround = 1;
            setState(STATE_ATTACK, "turned on whoever blocked him");
            say(wait.enoughLine, 3);
            return;
        }
        resumeWith(true);
        return;
    }
    resumeWith(wait.resumeGait == BlockedWait::Gait::Run);
}

void AIPoliceman::updateRetreat(float dt) {
    if (step == STEP_ENTER) {
        say(roll100() < 60 ? "I am under attack!" : "Backup, send backup!", 2);
        // The route is not planned here: it must already stand when this state is entered.
        run();
        if (hasPartner) reportTo(partner);
        savedState = STATE_FLEE;
        // Holds only for the run itself and is cleared at its end, before the next state is
        // chosen.
        hideAtFleeEnd = 1;
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        if (!fleeRouteStep(dt) && state == STATE_FLEE) step = STEP_EXIT;
        return;
    }
    hideAtFleeEnd = 0;
    if (homePlace && isWithinBox(M3tVectorf(homePlace->x, homePlace->y, homePlace->z), kDestinationBox)) {
        setState(STATE_POST, "retreated to the station");
        return;
    }
    // His health is still low, so without this holdsFight would send him into another retreat on
    // the attack's first running frame.
    standsGround = 1;
    setState(STATE_ATTACK, "the retreat's end: stands his ground");
}

void AIPoliceman::updateBackToPost(float dt) {
    if (step == STEP_ENTER) {
        walk(TORSO_IDLE);
        planRouteHome();
        savedState = STATE_BACK_TO_POST;
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        // A target given up in a search is kept, so he can still pick it up on the way home. After
        // a suspect is dealt with the target has been cleared.
        seesTarget = canSeeTarget();
        if (seesTarget) {
            say("Here you are!", 3);
            if (hasPartner) callBackup();
            if (goToLastSeenPosition())
                setState(STATE_CHASE, "the target in sight on the way back");
            else
                setState(STATE_ATTACK, "the target in reach on the way back");
            return;
        }
        if (!walkStep(dt) && state == STATE_BACK_TO_POST) step = STEP_EXIT;
        return;
    }
    setState(STATE_POST, "back at the station");
}

void AIPoliceman::updateToSuspect(float dt) {
    // Clearing the target keeps him from turning back to the same body on his way to the station.
    const auto giveUp = [&] {
        reportPlayerDeath();
        clearTarget();
        setState(STATE_BACK_TO_POST, "gave up the suspect");
    };
    if (step == STEP_ENTER) {
        walk(TORSO_IDLE);
        if (!goStraightToTarget()) {
            giveUp();
            return;
        }
        checkPositionB = position;
        checkTimerB = 0.0;
        checkAtB = 1.0;
        savedState = STATE_TO_SUSPECT;
        step = STEP_RUN;
        return;
    }
    checkTimerB += dt;
    if (checkTimerB >= checkAtB) {
        checkTimerB = 0.0;
        // Less than 10 units in a second means something is holding him, and he gives up rather
        // than walk against it.
        if (movedLessThan(position, checkPositionB, 10.0f)) {
            giveUp();
            return;
        }
        checkPositionB = position;
    }
    if (!walkToDestination(dt, kSuspectBox) && state == STATE_TO_SUSPECT)
        setState(STATE_OVER_SUSPECT, "at the suspect");
}

void AIPoliceman::updateOverSuspect(float dt) {
    if (step == STEP_ENTER) {
        stand(TORSO_IDLE);
        suspectTimer = 0.0f;
        // Reached in two ways: over a body after a kill, or beside a living suspect. For the
        // player's arrest this only raises gArrestRequested.
        if (!arrest) {
            say(roll100() < 40 ? "Is this what you really wanted?" : "Suspect down.", 3);
        } else {
            say(roll100() < 60 ? "You have right to remain silent... er...  whatever." : "You're busted, pal!", 3);
            if (huntingPlayer) gArrestRequested = 1;
        }
        seesTarget = 0;
        step = STEP_RUN;
        return;
    }
    if (step == STEP_RUN) {
        suspectTimer += dt;
        if (suspectTimer >= kSuspectWait) step = STEP_EXIT;
        return;
    }
    reportPlayerDeath();
    clearTarget();
    setState(STATE_BACK_TO_POST, "done with the suspect");
}

// The entry step makes him fall and leaves the registry he joined in the constructor; the next
// update makes him STATE_DEAD. dead is set again here, so any way into this state leaves him dead.
void AIPoliceman::updateDying() {
    if (step != STEP_ENTER) {
        setState(STATE_DEAD, "fell");
        return;
    }
    startFall(*this);
    say("Aaaaarghhh!", 4);
    active = 0;
    dead = 1;
    moving = 0;
    if (registry_) registry_->removeHunter(this);
    step = STEP_EXIT;
}
