/*
 * Keeps the town's messages in global records that hold one entry apiece, so a later report
 * overwrites an undelivered one in the same record. The kill counters drive much of the rest: at
 * fixed steps they change the barmen's attitude, set district alarms and post news or raise an
 * event. News passes through postNews, which keeps the most important item. Police deaths count
 * down per district and yield one wiped-out report at zero.
 */
#include "town/WorldEvents.h"

#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/TownCharacters.h"

namespace {

constexpr int kPoliceDistricts = 3;
constexpr int kDistricts = 4;

// Draxo derives AIHuman alone, so his AIHuman part starts his object; the
// class itself is not needed to tell him by address.
bool isAntagonist(const AIHuman* human) {
    // A null killer means the player, so it must not match while gAntagonist is itself null.
    return human && static_cast<const void*>(human) == static_cast<const void*>(gAntagonist);
}

template <class Turn>
void turnBarmen(int district, Turn turn) {
    const TownCharacters* characters = townCharacters();
    if (!characters) return;
    for (AIBarman* barman : gBarmen[district])
        if (barman) turn(*characters, *barman);
}

}  // namespace

void resetWorldEvents() {
    for (WitnessReport& report : gWitnessReports) report = WitnessReport();
    for (PoliceKilledReport& report : gPoliceKilledReports) report = PoliceKilledReport();
    gPoliceWipedOut = PoliceWipedOutReport();
    for (int d = 0; d < kDistricts; ++d) {
        gPlayerKills[d] = gAntagonistKills[d] = gPoliceKilledByAntagonist[d] = 0;
        gDistrictAlarm[d] = gAntagonistAlarm[d] = 0;
    }
    // The third death in a district therefore brings reportPoliceKilled to zero.
    for (int& alive : gPolicemenAlive) alive = 3;
    gDistrictTurnsHostile[0] = gDistrictTurnsHostile[1] = 0;
    gPendingEvent = TownEvent();
    gPendingEvent.position = gPlayerPos;
    // Higher than the levels posted here (3, 4, 6 and 7), so the first news gets through.
    gNewsLevel = 9;
    gNewsDistrict = 0;
    gPlayerPush = M3tVectorf();
}

void raiseEvent(int district, int id, uint8_t flag, float x, float y, float z) {
    gPendingEvent.pending = 1;
    gPendingEvent.district = district;
    gPendingEvent.id = id;
    gPendingEvent.flag = flag;
    gPendingEvent.position = M3tVectorf(x, y, z);
}

void postNews(int level, int district) {
    // With level 6 held, a 7 is dropped while a 6 or a 3 replaces it.
    if (level > gNewsLevel) return;
    gNewsLevel = level;
    gNewsDistrict = district;
}

void reportToPolice(int district, AIHuman* shooter, float x, float y, float z, uint8_t arrest) {
    if (district < 0 || district >= kPoliceDistricts) return;
    WitnessReport& report = gWitnessReports[district];
    report.pending = 1;
    report.shooter = shooter;
    report.position = M3tVectorf(x, y, z);
    report.arrest = arrest;
}

void reportPoliceKilled(int district, AIHuman* killer, float x, float y, float z) {
    if (district < 0 || district >= kPoliceDistricts) return;
    const M3tVectorf position(x, y, z);
    PoliceKilledReport& report = gPoliceKilledReports[district];
    report.pending = 1;
    report.killer = killer;
    report.position = position;
    // A second report of one death must not count him twice: the wiped-out
    // report comes on the step to none only.
    if (gPolicemenAlive[district] > 0 && --gPolicemenAlive[district] == 0) {
        gPoliceWipedOut.pending = 1;
        gPoliceWipedOut.killer = killer;
        gPoliceWipedOut.district = district;
        gPoliceWipedOut.position = position;
    }
    if (isAntagonist(killer)) {
        postNews(6, district);
        // From the third policeman on, level 3 outranks the 6 posted just before.
        if (++gPoliceKilledByAntagonist[district] >= 3) postNews(3, district);
    }
}

void countPlayerKill(int district) {
    if (district < 0 || district >= kDistricts) return;
    const int kills = ++gPlayerKills[district];
    // Kills 5, 10, 15 and so on pass. The fifth only worsens the barmen's attitude; from the
    // tenth, such a kill also sets the alarm and raises an event where the player stands.
    if (kills % 5 != 0) return;
    turnBarmen(district, [](const TownCharacters& c, AIBarman& barman) { c.worsenAttitude(barman); });
    if (kills < 10) return;
    gDistrictAlarm[district] = 1;
    // Index 0 stands for district 2 and index 1 for district 3.
    if (district == 2) gDistrictTurnsHostile[0] = 1;
    if (district == 3) gDistrictTurnsHostile[1] = 1;
    raiseEvent(district, 0, 0, gPlayerPos.x, gPlayerPos.y, gPlayerPos.z);
}

// A column of 1 gives a step of 3, so kills 3, 6 and 9 turn the district. The step is used as a
// divisor and must not be zero.
int antagonistKillStep(int difficulty) { return 2 + difficultyColumn(difficulty); }

void countAntagonistKill(int district) {
    if (district < 0 || district >= kDistricts) return;
    const int kills = ++gAntagonistKills[district];
    postNews(7, district);
    if (kills % antagonistKillStep(gDifficulty) != 0) return;
    turnBarmen(district, [](const TownCharacters& c, AIBarman& barman) { c.improveAttitude(barman); });
    gAntagonistAlarm[district] = 1;
    postNews(4, district);
}

void pushPlayer(float x, float, float z, float force, float factor) {
    // Points from the character to the player in the ground plane; height plays no part.
    M3tVectorf push(gPlayerPos.x - x, 0.0f, gPlayerPos.z - z);
    // Normalized first, so the push has length force * factor however far apart the two stand.
    push.normalize();
    gPlayerPush = push * (force * factor);
}
