#include "tests/gamekit/TownChecks.h"

#include <cmath>
#include <sstream>

#include "game/AIPopulation.h"
#include "game/IndoorSpots.h"
#include "game/PubRecord.h"
#include "game/SpotGroup.h"
#include "game/TownGraph.h"
#include "tools/town/TownPlan.h"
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

std::vector<AIHuman*> TownChecks::everyone() const {
    std::vector<AIHuman*> all;
    for (HumanList* list : lists_)
        if (list)
            for (int i = 0; i < list->count; ++i)
                if (AIHuman* h = (*list)[i]) all.push_back(h);
    return all;
}

void TownChecks::fault(const AIHuman* who, const std::string& kind, const std::string& text) {
    if (!told_.insert({who, kind}).second) return;
    std::ostringstream s;
    s << "t=" << time_ << " s " << (who ? who->name : "-") << ": " << text;
    faults.push_back(s.str());
}

void TownChecks::frame(double time, float dt) {
    time_ = time;
    countDead();
    checkMotion();
    checkLinks();
    checkLists();
    checkPlaces();
    checkRegistry();
    checkSolid(dt);
}

void TownChecks::checkMotion() {
    for (AIHuman* h : everyone()) {
        if (!finite(h->position) || !finite(h->heading) || !finite(h->velocity)) {
            fault(h, "finite", "position, heading or velocity not finite at " + at(h->position));
            continue;
        }
        if (!town::kTownArea.contains(h->position.x, h->position.z))
            fault(h, "wall",
                  "outside the town's wall at " + at(h->position) + ", state " + std::to_string(h->state) + " step " +
                      std::to_string(h->step) + ", walking to " + at(h->waypoint) + ", side-step " + at(h->subGoal));
    }
}

void TownChecks::checkLinks() {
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
        if (now == before || !now || !before || h->previousPlace != before) continue;
        if (!linked(before, now) && !linked(now, before)) {
            std::ostringstream s;
            s << "stepped from place " << before->index << " (" << before->x << ", " << before->z << ") to "
              << now->index << " (" << now->x << ", " << now->z << "), not linked";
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
        if (outsiders.count(occupant)) return;
        if (deadLong(occupant)) fault(occupant, std::string("dead ") + kind, std::string("dead and holding a ") + kind);
        if (++held[occupant] == 2) fault(occupant, std::string("two ") + kind, std::string("holds two of a ") + kind);
        const bool there =
            occupant->currentPlace == place || (!occupant->route.empty() && occupant->route.back() == place);
        if (holdersHeadThere && place && !occupant->dead && !there) {
            std::ostringstream s;
            s << "holds a " << kind << " it neither walks to nor stands at (state " << occupant->state << ")";
            fault(occupant, std::string("away ") + kind, s.str());
        }
    };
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
        if (h->dead)
            ++deadFor_[h];
        else if (deadFor_.count(h))
            fault(h, "revived", "dead, then alive again");
    }
}

bool TownChecks::deadLong(const AIHuman* h) const {
    const auto it = deadFor_.find(h);
    return it != deadFor_.end() && it->second > deadFrames;
}

void TownChecks::checkSolid(float dt) {
    if (!level) return;
    for (AIHuman* h : everyone()) {
        if (h->dead || !finite(h->position)) continue;
        level->traceRay(h->position, h->position + M3tVectorf(0, 1, 0));
        if (!level->trace.allSolid) {
            inSolid_.erase(h);
            continue;
        }
        if ((inSolid_[h] += dt) > solidLimit)
            fault(h, "solid",
                  "inside a solid brush at " + at(h->position) + ", state " + std::to_string(h->state) + " step " +
                      std::to_string(h->step) + ", walking to " + at(h->waypoint) + ", side-step " + at(h->subGoal));
    }
}

}  // namespace gamekit
