// Characters for tests: the scene's five lists, a bare body, and a recording
// double of AIHuman whose every operation writes one line into a journal that
// all doubles of a test share, so that the order across lists shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/AIHuman.h"
#include "world/GLBot.h"

namespace gamekit {

// The five lists as the scene makes them: districts 0 to 3, then the roaming list.
struct TownLists {
    HumanList lists[kHumanLists];
    HumanList* all[kHumanLists] = {&lists[0], &lists[1], &lists[2], &lists[3], &lists[4]};

    HumanList& district(int d) { return lists[d]; }
    HumanList& roaming() { return lists[kRoamingList]; }
};

// A body with no models: animations and tags do nothing, the placing works.
std::unique_ptr<GLBot> bareBody();

struct Journal {
    std::vector<std::string> lines;

    void add(std::string line) { lines.push_back(std::move(line)); }
    void clear() { lines.clear(); }
    // The lines that start with the prefix, in order.
    std::vector<std::string> starting(const std::string& prefix) const;
};

// Writes "name.operation(arguments)" for every call, then behaves as the base
// class does unless told otherwise.
class RecordingHuman : public AIHuman {
public:
    Journal& journal;
    int giveWayAnswer = -1;  // -1: the base behaviour; 0 refuse; 1 agree and do nothing else
    bool lootAnswer = false;
    int weapon = 0, ammo = 0;
    AIHuman* target = nullptr;
    AIHuman* partner = nullptr;

    // Active, standing at (x, 30, z), on the lists given.
    RecordingHuman(Journal& journal, const char* name, HumanList* const lists[kHumanLists], float x = 0, float z = 0);

    RecordingHuman& at(float x, float z);

    void update(Kob_Draxo* app, float dt) override;
    void onShotHeard(const M3tVectorf& position, AIHuman* shooter) override;
    bool hearShot(const M3tVectorf& position, bool isPistol, AIHuman* shooter) override;
    void onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) override;
    void startWork() override;
    void stopWork() override;
    void resetToWork() override;
    void resetHome() override;
    void resyncWalk(int walkingSeconds) override;
    void skipDays(int days) override;
    void startLeisure() override;
    void endLeisure() override;
    void onHoursPassed(int hours) override;
    void setDaylight(bool day) override;
    void askToMove() override;
    void turnOnPlayer() override;
    void onAlarm(const M3tVectorf& position, AIHuman* shooter) override;
    AIHuman* getTarget() override;
    bool giveWay(AIHuman* asker) override;
    bool hasLoot() override;
    int takeMoney() override;
    int takeWeapon() override;
    int takeAmmo() override;
    AIHuman* getPartner() override;
    void onThreatened(AIHuman* by) override;
    void onPoliceDispatched() override;
    void attackPlayer() override;

private:
    void note(const char* operation, const std::string& arguments = "");
};

// "player" for null, else the character's name.
std::string who(const AIHuman* human);
std::string point(const M3tVectorf& p);

}  // namespace gamekit
