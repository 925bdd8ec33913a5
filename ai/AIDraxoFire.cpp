// Draxo's rifle fire, his answers to shots, hits, threats and the police, and his evasion.
#include <algorithm>
#include <cmath>

#include "ai/AIDraxo.h"
#include "ai/AIPopulation.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/HudText.h"
#include "town/TownGraph.h"
#include "town/WorldEvents.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;
// kRifleWarning to kTargetFar, kPartnerNear and kRefugeNear are half-sizes for isWithinBox, so a
// point near a corner of the box passes although it lies farther off than the number itself.
constexpr float kRifleWarning = 4500.0f;
constexpr float kEvadeNear = 2000.0f;
constexpr float kCoverNear = 100.0f;
constexpr float kHomeNear = 300.0f;
constexpr float kTargetFar = 3000.0f;
// Tested on one axis at a time, as the distance from an edge line of the town.
constexpr float kTownEdge = 700.0f;
constexpr float kPartnerNear = 700.0f;
constexpr float kRefugeNear = 350.0f;
// A squared distance, compared with the result of groundDistanceSquared: 2000000 stands for about
// 1414 units.
constexpr float kFarShot = 2000000.0f;
constexpr int kEscapeTries = 40;

// Null when no place covers the point; d is then 0, which is also a valid district, so callers
// must test the pointer and not d.
Place* placeHere(const M3tVectorf& p, int& d) {
    Place* place = nullptr;
    d = 0;
    if (!placeAt(int(p.x), int(p.z), place, d)) return nullptr;
    return place;
}

M3tVectorf at(const Place* p) { return M3tVectorf(p->x, p->y, p->z); }

}  // namespace

// ---- fire -----------------------------------------------------------------------------

void AIDraxo::fireStep(float dt) {
    // shotClock runs from the last attempt to fire, and both nextShotTime and reloadEnd are
    // moments on it. Each attempt, fired or not, sets a new nextShotTime and ends by putting the
    // clock back to 0.
    const DraxoTuning& t = gDraxoTuning;
    shotClock += dt;
    if (rounds <= 0 && reserveRounds <= 0) return;
    // The frame that ends a reload also returns, so the earliest shot comes in a later frame.
    if (reloading) {
        if (shotClock >= reloadEnd) {
            reloading = 0;
            playTorso(int(aimTorso()));
        }
        return;
    }
    if (rounds <= 0) {
        playTorso(TORSO_RELOAD);
        // The clock is not reset for a reload, so the pause is added to the interval already
        // running. With nextShotTime at 2.0 and the magazine found empty at 0.1, the reload ends
        // at 1.6 and the next shot may come after 3.5.
        nextShotTime += 1.5f;
        reloading = 1;
        reloadEnd = shotClock + 1.5f;
        reload();
        return;
    }
    if (shotClock <= nextShotTime) return;
    const float b = bearingTo(targetPosition);
    // Corrects a small aiming error just before the shot. An error under 0.001 is left alone, and
    // one of 0.1 or more is not corrected here.
    if ((b > 0.001f && b < 0.1f) || (b < -0.001f && b > -0.1f)) turnTowards(targetPosition);
    bool fired;
    if (isWithinBox(targetPosition, t.closeRange)) {
        fired = shoot(t.accuracy - 20, t.shotPenalty, kRifleShot, kClearShotOnly);
        if (fired) {
            playTorso(TORSO_FIRE_CLOSE);
            nextShotTime = tenths(t.closeShotIntervalMin, t.closeShotIntervalMax);
        } else {
            nextShotTime = 0.5f;
        }
    } else {
        // roll() gives 1 to 100, so 85 of 100 long shots insist on a clear line; the close shots
        // above always do.
        const bool clear = roll() <= 85;
        fired = shoot(t.accuracy, t.shotPenalty, kRifleShot, clear);
        if (fired) {
            playTorso(TORSO_FIRE_FAR);
            nextShotTime = tenths(t.farShotIntervalMin, t.farShotIntervalMax);
            // Behind the player: the bearing folded into 0..2pi, so that both halves of behind count.
            if (isWithinBox(gPlayerPos, kRifleWarning)) {
                // fmod keeps the sign of its argument, hence the added turn: a bearing of -2.0
                // becomes 4.28, which lies between 1.57 and 4.71 and so counts as behind.
                float pb = std::fmod(::bearingTo(position), kTwoPi);
                if (pb < 0.0f) pb += kTwoPi;
                if (pb > 1.57f && pb < 4.71f) showMessage(kMsgRifleShotHeard, 1, -1, -1, -1);
            }
        } else {
            nextShotTime = 1.5f;
        }
    }
    if (fired) {
        firedFlag = 1;
        --rounds;
    } else {
        speak(16, "Move!", 2);
        // When no human is recorded as the blocker, the player's position decides which side is
        // tried first. If neither side offers a point, he keeps his state and tries the shot again
        // after the delay set above.
        const M3tVectorf& in = blocker ? blocker->position : gPlayerPos;
        if (findSidestepPoint(subGoal, lastSeenPosition, 50.0f, sideAFirst(bearingTo(in) > 0.125f))) {
            markSubGoalSide();
            setState(STATE_RUN_SIDESTEP, "a side-step round whoever blocks his shot");
        }
    }
    shotClock = 0.0f;
}

// ---- shots heard and hits ------------------------------------------------------------------

void AIDraxo::takeOnShot(const M3tVectorf& where, AIHuman* shooter) {
    // Target and facing are set before look(), which has to judge the new shooter. Seen, he is
    // attacked or chased by distance; unseen, he is searched for only if a route to him exists.
    // With neither, the state stays as it was.
    turnTowards(where);
    setTarget(shooter);
    if (look()) {
        // Read by onHit, which taunts the shooter for trying it from behind. onShotHeard clears it
        // at the next shot heard, and onHit clears it when someone other than the target hits him.
        fromBehind = 1;
        speak(15, roll() < 50 ? "HA HA! I've got you!" : "HA HA!  Here you are!", 3);
        goToLastSeenPosition();
        setState(isWithinBox(lastSeenPosition, gHunterAttackDistance) ? STATE_ATTACK : STATE_CHASE,
                 "hit: the shooter in sight");
    } else if (planRouteToTarget()) {
        speak(16, "I can hear you!", 2);
        investigate();
    }
}

void AIDraxo::onShotHeard(const M3tVectorf& where, AIHuman* shooter) {
    if (dead) return;
    fromBehind = 0;
    // A null shooter stands for the player, here and in setTarget. A human's shot concerns him if
    // that human is his target or has him as target; the player's shot does so only while he hunts
    // the player.
    const bool atHim = shooter ? (shooter == target || shooter->getTarget() == this) : huntingPlayer != 0;
    if (!atHim) return;
    keepDistance = gHunterKeepDistance;
    const bool evade = shouldEvade();
    switch (state) {
        case STATE_WALK_HOME:
            if (evade) {
                // chooseEvasion has to come before the change of state, because it plans and
                // begins the route that the flight follows.
                if (chooseEvasion())
                    setState(STATE_FLEE, "evading");
                else
                    speak(14, "Oh, come on, f%%% off!", 3);
                break;
            }
            takeOnShot(where, shooter);
            break;
        case STATE_HOME:
            // At home with reason to evade he does nothing, as he is already where a retreat would
            // take him.
            if (!evade) takeOnShot(where, shooter);
            break;
        case STATE_LOST:
        case STATE_WALK_ROUTE:
        case STATE_RUN_ROUTE:
        case STATE_FLEE_BLOCKED:
        case STATE_BLOCKED:
        case STATE_PUB:
            takeOnShot(where, shooter);
            break;
        case STATE_CHASE:
            // Without sight of the target the shot gives him a direction to turn to; with sight he
            // already has one, and the shot only earns a taunt.
            if (!seesTarget) {
                takeOnShot(where, shooter);
                break;
            }
            [[fallthrough]];
        case STATE_ATTACK:
            // At most one taunt in kTauntCap seconds, and none over a line still on show. The five
            // ranges of the roll are 20 wide, so the lines are equally likely.
            if (tauntTimer >= kTauntCap && !gSpeechShown) {
                const int r = roll();
                if (r <= 20)
                    speak(7, "I thought you would be better than this...", 3);
                else if (r <= 40)
                    speak(11, "You better learn to shoot first!", 2);
                else if (r <= 60)
                    speak(13, "And YOU wanted to kill ME?  HAHA!", 2);
                else if (r <= 80)
                    speak(18, "What a loser!", 2);
                else
                    speak(16, "You are no match to me.", 2);
                tauntTimer = 0.0f;
            }
            break;
        case STATE_COVER:
            // He turns but keeps his cover; it takes a hit to drive him out of it.
            turnTowards(where);
            break;
        default:
            break;
    }
}

// d is the squared distance to the shooter, as onHit computed it. onHit has already made the
// shooter the target, so the turn and the look are aimed at him.
void AIDraxo::answerHit(float d) {
    turnTowards(targetPosition);
    if (look()) {
        goToLastSeenPosition();
        setState(isWithinBox(lastSeenPosition, gHunterAttackDistance) ? STATE_ATTACK : STATE_CHASE,
                 "hit: the shooter in sight");
    } else {
        planRouteToTarget();
        investigate();
    }
    // The remark on distance comes after the change of state and does not affect it: past about
    // 1414 units he complains of being sniped.
    if (d > kFarShot) {
        if (roll() < 60)
            speak(16, "You're trying to snipe me!", 3);
        else
            speak(14, "Are you afraid to come closer?", 3);
    }
}

void AIDraxo::onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) {
    // One fatal hit only: a second in the same frame finds him dead.
    if (dead) return;
    // Must be worked out before setTarget below, which would make the shooter the target and the
    // comparison pointless.
    const bool fromTarget = shooter ? shooter == target : huntingPlayer != 0;
    if (!fromTarget) fromBehind = 0;
    setTarget(shooter);
    fleeFromPosition = shooterPosition;
    keepDistance = gHunterKeepDistance;
    const float d = groundDistanceSquared(position, shooterPosition);
    const int damage = damageForDistance(d, isPistol);
    // One roll picks the cry within the group chosen by the damage. The cry comes before the
    // health is reduced, so a fatal hit is answered too.
    const int r = roll();
    if (damage >= 70) {
        speakOneOf(r,
                   {{14, "Aaargh..!  You're already dead!"},
                    {10, "Aaargh..!  I'll shoot you in the face for that!"},
                    {17, "Aaargh..!  That hurt!"}},
                   2);
    } else if (damage >= 30) {
        speakOneOf(r, {{15, "Aaaah...  Damn!"}, {16, "Shit, I'm hit!"}, {11, "Aaargh.. you annoying bast..."}}, 2);
    } else {
        speak(r < 50 ? 6 : 13, r < 50 ? "You think you can kill me with THAT?" : "That's only a scratch!", 2);
    }
    health -= damage;
    if (health <= 0) {
        gAntagonistDead = 1;
        // The news differs by killer: 0 for the player, who has no AIHuman, 2 for a policeman, 1
        // for any other human.
        if (!shooter) {
            postNews(0, district);
        } else if (shooter->isPoliceman) {
            gAntagonistKilledByPolice = 1;
            postNews(2, district);
        } else {
            gAntagonistKilledBySkinhead = 1;
            postNews(1, district);
        }
        setState(STATE_DYING, "killed");
        dead = 1;
        return;
    }
    if (fromBehind) speak(6, "HA HA! So you are trying to get me from behind...", 3);
    // Judged after the damage is taken off, so this very hit can bring him down to the evading
    // level.
    const bool evade = shouldEvade();
    switch (state) {
        case STATE_WALK_HOME:
            if (!evade) {
                answerHit(d);
            } else if (chooseEvasion()) {
                setState(STATE_FLEE, "hit: evading");
            } else {
                speak(14, "Oh, come on, f%%% off!", 3);
            }
            break;
        case STATE_LOST:
        case STATE_RUN_ROUTE:
        case STATE_HOME:
        case STATE_WALK_ROUTE:
        case STATE_BLOCKED:
        case STATE_FLEE_BLOCKED:
        case STATE_WALK_TO_FALLEN:
        case STATE_VICTORY:
        case STATE_PUB:
            answerHit(d);
            break;
        case STATE_CHASE:
            // roll() < 75 holds for 74 of 100 rolls. The other 26 fall through to the side-step,
            // which has its own roll of 49 in 100, so about 13 hits in 100 during a chase lead to
            // a try at one.
            if (roll() < 75) {
                setState(STATE_ATTACK, "hit in the chase");
                break;
            }
            [[fallthrough]];
        case STATE_ATTACK:
            if (roll() < 50 && findSidestepPoint(subGoal, lastSeenPosition, 30.0f, kEitherSideByRoll)) {
                markSubGoalSide();
                setState(STATE_RUN_SIDESTEP, "hit: a side-step");
            }
            break;
        case STATE_COVER:
            turnTowards(targetPosition);
            if (look())
                setState(STATE_ATTACK, "hit at cover: the shooter in sight");
            else
                setState(chooseEvasion() ? int(STATE_FLEE) : int(STATE_WALK_HOME), "hit at cover: away");
            break;
        default:
            break;
    }
    // Comes after the change of state, as in onThreatened, attackPlayer and onPoliceDispatched:
    // the new state may have taken him away from a seat or pub he still holds.
    settleHeldPlaces();
}

void AIDraxo::onThreatened(AIHuman* by) {
    // A fight already under way is not interrupted. The threat counts by distance alone, within
    // the sight range in force, with no test of the line of sight.
    if (dead || !by || state == STATE_CHASE || state == STATE_ATTACK) return;
    if (!isWithinBox(by->position, gDraxoTuning.currentSight)) return;
    turnTowards(by->position);
    setTarget(by);
    setState(STATE_ATTACK, "threatened");
    settleHeldPlaces();
}

void AIDraxo::attackPlayer() {
    if (dead) return;
    setTarget(nullptr);
    setState(STATE_ATTACK, "told to attack the player");
    settleHeldPlaces();
}

void AIDraxo::onPoliceDispatched() {
    if (dead) return;
    speak(14, "Shit.. The POLICE...", 3);
    planRouteToHouse();
    setState(STATE_FLEE, "the police are coming");
    settleHeldPlaces();
}

// ---- his target dies ----------------------------------------------------------------------------

void AIDraxo::onTargetKilled() {
    frustration = 0.0f;
    // The rise stays for good, so his frustration rate is higher after every kill.
    frustrationRate += gDraxoTuning.frustrationRateRise;
    if (!huntingPlayer && target) {
        AIHuman* fallen = target;
        AIHuman* partner = fallen->getPartner();
        // A dead partner is no partner: setTarget would keep the fallen one.
        if (partner && partner->dead) partner = nullptr;
        if (fallen->isPoliceman && !partner) {
            planRouteToHouse();
            setState(STATE_FLEE, "killed a policeman: away");
            // The earlier target is read before it is cleared, then taken up again if still alive.
            // The player is resumed only if he was the earlier target, is alive, and no human
            // takes precedence.
            AIHuman* before = previousTarget;
            const bool beforePlayer = previousHuntingPlayer != 0 && !gPlayerDead;
            previousTarget = nullptr;
            previousHuntingPlayer = 0;
            target = before && !before->dead ? before : nullptr;
            huntingPlayer = beforePlayer && !target ? 1 : 0;
            return;
        }
        if (partner) {
            setTarget(partner);
            turnTowards(partner->position);
            if (look() && isWithinBox(partner->position, kPartnerNear)) {
                setState(STATE_CHASE, "after the fallen one's partner");
            } else if (isWithinBox(houseRoomPosition, kRefugeNear)) {
                planRouteToRefuge();
                followCoverRoute();
            } else {
                planRouteToHouse();
                setState(STATE_FLEE, "away from the fallen one's partner");
            }
            return;
        }
    }
    if (huntingPlayer) {
        setState(STATE_WALK_TO_FALLEN, "to the fallen target");
        return;
    }
    setState(STATE_WALK_HOME, "the target is down");
    // Dropping the fallen target directly leaves him with none if the player is dead as well;
    // otherwise setTarget(nullptr) puts him back on the player.
    target = nullptr;
    if (!gPlayerDead) setTarget(nullptr);
}

// ---- evasion ------------------------------------------------------------------------------------

bool AIDraxo::shouldEvade() const {
    const DraxoTuning& t = gDraxoTuning;
    // A target both unseen and far off gives no reason to evade, however weak he is.
    if (!seesTarget && !isWithinBox(targetPosition, kEvadeNear)) return false;
    return health <= t.evadeHealth || rounds + reserveRounds <= t.lowAmmo || skill == 0;
}

bool AIDraxo::chooseEvasion() {
    const DraxoTuning& t = gDraxoTuning;
    const int h = health, r = rounds + reserveRounds;
    // Suppose the floor is 20, evadeHealth 40, and he has skill and ample rounds. At health 30 he
    // seeks cover; at 60 the other branch returns false and he fights on; at 15 he stays put if
    // hidden, else leaves for home or elsewhere. Without any rounds, cover is skipped. False can
    // also mean that no way out was found.
    if ((t.evadeHealthFloor < h && h <= t.evadeHealth) || (0 < r && r <= t.lowAmmo) || skill == 0) {
        if (r > 0 && seekCover()) return followCoverRoute();
    } else {
        if (h > t.evadeHealthFloor && (rounds > 0 || reserveRounds > 0)) return false;
        if (r > 0 && isTargetHidden()) return followCoverRoute();
    }
    return canRetreatHome() ? retreatHome() : planEscapeRoute();
}

bool AIDraxo::isTargetHidden() {
    // Refreshes targetPosition as a side effect, so the test uses where the target is now.
    updateTargetPosition();
    return !hasLineOfSight(targetPosition.x, targetPosition.y, targetPosition.z);
}

bool AIDraxo::cellOf(Place* place, int d, int& column, int& row) const {
    column = place->column;
    row = place->row;
    // Places of these kinds carry their own cell. Others are looked up among the pubs of the
    // district; one that belongs to no pub keeps the column and row copied above.
    if (place->kind < kPlaceCellKinds && place->kind != kPlaceGate) return true;
    // A pub's inner places carry no cell of their own: the pub's is used.
    if (d < 0 || d >= kDistrictCount) return false;
    for (int p = 0; p < kPubsPerDistrict; ++p) {
        bool inPub = false;
        for (Place* inner : gPubPlaces[d][p]) inPub = inPub || inner == place;
        if (const PubRecord* pub = pubs[d][p]) {
            for (const PubSeat& seat : pub->seats) inPub = inPub || seat.place == place;
            for (Place* bar : pub->barPlaces) inPub = inPub || bar == place;
            inPub = inPub || pub->doorPlace == place || pub->cornerPlace == place || pub->counterPlace == place;
        }
        if (inPub) {
            column = gPubCells[d][p].column;
            row = gPubCells[d][p].row;
            return true;
        }
    }
    return true;
}

bool AIDraxo::seekCover() {
    // Already out of the target's sight, he takes the spot he stands on as cover and no route is
    // searched. This is skipped near the cover chosen last, so that the same spot does not serve
    // twice.
    if (isTargetHidden() && (!coverPlace || !isWithinBox(at(coverPlace), kCoverNear))) {
        int d = 0;
        if (Place* here = placeHere(position, d)) {
            coverPlace = here;
            return true;
        }
    }
    int d = 0;
    Place* p = placeHere(position, d);
    if (!p || p->kind == kPlaceGate) return false;
    int column = 0, row = 0;
    if (!cellOf(p, d, column, row)) return false;
    updateTargetPosition();
    // Five by five cells around him, with at most one place from each because of the break, so 25
    // entries suffice. Cells beyond the district's border are left out.
    Place* candidates[25];
    int count = 0;
    for (int dc = -2; dc <= 2; ++dc)
        for (int dr = -2; dr <= 2; ++dr) {
            const int c = column + dc, r = row + dr;
            if (c < 0 || c >= kCellsPerSide || r < 0 || r >= kCellsPerSide) continue;
            for (int kind = kPlaceCrossingSouth; kind >= kPlaceAccess; --kind) {
                Place* q = gCellGrid[d][r][c][kind];
                if (q &&
                    !hasLineOfSightBetween(q->x, q->y, q->z, targetPosition.x, targetPosition.y, targetPosition.z)) {
                    candidates[count++] = q;
                    break;
                }
            }
        }
    // The turn comes before the comparison of bearings, so that a larger bearing means a place
    // farther off the direction of the target.
    turnTowards(targetPosition);
    if (count == 0) return false;
    Place* best = candidates[0];
    for (int i = 1; i < count; ++i) {
        Place* q = candidates[i];
        // A candidate must beat the best so far on both counts. One that is nearer but lies more
        // towards the target is passed over, so the outcome depends on the order of the scan.
        if (placeDistanceSquared(q, p) < placeDistanceSquared(best, p) && absBearingTo(at(q)) > absBearingTo(at(best)))
            best = q;
    }
    // Still at the last cover, he gets false, and chooseEvasion goes on to the retreat home or the
    // escape.
    if (coverPlace && isWithinBox(at(coverPlace), kCoverNear)) return false;
    Place* start = placeToStartFrom();
    findRoute(start ? start : p, best);
    coverPlace = best;
    return true;
}

bool AIDraxo::followCoverRoute() {
    // An empty route keeps the current place; one he cannot see the first
    // place of starts where he stands.
    Place* start = placeToStartFrom();
    beginRouteAt(start ? start : currentPlace);
    moveMode = MOVE_COVER;
    return true;
}

bool AIDraxo::canRetreatHome() {
    if (isWithinBox(houseRoomPosition, kHomeNear)) return false;
    // A target unseen and far off cannot bar the way, so its direction does not matter.
    if (!seesTarget && !isWithinBox(targetPosition, kTargetFar)) return true;
    turnTowards(targetPosition);
    const float b = absBearingTo(houseRoomPosition);
    // Facing the target, he goes home only if the house lies more than 0.8 radians to either side;
    // 5.48 is a full turn less 0.8. Otherwise the way would lead towards the target.
    if (b >= 0.8f && b <= 5.48f) return true;
    // Near an outer edge there is little room to run elsewhere, so home is allowed even past the
    // target. At x = 16000 he is 425 from the edge at 16425, under the 700 required.
    return std::fabs(position.x - 54.0f) < kTownEdge || std::fabs(position.x - 16425.0f) < kTownEdge ||
           std::fabs(position.z + 16498.0f) < kTownEdge || std::fabs(position.z + 54.0f) < kTownEdge;
}

bool AIDraxo::retreatHome() {
    int d = 0;
    Place* here = placeHere(position, d);
    if (!here) return false;
    Place* start = placeToStartFrom();
    planRouteToPlace(homeDistrict, houseRoom);
    beginRouteAt(start ? start : here);
    moveMode = MOVE_RETREAT;
    return true;
}

void AIDraxo::planRouteToRefuge() {
    // Only plans; the caller begins the route with followCoverRoute. If either place is missing,
    // no new route is searched.
    Place* start = nearestWaypoint();
    Place* refuge = cellPlace(2, 10, 0, kPlaceCrossingSouth);
    if (start && refuge) findRoute(start, refuge);
}

bool AIDraxo::planEscapeRoute() {
    int home = 0;
    Place* p = placeHere(position, home);
    if (!p) return false;
    int column = 0, row = 0;
    if (!cellOf(p, home, column, row)) return false;
    updateTargetPosition();
    // The longer leg of the escape, 4 to 7 cells, runs along the axis on which the target is
    // farther away, and a shorter one along the other. Both point away from the target.
    const bool alongX = std::fabs(targetPosition.x - position.x) > std::fabs(targetPosition.z - position.z);
    const int clo = alongX ? 4 : 2, chi = alongX ? 7 : 3;
    const int rlo = alongX ? 2 : 4, rhi = alongX ? 4 : 7;
    const bool targetEast = targetPosition.x > position.x;
    const bool targetNorth = targetPosition.z > position.z;
    // Gives 0 to n - 1, and 0 for an empty range, where the remainder would divide by zero.
    const auto rnd = [](int n) { return n > 0 ? pf::rand() % n : 0; };
    Place* goal = nullptr;
    // Missing places are drawn again, a bounded number of times.
    for (int attempt = 0; attempt < kEscapeTries && !goal; ++attempt) {
        int d = home, c = column, r = row;
        // The first ten tries keep to the direction away from the target. After that any cell of
        // any district will do, since some place to run to matters more than the direction.
        if (attempt >= 10) {
            d = rnd(4);
            c = rnd(11);
            r = rnd(11);
        } else {
            if (!targetEast) {
                if (home == 1 || home == 2) {
                    if (column >= 9) {
                        // At the edge there is no room to go on, so a column short of it is drawn:
                        // 3 to 9 when chi is 7.
                        c = 10 - chi + rnd(chi);
                    } else {
                        // The step is cut to the room left. From column 5 with steps of 4 to 7, lo
                        // is 4 and hi is 5, giving column 9 or 10.
                        const int lo = std::min(clo, 10 - column), hi = std::min(chi, 10 - column);
                        c = column + lo + rnd(hi - lo + 1);
                    }
                } else {
                    c = column + clo + rnd(chi - clo + 1);
                    if (c >= 10) c = rnd(11);
                }
            } else {
                if (home == 0 || home == 3) {
                    if (column <= 1) {
                        c = rnd(chi) + 1;
                    } else {
                        const int lo = std::min(clo, column), hi = std::min(chi, column);
                        c = column - lo - rnd(hi - lo + 1);
                    }
                } else {
                    c = column - clo - rnd(chi - clo + 1);
                    // Past the low edge he crosses into the neighbouring district, at any column.
                    // From column 3 of district 1, a step of 4 gives -1 and so district 0.
                    if (c < 1) {
                        d = home == 1 ? 0 : 3;
                        c = rnd(11);
                    }
                }
            }
            if (!targetNorth) {
                if (home == 0 || home == 1) {
                    if (row >= 9) {
                        r = 10 - rhi + rnd(rhi + 1);
                    } else {
                        const int lo = std::min(rlo, 10 - row), hi = std::min(rhi, 10 - row);
                        r = row + lo + rnd(hi - lo + 1);
                    }
                } else {
                    r = row + rlo + rnd(rhi - rlo + 1);
                    // The same crossing for rows: from row 8 of district 3, a step of 4 gives 12,
                    // which leads to district 0 at any row.
                    if (r >= 10) {
                        d = home == 3 ? 0 : 1;
                        r = rnd(11);
                    }
                }
            } else {
                if (home == 2 || home == 3) {
                    if (row <= 1) {
                        r = rnd(rhi) + 1;
                    } else {
                        const int lo = std::min(rlo, row), hi = std::min(rhi, row);
                        r = row - lo - rnd(hi - lo + 1);
                    }
                } else {
                    r = row - rlo - rnd(rhi - rlo + 1);
                    if (r <= 0) {
                        d = home == 1 ? 2 : 3;
                        r = rnd(11);
                    }
                }
            }
        }
        // Keeps the indices inside the grid whatever was drawn. The grid is indexed by row before
        // column, and the kind drawn is 1 to 5.
        c = std::clamp(c, 0, kCellsPerSide - 1);
        r = std::clamp(r, 0, kCellsPerSide - 1);
        d = std::clamp(d, 0, kDistrictCount - 1);
        goal = gCellGrid[d][r][c][1 + rnd(5)];
    }
    // Every try met an empty slot: the current route and moveMode are left untouched, and the
    // caller learns that there is no escape.
    if (!goal) return false;
    Place* start = placeToStartFrom();
    if (!start) start = p;
    findRoute(start, goal);
    beginRouteAt(start);
    moveMode = MOVE_ESCAPE;
    return true;
}
