#include "tests/game/WholeGamePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/AIHuntingHuman.h"
#include "ai/Routes.h"
#include "game/GameState.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "game/TownGeometry.h"
#include "game/TownGraph.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "platform/Messages.h"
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

// The ground point of district 1 the day's trip walks to, and the pub of
// district 0 next to work.
const M3tVectorf kTripPoint(kArrivalPoints[1].x, kEyeHeight, kArrivalPoints[1].z);
constexpr int kPub = 2;

}  // namespace

TownPlayer::TownPlayer(Kob_Draxo& app, MainScene& scene) : app_(app), scene_(scene) {
    // Which way a step of the mouse to the right turns the body, as the
    // controller turns it (by -dx times half the frame).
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
    static const char* const names[] = {"work", "pub", "trip", "trip back", "home", "sleep"};
    return names[int(errand_)];
}

// ---- input --------------------------------------------------------------------

void TownPlayer::key(int vk, bool down) {
    pf::headless::postMessage(down ? pf::MSG_KEYDOWN : pf::MSG_KEYUP, pf::WParam(vk), 0);
}

// Down now, up before the next frame: the readers of held keys see it once.
void TownPlayer::tap(int vk) {
    key(vk, true);
    releaseNext_.push_back(vk);
}

void TownPlayer::hold(int vk, bool down) {
    if (held_[vk] == down) return;
    held_[vk] = down;
    key(vk, down);
}

// The window takes every second motion message as the cursor's own return to
// the centre: the same motion twice moves the view once, whichever it takes.
void TownPlayer::mouse(int dx) {
    for (int i = 0; i < 2; ++i)
        pf::headless::postMessage(pf::MSG_MOUSEMOVE, buttons_, pf::makeLParam(app_.centreX + dx, app_.centreY));
}

float TownPlayer::turnTowards(const M3tVectorf& point, float dt) {
    const M3tVectorf f = facing();
    const float error = signedGroundAngle(f.x, 0, f.z, point.x - gPlayerPos.x, 0, point.z - gPlayerPos.z);
    const int dx = int(std::lround(std::clamp(error / (float(turnSign_) * dt * 0.5f), -400.0f, 400.0f)));
    mouse(dx);
    return error;
}

void TownPlayer::stop() {
    for (int vk : {int('W'), int('A'), int('D')}) hold(vk, false);
}

// ---- the day ---------------------------------------------------------------------

AIHuman* TownPlayer::hunter() const {
    AIHuman* nearest = nullptr;
    float best = 1e30f;
    for (const HumanList& list : scene_.humans)
        for (int i = 0; i < list.count; ++i) {
            auto* h = dynamic_cast<AIHuntingHuman*>(list.data[i]);
            if (!h || h->dead || !h->active || !h->huntingPlayer || !h->isWithinBox(gPlayerPos, kSightBox)) continue;
            const float d = groundDistance(h->position, gPlayerPos);
            if (d < best) best = d, nearest = h;
        }
    return nearest;
}

bool TownPlayer::fight(float dt) {
    AIHuman* h = gHasPistol || gHasRifle ? hunter() : nullptr;
    if (!h) {
        if (buttons_ & 1) buttons_ &= ~1;
        return false;
    }
    stop();
    if (gCurrentWeapon == 0) tap(gHasPistol ? '1' : '2');
    const int clip = gCurrentWeapon == 2 ? gRifleClip : gPistolClip;
    const int ammo = gCurrentWeapon == 2 ? gRifleAmmo : gPistolAmmo;
    if (clip == 0 && ammo > 0 && !gReloading) {
        buttons_ &= ~1;
        tap('R');
        ++tally_.reloads;
    } else {
        const float error = turnTowards(h->position, dt);
        if (std::fabs(error) < 0.1f && clip > 0)
            buttons_ |= 1;
        else
            buttons_ &= ~1;
        return true;
    }
    mouse(0);
    return true;
}

void TownPlayer::chooseErrand() {
    if (workedDay_ != gDay && gHour >= 7 && gHour <= 10 && scene_.lastWorkDay != gDay)
        errand_ = Errand::Work;
    else if (pubDay_ != gDay && gHour >= 12 && gHour < 24)
        errand_ = Errand::Pub;
    else if (tripDay_ != gDay && gHour >= 12 && gHour < 20)
        errand_ = Errand::Trip;
    else
        errand_ = Errand::Home;
    ++tally_.errands;
}

M3tVectorf TownPlayer::errandPoint() const {
    switch (errand_) {
        case Errand::Work:
            return centre(kWorkplaceRoom);
        case Errand::Pub:
            return centre(kBarStrips[0][kPub]);
        case Errand::Trip:
            return kTripPoint;
        case Errand::TripBack:
            if (const Place* p = gCellGrid[1][5][5][kPlaceCrossingWest]) return M3tVectorf(p->x, kEyeHeight, p->z);
            break;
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
        if (std::getenv("SALLOWMERE_SOAK_TRACE"))
            std::printf("plan %s from %.0f,%.0f to %.0f,%.0f: %zu places, %s\n", doing().c_str(), gPlayerPos.x,
                        gPlayerPos.z, to.x, to.z, route.size(), reached ? "reached" : "NOT reached");
        if (reached)
            for (Place* p : route) way_.push_back({M3tVectorf(p->x, kEyeHeight, p->z), kPlaceReach});
    }
    way_.push_back({to, kRoomReach});
    wayPlanned_ = true;
    bestDistance_ = 1e30f;
    sinceProgress_ = 0.0f;
    return reached;
}

bool TownPlayer::walk(float dt) {
    while (!way_.empty() && groundDistance(gPlayerPos, way_.front().point) < way_.front().reach) {
        way_.erase(way_.begin());
        bestDistance_ = 1e30f;
        sinceProgress_ = 0.0f;
    }
    if (way_.empty()) {
        stop();
        mouse(0);
        return true;
    }
    const Goal& g = way_.front();
    const float d = groundDistance(gPlayerPos, g.point);
    // Walking, not running, for the last steps into a small room.
    const bool wantRun = way_.size() > 1 || d > kWalkNear;
    if (bool(gRunMode) != wantRun) tap(pf::VK_RETURN);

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
        hold(strafeRight_ ? 'D' : 'A', true);
        hold(strafeRight_ ? 'A' : 'D', false);
    } else {
        hold('A', false);
        hold('D', false);
    }
    // Turns on the spot when the goal lies well aside.
    hold('W', std::fabs(error) < 0.6f || strafeLeft_ > 0.0f);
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
            pubDay_ = gDay;
            if (kPubRooms[0][kPub].strictlyInside(gPlayerPos.x, gPlayerPos.z)) ++tally_.pubVisits;
            // At the bar: a gun, ammunition, the gun in hand.
            tap('G');
            tap('A');
            break;
        case Errand::Trip:
            ++tally_.trips;
            errand_ = Errand::TripBack;
            return;
        case Errand::TripBack:
            tripDay_ = gDay;
            // Home by the trip's road: two hours of the clock.
            key(pf::VK_CONTROL, true);
            tap('1');
            releaseNext_.push_back(pf::VK_CONTROL);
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

void TownPlayer::input(float dt) {
    for (int vk : releaseNext_) key(vk, false);
    releaseNext_.clear();
    if (gPlayerDead || gBeingArrested || gArrestRequested || scene_.flyView) {
        stop();
        buttons_ = 0;
        mouse(0);
        return;
    }
    // A trip or an arrest moved him: what he walked to lies elsewhere now.
    if (groundDistance(gPlayerPos, lastPosition_) > 300.0f) wayPlanned_ = false;
    lastPosition_ = gPlayerPos;
    if (fight(dt)) return;
    if (waking_) {
        waking_ = false;
        wayPlanned_ = false;
        chooseErrand();
    }

    if (errand_ == Errand::Sleep) {
        stop();
        mouse(0);
        // To bed in the evening or at night; in the morning until noon.
        const bool night = gHour >= 21 || gHour < 8, morning = gHour >= 8 && gHour < 12;
        if (scene_.promptShown && (night || morning)) {
            tap(night ? '8' : '0');
            ++tally_.sleeps;
            // What to do next is chosen once awake, on the new clock.
            errand_ = Errand::Home;
            waking_ = true;
            return;
        }
        // Rested and not yet evening: the prompt comes on the next entry.
        waited_ += dt;
        if ((waited_ > 30.0f && !scene_.promptShown) || !scene_.pubFlags[0]) {
            errand_ = Errand::Home;
            way_.clear();
            way_.push_back({M3tVectorf(kHomePosition.x + 400, kEyeHeight, kHomePosition.z), kPlaceReach});
            way_.push_back({errandPoint(), kRoomReach});
            wayPlanned_ = true;
        }
        return;
    }
    // A known district is a trip of two hours away.
    if (errand_ == Errand::Trip && gDistrictKnown[1] && gPlayerDistrict != 1 && tripKeyDay_ != gDay) {
        tripKeyDay_ = gDay;
        key(pf::VK_CONTROL, true);
        tap('2');
        releaseNext_.push_back(pf::VK_CONTROL);
        mouse(0);
        return;
    }
    if (gDay < 1) {
        mouse(0);
        return;  // the clock has not yet turned
    }
    if (scene_.lastWorkDay == gDay && workedDay_ != gDay) {
        workedDay_ = gDay;
        ++tally_.workDays;
    }
    if (errand_ == Errand::Work && (gHour > 10 || workedDay_ == gDay)) {
        wayPlanned_ = false;
        chooseErrand();
    }
    if (!wayPlanned_) plan(errandPoint());
    if (walk(dt)) arrive();
}
