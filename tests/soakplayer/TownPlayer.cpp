#include "tests/soakplayer/TownPlayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

#include "ai/AIDraxo.h"
#include "ai/AIHuntingHuman.h"
#include "ai/AIPoliceman.h"
#include "ai/AIWalkingMan.h"
#include "ai/AIWorkingDrinkingMan.h"
#include "ai/Routes.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "tests/soakplayer/SoakTrace.h"
#include "town/GameState.h"
#include "town/PubRecord.h"
#include "town/TownGeometry.h"
#include "town/TownGraph.h"
#include "world/GLBot.h"
#include "world/GLBsp.h"

namespace {

constexpr float kEyeHeight = 30.0f;
constexpr float kPlaceReach = 30.0f;
constexpr float kRoomReach = 12.0f;
constexpr float kWalkNear = 120.0f;  // runs until this near the errand's point
constexpr float kSightBox = 1500.0f;

M3tVectorf centre(const TownRect& r) {
    return M3tVectorf(float(r.xFrom + r.xTo) * 0.5f, kEyeHeight, float(r.zFrom + r.zTo) * 0.5f);
}

float groundDistance(const M3tVectorf& a, const M3tVectorf& b) { return std::hypot(a.x - b.x, a.z - b.z); }

M3tVectorf facing() {
    if (!gPlayerModel) return M3tVectorf(1, 0, 0);
    return M3tVectorf(gPlayerModel->m[0], 0, gPlayerModel->m[2]);
}

// The district the player stands in, as an index.
int here() { return std::clamp(gPlayerDistrict, 0, kDistrictCount - 1); }

constexpr float kBarmanWait = 40.0f;  // at the bar, for the barman's offer
constexpr float kDraxoWait = 120.0f;  // armed, at the bar of Draxo's friend who calls him
constexpr int kKeyFrames = 4;         // a deal's key is held over two readings
constexpr int kSpareRounds = 30;      // he buys rounds while he has fewer
constexpr int kArmedRounds = 10;      // with as many he goes after Draxo
// Energy: to set out on a trip, to head home from it; fresh (of the most) for work.
constexpr int kStrengthForATrip = 25, kTiredForTheRoad = 10;
constexpr float kFresh = 0.9f;
// The misdeed: a passer-by of full health far enough off that one pistol shot
// wounds rather than kills (at most 70 beyond 100 units).
constexpr float kMisdeedNear = 150.0f, kMisdeedFar = 1400.0f;
constexpr float kMisdeedShots = 30.0f;                  // seconds of trying before he gives it up
constexpr float kMisdeedShot = 300.0f;                  // he fires from no farther
constexpr float kPoliceWait = 200.0f;                   // seconds he waits for the police
constexpr int kLastHuntHour = 16;                       // armed on the run's last day, he hunts until then
constexpr float kBodyNear = 2500.0f, kToABody = 20.0f;  // bodies he walks over, and for how long he tries
// From Draxo: while he is this near, to places this far off, a new one every few seconds.
constexpr float kFleeBox = 8000.0f, kFleeStep = 900.0f, kFleeLeg = 3.0f;
constexpr float kFleeGain = 100.0f;  // running from Draxo, each leg ends at least this much farther from him
// Draxo: seen in a clear line within this box; fired at from within this one,
// so many shots, then left; fought after that only when this near; hidden
// from for as long after he was last seen.
constexpr float kDraxoView = 6000.0f, kDraxoFire = 6000.0f, kDraxoClose = 800.0f, kWary = 15.0f;
constexpr int kShotsAtDraxo = 1;
constexpr float kDraxoAway = 4000.0f;  // once fired at, the misdeed may be this far from Draxo in his district
constexpr int kMisdeedRounds = 3;      // kept for the misdeed once Draxo has been fired at
constexpr float kUnheard = 1700.0f;    // a shot from farther off reaches nobody's ears
constexpr float kBackOff = 15.0f;      // seconds he backs away from Draxo before he fires all the same
constexpr float kHuntLeg = 5.0f;       // seconds before the way toward Draxo is planned again
// Stalking Draxo: while the player stands in front of him (within this
// bearing either side of his facing) and within his sight and this margin,
// he waits out of view, for at most so long, the wait forgotten after so
// long out of his front.
constexpr float kStalkCone = 1.95f, kStalkMargin = 800.0f, kStalkWait = 90.0f, kStalkForget = 10.0f;
// Once waiting, Draxo must turn this much farther away before he walks on:
// on the cone's very edge he would step in and out of view at every turn.
constexpr float kStalkHold = 0.35f;
// A place to fire at Draxo from: in a clear line to him, out of his front,
// beyond his hearing by so much and within so far.
constexpr float kAmbushSlack = 200.0f, kAmbushFar = 4500.0f;

// A night out counts for the day it began, as the pubs count it.
int roundDay() { return gHour < 5 ? gDay - 1 : gDay; }
bool pubsOpen() { return gHour >= 12 || gHour < 3; }

bool inAnyPub() {
    for (const TownRect& r : kPubRooms[here()])
        if (r.strictlyInside(gPlayerPos.x, gPlayerPos.z)) return true;
    return false;
}

}  // namespace

// A frame's decisions, highest priority first. Each step looks at the game
// and may change the errand; the first that acts (takes the keys and the
// mouse for this frame) ends them. The steps marked "sets" never act: they
// only look, or set the errand for the steps below them.
// clang-format off
const TownPlayer::Step TownPlayer::kSteps[] = {
    {"hands off", &TownPlayer::handsOff},                               // dead, arrested, in the fly view
    {"look", &TownPlayer::look},                                        // sets: Draxo seen, the shot at him, the barman
    {"fight", &TownPlayer::fight},                                      // at a hunter in sight; backs off Draxo
    {"misdeed before flight", &TownPlayer::misdeedBeforeFlight},        // once Draxo has been fired at
    {"escape by road", &TownPlayer::escapeByRoad},                      // unarmed, from Draxo's district
    {"home for want of strength", &TownPlayer::homeForWantOfStrength},  // sets: too tired for that road
    {"flee", &TownPlayer::flee},                                        // from Draxo in sight, along the streets
    {"stalk", &TownPlayer::stalk},                                      // hunting, out of Draxo's view
    {"misdeed", &TownPlayer::misdeedAfterFlight},                       // the passer-by, then the wait for the police
    {"loot", &TownPlayer::lootNear},                                    // a body near him with money or a weapon
    {"leave Draxo's friend", &TownPlayer::leaveDraxosFriend},           // sets: the pub whose barman calls Draxo
    {"home by the road", &TownPlayer::homeByTheRoad},                   // sets: the road home took him there
    {"at the bar", &TownPlayer::atTheBar},                              // the deals; back to the bar after a bribe
    {"reload", &TownPlayer::reloadEmptyClip},                           // an empty clip, outside the pubs
    {"wake up", &TownPlayer::wakeUp},                                   // sets: the errand after the sleep
    {"sleep", &TownPlayer::sleep},                                      // the bed's prompt, or back into the house
    {"take the road", &TownPlayer::takeTheRoad},                        // the trip's road to a known district
    {"trip elsewhere", &TownPlayer::tripElsewhere},                     // sets: Draxo went where the trip went
    {"follow Draxo", &TownPlayer::followDraxo},                         // sets: the hunt's way planned again
    {"wait for the clock", &TownPlayer::waitForTheClock},               // the game's first day has not begun
    {"first errand", &TownPlayer::firstErrand},                         // sets: on the game's clock
    {"work done", &TownPlayer::workDone},                               // sets: the day's work counted, or missed
    {"walk the errand", &TownPlayer::walkTheErrand},                    // always acts
};
// clang-format on

TownPlayer::TownPlayer(Kob_Draxo& app, MainScene& scene, Wants wants, Memory& memory)
    : scene_(scene), wants_(wants), memory_(memory), hands_(app) {
    for (auto& district : attitude_)
        for (int& a : district) a = -1;
    for (auto& district : gunSeen_)
        for (int& g : district) g = kUnseen;
    // Which way a step of the mouse to the right turns the body, as the
    // controller turns it (by -dx times the turn of a count).
    if (gPlayerModel) {
        M3tMatrixf m;
        m.copyFrom(*gPlayerModel);
        const M3tVectorf before(m.m[0], 0, m.m[2]);
        m.rotateY(-0.1f);
        const float turn = signedGroundAngle(before.x, 0, before.z, m.m[0], 0, m.m[2]);
        turnSign_ = turn > 0 ? 1 : -1;
    }
}

std::string TownPlayer::doing() const {
    static const char* const names[] = {"work", "pub", "trip", "trip back", "home", "sleep", "after Draxo"};
    if (misdeed_ == 1) return "firing at a passer-by";
    if (misdeed_ == 2) return "waiting for the police";
    if (bar_.on) return "at the bar of pub " + std::to_string(pub_);
    return names[int(errand_)];
}

// ---- input --------------------------------------------------------------------

float TownPlayer::aimError(const M3tVectorf& point) const {
    const M3tVectorf f = facing();
    return signedGroundAngle(f.x, 0, f.z, point.x - gPlayerPos.x, 0, point.z - gPlayerPos.z);
}

float TownPlayer::turnTowards(const M3tVectorf& point, float) {
    const float error = aimError(point);
    const int dx = int(std::lround(std::clamp(error / (float(turnSign_) * kMouseTurnPerCount), -400.0f, 400.0f)));
    hands_.mouse(dx);
    return error;
}

// ---- the day ---------------------------------------------------------------------

AIHuman* TownPlayer::hunter() const {
    AIHuman* nearest = nullptr;
    float best = 1e30f;
    for (const HumanList& list : scene_.humans)
        for (int i = 0; i < list.count; ++i) {
            auto* h = dynamic_cast<AIHuntingHuman*>(list.data[i]);
            if (!h || h->dead || !h->active || !h->huntingPlayer || !h->isWithinBox(gPlayerPos, kSightBox)) continue;
            // He gives himself up to the police who come to arrest him.
            if (const auto* p = dynamic_cast<AIPoliceman*>(h); p && p->arrest) continue;
            // A shot into a wall only tells where he stands; Draxo, who
            // always has him for his target, is fought only once he comes for him.
            if (!inSight(h->position)) continue;
            if (auto* d = dynamic_cast<AIDraxo*>(h); d && !d->isEngagingPlayer()) continue;
            const float d = groundDistance(h->position, gPlayerPos);
            if (d < best) best = d, nearest = h;
        }
    return nearest;
}

bool TownPlayer::fight(float dt) {
    AIHuman* h = gHasPistol || gHasRifle ? hunter() : nullptr;
    AIDraxo* d = draxo();
    if (d && h == static_cast<AIHuman*>(d) && firedAtDraxo_ &&
        (!d->isWithinBox(gPlayerPos, kDraxoClose) || keepsRounds()))
        h = nullptr;
    // After Draxo: at him once he is in sight and too far off to hear the
    // shot. Nearer, while Draxo does not see him, he first backs away facing
    // him, out of his hearing; when Draxo sees him or comes for him, he fires.
    if (d && armedForDraxo() && draxoSeenAgo_ == 0.0f && d->isWithinBox(gPlayerPos, kDraxoFire)) {
        if (!d->isWithinBox(gPlayerPos, kUnheard) || d->isEngagingPlayer() || !unseenBy(*d) || backedOff_ > kBackOff) {
            h = d;
        } else {
            backedOff_ += dt;
            aim_ = nullptr;
            hands_.fire(false);
            for (int vk : {int('W'), int('A'), int('D')}) hands_.hold(vk, false);
            hands_.hold('S', true);
            turnTowards(d->position, dt);
            return true;
        }
    } else if (draxoSeenAgo_ > kWary) {
        backedOff_ = 0.0f;
    }
    hands_.hold('S', false);
    aim_ = h;
    if (!h) {
        hands_.fire(false);
        return false;
    }
    hands_.stop();
    if (gCurrentWeapon == 0) hands_.tap(gHasPistol ? '1' : '2');
    const int clip = gCurrentWeapon == 2 ? gRifleClip : gPistolClip;
    const int ammo = gCurrentWeapon == 2 ? gRifleAmmo : gPistolAmmo;
    if (clip == 0 && ammo > 0 && !gReloading) {
        hands_.fire(false);
        hands_.tap('R');
    } else {
        const float error = turnTowards(h->position, dt);
        if (std::fabs(error) < 0.1f && clip > 0)
            hands_.fire(true);
        else
            hands_.fire(false);
        return true;
    }
    hands_.mouse(0);
    return true;
}

bool TownPlayer::reloadEmptyClip(float) {
    const bool pistol = gCurrentWeapon == 1;
    if ((!pistol && gCurrentWeapon != 2) || gReloading || inAnyPub()) return false;
    if ((pistol ? gPistolClip : gRifleClip) > 0 || (pistol ? gPistolAmmo : gRifleAmmo) <= 0) return false;
    hands_.tap('R');
    hands_.mouse(0);
    return true;
}

// The pub of his district not yet visited in this round, nearest first; -1: none.
int TownPlayer::nextPub() const {
    const int d = here();
    if (!pubsOpen()) return -1;
    int best = -1;
    float nearest = 1e30f;
    for (int p = 0; p < kPubsPerDistrict; ++p) {
        const float dist = groundDistance(gPlayerPos, centre(kBarStrips[d][p]));
        // Draxo's friends call him: their pubs only when he wants Draxo to come.
        // In Draxo's own district they are worth their money while he is out:
        // a first call only tells him where to look another time.
        const bool callsDraxo =
            attitude_[d][p] == kPubAntagonistFriend || (attitude_[d][p] < 0 && memory_.callsDraxo[d][p]);
        if (callsDraxo && !hunting() && (d != 2 || draxoComing())) continue;
        if (pubDay_[d][p] != roundDay() && dist < nearest) best = p, nearest = dist;
    }
    return best;
}

bool TownPlayer::needBar() const {
    const int g = gunSeen_[here()][pub_];
    return g == kUnseen || (!gHasPistol && g > -1) ||
           (gHasPistol && ammoSeen_[here()][pub_] >= gPistolClipSize && gPistolAmmo + gPistolClip < kSpareRounds);
}

int TownPlayer::pubHere() const {
    for (int p = 0; p < kPubsPerDistrict; ++p)
        if (kPubRooms[here()][p].strictlyInside(gPlayerPos.x, gPlayerPos.z)) return p;
    return -1;
}

void TownPlayer::noteBarman(float dt) {
    const int p = pubHere();
    if (p < 0) {
        insideFor_ = 0.0f;
        return;
    }
    insideFor_ += dt;
    const PubRecord* pub = scene_.pubs[here()][p];
    if (insideFor_ > 1.0f && pub && pub->barmanPresent) {
        attitude_[here()][p] = pub->offer.attitude;
        if (pub->offer.attitude == kPubAntagonistFriend) memory_.callsDraxo[here()][p] = true;
    }
}

bool TownPlayer::armedForDraxo() const {
    return wants_.draxo && !firedAtDraxo_ && gHasPistol && gPistolAmmo + gPistolClip >= kArmedRounds;
}

// Armed for Draxo, not tired, and Draxo out of his house: he goes after him.
bool TownPlayer::hunting() const {
    const AIDraxo* d = draxo();
    return armedForDraxo() && gPlayerEnergy > kTiredForTheRoad && d && d->state != AIDraxo::STATE_HOME;
}

bool TownPlayer::strengthAfterWork() const { return gPlayerMaxEnergy - 13 * gEnergyPerHour >= kStrengthForATrip; }

// Where a day's work leaves no strength for the pubs after it, the wage is
// not worth the day: one day's work, then the job may go.
bool TownPlayer::worthWorking() const { return strengthAfterWork() || (wants_.work && tally_.workDays == 0); }

bool TownPlayer::keepsRounds() const {
    return firedAtDraxo_ && wants_.arrest && !misdeedDone_ && gPistolClip + gPistolAmmo <= kMisdeedRounds;
}

bool TownPlayer::armed() const {
    return (gHasPistol && gPistolClip + gPistolAmmo > 0) || (gHasRifle && gRifleClip + gRifleAmmo > 0);
}

AIDraxo* TownPlayer::draxo() const {
    AIDraxo* d = gAntagonist;
    return d && !d->dead && d->active ? d : nullptr;
}

bool TownPlayer::draxoNear() const {
    AIDraxo* d = draxo();
    return draxoIn(here()) && (!firedAtDraxo_ || d->isEngagingPlayer() || d->isWithinBox(gPlayerPos, kDraxoAway));
}

bool TownPlayer::draxoIn(int district) const {
    const AIDraxo* d = draxo();
    return d && d->district == district;
}

bool TownPlayer::unseenBy(AIDraxo& d) const {
    if (d.isEngagingPlayer()) return false;
    const float b = d.absBearingTo(gPlayerPos);
    return !d.isWithinBox(gPlayerPos, gDraxoTuning.currentSight) || (b >= 1.57f && b <= 4.71f);
}

bool TownPlayer::draxoComing() const {
    AIDraxo* d = draxo();
    if (!d) return false;
    if (d->isEngagingPlayer()) return true;
    if (d->state != AIDraxo::STATE_RUN_ROUTE || d->moveMode != AIDraxo::MOVE_INVESTIGATE) return false;
    const Place* goal = d->route.empty() ? nullptr : d->route.back();
    return !goal || districtAt(goal->x, goal->z) == here();
}

// Draxo's own district has the richest pubs, all of them his friends': only
// while he is out elsewhere and not on his way home. A district he does not
// know yet he walks to, from one next to it only.
bool TownPlayer::draxoOut() const {
    const AIDraxo* d = draxo();
    return !d || (d->district != 2 && d->state != AIDraxo::STATE_WALK_HOME &&
                  !(d->state == AIDraxo::STATE_RUN_ROUTE && d->moveMode == AIDraxo::MOVE_HOME));
}

bool TownPlayer::threatIn(int district) const {
    const AIDraxo* d = draxo();
    if (!d) return false;
    if (d->district == district) return true;
    const Place* goal = d->route.empty() ? nullptr : d->route.back();
    return goal && d->state != AIDraxo::STATE_HOME && districtAt(goal->x, goal->z) == district;
}

int TownPlayer::tripDistrict() const {
    for (int d : {2, 1, 3}) {
        const bool nextTo = (here() + d) % 2 == 1;
        if (d == here() || visitDay_[d] == roundDay() || threatIn(d) || (d == 2 && !draxoOut()) ||
            !(gDistrictKnown[d] || nextTo))
            continue;
        return d;
    }
    return -1;
}

// The road to a district he knows: two hours of the clock, once per errand.
void TownPlayer::travel(int district) {
    roadErrand_[district] = tally_.errands;
    hands_.chord(pf::VK_CONTROL, '1' + district);
    hands_.mouse(0);
}

bool TownPlayer::inSight(const M3tVectorf& point) const {
    GLBsp* level = scene_.level;
    if (!level) return true;
    level->traceRay(M3tVectorf(gPlayerPos.x, kEyeHeight, gPlayerPos.z), M3tVectorf(point.x, kEyeHeight, point.z));
    return level->trace.fraction >= 1.0f;
}

bool TownPlayer::lootNear(float dt) {
    if (bar_.on || errand_ == Errand::Sleep || inAnyPub()) return false;
    if (body_ && (!body_->hasLoot() || (toBody_ += dt) > kToABody)) {
        lootedOrLost_.push_back(body_);
        if (!body_->hasLoot()) ++tally_.loots;
        body_ = nullptr;
        hands_.stop();
        wayPlanned_ = false;
    }
    if (!body_) {
        float nearest = kBodyNear;
        for (const HumanList& list : scene_.humans)
            for (int i = 0; i < list.count; ++i) {
                AIHuman* h = list.data[i];
                if (!h || !h->dead || h->state != AIHuman::STATE_DEAD || !h->hasLoot()) continue;
                if (std::find(lootedOrLost_.begin(), lootedOrLost_.end(), h) != lootedOrLost_.end()) continue;
                const float d = groundDistance(h->position, gPlayerPos);
                if (d < nearest && inSight(h->position)) nearest = d, body_ = h;
            }
        if (!body_) return false;
        toBody_ = 0.0f;
    }
    const float error = turnTowards(body_->position, dt);
    if (!gRunMode) hands_.tap(pf::VK_RETURN);
    hands_.hold('W', std::fabs(error) < 0.6f);
    return true;
}

bool TownPlayer::flee(float dt) {
    AIDraxo* d = draxo();
    // He hides from Draxo when he sees him, or Draxo him; armed, he stands
    // and fights only when Draxo comes near; after him, he walks into his sight.
    const bool near = d && d->isWithinBox(gPlayerPos, firedAtDraxo_ ? kDraxoClose : kSightBox);
    if (!d || !d->huntingPlayer || !d->isWithinBox(gPlayerPos, kFleeBox) || (hunting() && !d->isEngagingPlayer()) ||
        (armed() && !keepsRounds() && near) || !(draxoSeenAgo_ < kWary || d->isEngagingPlayer())) {
        fleeTo_ = nullptr;
        return false;
    }
    auto hidden = [&](const M3tVectorf& at) { return hiddenFrom(*d, at); };
    // Unarmed, from one who runs at him a wall is no cover: away, each leg farther from him.
    const bool runningAt = d->isEngagingPlayer() && !armed();
    const float now = groundDistance(gPlayerPos, d->position);
    // (Not into Draxo's own district, where his friends are.)
    auto usable = [&](const M3tVectorf& at) {
        return !runningAt ||
               (groundDistance(at, d->position) > now + kFleeGain && (here() == 2 || districtAt(at.x, at.z) != 2));
    };
    fleeFor_ += dt;
    const bool there = fleeTo_ && groundDistance(gPlayerPos, M3tVectorf(fleeTo_->x, 0, fleeTo_->z)) < kPlaceReach;
    if (!fleeTo_ || fleeFor_ > kFleeLeg || (there && (runningAt || !hidden(gPlayerPos)))) {
        // The nearest place he can run to that Draxo cannot see, else the one farthest from him.
        fleeFor_ = 0.0f;
        if (hidden(gPlayerPos) && there && !runningAt) {
            hands_.stop();
            hands_.mouse(0);
            return true;
        }
        fleeTo_ = placeNearby(usable, hidden, d->position);
        if (!fleeTo_) return false;
        wayPlanned_ = false;
    }
    if (there) {
        hands_.stop();
        hands_.mouse(0);
        return true;
    }
    runTowards(*fleeTo_, dt);
    return true;
}

bool TownPlayer::inFrontOf(const AIDraxo& d, const M3tVectorf& at, float cone) {
    const float b = d.absBearingTo(at);
    return b < cone || b > 6.2831853f - cone;
}

bool TownPlayer::hiddenFrom(const AIDraxo& d, const M3tVectorf& at) const {
    GLBsp* level = scene_.level;
    if (!level) return false;
    level->traceRay(M3tVectorf(d.position.x, kEyeHeight, d.position.z), M3tVectorf(at.x, kEyeHeight, at.z));
    return level->trace.fraction < 1.0f;
}

const Place* TownPlayer::placeNearby(const std::function<bool(const M3tVectorf&)>& usable,
                                     const std::function<bool(const M3tVectorf&)>& wanted,
                                     const M3tVectorf& awayFrom) const {
    float best = 1e30f, bestAway = -1.0f;
    const Place *found = nullptr, *away = nullptr;
    for (const Place* p = gPlaceList.first; p; p = p->next) {
        const M3tVectorf at(p->x, kEyeHeight, p->z);
        const float near = groundDistance(at, gPlayerPos);
        if (near < kFleeStep / 6 || near > kFleeStep || !p->links.first || !inSight(at) || !usable(at)) continue;
        if (near < best && wanted(at)) best = near, found = p;
        if (const float a = groundDistance(at, awayFrom); a > bestAway) bestAway = a, away = p;
    }
    return found ? found : away;
}

void TownPlayer::runTowards(const Place& p, float dt) {
    const float error = turnTowards(M3tVectorf(p.x, kEyeHeight, p.z), dt);
    if (!gRunMode) hands_.tap(pf::VK_RETURN);
    hands_.hold('W', std::fabs(error) < 0.6f);
    for (int vk : {int('A'), int('D'), int('S')}) hands_.hold(vk, false);
}

const Place* TownPlayer::ambush() const {
    AIDraxo* d = draxo();
    GLBsp* level = scene_.level;
    if (!d || !level) return nullptr;
    const Place* best = nullptr;
    float nearest = 1e30f;
    for (const Place* p = gPlaceList.first; p; p = p->next) {
        const M3tVectorf at(p->x, kEyeHeight, p->z);
        if (!p->links.first || districtAt(p->x, p->z) != d->district || d->isWithinBox(at, kUnheard + kAmbushSlack) ||
            !d->isWithinBox(at, kAmbushFar))
            continue;
        if (inFrontOf(*d, at, kStalkCone) && d->isWithinBox(at, gDraxoTuning.currentSight + kStalkMargin)) continue;
        const float near = groundDistance(at, gPlayerPos);
        if (near >= nearest) continue;
        level->traceRay(at, M3tVectorf(d->position.x, kEyeHeight, d->position.z));
        if (level->trace.fraction >= 1.0f) nearest = near, best = p;
    }
    return best;
}

bool TownPlayer::stalk(float dt) {
    AIDraxo* d = draxo();
    const bool facingHim = !d || inFrontOf(*d, gPlayerPos, stalked_ > 0.0f ? kStalkCone + kStalkHold : kStalkCone);
    if (!d || errand_ != Errand::Hunt || !hunting() || d->isEngagingPlayer() || !facingHim ||
        !d->isWithinBox(gPlayerPos, gDraxoTuning.currentSight + kStalkMargin) || stalked_ > kStalkWait || ambush()) {
        if (!d || !facingHim || (stalkedAgo_ += dt) > kStalkForget) stalked_ = 0.0f;
        stalkLast_ = d ? groundDistance(d->position, gPlayerPos) : 0.0f;
        return false;
    }
    // Draxo faces his way: out of his sight he waits, until Draxo turns away;
    // too near for an unheard shot, or in a clear line to him, first to a
    // place farther off that Draxo cannot see; else backing off while Draxo
    // comes nearer.
    stalked_ += dt;
    stalkedAgo_ = 0.0f;
    const float unheard = kUnheard + kAmbushSlack;
    if (scene_.level && (d->isWithinBox(gPlayerPos, unheard) || !hiddenFrom(*d, gPlayerPos))) {
        const bool there =
            stalkTo_ && groundDistance(gPlayerPos, M3tVectorf(stalkTo_->x, 0, stalkTo_->z)) < kPlaceReach;
        if (!stalkTo_ || (stalkLeg_ += dt) > kFleeLeg || there) {
            stalkLeg_ = 0.0f;
            stalkTo_ = placeNearby([&](const M3tVectorf& at) { return hiddenFrom(*d, at); },
                                   [&](const M3tVectorf& at) { return !d->isWithinBox(at, unheard); }, d->position);
        }
        if (stalkTo_) {
            runTowards(*stalkTo_, dt);
            wayPlanned_ = false;
            return true;
        }
    }
    stalkTo_ = nullptr;
    const float now = groundDistance(d->position, gPlayerPos);
    const bool closing = now < stalkLast_ - 1.0f;
    stalkLast_ = now;
    hands_.fire(false);
    for (int vk : {int('W'), int('A'), int('D')}) hands_.hold(vk, false);
    hands_.hold('S', closing);
    turnTowards(d->position, dt);
    wayPlanned_ = false;
    return true;
}

bool TownPlayer::misdeed(float dt) {
    auto inSight = [&](const AIHuman* h) { return this->inSight(h->position); };
    if (misdeed_ == 0) {
        // Armed for Draxo, he goes after him first: the arrest ends the
        // game's days, so the misdeed waits for the run's last day, and
        // there for its afternoon, once Draxo has had his hours in the streets.
        const bool huntFirst =
            armedForDraxo() && (gDay < wants_.lastDay || (gDay == wants_.lastDay && gHour < kLastHuntHour));
        const bool due = wants_.arrest && gHasPistol && gPistolClip + gPistolAmmo > 0 && !misdeedDone_ &&
                         misdeedTries_ < 5 &&
                         (!wants_.draxo || firedAtDraxo_ || (gDay >= wants_.misdeedDay && !huntFirst)) && here() < 3 &&
                         gPolicemenAlive[here()] > 0 && !inAnyPub() && (firedAtDraxo_ || !draxoNear()) &&
                         gPlayerEnergy >= kTiredForTheRoad;
        // (Not too tired to aim, nor where Draxo is, unless he has been fired
        // at: then the arrest is the surest way out of his reach.)
        if (!due) return false;
        // The nearest man in sight, who lives through a pistol shot from afar.
        victim_ = nullptr;
        float nearest = kMisdeedFar;
        for (int i = 0; i < scene_.humans[here()].count; ++i) {
            AIHuman* h = scene_.humans[here()].data[i];
            const bool man = dynamic_cast<AIWalkingMan*>(h) || dynamic_cast<AIWorkingDrinkingMan*>(h);
            if (!man || h->dead || !h->active || h->health < 100) continue;
            const float d = groundDistance(h->position, gPlayerPos);
            if (d > kMisdeedNear && d < nearest && inSight(h)) victim_ = h, nearest = d;
        }
        if (!victim_) return false;
        soakplayer::trace("misdeed: firing at %s, %.0f away\n", victim_->name, nearest);
        misdeed_ = 1;
        ++misdeedTries_;
        victimHealth_ = victim_->health;
        waitedForPolice_ = unseen_ = 0.0f;
        hands_.stop();
    }
    if (misdeed_ == 1) {
        waitedForPolice_ += dt;
        if (victim_->health < victimHealth_ || victim_->dead) {
            // Hit: the weapon down, and he waits where he stood.
            ++tally_.misdeeds;
            soakplayer::trace("misdeed: %s hit (health %d), waiting for the police\n", victim_->name, victim_->health);
            misdeedDone_ = true;
            misdeed_ = 2;
            waitedForPolice_ = 0.0f;
            hands_.fire(false);
            hands_.mouse(0);
            return true;
        }
        unseen_ = inSight(victim_) ? 0.0f : unseen_ + dt;
        if (waitedForPolice_ > kMisdeedShots || !victim_->active || unseen_ > 2.0f || gPistolClip + gPistolAmmo <= 0) {
            soakplayer::trace("misdeed: %s missed\n", victim_->name);
            misdeed_ = 0;
            hands_.fire(false);
            hands_.mouse(0);
            return false;
        }
        if (gCurrentWeapon != 1) {
            hands_.tap('1');
            hands_.mouse(0);
            return true;
        }
        if (gPistolClip == 0) {
            hands_.fire(false);
            if (!gReloading) hands_.tap('R');
            hands_.mouse(0);
            return true;
        }
        // Near enough for a fair shot first, running after him if he runs.
        // The button goes with the turn's mouse message.
        const float error = aimError(victim_->position);
        const bool close = groundDistance(victim_->position, gPlayerPos) < kMisdeedShot;
        if (!close && !gRunMode) hands_.tap(pf::VK_RETURN);
        hands_.hold('W', !close && std::fabs(error) < 0.6f);
        if (close && std::fabs(error) < 0.03f && unseen_ == 0.0f)
            hands_.fire(true);
        else
            hands_.fire(false);
        turnTowards(victim_->position, dt);
        return true;
    }
    // Waiting, the weapon lowered, for the police he has called on himself.
    hands_.stop();
    hands_.fire(false);
    hands_.mouse(0);
    waitedForPolice_ += dt;
    if (waitedForPolice_ > kPoliceWait) {
        soakplayer::trace("misdeed: no police came\n");
        // Another passer-by, another time.
        misdeed_ = 0;
        misdeedDone_ = false;
    }
    return misdeed_ != 0;
}

void TownPlayer::chooseErrand() {
    // The trips' pubs first, while there is strength for the road there and
    // back, and on to the other side's district; district 0's on the way
    // home. Armed, he goes where Draxo is. Work tires: unarmed and too weak
    // for work and a trip after it, he sleeps until noon and makes his money
    // in the pubs. Tired, or unarmed where Draxo is, he leaves for home.
    const int pub = nextPub();
    const bool fresh = float(gPlayerEnergy) >= kFresh * float(gPlayerMaxEnergy),
               tired = gPlayerEnergy <= kTiredForTheRoad;
    // A day without work is the most the job allows; on other days he works
    // when fresh enough for a trip after it (a day's work takes 13 hours' energy).
    const bool tripAfterWork = strengthAfterWork();
    const bool mustWork = scene_.trips.lastWorkDay < gDay - 1 && worthWorking();
    const bool canTrip = gHour >= 12 && gHour < 22 && gPlayerEnergy >= kStrengthForATrip && here() != 2;
    const int trip = canTrip ? tripDistrict() : -1;
    const bool avoid = !hunting() && (threatIn(here()) || draxoComing());
    if (gHour >= wants_.bedHour && misdeed_ == 0) {
        errand_ = here() == 0 ? Errand::Home : Errand::TripBack;
    } else if (workedDay_ != gDay && gHour >= 7 && gHour <= 10 && scene_.trips.lastWorkDay != gDay &&
               ((fresh && tripAfterWork) || (gHasPistol && !armedForDraxo() && tripAfterWork) || mustWork)) {
        errand_ = Errand::Work;
    } else if (hunting() && !tired) {
        errand_ = draxo()->district == here() ? Errand::Hunt : Errand::Trip;
        tripTo_ = draxo()->district;
        huntFor_ = 0.0f;
    } else if (trip >= 0 && (here() == 0 || pub < 0 || avoid) && !(here() == 0 && pub >= 0 && gHour < 14 && !avoid)) {
        // (Up at noon, district 0's pubs come first: the road's two hours
        // land him where Draxo has walked in the meantime.)
        errand_ = Errand::Trip;
        tripTo_ = trip;
    } else if (pub >= 0 && !(here() != 0 && tired) && !avoid) {
        errand_ = Errand::Pub;
        pub_ = pub;
    } else if (here() != 0) {
        errand_ = Errand::TripBack;
    } else {
        errand_ = Errand::Home;
    }
    ++tally_.errands;
}

bool TownPlayer::deal(float dt) {
    hands_.stop();
    hands_.mouse(0);
    if (bar_.key) {
        if (++bar_.frames >= kKeyFrames) {
            hands_.hold(bar_.key, false);
            bar_.key = bar_.frames = 0;
        }
        return true;
    }
    const PubRecord* pub = scene_.pubs[here()][pub_];
    bar_.waited += dt;
    if (!pub || !scene_.pubCounter.pubFlags[7]) return false;
    // The offer line is up while the barman talks to him.
    const bool callsDraxo = attitude_[here()][pub_] == kPubAntagonistFriend;
    if (!pub->talked) return !bar_.seen && bar_.waited < (callsDraxo ? kDraxoWait : kBarmanWait);
    if (!scene_.pubCounter.promptShown) return true;
    const PubOffer& o = scene_.pubCounter.offer;
    if (!bar_.seen) {
        ++tally_.offersSeen;
        soakplayer::trace(
            "offer at pub %d of district %d: attitude %d, pistol %d, bribe %d, rounds %d at %d; money %d\n", pub_,
            here(), o.attitude, o.gunPrice, o.bribePrice, o.pistolAmmoShown, o.pistolAmmoPrice, gPlayerMoney);
    }
    bar_.seen = true;
    gunSeen_[here()][pub_] = o.gunPrice;
    ammoSeen_[here()][pub_] = o.pistolAmmoPrice > -1 ? o.pistolAmmoShown : 0;
    auto press = [&](int vk) {
        hands_.hold(vk, true);
        bar_.key = vk;
        bar_.frames = 0;
        return true;
    };
    if (!gHasPistol && o.gunPrice > -1 && o.gunPrice <= gPlayerMoney) return press('G');
    // A bribe makes the barman a friend, whose pistols cost less.
    if (!gHasPistol && !bar_.bribed && !bar_.again && o.gunPrice > -1 && o.bribePrice > -1 &&
        o.bribePrice <= gPlayerMoney) {
        bar_.bribed = true;
        ++tally_.bribes;
        return press('B');
    }
    if (gHasPistol && gCurrentWeapon != 1) return press('1');
    if (gHasPistol && bar_.clips < 3 && o.pistolAmmoShown >= gPistolClipSize && o.pistolAmmoPrice > -1 &&
        o.pistolAmmoPrice <= gPlayerMoney && gPistolAmmo + gPistolClip < kSpareRounds) {
        ++bar_.clips;
        return press('A');
    }
    return false;
}

M3tVectorf TownPlayer::errandPoint() const {
    switch (errand_) {
        case Errand::Work:
            return centre(kWorkplaceRoom);
        case Errand::Pub:
            return centre(needBar() ? kBarStrips[here()][pub_] : kPubRooms[here()][pub_]);
        case Errand::Trip:
            return M3tVectorf(kArrivalPoints[tripTo_].x, kEyeHeight, kArrivalPoints[tripTo_].z);
        case Errand::TripBack:
            if (const Place* p = gCellGrid[here()][5][5][kPlaceCrossingWest]) return M3tVectorf(p->x, kEyeHeight, p->z);
            return gPlayerPos;
        case Errand::Hunt:
            if (const Place* p = ambush()) return M3tVectorf(p->x, kEyeHeight, p->z);
            if (const AIDraxo* d = draxo()) return M3tVectorf(d->position.x, kEyeHeight, d->position.z);
            return gPlayerPos;
        case Errand::Home:
        case Errand::Sleep:
            break;
    }
    return M3tVectorf(kHomePosition.x, kEyeHeight, kHomePosition.z);
}

// The route over the town graph from the place nearest the player that he
// can see to the one nearest the point that sees it, then the point itself.
bool TownPlayer::plan(const M3tVectorf& to) {
    GLBsp* level = scene_.level;
    auto clear = [&](const M3tVectorf& a, const Place* p) {
        if (!level) return true;
        level->traceRay(M3tVectorf(a.x, kEyeHeight, a.z), M3tVectorf(p->x, kEyeHeight, p->z));
        return level->trace.fraction >= 1.0f;
    };
    // The places that see the point, nearest first.
    auto seeing = [&](const M3tVectorf& a, size_t most) {
        std::vector<std::pair<float, Place*>> all;
        for (Place* p = gPlaceList.first; p; p = p->next)
            all.push_back({(p->x - a.x) * (p->x - a.x) + (p->z - a.z) * (p->z - a.z), p});
        std::sort(all.begin(), all.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        std::vector<Place*> out;
        for (const auto& [d, p] : all) {
            if (out.size() >= most || d > 1000.0f * 1000.0f) break;
            if (clear(a, p)) out.push_back(p);
        }
        return out;
    };
    way_.clear();
    const std::vector<Place*> starts = seeing(gPlayerPos, 1), goals = seeing(to, 6);
    Place* from = starts.empty() ? nullptr : starts.front();
    bool reached = false;
    if (from) {
        way_.push_back({M3tVectorf(from->x, kEyeHeight, from->z), kPlaceReach});
        // Some places are entered only from their own building: the nearest
        // that the graph leads to.
        PlaceRoute route;
        for (Place* goal : goals) {
            RouteSearch search;
            planRoute(from, goal, route, &search);
            if ((reached = search.reached)) break;
        }
        soakplayer::trace("plan %s from %.0f,%.0f to %.0f,%.0f: %zu places, %s\n", doing().c_str(), gPlayerPos.x,
                          gPlayerPos.z, to.x, to.z, route.size(), reached ? "reached" : "NOT reached");
        if (reached)
            for (Place* p : route) way_.push_back({M3tVectorf(p->x, kEyeHeight, p->z), kPlaceReach});
    }
    way_.push_back({to, kRoomReach});
    if (errand_ == Errand::Pub)
        way_.back() =
            needBar() ? Goal{to, 2.0f, &kBarStrips[here()][pub_]} : Goal{to, kRoomReach, &kPubRooms[here()][pub_]};
    wayPlanned_ = true;
    bestDistance_ = 1e30f;
    sinceProgress_ = 0.0f;
    return reached;
}

bool TownPlayer::walk(float dt) {
    auto reached = [](const Goal& g) {
        return (g.room && g.room->strictlyInside(gPlayerPos.x, gPlayerPos.z)) ||
               groundDistance(gPlayerPos, g.point) < g.reach;
    };
    while (!way_.empty() && reached(way_.front())) {
        way_.erase(way_.begin());
        bestDistance_ = 1e30f;
        sinceProgress_ = 0.0f;
    }
    if (way_.empty()) {
        hands_.stop();
        hands_.mouse(0);
        return true;
    }
    const Goal& g = way_.front();
    const float d = groundDistance(gPlayerPos, g.point);
    // Walking, not running, for the last steps into a small room.
    const bool wantRun = way_.size() > 1 || d > kWalkNear;
    if (bool(gRunMode) != wantRun) hands_.tap(pf::VK_RETURN);

    if (d < bestDistance_ - 5.0f) {
        bestDistance_ = d;
        sinceProgress_ = 0.0f;
    } else {
        sinceProgress_ += dt;
    }
    if (sinceProgress_ > 2.0f && strafeLeft_ <= 0.0f) {
        // Something stands in the way: a step aside, then on; then a new route.
        strafeLeft_ = 0.6f;
        strafeRight_ = !strafeRight_;
        if (sinceProgress_ > 8.0f) {
            sinceProgress_ = 0.0f;
            if (++replans_ > 3) {
                ++tally_.stuck;
                way_.clear();
                replans_ = 0;
                return true;
            }
            plan(errandPoint());
            return false;
        }
    }
    const float error = turnTowards(g.point, dt);
    if (strafeLeft_ > 0.0f) {
        strafeLeft_ -= dt;
        hands_.hold(strafeRight_ ? 'D' : 'A', true);
        hands_.hold(strafeRight_ ? 'A' : 'D', false);
    } else {
        hands_.hold('A', false);
        hands_.hold('D', false);
    }
    // Turns on the spot when the goal lies well aside.
    hands_.hold('W', std::fabs(error) < 0.6f || strafeLeft_ > 0.0f);
    return false;
}

void TownPlayer::arrive() {
    replans_ = 0;
    wayPlanned_ = false;
    switch (errand_) {
        case Errand::Work:
            if (workedDay_ == gDay) {
            } else if (gHour >= 8 && gHour <= 10) {
                // Too early, or the room was entered before: out and in again.
                way_.clear();
                way_.push_back({centre(kWorkplaceRoom) + M3tVectorf(0, 0, 200), kPlaceReach});
                way_.push_back({centre(kWorkplaceRoom), kRoomReach});
                wayPlanned_ = true;
                return;
            } else {
                workedDay_ = gDay;
            }
            break;
        case Errand::Pub:
            if (inAnyPub() && !needBar()) {
                // The money lies there on the way in; the barman has nothing for him.
                ++tally_.pubVisits;
            } else if (inAnyPub()) {
                if (!backToBar_) ++tally_.pubVisits;
                bar_ = Bar();
                bar_.on = true;
                bar_.again = backToBar_;
                backToBar_ = false;
                return;
            }
            pubDay_[here()][pub_] = roundDay();
            break;
        case Errand::Trip:
            ++tally_.trips;
            visitDay_[here()] = roundDay();
            break;
        case Errand::TripBack:
            if (roadHomeErrand_ != tally_.errands) {
                // Home by the trip's road, once more from out in the street.
                roadHomeErrand_ = tally_.errands;
                travel(0);
                return;
            }
            // The road was refused: home on foot.
            errand_ = Errand::Home;
            return;
        case Errand::Hunt:
            break;
        case Errand::Home:
            errand_ = Errand::Sleep;
            waited_ = 0.0f;
            return;
        case Errand::Sleep:
            break;
    }
    chooseErrand();
}

// ---- the frame's steps, in their order -------------------------------------------

void TownPlayer::input(float dt) {
    hands_.letGoOfTaps();
    for (const Step& step : kSteps) {
        if (!(this->*step.run)(dt)) continue;
        const size_t i = size_t(&step - kSteps);
        if (i != lastStep_) soakplayer::trace("step: %s (day %d %02d:%02d)\n", step.name, gDay, gHour, gMinute);
        lastStep_ = i;
        return;
    }
}

bool TownPlayer::handsOff(float) {
    if (!gPlayerDead && !gBeingArrested && !gArrestRequested && !scene_.flyView) return false;
    // The arrest he waited for has come.
    if (gBeingArrested) misdeed_ = 0;
    hands_.stop();
    hands_.fire(false);
    hands_.mouse(0);
    return true;
}

bool TownPlayer::look(float dt) {
    // A trip or an arrest moved him: what he walked to lies elsewhere now.
    if (groundDistance(gPlayerPos, lastPosition_) > 300.0f) wayPlanned_ = false;
    lastPosition_ = gPlayerPos;
    noteBarman(dt);
    const AIDraxo* d = draxo();
    if (d && d->isWithinBox(gPlayerPos, kDraxoView) && inSight(d->position))
        draxoSeenAgo_ = 0.0f;
    else
        draxoSeenAgo_ += dt;
    if (gPistolClip < lastClip_ && !gReloading && d && aim_ == static_cast<const AIHuman*>(d) &&
        (shotsAtDraxo_ += lastClip_ - gPistolClip) >= kShotsAtDraxo && !firedAtDraxo_) {
        // Enough to tell him: away now, and the misdeed where he is not.
        firedAtDraxo_ = true;
        soakplayer::trace("fired at Draxo %.0f away (%s, %s)\n", groundDistance(d->position, gPlayerPos),
                          d->stateName(), gAntagonist->isEngagingPlayer() ? "after him" : "not after him");
        wayPlanned_ = false;
        chooseErrand();
    }
    lastClip_ = gPistolClip;
    if (soakplayer::tracing() && d && (errand_ == Errand::Hunt || firedAtDraxo_ || hunting()) &&
        d->isWithinBox(gPlayerPos, kDraxoView) && (traceClock_ += dt) > 0.5f) {
        traceClock_ = 0.0f;
        AIDraxo* dx = draxo();
        soakplayer::trace(
            "  hunt %02d:%02d dist %.0f box %.0f state %s move %s sees %d eng %d bearing %.2f los %d seenAgo %.1f "
            "sight %.0f fired %d clip %d hp %d errand %s\n",
            gHour, gMinute, groundDistance(d->position, gPlayerPos),
            std::max(std::fabs(d->position.x - gPlayerPos.x), std::fabs(d->position.z - gPlayerPos.z)), dx->stateName(),
            AIDraxo::moveModeName(dx->moveMode), dx->seesTarget, dx->isEngagingPlayer(), dx->absBearingTo(gPlayerPos),
            inSight(d->position), draxoSeenAgo_, gDraxoTuning.currentSight, firedAtDraxo_, gPistolClip, gPlayerHealth,
            doing().c_str());
    }
    return false;
}

bool TownPlayer::misdeedBeforeFlight(float dt) {
    misdeedFirst_ = firedAtDraxo_ && wants_.arrest && (misdeed_ != 0 || !misdeedDone_);
    return misdeedFirst_ && misdeed(dt);
}

// The road from district 0 takes the strength for the road back.
int TownPlayer::strengthForTheRoad() const { return here() == 0 ? 4 * gEnergyPerHour : gEnergyPerHour; }

bool TownPlayer::escapeByRoad(float dt) {
    escapeWait_ -= dt;
    if (hunting() || !threatIn(here()) || escapeWait_ > 0.0f || gPlayerEnergy < strengthForTheRoad() || misdeed_ != 0 ||
        (errand_ == Errand::Sleep && scene_.pubCounter.pubFlags[0]))
        return false;
    for (int to : {0, 1, 3, 2}) {
        if (to == here() || !gDistrictKnown[to] || threatIn(to) || (to == 2 && !draxoOut())) continue;
        escapeWait_ = 3.0f;
        bar_.on = false;
        ++tally_.escapes;
        soakplayer::trace("away from Draxo in district %d: the road to district %d\n", here(), to);
        errand_ = to == 0 ? Errand::TripBack : Errand::Trip;
        tripTo_ = to;
        ++tally_.errands;
        travel(to);
        return true;
    }
    return false;
}

bool TownPlayer::homeForWantOfStrength(float) {
    if (!hunting() && threatIn(here()) && here() == 0 && gPlayerEnergy < strengthForTheRoad() && misdeed_ == 0 &&
        errand_ != Errand::Home && errand_ != Errand::Sleep) {
        errand_ = Errand::Home;
        bar_.on = false;
        wayPlanned_ = false;
    }
    return false;
}

bool TownPlayer::misdeedAfterFlight(float dt) { return !misdeedFirst_ && misdeed(dt); }

bool TownPlayer::leaveDraxosFriend(float) {
    if (const int p = pubHere();
        p >= 0 && attitude_[here()][p] == kPubAntagonistFriend && !hunting() && errand_ == Errand::Pub && pub_ == p) {
        bar_.on = false;
        pubDay_[here()][p] = roundDay();
        wayPlanned_ = false;
        chooseErrand();
    }
    return false;
}

bool TownPlayer::homeByTheRoad(float) {
    if (errand_ == Errand::TripBack && here() == 0) chooseErrand();
    return false;
}

bool TownPlayer::atTheBar(float dt) {
    if (!bar_.on) return false;
    if (deal(dt)) return true;
    bar_.on = false;
    if (bar_.bribed && !gHasPistol) {
        // The bribe ended the talk: a step back from the bar and up to it
        // again calls the barman, now a friend, with his new prices.
        const int d = here();
        way_.clear();
        way_.push_back({centre(kPubRooms[d][pub_]), kPlaceReach});
        way_.push_back({centre(kBarStrips[d][pub_]), 2.0f, &kBarStrips[d][pub_]});
        wayPlanned_ = backToBar_ = true;
        return true;
    }
    pubDay_[here()][pub_] = roundDay();
    wayPlanned_ = false;
    chooseErrand();
    return false;
}

bool TownPlayer::wakeUp(float) {
    if (waking_) {
        waking_ = false;
        wayPlanned_ = false;
        chooseErrand();
    }
    return false;
}

bool TownPlayer::sleep(float dt) {
    if (errand_ != Errand::Sleep) return false;
    hands_.stop();
    hands_.mouse(0);
    // To bed in the evening or at night; in the morning until noon.
    const bool night = gHour >= 16 || gHour < 8, morning = gHour >= 8 && gHour < 12;
    if (scene_.pubCounter.promptShown && (night || morning)) {
        // Up at 08:00 only for a day's work; else the sleep lasts until the pubs open.
        hands_.tap(night && worthWorking() ? '8' : '0');
        ++tally_.sleeps;
        // What to do next is chosen once awake, on the new clock.
        errand_ = Errand::Home;
        waking_ = true;
        return true;
    }
    // Rested and not yet evening: the prompt comes on the next entry.
    waited_ += dt;
    if ((waited_ > 30.0f && !scene_.pubCounter.promptShown) || !scene_.pubCounter.pubFlags[0]) {
        errand_ = Errand::Home;
        way_.clear();
        way_.push_back({M3tVectorf(kHomePosition.x + 400, kEyeHeight, kHomePosition.z), kPlaceReach});
        way_.push_back({errandPoint(), kRoomReach});
        wayPlanned_ = true;
    }
    return true;
}

bool TownPlayer::takeTheRoad(float) {
    // A known district is a trip of two hours away.
    const int roadTo = errand_ == Errand::Trip ? tripTo_ : errand_ == Errand::TripBack ? 0 : -1;
    if (roadTo < 0 || !gDistrictKnown[roadTo] || here() == roadTo || roadErrand_[roadTo] == tally_.errands)
        return false;
    travel(roadTo);
    return true;
}

bool TownPlayer::tripElsewhere(float) {
    // Draxo took the road to where he was going: another trip.
    if (errand_ == Errand::Trip && !hunting() && here() != tripTo_ && threatIn(tripTo_)) {
        wayPlanned_ = false;
        chooseErrand();
    }
    return false;
}

bool TownPlayer::followDraxo(float dt) {
    // Draxo walks on: the way to him is planned again now and then.
    if (errand_ == Errand::Hunt && ((huntFor_ += dt) > kHuntLeg || !hunting() || !draxoIn(here()))) {
        huntFor_ = 0.0f;
        wayPlanned_ = false;
        if (!hunting() || !draxoIn(here())) chooseErrand();
    }
    return false;
}

bool TownPlayer::waitForTheClock(float) {
    if (gDay >= 1) return false;
    hands_.mouse(0);
    return true;
}

bool TownPlayer::firstErrand(float) {
    if (!started_) {
        started_ = true;
        chooseErrand();
    }
    return false;
}

bool TownPlayer::workDone(float) {
    if (scene_.trips.lastWorkDay == gDay && workedDay_ != gDay) {
        workedDay_ = gDay;
        ++tally_.workDays;
    }
    if (errand_ == Errand::Work && (gHour > 10 || workedDay_ == gDay)) {
        wayPlanned_ = false;
        chooseErrand();
    }
    return false;
}

bool TownPlayer::walkTheErrand(float dt) {
    if (!wayPlanned_) plan(errandPoint());
    if (walk(dt)) arrive();
    return true;
}
