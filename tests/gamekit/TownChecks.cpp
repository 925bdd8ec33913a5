/*
 * Watches a running town from outside, one frame at a time, and collects broken rules as text in
 * faults. frame() counts the dead and records the moves first, because later checks ask deadLong()
 * and whereabouts() about them. Rules about time or change keep their memory in maps keyed by
 * address and compare this frame with earlier ones, so frame() has to run once for every step of
 * the town. The checks report through fault(), which drops repeats.
 */
#include "tests/gamekit/TownChecks.h"

#include <cmath>
#include <sstream>

#include "ai/AIDraxo.h"
#include "ai/AIPoliceman.h"
#include "ai/AIPopulation.h"
#include "ai/AIRelaxedWoman.h"
#include "ai/AISkinhead.h"
#include "ai/AIWalkingMan.h"
#include "ai/AIWorkingDrinkingMan.h"
#include "ai/AIWorkingWoman.h"
#include "tools/town/TownPlan.h"
#include "town/GameState.h"
#include "town/IndoorSpots.h"
#include "town/PubRecord.h"
#include "town/SpotGroup.h"
#include "town/TownGraph.h"
#include "world/GLBsp.h"

namespace gamekit {

namespace {

bool finite(const M3tVectorf& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string at(const M3tVectorf& p) {
    std::ostringstream s;
    s << "(" << p.x << ", " << p.y << ", " << p.z << ")";
    return s.str();
}

}  // namespace

TownChecks::TownChecks(HumanList* const lists[kHumanLists]) {
    for (int i = 0; i < kHumanLists; ++i) lists_[i] = lists[i];
}

// Duplicates are kept: a character listed twice comes back twice, which checkLists() relies on.
std::vector<AIHuman*> TownChecks::everyone() const {
    std::vector<AIHuman*> all;
    for (HumanList* list : lists_)
        if (list)
            for (int i = 0; i < list->count; ++i)
                if (AIHuman* h = (*list)[i]) all.push_back(h);
    return all;
}

void TownChecks::fault(const AIHuman* who, const std::string& kind, const std::string& text) {
    // A repeat is decided by character and kind, not by the text. A kind that carries a day
    // number, as in the women's checks, can therefore be told again on another day.
    if (!told_.insert({who, kind}).second) return;
    std::ostringstream s;
    s << "t=" << time_ << " s " << (who ? who->name : "-") << ": " << text;
    faults.push_back(s.str());
}

void TownChecks::frame(double time, float dt) {
    time_ = time;
    countDead();
    recordMoves();
    checkMotion();
    checkLinks();
    checkLists();
    checkPlaces();
    checkRegistry();
    checkSolid(dt);
    checkPauses(dt);
    checkReleases();
    checkHuntersMove(dt);
    checkWomensDays(dt);
}

void TownChecks::recordMoves() {
    constexpr size_t kKept = 8;
    for (AIHuman* h : everyone()) {
        std::ostringstream key;
        key << h->stateName() << "/" << stepName(h->step) << " to " << at(h->waypoint);
        // A first sight creates an empty string here, which no key equals, so the first frame is
        // logged too. The position stays out of the key, or each frame of a walk would count as a
        // new move.
        std::string& last = lastMove_[h];
        if (key.str() == last) continue;
        last = key.str();
        std::ostringstream line;
        line << "t=" << time_ << " state " << last << " from " << at(h->position);
        std::deque<std::string>& kept = moves_[h];
        kept.push_back(line.str());
        // The oldest line goes first, so a long run holds at most eight lines a character.
        if (kept.size() > kKept) kept.pop_front();
    }
}

std::string TownChecks::movesOf(const AIHuman* h) const {
    std::string all;
    const auto it = moves_.find(h);
    if (it != moves_.end())
        for (const std::string& m : it->second) all += "\n    " + m;
    return all;
}

std::string TownChecks::whereabouts(const AIHuman* h) const {
    return " at " + at(h->position) + ", state " + describeState(*h) + ", walking to " + at(h->waypoint) +
           ", side-step " + at(h->subGoal) + "; its last moves:" + movesOf(h);
}

void TownChecks::checkMotion() {
    for (AIHuman* h : everyone()) {
        if (!finite(h->position) || !finite(h->heading) || !finite(h->velocity)) {
            fault(h, "finite", "position, heading or velocity not finite at " + at(h->position));
            // The wall test would mean nothing with a NaN coordinate, so this character is done
            // for the frame.
            continue;
        }
        if (!town::kTownArea.contains(h->position.x, h->position.z))
            fault(h, "wall", "outside the town's wall" + whereabouts(h));
    }
}

void TownChecks::checkLinks() {
    // Looks through a's own links only, which is why the caller asks in both directions.
    auto linked = [](const Place* a, const Place* b) {
        for (const PlaceLink* l = a->links.first; l; l = l->next)
            if (l->place == b) return true;
        return false;
    };
    for (AIHuman* h : everyone()) {
        const Place* now = h->currentPlace;
        auto it = lastPlace_.find(h);
        if (it == lastPlace_.end()) {
            lastPlace_[h] = now;
            continue;
        }
        const Place* before = it->second;
        it->second = now;
        // Judges a step only if previousPlace is the place seen last frame. A character put
        // elsewhere, or one that passed two places within a frame, has another previousPlace and
        // is let go.
        if (now == before || !now || !before || h->previousPlace != before) continue;
        if (!linked(before, now) && !linked(now, before)) {
            std::ostringstream s;
            s << "stepped from place " << before->index << " (" << before->x << ", " << before->z << ", kind "
              << before->kind << ") to " << now->index << " (" << now->x << ", " << now->z << ", kind " << now->kind
              << "), not linked;" << whereabouts(h);
            fault(h, "link", s.str());
        }
    }
}

void TownChecks::checkLists() {
    std::map<const AIHuman*, int> seen;
    for (AIHuman* h : everyone())
        if (++seen[h] == 2) fault(h, "lists", "in the lists more than once");
}

void TownChecks::checkPlaces() {
    // Outsiders count as known here, unlike in checkRegistry(), where only the lists do.
    std::set<const AIHuman*> known(outsiders);
    for (AIHuman* h : everyone()) known.insert(h);
    // A holder of a place of one kind: one place of that kind at most.
    auto check = [&](std::map<const AIHuman*, int>& held, const AIHuman* occupant, const char* kind,
                     const Place* place) {
        if (!occupant) return;
        if (!known.count(occupant)) {
            fault(occupant, std::string("unknown ") + kind, std::string("an unknown holder of a ") + kind);
            return;
        }
        // The test's own holders stop here: they may be dead, hold several places or stand
        // somewhere else.
        if (outsiders.count(occupant)) return;
        if (deadLong(occupant)) fault(occupant, std::string("dead ") + kind, std::string("dead and holding a ") + kind);
        if (++held[occupant] == 2) fault(occupant, std::string("two ") + kind, std::string("holds two of a ") + kind);
        // Heading there means that the place is the last one of the route; a route that merely
        // passes through it does not count.
        const bool there =
            occupant->currentPlace == place || (!occupant->route.empty() && occupant->route.back() == place);
        if (holdersHeadThere && place && !occupant->dead && !there) {
            std::ostringstream s;
            s << "holds a " << kind << " it neither walks to nor stands at (state " << describeState(*occupant) << ")";
            fault(occupant, std::string("away ") + kind, s.str());
        }
    };
    // One map per kind, shared by all venues of that kind: seats in two pubs make two of a kind,
    // while a pub seat and a square slot together are allowed.
    std::map<const AIHuman*, int> slots, hallPlaces, seats;
    for (SpotGroup* g : squares)
        if (g)
            for (const SpotSlot& s : g->slots) check(slots, s.occupant, "square slot", s.place);
    for (IndoorSpots* hall : halls)
        if (hall)
            for (const IndoorSlot& s : hall->slots) check(hallPlaces, s.occupant, "hall place", s.place);
    for (PubRecord* pub : pubs)
        if (pub)
            for (const PubSeat& s : pub->seats) check(seats, s.occupant, "pub seat", s.place);
}

void TownChecks::checkRegistry() {
    if (!registry) return;
    std::set<const AIHuman*> known;
    for (AIHuman* h : everyone()) known.insert(h);
    std::set<const AIHuman*> registered;
    const std::pair<const AIPopulationList*, const char*> lists[] = {{&registry->workers, "workers"},
                                                                     {&registry->barmen, "barmen"},
                                                                     {&registry->women, "women"},
                                                                     {&registry->hunters, "hunters"},
                                                                     {&registry->pedestrians, "pedestrians"}};
    for (const auto& [list, name] : lists) {
        // Starts empty for each list, so a character in two different registry lists passes and
        // only a repeat within one is a fault.
        std::set<const AIHuman*> once;
        for (int i = 0; i < list->count(); ++i) {
            const AIHuman* h = (*list)[i];
            if (!h) continue;
            if (!known.count(h)) {
                fault(h, std::string("stray ") + name, std::string("registered in ") + name + " but in no list");
                continue;
            }
            if (!once.insert(h).second)
                fault(h, std::string("twice ") + name, std::string("registered twice in ") + name);
            registered.insert(h);
        }
    }
    for (AIHuman* h : everyone())
        if (registered.count(h) && deadLong(h)) fault(h, "registry", "dead and still registered");
}

void TownChecks::countDead() {
    for (AIHuman* h : everyone()) {
        // The entry is never erased: that is how a revival is noticed, and a later death would go
        // on from the old count.
        if (h->dead)
            ++deadFor_[h];
        else if (deadFor_.count(h))
            fault(h, "revived", "dead, then alive again");
    }
}

bool TownChecks::deadLong(const AIHuman* h) const {
    const auto it = deadFor_.find(h);
    // With deadFrames at 2 the counts 1 and 2 pass, and the third dead frame is the first to be
    // reported.
    return it != deadFor_.end() && it->second > deadFrames;
}

void TownChecks::checkSolid(float dt) {
    if (!level) return;
    for (AIHuman* h : everyone()) {
        if (h->dead || !finite(h->position)) continue;
        // The answer is read from level->trace after the call. Only whether the whole one-unit ray
        // lies in solid matters, not where it would have stopped.
        level->traceRay(h->position, h->position + M3tVectorf(0, 1, 0));
        if (!level->trace.allSolid) {
            // One frame in the open clears the time, so only an unbroken stay adds up.
            inSolid_.erase(h);
            continue;
        }
        // A new entry starts at 0. With dt 0.25 and a limit of 1 the fourth frame gives exactly
        // 1.0 and passes; the fifth, at 1.25, is a fault.
        if ((inSolid_[h] += dt) > solidLimit) fault(h, "solid", "inside a solid brush" + whereabouts(h));
    }
}

}  // namespace gamekit

namespace gamekit {

namespace {
// A frame or two may pass before a pause that has run out is left.
constexpr double kPauseSlack = 0.25;
}  // namespace

// Pauses run on whole wall-clock seconds: one of n seconds ended by a
// reading past its end lasts up to n + 1.
bool TownChecks::civilianPause(const AIHuman& h, Pause& pause) {
    const auto* c = dynamic_cast<const AICivilian*>(&h);
    if (!c || h.dead) return false;
    auto set = [&](double bound, double end) {
        // The end is never compared with a clock. It only tells one pause from the next, so a new
        // waitUntil in the same state starts a fresh count in checkPauses().
        pause = {bound, end};
        return true;
    };
    // States shared by all civilians are settled before those of single classes. Giving way keeps
    // its end in stepAsideUntil, the two blocked waits in waitUntil.
    switch (h.state) {
        case AIHuman::STATE_BLOCKED:
            return set(4, double(c->waitUntil));
        case AIHuman::STATE_FLEE_BLOCKED:
            return set(2, double(c->waitUntil));
        case AIHuman::STATE_GIVE_WAY:
            return set(5, double(c->stepAsideUntil));
        default:
            break;
    }
    // A pub stay ends between gestures, at most a second later.
    if (dynamic_cast<const AIWorkingWoman*>(c)) {
        if (h.state == AICivilian::STATE_HIDING) return set(61, double(c->waitUntil));
    } else if (dynamic_cast<const AIWorkingDrinkingMan*>(c)) {
        if (h.state == AICivilian::STATE_HIDING) return set(51, double(c->waitUntil));
        if (h.state == AICivilian::STATE_PUB_SEAT) return set(202, double(c->waitUntil));
    } else if (const auto* m = dynamic_cast<const AIWalkingMan*>(c)) {
        // During the showdown he stays inside.
        if (h.state == AICivilian::STATE_HIDING && !gShowdownStarted) return set(51, double(m->homeUntil));
        if (h.state == AICivilian::STATE_PUB_SEAT) return set(52, double(c->waitUntil));
    } else if (const auto* w = dynamic_cast<const AIRelaxedWoman*>(c)) {
        // Inside: her stay and the shares of those inside before her.
        if (h.state == AIRelaxedWoman::STATE_INSIDE) return set(w->indoorShare, w->indoorShare);
        if (h.state == AIRelaxedWoman::STATE_AT_SPOT) return set(60, double(c->waitUntil));
    }
    return false;
}

void TownChecks::checkPauses(float dt) {
    if (!pauseOf) return;
    for (AIHuman* h : everyone()) {
        Pause pause;
        if (!pauseOf(*h, pause)) {
            pauses_.erase(h);
            continue;
        }
        auto it = pauses_.find(h);
        // A different state or end value is a new pause, counted from 0 without this frame's dt.
        if (it == pauses_.end() || it->second.state != h->state || it->second.end != pause.end) {
            pauses_[h] = {h->state, pause.end, 0};
            continue;
        }
        // The slack comes on top of the bound: a bound of 4 is reported once the total passes
        // 4.25.
        if ((it->second.seconds += dt) > pause.bound + kPauseSlack) {
            std::ostringstream s;
            s << "paused in state " << describeState(*h) << " for more than " << pause.bound << " s";
            fault(h, "pause", s.str());
        }
    }
}

void TownChecks::checkReleases() {
    std::set<const AIHuman*> known;
    for (AIHuman* h : everyone()) known.insert(h);
    // Whether the civilian still counts on the place: walking to it, or
    // staying at it in the state of the place's kind.
    auto claims = [](const AIHuman* h, const Place* place, int stayState) {
        if (!dynamic_cast<const AICivilian*>(h) || h->dead || !place) return false;
        // While he gives way the saved state is judged instead, so a walker who steps aside still
        // counts as walking.
        const int s = h->state == AIHuman::STATE_GIVE_WAY ? h->savedState : h->state;
        const bool walking = s == AIHuman::STATE_WALK || s == AIHuman::STATE_DETOUR || s == AIHuman::STATE_BLOCKED;
        // With places left on the route, the last must be this one. With the route used up, he
        // must be on the leg to his current place, with no new waypoint needed yet.
        if (walking && (h->route.empty() ? h->currentPlace == place && !h->needsWaypoint : h->route.back() == place))
            return true;
        // In the stay state itself he claims the place only during steps 0 and 1; letting go from
        // step 2 on is no fault. One who gives way out of a stay is not asked for his step.
        return s == stayState && h->currentPlace == place && (h->state != stayState || h->step < 2);
    };
    // The address of the slot record is the key, so the venues' slots must stay where they are in
    // memory from frame to frame.
    auto check = [&](const void* record, const AIHuman* now, const Place* place, const char* kind, int stayState) {
        // A reference into the map: the new holder is stored before any early return, so the next
        // frame compares with this one. A first look finds null and reports nothing.
        const AIHuman*& before = holders_[record];
        const AIHuman* was = before;
        before = now;
        // The order matters: a holder remembered from the last frame may have left the lists
        // since, so known is asked before claims() reads him.
        if (!was || was == now || !known.count(was) || outsiders.count(was) || !claims(was, place, stayState)) return;
        std::ostringstream s;
        s << "lost its " << kind << " to " << (now ? now->name : "nobody") << " while still counting on it (state "
          << describeState(*was) << ")";
        fault(was, std::string("freed ") + kind, s.str());
    };
    for (SpotGroup* g : squares)
        if (g)
            for (const SpotSlot& s : g->slots)
                check(&s, s.occupant, s.place, "square slot", AIRelaxedWoman::STATE_AT_SPOT);
    for (IndoorSpots* hall : halls)
        if (hall)
            for (const IndoorSlot& s : hall->slots)
                check(&s, s.occupant, s.place, "hall place", AIRelaxedWoman::STATE_INSIDE);
    for (PubRecord* pub : pubs)
        if (pub)
            for (const PubSeat& s : pub->seats) check(&s, s.occupant, s.place, "pub seat", AICivilian::STATE_PUB_SEAT);
}

}  // namespace gamekit

namespace gamekit {

namespace {
// Passed to isWithinBox() around the spot where a hunter's count began.
constexpr float kStandBox = 25.0f;
}  // namespace

bool TownChecks::isWalkingState(const AIHuman& h) {
    const int s = h.state;
    // Relies on the order of the enum: a state added between these two counts as walking as well.
    if (s >= AIHuman::STATE_WALK && s <= AIHuman::STATE_FLEE_BLOCKED) return true;
    // The cast comes first because states are compared as plain ints, and the constants below have
    // their meaning only for their own class.
    if (dynamic_cast<const AIDraxo*>(&h))
        return s == AIDraxo::STATE_CHASE || s == AIDraxo::STATE_RUN_SIDESTEP || s == AIDraxo::STATE_RUN_BLOCKED ||
               s == AIDraxo::STATE_WALK_SIDESTEP || s == AIDraxo::STATE_WALK_BLOCKED || s == AIDraxo::STATE_RUN_ROUTE ||
               s == AIDraxo::STATE_WALK_HOME || s == AIDraxo::STATE_WALK_TO_FALLEN || s == AIDraxo::STATE_WALK_ROUTE;
    if (dynamic_cast<const AIPoliceman*>(&h))
        return s == AIPoliceman::STATE_CHASE || s == AIPoliceman::STATE_STRAFE ||
               s == AIPoliceman::STATE_CHASE_BLOCKED || s == AIPoliceman::STATE_WALK_DETOUR ||
               s == AIPoliceman::STATE_WALK_BLOCKED || s == AIPoliceman::STATE_TO_REPORT ||
               s == AIPoliceman::STATE_BACK_TO_POST || s == AIPoliceman::STATE_TO_SUSPECT;
    if (dynamic_cast<const AISkinhead*>(&h))
        return s == AISkinhead::STATE_CHASE || s == AISkinhead::STATE_SIDESTEP || s == AISkinhead::STATE_WALK_BLOCKED;
    return false;
}

void TownChecks::checkHuntersMove(float dt) {
    for (AIHuman* h : everyone()) {
        // A single frame dead, inactive or in another state wipes the record, so separate walks
        // are not added together.
        if (!h->isHunter || h->dead || !h->active || !isWalkingState(*h)) {
            standing_.erase(h);
            continue;
        }
        auto it = standing_.find(h);
        // Measured from where the count began, not from the last frame: slow but steady progress
        // leaves the box in the end, while pacing to and fro inside it does not.
        if (it == standing_.end() || !h->isWithinBox(it->second.at, kStandBox)) {
            standing_[h] = {h->position, 0};
            continue;
        }
        if ((it->second.seconds += dt) > standLimit) {
            std::ostringstream s;
            s << "stood in one spot for more than " << standLimit << " s while walking;" << whereabouts(h);
            fault(h, "stands", s.str());
        }
    }
}

namespace {

constexpr int kLeisureFrom = 10 * 60, kLeisureTo = 20 * 60, kHomeBy = 60;  // minutes of the day
// Minutes the registry's clock moves in one tick; checkWomensDays() takes a change of any other
// size as a jump.
constexpr int kClockStep = 15;
// The leisure notices come one a registry's women list member, 2 to 4 s apart.
constexpr double kNoticeGap = 4.0, kNoticeSlack = 5.0;

bool isFleeing(int state) { return state >= AIHuman::STATE_FLEE && state <= AIHuman::STATE_FLEE_BLOCKED; }

}  // namespace

// Opens a stretch of leisure. The registry must be set, which checkWomensDays() has made sure of.
// A woman outside the registry keeps turn -1, and endLeisure() passes her over.
void TownChecks::beginLeisure() {
    inLeisure_ = true;
    leisure_ = 0;
    leisureDay_ = registry->day;
    for (auto& [h, seen] : women_) {
        // goingOut and fromFlight are left alone, since they follow her from frame to frame across
        // stretches.
        seen.out = seen.gaveUp = false;
        seen.turn = -1;
    }
    // The turn is the list index, so a null entry still takes up a turn.
    for (int i = 0; i < registry->women.count(); ++i)
        if (AIHuman* h = registry->women[i]) women_[h].turn = i;
}

void TownChecks::endLeisure() {
    inLeisure_ = false;
    for (auto& [h, seen] : women_) {
        if (seen.turn < 0 || seen.out || seen.gaveUp || h->dead || !dynamic_cast<const AIRelaxedWoman*>(h)) continue;
        // Turn 0 gives 4 * 1 + 5 = 9 s and turn 5 gives 4 * 6 + 5 = 29 s. A stretch shorter than
        // her reach is not held against her.
        const double reach = kNoticeGap * (seen.turn + 1) + kNoticeSlack;
        if (leisure_ < reach) continue;
        std::ostringstream s;
        s << "stayed home on day " << leisureDay_ << " through " << leisure_
          << " s of leisure hours (the notices reach her within " << reach << " s);" << whereabouts(h);
        fault(h, "day " + std::to_string(leisureDay_), s.str());
    }
}

// First sorts the clock's change into tick, jump or neither, then closes or opens a stretch of
// leisure, and last judges each woman. The later steps depend on the earlier ones.
void TownChecks::checkWomensDays(float dt) {
    if (!registry) return;
    // Day 1 at 10:15 gives (24 + 10) * 60 + 15 = 2055, and the remainder by 1440 is 615, the
    // minute of the day.
    const int now = (registry->day * 24 + registry->hour) * 60 + registry->minute;
    const int minute = now % (24 * 60);
    // clock_ starts at -1, so the first frame is neither a tick nor a jump.
    const bool first = clock_ < 0;
    // A sleep or the end of the work day may move the clock by one step too;
    // only the tick sets the registry's real-time count back to 0.
    const bool ticked = !first && now == clock_ + kClockStep && registry->realTime == 0.0f;
    const bool jumped = !first && now != clock_ && !ticked;
    clock_ = now;
    // The end is left out: at 20:00 sharp the stretch closes.
    const bool leisureHours = minute >= kLeisureFrom && minute < kLeisureTo;

    // Closing comes before opening, because a jump that lands in leisure hours does both in one
    // frame. The old stretch is judged by what the frame before left in women_.
    if (inLeisure_ && (jumped || !leisureHours)) endLeisure();
    if (leisureHours && (!inLeisure_ || jumped)) beginLeisure();
    if (inLeisure_ && !gShowdownStarted) leisure_ += dt;

    // Needs a real tick: a jump that lands on 01:00 checks nobody.
    const bool homeTime = ticked && minute == kHomeBy;
    for (AIHuman* h : everyone()) {
        const auto* relaxed = dynamic_cast<const AIRelaxedWoman*>(h);
        const auto* working = dynamic_cast<const AIWorkingWoman*>(h);
        if ((!relaxed && !working) || h->dead) continue;
        WomanSeen& seen = women_[h];
        const int rest = relaxed ? int(AIRelaxedWoman::STATE_AT_HOME) : int(AIWorkingWoman::STATE_RESTING);
        // Set by a flight and kept until she rests, so the states she passes through on her way
        // back do not lose it.
        if (isFleeing(h->state)) seen.fromFlight = true;
        if (h->state == rest) seen.fromFlight = false;
        if (relaxed) {
            // Being active counts as out even while her state is still the one at home.
            const bool out = h->active || h->state != rest;
            // Setting out with every place of her venues taken she gives up.
            const bool endOfLeisure = ticked && minute == kLeisureTo;
            // The flag fell while she was still at home, so she turned back without leaving. A
            // jump or the 20:00 tick is not taken as giving up.
            if (seen.goingOut && !relaxed->goingOut && h->state == rest && !jumped && !endOfLeisure) seen.gaveUp = true;
            seen.goingOut = relaxed->goingOut;
            // The evening ends her outings: the last may bring her home late,
            // but none begins outside her leisure hours.
            if (out && !seen.out && !leisureHours && !jumped && !endOfLeisure) {
                std::ostringstream s;
                // Minute 1215 prints as 20:15: 1215 / 60 is 20, the remainder 15 gives the 1, and
                // 1215 % 10 gives the 5.
                s << "set out from home at " << minute / 60 << ":" << minute % 60 / 10 << minute % 10 << " on day "
                  << registry->day << ";" << whereabouts(h);
                fault(h, "late " + std::to_string(registry->day), s.str());
            }
            // Within a stretch one outing is remembered to its end, which is what endLeisure()
            // asks for; outside it the flag follows the present frame.
            seen.out = out || (seen.out && inLeisure_);
            continue;
        }
        // Only working women get this far, as the branch above ends with continue.
        if (homeTime && h->state != rest && !seen.fromFlight) {
            std::ostringstream s;
            s << "not home at 01:00 on day " << registry->day << ";" << whereabouts(h);
            fault(h, "night " + std::to_string(registry->day), s.str());
        }
    }
}

}  // namespace gamekit
