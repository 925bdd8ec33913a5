/*
 * Turns real seconds into game time, and game time into notices for the listed characters. tick
 * collects frame time, takes one clock step when 10 seconds are full and, as an hour fills, drains
 * and heals the player and sends what that hour calls for. The jump methods move the clock
 * themselves and make up for notices they pass over. tellAll reaches a whole list at once,
 * tellNext one member per call, so that a crowd does not move in step. Changes to the clock fields
 * show in gMinute, gHour and gDay only once publishTime has copied them.
 */
#include "ai/AIPopulation.h"

#include <cstring>

#include "ai/AIHuman.h"
#include "core/GLWin.h"
#include "platform/Random.h"
#include "town/GameState.h"

float gWorkerStaggerInterval = 0.3f;
float gWomenStaggerInterval = 1.0f;

void resetStaggerIntervals() {
    gWorkerStaggerInterval = 0.3f;
    gWomenStaggerInterval = 1.0f;
}

void drainPlayerEnergy(int hours) {
    if (gPlayerDead) return;
    gPlayerEnergy -= gEnergyPerHour * hours;
    if (gPlayerEnergy < 0) gPlayerEnergy = 0;
    // The clamp above makes 0 the one exhausted value. The halved skill is taken from
    // gShootingSkill, not from gEffectiveSkill, so a second exhausted hour leaves it at half and
    // not at a quarter.
    if (gPlayerEnergy == 0) {
        gRunFactorForward = 7.0f;
        gRunFactorSide = 3.5f;
        gEffectiveSkill = gShootingSkill / 2;
    }
}

void restorePlayerEnergy(int hours) {
    if (gPlayerDead) return;
    gPlayerEnergy += 2 * gEnergyPerHour * hours;
    if (gPlayerEnergy > gPlayerMaxEnergy) gPlayerEnergy = gPlayerMaxEnergy;
    if (gPlayerEnergy > 0) {
        gRunFactorForward = 12.0f;
        gRunFactorSide = 6.0f;
        gEffectiveSkill = gShootingSkill;
    }
}

void healPlayer(int hours) {
    if (gPlayerDead) return;
    gPlayerHealth += gEnergyPerHour * hours;
    if (gPlayerHealth > gPlayerMaxHealth) gPlayerHealth = gPlayerMaxHealth;
}

AIPopulationList::AIPopulationList() : members(16) {}

void AIPopulationList::add(AIHuman* human) {
    if (!human) return;
    // A running tellAll fixed its end before this member came, so it does not tell the newcomer.
    // The next tellNext starts over at the first member, who may then hear the same notice again.
    members.add(human);
    cursor = 0;
}

void AIPopulationList::remove(AIHuman* human) {
    int at = 0;
    while (at < members.count && members[at] != human) ++at;
    if (at == members.count) return;
    // The length needs the old count, so the shift comes before the decrement; removing the last
    // member moves 0 bytes.
    std::memmove(&members[at], &members[at + 1], sizeof(AIHuman*) * size_t(members.count - at - 1));
    --members.count;
    // Everyone behind the gap moved up one: a cursor or walk past it follows
    // them, or the next member would be passed over.
    if (at < cursor) --cursor;
    // The chain holds each tellAll still running, nested ones included. With A, B, C, D listed and
    // B signing out during his own notice, next goes from 2 to 1, where C now stands, and end from
    // 4 to 3.
    for (Walk* w = walks; w; w = w->outer) {
        if (at < w->next) --w->next;
        if (at < w->end) --w->end;
    }
}

AIHuman* AIPopulationList::firstLiving() const {
    for (int i = 0; i < members.count; ++i)
        if (!members[i]->dead) return members[i];
    return nullptr;
}

void AIPopulationList::tellAll(Notice notice, int argument) {
    Walk walk{0, members.count, walks};
    // The walk lives on the stack and is linked in only while this call runs. A notice has to
    // return normally, or the chain would keep pointing at a frame that is gone.
    walks = &walk;
    while (walk.next < walk.end) {
        // next moves on before the notice, so a member who removes himself in it already counts as
        // passed. The dead flag is read at his turn: somebody killed by an earlier notice of this
        // walk hears nothing.
        AIHuman* member = members[walk.next++];
        if (!member->dead) notice(*member, argument);
    }
    walks = walk.outer;
}

bool AIPopulationList::tellNext(Notice notice, int argument) {
    if (members.count == 0) return false;
    if (cursor >= members.count) {
        cursor = 0;
        return true;
    }
    // A dead member still uses up a call, which the caller sees as one silent interval. The count
    // is read again after the notice because the notice may have removed members.
    AIHuman* member = members[cursor++];
    if (!member->dead) notice(*member, argument);
    if (cursor >= members.count) {
        cursor = 0;
        return false;
    }
    return true;
}

AIPopulation::AIPopulation(GLWin* owner) : lightOwner(owner) {}

void AIPopulation::workersStartWork() {
    // The lambdas capture nothing, which lets them convert to the plain function pointer Notice; a
    // value for the members has to travel in the int argument.
    workers.tellAll([](AIHuman& h, int) { h.startWork(); });
}

bool AIPopulation::nextWorkerStopsWork() {
    return workers.tellNext([](AIHuman& h, int) { h.stopWork(); });
}

void AIPopulation::barmenStartWork() {
    barmen.tellAll([](AIHuman& h, int) { h.startWork(); });
}

void AIPopulation::barmenStopWork() {
    barmen.tellAll([](AIHuman& h, int) { h.stopWork(); });
}

void AIPopulation::barmenResetHome() {
    barmen.tellAll([](AIHuman& h, int) { h.resetHome(); });
}

bool AIPopulation::nextWomanStartsLeisure() {
    return women.tellNext([](AIHuman& h, int) { h.startLeisure(); });
}

void AIPopulation::womenEndLeisure() {
    women.tellAll([](AIHuman& h, int) { h.endLeisure(); });
}

void AIPopulation::broadcastHoursPassed(int hours) {
    hunters.tellAll([](AIHuman& h, int n) { h.onHoursPassed(n); }, hours);
}

void AIPopulation::setDaylight(bool isDay) {
    // With no hunter alive, only gDaylight changes.
    if (AIHuman* first = hunters.firstLiving()) first->setDaylight(isDay);
    gDaylight = isDay;
}

void AIPopulation::darken() {
    // Dusk and dawn are twelve steps each, three hours of four, and brighten divides by the same
    // factor, so a full night brings the gamma back unless setGamma limits it on the way.
    if (lightOwner) lightOwner->setGamma(lightOwner->gamma * 1.05f);
}

void AIPopulation::brighten() {
    if (lightOwner) lightOwner->setGamma(lightOwner->gamma / 1.05f);
}

void AIPopulation::restoreGamma() {
    if (lightOwner) lightOwner->setGamma(gGammaCopy);
}

void AIPopulation::publishTime() {
    gMinute = minute;
    gHour = hour;
    gDay = day;
}

void AIPopulation::tick(float dt) {
    realTime += dt;
    if (workerStaggerOn) {
        workerStaggerTimer += dt;
        if (workerStaggerTimer >= gWorkerStaggerInterval) {
            // A draw of 0 to 10 makes the next pause 1.0 to 2.0 seconds. The women's draw below, 0
            // to 20, gives 2.0 to 4.0. Both rounds run on real time in each frame, ahead of the
            // return that waits for the clock.
            gWorkerStaggerInterval = float(pf::rand() % 11 + 10) / 10.0f;
            workerStaggerOn = nextWorkerStopsWork();
            workerStaggerTimer = 0.0f;
        }
    }
    if (womenStaggerOn) {
        womenStaggerTimer += dt;
        if (womenStaggerTimer >= gWomenStaggerInterval) {
            gWomenStaggerInterval = float(pf::rand() % 21 + 20) / 10.0f;
            womenStaggerOn = nextWomanStartsLeisure();
            womenStaggerTimer = 0.0f;
        }
    }
    if (realTime < 10.0f) return;

    // The time past 10 s in this frame is dropped.
    realTime = 0.0f;
    minute += 15;
    // hour is still the one the step starts in: 19:45 to 20:00 leaves the light alone, and 20:00
    // to 20:15 is the first step to darken it.
    if (hour >= 20 && hour <= 22) darken();
    if (hour >= 5 && hour <= 7) brighten();
    if (minute >= 60) {
        ++hour;
        minute = 0;
        drainPlayerEnergy(1);
        healPlayer(1);
        broadcastHoursPassed(1);
        if (hour == 20) setDaylight(false);
        if (hour == 6) setDaylight(true);
        if (hour == 8) workersStartWork();
        if (hour == 17) {
            workerStaggerOn = true;
            workerStaggerTimer = 0.0f;
        }
        if (hour == 12) barmenStartWork();
        if (hour == 4) barmenStopWork();
        if (hour == 10) {
            womenStaggerOn = true;
            womenStaggerTimer = 0.0f;
        }
        if (hour == 20) {
            // A round begun late by a jump tells nobody after the evening's end.
            endWomenStagger();
            womenEndLeisure();
        }
        // Midnight is seen as 24 by the tests above and folded to 0 last, so that the day changes
        // exactly once.
        if (hour == 24) {
            ++day;
            hour = 0;
        }
    }
    // Notices sent during this step still find the previous step's time in gHour and gMinute.
    publishTime();
}

void AIPopulation::skipHours(int n) {
    const int oldHour = hour;
    // Left unwrapped so that the comparisons below work across midnight: 18:00 plus 8 hours is 26,
    // which still counts as past 20.
    const int newHour = hour + n;
    broadcastHoursPassed(n);

    // Each skipped 15-minute step ramps the light by the hour it starts in,
    // as the tick would have, so the minute counts too.
    const int start = hour * 60 + minute;
    for (int s = 0; s < 4 * n; ++s) {
        // From 19:30 with n = 1, start is 1170; the four steps begin in hours 19, 19, 20 and 20,
        // so the light is darkened twice.
        const int h = (start + 15 * s) / 60 % 24;
        if (h >= 20 && h <= 22) darken();
        if (h >= 5 && h <= 7) brighten();
    }

    const int clockHour = newHour % 24;
    setDaylight(clockHour >= 6 && clockHour < 20);
    drainPlayerEnergy(n);
    healPlayer(n);

    if (oldHour <= 11 && newHour >= 8) {
        workerStaggerOn = false;
        workers.tellAll([](AIHuman& h, int) {
            h.resetToWork();
            h.startWork();
        });
    }
    if (oldHour <= 18 && newHour >= 17) {
        // Comes after the morning block because one jump can pass both: from 7:00 by 12 hours the
        // workers are sent to work first and home last, and the last word stands.
        workerStaggerOn = false;
        workers.tellAll([](AIHuman& h, int) {
            h.resetHome();
            h.endLeisure();
        });
    }
    resyncWalks(workers, n);
    resyncWalks(pedestrians, n);

    if (oldHour <= 20 && newHour >= 20) {
        // The evening is over as at 20:00: home, and no more outings tonight.
        women.tellAll([](AIHuman& h, int) { h.resetHome(); });
        womenEndLeisure();
        endWomenStagger();
    } else if (oldHour <= 10 && newHour >= 10) {
        womenStaggerOn = true;
        womenStaggerTimer = 0.0f;
    }
    if (oldHour <= 4 && newHour >= 4) {
        barmenStopWork();
    } else if (oldHour <= 12 && newHour >= 12) {
        barmenStartWork();
    }

    if (newHour >= 0) {
        day += newHour / 24;
        hour = newHour % 24;
    }
    publishTime();
}

void AIPopulation::skipDays(int n) {
    day += n;
    gDay = day;
    hunters.tellAll([](AIHuman& h, int days) { h.skipDays(days); }, n);
    const int hours = hour + 24 * (n - 1);
    restorePlayerEnergy(hours);
    healPlayer(hours);

    // Everybody starts the day afresh: a stagger running at the arrest must
    // not stop the workers just sent to work, nor send out the women sent home.
    workerStaggerOn = false;
    endWomenStagger();
    // The real length of the jump, to 8:00 n days on: from 14:00 with n = 1 it is 24 + 8 - 14 = 18
    // hours. It needs the old hour, so it has to run before the clock is set below.
    resyncWalks(pedestrians, 24 * n + 8 - hour);
    workers.tellAll([](AIHuman& h, int) {
        h.resetHome();
        h.startWork();
    });
    barmenResetHome();
    womenEndLeisure();

    setDaylight(true);
    restoreGamma();
    hour = 8;
    minute = 0;
    publishTime();
}

void AIPopulation::passWorkDay() {
    // Expects an hour before 17; from there on the count would be zero or negative.
    const int hours = 17 - hour;
    // The women's leisure that begins at 10:00 begins in a jump past it; at
    // 10:xx the clock has begun it already.
    if (hour < 10) {
        womenStaggerOn = true;
        womenStaggerTimer = 0.0f;
    }
    broadcastHoursPassed(hours);
    // The next step reaches 17:00 and starts the staggered stop-work notices.
    hour = 16;
    minute = 45;
    publishTime();
    // Work tires half as much again as idle time. The product is cut to whole hours: 9 hours of
    // work drain 13.
    drainPlayerEnergy(int(float(hours) * 1.5f));
    workers.tellAll([](AIHuman& h, int) { h.resetToWork(); });
    barmenStartWork();
    resyncWalks(pedestrians, hours);
}

void AIPopulation::resyncWalks(AIPopulationList& list, int hours) {
    list.tellAll([](AIHuman& h, int seconds) { h.resyncWalk(seconds); }, hours * kRealSecondsPerHour);
}

void AIPopulation::endWomenStagger() {
    womenStaggerOn = false;
    women.cursor = 0;
}

void AIPopulation::sleepUntil8() { sleepUntil(8); }

void AIPopulation::sleepUntil12() { sleepUntil(12); }

void AIPopulation::sleepUntil(int wakingHour) {
    gExhaustedWarned = false;
    // Minutes are not counted. From 22:xx to 8 the difference is -14, plus 24 makes 10 hours and a
    // new day; from 3:xx it is 5 hours, and the day was already turned at midnight.
    int hours = wakingHour - hour;
    if (hour >= wakingHour) {
        hours += 24;
        ++day;
    }
    broadcastHoursPassed(hours);
    hour = wakingHour;
    minute = 0;
    publishTime();
    restorePlayerEnergy(hours);
    healPlayer(hours);

    if (wakingHour == 8) {
        // As after the arrest: no stagger outlives the night.
        workerStaggerOn = false;
        endWomenStagger();
        workers.tellAll([](AIHuman& h, int) {
            h.resetHome();
            h.startWork();
        });
        barmenResetHome();
        womenEndLeisure();
        pedestrians.tellAll([](AIHuman& h, int) { h.resetHome(); });
    } else {
        workerStaggerOn = false;
        // The women the sleep sends home are told again: a new round.
        endWomenStagger();
        womenStaggerOn = true;
        workers.tellAll([](AIHuman& h, int) {
            h.resetToWork();
            h.startWork();
        });
        pedestrians.tellAll([](AIHuman& h, int) { h.resetHome(); });
        barmenStartWork();
    }
    setDaylight(true);
    restoreGamma();
}
