#include "tests/game/WholeGameChecks.h"

#include <cmath>
#include <sstream>

#include "ai/AIPoliceman.h"
#include "core/GLHeaders.h"
#include "game/AIPopulation.h"
#include "game/GameState.h"
#include "game/IndoorSpots.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "game/PubRecord.h"
#include "game/SpotGroup.h"
#include "tools/town/TownPlan.h"
#include "world/GLBsp.h"

namespace {

// The dusk ramp darkens twelve steps of 5 % before dawn takes them back; day
// 1 begins on dawn's last step, one brighter than the base. The F5 and F6 keys
// move the base itself (gGammaCopy follows them).
constexpr int kRampSteps = 12;

AIPopulationList* registryList(AIPopulation& r, int i) {
    AIPopulationList* lists[] = {&r.workers, &r.barmen, &r.women, &r.hunters, &r.pedestrians};
    return lists[i];
}
const char* const kRegistryNames[] = {"workers", "barmen", "women", "hunters", "pedestrians"};
constexpr int kRegistryLists = 5;

}  // namespace

TownChecks::TownChecks(Kob_Draxo& app, MainScene& scene) : app_(app), scene_(scene) {
    startMembers_.resize(kRegistryLists);
    if (!scene.population) return;
    for (int l = 0; l < kRegistryLists; ++l) {
        AIPopulationList& list = *registryList(*scene.population, l);
        for (int i = 0; i < list.count(); ++i) startMembers_[l].insert(list[i]);
    }
}

void TownChecks::fault(const std::string& rule, const std::string& detail) {
    if (!seen_.insert(rule).second) return;
    std::ostringstream s;
    s << "frame " << frame_ << " (day " << gDay << " " << gHour << ":" << gMinute << "): " << rule << ": " << detail;
    faults_.push_back(s.str());
}

void TownChecks::check(float dt, long frame) {
    frame_ = frame;
    checkPositions(dt);
    checkLists();
    checkPlaces();
    checkPolice();
    checkGamma();
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) fault("GL error", std::to_string(e));
}

bool TownChecks::inSolid(float x, float y, float z) {
    GLBsp* level = scene_.level;
    if (!level) return false;
    level->traceRay(M3tVectorf(x, y, z), M3tVectorf(x, y + 0.5f, z));
    return level->trace.allSolid != 0;
}

void TownChecks::checkPositions(float dt) {
    const auto& area = town::kTownArea;
    auto inside = [&](const M3tVectorf& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p.x >= area.x0 && p.x <= area.x1 &&
               p.z >= area.z0 && p.z <= area.z1;
    };
    auto solidFor = [&](const void* who, bool solid) {
        float& t = solidTime_[who];
        t = solid ? t + dt : 0.0f;
        return t > 1.0f;
    };
    if (!inside(gPlayerPos))
        fault("the player outside the town", std::to_string(gPlayerPos.x) + ", " + std::to_string(gPlayerPos.z));
    if (!gPlayerDead && solidFor(&scene_, inSolid(gPlayerPos.x, gPlayerPos.y, gPlayerPos.z)))
        fault("the player in a solid brush", std::to_string(gPlayerPos.x) + ", " + std::to_string(gPlayerPos.z));
    for (HumanList& list : scene_.humans)
        for (int i = 0; i < list.count; ++i) {
            AIHuman* h = list.data[i];
            if (!h) continue;
            if (!inside(h->position))
                fault(std::string("a character outside the town (") + h->name + ")",
                      std::to_string(h->position.x) + ", " + std::to_string(h->position.z));
            // The dead lie where they fell; a body in a wall is the walker's fault, not the fall's.
            if (!h->active || h->dead) continue;
            if (solidFor(h, inSolid(h->position.x, h->position.y + 20.0f, h->position.z)))
                fault(std::string("a character in a solid brush (") + h->name + ")",
                      std::to_string(h->position.x) + ", " + std::to_string(h->position.y) + ", " +
                          std::to_string(h->position.z) + " state " + std::to_string(h->state));
        }
}

void TownChecks::checkLists() {
    std::map<AIHuman*, int> inScene;
    for (HumanList& list : scene_.humans)
        for (int i = 0; i < list.count; ++i)
            if (list.data[i]) ++inScene[list.data[i]];
    for (const auto& [h, n] : inScene)
        if (n != 1) fault(std::string("a character in the scene's lists ") + std::to_string(n) + " times", h->name);
    if (!scene_.population) return;
    for (int l = 0; l < kRegistryLists; ++l) {
        AIPopulationList& list = *registryList(*scene_.population, l);
        std::map<AIHuman*, int> counted;
        for (int i = 0; i < list.count(); ++i) ++counted[list[i]];
        for (const auto& [h, n] : counted) {
            if (!h) {
                fault(std::string("a null member of the registry's ") + kRegistryNames[l], "");
                continue;
            }
            if (n != 1) fault(std::string("a member twice in the registry's ") + kRegistryNames[l], h->name);
            if (h->dead) fault(std::string("a dead member of the registry's ") + kRegistryNames[l], h->name);
            if (!startMembers_[l].count(h))
                fault(std::string("a new member of the registry's ") + kRegistryNames[l], h->name);
        }
        for (AIHuman* h : startMembers_[l])
            if (!h->dead && !counted.count(h))
                fault(std::string("a living character gone from the registry's ") + kRegistryNames[l], h->name);
    }
}

void TownChecks::checkPlaces() {
    auto holder = [&](const char* kind, std::map<AIHuman*, int>& held, AIHuman* h) {
        if (!h) return;
        if (++held[h] == 2) fault(std::string("two ") + kind + " held by one", h->name);
        if (h->dead) fault(std::string("a ") + kind + " held by the dead", h->name);
    };
    std::map<AIHuman*, int> seats, spots, hall;
    for (auto& district : scene_.pubs)
        for (PubRecord* pub : district) {
            if (!pub) continue;
            for (const PubSeat& seat : pub->seats) holder("pub seat", seats, seat.occupant);
        }
    for (SpotGroup* group : scene_.spotGroups) {
        if (!group) continue;
        for (const SpotSlot& slot : group->slots) holder("spot slot", spots, slot.occupant);
    }
    if (scene_.indoorSpots)
        for (const IndoorSlot& slot : scene_.indoorSpots->slots) holder("hall place", hall, slot.occupant);
}

void TownChecks::checkPolice() {
    int alive[3] = {};
    for (AIPoliceman* p : scene_.policemen)
        if (p && !p->dead && p->homeDistrict >= 0 && p->homeDistrict < 3) ++alive[p->homeDistrict];
    for (int d = 0; d < 3; ++d)
        if (alive[d] != gPolicemenAlive[d])
            fault("gPolicemenAlive of district " + std::to_string(d),
                  std::to_string(gPolicemenAlive[d]) + " for " + std::to_string(alive[d]) + " living");
}

void TownChecks::checkGamma() {
    const float base = gGammaCopy, top = base * std::pow(1.05f, float(kRampSteps));
    if (!(app_.gamma >= base / 1.05f * 0.999f && app_.gamma <= top * 1.001f))
        fault("the gamma outside its ramp",
              std::to_string(app_.gamma) + " for " + std::to_string(base) + " .. " + std::to_string(top));
}
