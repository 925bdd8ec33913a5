// Each frame's delivery to the town's characters: every character's update,
// the police reports, the wiped-out report, the 2-second notices and the
// pending event for Draxo. The steps after the update are templates over the
// policeman and Draxo classes, of which they use only these calls:
//   policeman: bool isAlive(); void receiveTargetReport(AIHuman* target, float x, float y, float z,
//                                                       uint8_t arrest, int district)
//   Draxo:     M3tVectorf position; void onShotEvent(int district, int id, uint8_t flag,
//                                                    float x, float y, float z)
#pragma once
#include "ai/AIHuman.h"
#include "town/GameState.h"
#include "town/WorldEvents.h"

class Kob_Draxo;

constexpr int kPolicemen = 9;  // three per district 0 to 2, in district order
constexpr float kNoticeInterval = 2.0f;
// A player killed by nobody's target is reported by nobody; the game ends anyway.
constexpr float kUnreportedDeathDelay = 5.0f;

// Every non-null character of the lists (districts 0 to 3, then roaming), in
// list order, dead ones included; each body shown or hidden as the update
// leaves its character.
void updateCharacters(HumanList* const lists[kHumanLists], Kob_Draxo* app, float dt);

// Ends the game once the player has lain dead unreported for a while;
// deadTime is how long he has lain so far.
void watchUnreportedDeath(float& deadTime, float dt);

template <class Policeman>
bool isLivingPoliceman(Policeman* policeman) {
    return policeman && policeman->isAlive();
}

// Per district at most one report a frame: a witness report before a
// killed-policeman report. Each record is taken before it is handed on, so a
// report filed while it is delivered waits for the next frame.
template <class Policeman>
void deliverPoliceReports(Policeman* const policemen[kPolicemen]) {
    for (int d = 0; d < 3; ++d) {
        Policeman* const* trio = policemen + 3 * d;
        if (gWitnessReports[d].pending) {
            const WitnessReport report = gWitnessReports[d];
            gWitnessReports[d].pending = 0;
            const M3tVectorf& p = report.position;
            if (isLivingPoliceman(trio[0])) {
                trio[0]->receiveTargetReport(report.shooter, p.x, p.y, p.z, report.arrest, -1);
                continue;
            }
            for (int k = 1; k < 3; ++k)
                if (isLivingPoliceman(trio[k])) trio[k]->receiveTargetReport(report.shooter, p.x, p.y, p.z, 0, -1);
        } else if (gPoliceKilledReports[d].pending) {
            const PoliceKilledReport report = gPoliceKilledReports[d];
            gPoliceKilledReports[d].pending = 0;
            const M3tVectorf& p = report.position;
            for (int k = 1; k < 3; ++k)
                if (isLivingPoliceman(trio[k])) trio[k]->receiveTargetReport(report.killer, p.x, p.y, p.z, 0, -1);
        }
    }
    if (!gPoliceWipedOut.pending) return;
    const PoliceWipedOutReport report = gPoliceWipedOut;
    gPoliceWipedOut.pending = 0;
    const M3tVectorf& p = report.position;
    for (int i = 0; i < kPolicemen; ++i)
        if (isLivingPoliceman(policemen[i]))
            policemen[i]->receiveTargetReport(report.killer, p.x, p.y, p.z, 0, report.district);
    raiseEvent(report.district, 0, 0, p.x, p.y, p.z);
}

// Every 2 s, counted strictly past 2: the districts that turned hostile turn
// their living people on the player once; the alarms of the player's district
// repeat for as long as he stays there. timer: the time since the last ones.
template <class Draxo>
void sendNotices(float& timer, float dt, HumanList* const lists[kHumanLists], int currentDistrict, const Draxo* draxo) {
    timer += dt;
    if (timer <= kNoticeInterval) return;
    timer = 0.0f;
    for (int h = 0; h < 2; ++h) {
        if (!gDistrictTurnsHostile[h]) continue;
        gDistrictTurnsHostile[h] = 0;
        if (HumanList* list = lists[2 + h])
            for (int i = 0; i < list->count; ++i)
                if (AIHuman* human = list->data[i]; human && !human->dead) human->turnOnPlayer();
    }
    if (currentDistrict < 0 || currentDistrict >= kDistrictLists) return;
    const auto alarm = [&](const M3tVectorf& position) {
        for (HumanList* list : {lists[currentDistrict], lists[kRoamingList]}) {
            if (!list) continue;
            for (int i = 0; i < list->count; ++i)
                if (AIHuman* human = list->data[i]) human->onAlarm(position, nullptr);
        }
    };
    if (gDistrictAlarm[currentDistrict]) alarm(gPlayerPos);
    if (gAntagonistAlarm[currentDistrict] && draxo) alarm(draxo->position);
}

// The pending event goes to Draxo while he lives; either way it is taken.
template <class Draxo>
void deliverEvent(Draxo* draxo) {
    if (!gPendingEvent.pending) return;
    const TownEvent event = gPendingEvent;
    gPendingEvent.pending = 0;
    if (gAntagonistDead || !draxo) return;
    const M3tVectorf& p = event.position;
    draxo->onShotEvent(event.district, event.id, event.flag, p.x, p.y, p.z);
}

// One frame of the whole dispatch, in its order.
template <class Policeman, class Draxo>
void dispatchCharacters(float& noticeTimer, float& deadTime, Kob_Draxo* app, float dt,
                        HumanList* const lists[kHumanLists], int currentDistrict,
                        Policeman* const policemen[kPolicemen], Draxo* draxo) {
    updateCharacters(lists, app, dt);
    deliverPoliceReports(policemen);
    sendNotices(noticeTimer, dt, lists, currentDistrict, draxo);
    deliverEvent(draxo);
    watchUnreportedDeath(deadTime, dt);
}
