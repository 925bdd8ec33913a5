/*
 * Each override notes its call first, then defers to AIHuman, answers from a field the test can
 * set, or stops at the note. Because the note comes first, any lines that the base behaviour
 * causes on doubles follow the line of the call that led to them. The arguments are turned to text
 * by who, point and number, whose %g form drops trailing zeros, so expected strings must be
 * written the same way.
 */
#include "tests/gamekit/Humans.h"

#include <cstdio>
#include <cstring>

#include "world/GLBot.h"

namespace gamekit {

std::unique_ptr<GLBot> bareBody() { return std::make_unique<GLBot>(false); }

// A line shorter than the prefix does not match, and an empty prefix returns every line. End a
// name with its dot, since "Ann" would also match "Anna.update(0.1)".
std::vector<std::string> Journal::starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

std::string who(const AIHuman* human) { return human ? human->name : "player"; }

std::string point(const M3tVectorf& p) {
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g,%g", p.x, p.y, p.z);
    return text;
}

namespace {
// Six significant digits hide the widening from float: 0.1f passed as a double still prints 0.1.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
}  // namespace

RecordingHuman::RecordingHuman(Journal& j, const char* n, HumanList* const lists[kHumanLists], float x, float z)
    : AIHuman(lists), journal(j) {
    // At most sizeof name - 1 characters are copied, so a longer name is cut and the journal shows
    // the cut form.
    std::strncpy(name, n, sizeof name - 1);
    active = 1;
    position.set(x, kStandingHeight, z);
    // Starting the waypoint on the character's own spot leaves it no distance to cover.
    waypoint = position;
}

RecordingHuman& RecordingHuman::at(float x, float z) {
    moveTo(x, z);
    return *this;
}

void RecordingHuman::note(const char* operation, const std::string& arguments) {
    journal.add(std::string(name) + "." + operation + "(" + arguments + ")");
}

void RecordingHuman::update(Kob_Draxo* app, float dt) {
    note("update", number(dt));
    AIHuman::update(app, dt);
}
void RecordingHuman::onShotHeard(const M3tVectorf& p, AIHuman* shooter) {
    note("onShotHeard", point(p) + " " + who(shooter));
}
bool RecordingHuman::hearShot(const M3tVectorf& p, bool isPistol, AIHuman* shooter) {
    note("hearShot", point(p) + (isPistol ? " pistol " : " rifle ") + who(shooter));
    return AIHuman::hearShot(p, isPistol, shooter);
}
void RecordingHuman::onHit(const M3tVectorf& p, bool isPistol, AIHuman* shooter) {
    note("onHit", point(p) + (isPistol ? " pistol " : " rifle ") + who(shooter));
    AIHuman::onHit(p, isPistol, shooter);
}
void RecordingHuman::startWork() { note("startWork"); }
void RecordingHuman::stopWork() { note("stopWork"); }
void RecordingHuman::resetToWork() { note("resetToWork"); }
void RecordingHuman::resetHome() {
    note("resetHome");
    AIHuman::resetHome();
}
void RecordingHuman::resyncWalk(int walkingSeconds) {
    note("resyncWalk", number(walkingSeconds));
    AIHuman::resyncWalk(walkingSeconds);
}
void RecordingHuman::skipDays(int days) { note("skipDays", number(days)); }
void RecordingHuman::startLeisure() { note("startLeisure"); }
void RecordingHuman::endLeisure() { note("endLeisure"); }
void RecordingHuman::onHoursPassed(int hours) { note("onHoursPassed", number(hours)); }
void RecordingHuman::setDaylight(bool day) { note("setDaylight", day ? "1" : "0"); }
void RecordingHuman::askToMove() { note("askToMove"); }
void RecordingHuman::turnOnPlayer() { note("turnOnPlayer"); }
void RecordingHuman::onAlarm(const M3tVectorf& p, AIHuman* shooter) { note("onAlarm", point(p) + " " + who(shooter)); }
// Asking through this call adds a journal line; reading the target field directly does not.
AIHuman* RecordingHuman::getTarget() {
    note("getTarget");
    return target;
}
bool RecordingHuman::giveWay(AIHuman* asker) {
    note("giveWay", who(asker));
    if (giveWayAnswer < 0) return AIHuman::giveWay(asker);
    return giveWayAnswer > 0;
}
bool RecordingHuman::hasLoot() {
    note("hasLoot");
    // True skips the base check altogether, but false does not force a "no": the base may still
    // find loot.
    return lootAnswer || AIHuman::hasLoot();
}
int RecordingHuman::takeMoney() {
    note("takeMoney");
    return AIHuman::takeMoney();
}
int RecordingHuman::takeWeapon() {
    note("takeWeapon");
    // Read before clearing, so that a weapon is handed over once: with weapon 3 the first call
    // returns 3 and the next 0.
    const int w = weapon;
    weapon = 0;
    return w;
}
int RecordingHuman::takeAmmo() {
    note("takeAmmo");
    const int a = ammo;
    ammo = 0;
    return a;
}
AIHuman* RecordingHuman::getPartner() {
    note("getPartner");
    return partner;
}
void RecordingHuman::onThreatened(AIHuman* by) { note("onThreatened", who(by)); }
void RecordingHuman::onPoliceDispatched() { note("onPoliceDispatched"); }
void RecordingHuman::attackPlayer() { note("attackPlayer"); }

}  // namespace gamekit
