// The characters' step, the police reports and the 2-second notices.
#include "game/CharacterDispatch.h"
#include "game/Kob_Draxo.h"
#include "game/MainScene.h"

#if __has_include("ai/AIPoliceman.h")
#include "ai/AIPoliceman.h"
#endif
#if __has_include("ai/AIDraxo.h")
#include "ai/AIDraxo.h"
#endif

// Until the policemen and Draxo exist the scene holds none of them; the
// stand-ins are never called, as every entry is null.
namespace {
#if __has_include("ai/AIPoliceman.h")
AIPoliceman* const* scenePolice(const MainScene& scene) { return scene.policemen; }
#else
struct NoPoliceman {
    bool isAlive() { return false; }
    void receiveTargetReport(AIHuman*, float, float, float, uint8_t, int) {}
};
NoPoliceman* const* scenePolice(const MainScene&) {
    static NoPoliceman* const none[kPolicemen] = {};
    return none;
}
#endif

#if __has_include("ai/AIDraxo.h")
AIDraxo* sceneDraxo(const MainScene& scene) { return scene.draxo; }
#else
struct NoDraxo {
    M3tVectorf position;
    void onShotEvent(int, int, uint8_t, float, float, float) {}
};
NoDraxo* sceneDraxo(const MainScene&) { return nullptr; }
#endif
}  // namespace

void MainScene::updateAI(GLApp* app, float frameTime) {
    dispatchCharacters(noticeTimer, playerDeadTime, dynamic_cast<Kob_Draxo*>(app), frameTime, lists, currentDistrict,
                       scenePolice(*this), sceneDraxo(*this));
}
