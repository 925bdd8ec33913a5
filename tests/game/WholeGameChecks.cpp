/*
 * Compares the running scene with the rules of the town after each frame and turns every broken
 * rule into a line of text. The constructor hands the scene's level, registry, groups and pubs to
 * the town's checker and notes who is signed in. From then on check() runs that checker first and
 * its own tests after it, all reporting through fault(). faults() joins both sets of findings.
 */
#include "tests/game/WholeGameChecks.h"

#include <cmath>
#include <sstream>

#include "ai/AIPoliceman.h"
#include "ai/AIPopulation.h"
#include "core/GLHeaders.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"
#include "tools/town/TownPlan.h"
#include "town/GameState.h"
#include "town/IndoorSpots.h"
#include "town/PubRecord.h"
#include "town/SpotGroup.h"
#include "world/GLBsp.h"

namespace {

// The dusk ramp darkens twelve steps of 5 % before dawn takes them back; day
// 1 begins on dawn's last step, one brighter than the base. The F5 and F6 keys
// move the base itself (gGammaCopy follows them).
constexpr int kRampSteps = 12;

// The index order must match kRegistryNames, and startMembers_ uses it too: 2 is the women in all
// three. i is not range-checked, so callers stay below kRegistryLists.
AIPopulationList* registryList(AIPopulation& r, int i) {
    AIPopulationList* lists[] = {&r.workers, &r.barmen, &r.women, &r.hunters, &r.pedestrians};
    return lists[i];
}
const char* const kRegistryNames[] = {"workers", "barmen", "women", "hunters", "pedestrians"};
constexpr int kRegistryLists = 5;

}  // namespace

// The scene must already have its level and population, since both pointers are read just once
// here. Without a population the start sets stay empty.
SceneChecks::SceneChecks(Kob_Draxo& app, MainScene& scene) : app_(app), scene_(scene), town_(scene.lists) {
    town_.level = scene.level;
    town_.registry = scene.population;
    for (SpotGroup* group : scene.spotGroups) town_.squares.push_back(group);
    town_.halls.push_back(scene.indoorSpots);
    for (auto& district : scene.pubs)
        for (PubRecord* pub : district) town_.pubs.push_back(pub);
    startMembers_.resize(kRegistryLists);
    if (!scene.population) return;
    for (int l = 0; l < kRegistryLists; ++l) {
        AIPopulationList& list = *registryList(*scene.population, l);
        for (int i = 0; i < list.count(); ++i) startMembers_[l].insert(list[i]);
    }
}

std::vector<std::string> SceneChecks::faults() const {
    std::vector<std::string> all = faults_;
    all.insert(all.end(), town_.faults.begin(), town_.faults.end());
    return all;
}

void SceneChecks::fault(const std::string& rule, const std::string& detail) {
    // Only the rule's text is the key: a second character breaking the same rule adds nothing,
    // whatever the detail.
    if (!seen_.insert(rule).second) return;
    std::ostringstream s;
    s << "frame " << frame_ << " (day " << gDay << " " << gHour << ":" << gMinute << "): " << rule << ": " << detail;
    faults_.push_back(s.str());
}

void SceneChecks::check(double time, float dt, long frame) {
    // Set first, because fault() stamps its message with it.
    frame_ = frame;
    town_.frame(time, dt);
    checkPlayer(dt);
    checkSignedIn();
    checkPolice();
    checkGamma();
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) fault("GL error", std::to_string(e));
}

void SceneChecks::checkPlayer(float dt) {
    const M3tVectorf& p = gPlayerPos;
    const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    if (!finite || !town::kTownArea.contains(p.x, p.z))
        fault("the player outside the town", std::to_string(p.x) + ", " + std::to_string(p.z));
    GLBsp* level = scene_.level;
    if (!level || !finite || gPlayerDead) return;
    level->traceRay(p, p + M3tVectorf(0, 1, 0));
    // Time in solid adds up only over unbroken frames; one clear trace resets it. At 0.099 s a
    // frame, ten frames give 0.99 and pass, the eleventh reports.
    playerInSolid_ = level->trace.allSolid ? playerInSolid_ + dt : 0.0f;
    if (playerInSolid_ > 1.0f) fault("the player in a solid brush", std::to_string(p.x) + ", " + std::to_string(p.z));
}

// The registry signs out only the dead.
void SceneChecks::checkSignedIn() {
    if (!scene_.population) return;
    for (int l = 0; l < kRegistryLists; ++l) {
        AIPopulationList& list = *registryList(*scene_.population, l);
        std::set<AIHuman*> now;
        for (int i = 0; i < list.count(); ++i) now.insert(list[i]);
        // Members who joined after the start are not looked for.
        for (AIHuman* h : startMembers_[l])
            if (!h->dead && !now.count(h))
                fault(std::string("a living character gone from the registry's ") + kRegistryNames[l], h->name);
    }
}

void SceneChecks::checkPolice() {
    int alive[3] = {};
    // Counted by home district, wherever he stands now; a home outside 0 to 2 counts nowhere.
    for (AIPoliceman* p : scene_.policemen)
        if (p && !p->dead && p->homeDistrict >= 0 && p->homeDistrict < 3) ++alive[p->homeDistrict];
    for (int d = 0; d < 3; ++d)
        if (alive[d] != gPolicemenAlive[d])
            fault("gPolicemenAlive of district " + std::to_string(d),
                  std::to_string(gPolicemenAlive[d]) + " for " + std::to_string(alive[d]) + " living");
}

void SceneChecks::checkGamma() {
    const float base = gGammaCopy, top = base * std::pow(1.05f, float(kRampSteps));
    // With a base of 1.0 the gamma may run from about 0.951 to 1.798, rounding margin included.
    // The negated test also catches NaN, which fails both comparisons.
    if (!(app_.gamma >= base / 1.05f * 0.999f && app_.gamma <= top * 1.001f))
        fault("the gamma outside its ramp",
              std::to_string(app_.gamma) + " for " + std::to_string(base) + " .. " + std::to_string(top));
}
