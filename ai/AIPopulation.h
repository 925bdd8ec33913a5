// The town's registry and its clock. The characters that keep the day's
// timetable sign into its lists; the clock turns 15 game minutes every 10 real
// seconds, tells the lists what the hour means, ramps the display gamma at
// dusk and dawn, and each jump of time tells the lists what they missed.
#pragma once

#include "core/DSContainers.h"

class AIHuman;
class GLWin;

// Real seconds between two staggered notices; kept for the whole run.
extern float gWorkerStaggerInterval;
extern float gWomenStaggerInterval;
// Puts both back to their program-start values.
void resetStaggerIntervals();

// The player's energy and health by the game hour. Nothing changes while he is dead.
void drainPlayerEnergy(int hours);
void restorePlayerEnergy(int hours);
void healPlayer(int hours);

// One list of the registry with its round-robin cursor. The walks below keep
// their place when members sign out meanwhile, so nobody is skipped or told
// twice, and they tell nobody who has died.
class AIPopulationList {
public:
    using Notice = void (*)(AIHuman& member, int argument);

    int cursor = 0;

    AIPopulationList();
    AIPopulationList(const AIPopulationList&) = delete;
    AIPopulationList& operator=(const AIPopulationList&) = delete;

    // Appends and sends the cursor back to the first member.
    void add(AIHuman* human);
    // Closes the gap; a pointer that is not listed changes nothing.
    void remove(AIHuman* human);
    int count() const { return members.count; }
    AIHuman* operator[](int i) const { return members.inRange(i) ? members[i] : nullptr; }
    AIHuman* firstLiving() const;

    // Every member listed when the walk began, in list order.
    void tellAll(Notice notice, int argument = 0);
    // The member at the cursor. False when the list is empty or this call
    // told the last member; true when the cursor had run off the end (no call).
    bool tellNext(Notice notice, int argument = 0);

private:
    struct Walk {
        int next;
        int end;
        Walk* outer;
    };
    DSStaticArray<AIHuman*> members;
    Walk* walks = nullptr;
};

class AIPopulation {
public:
    // The clock takes a 15-minute step every 10 real seconds.
    static constexpr int kRealSecondsPerHour = 40;

    float realTime = 20.0f;  // makes the very first tick take a step
    float workerStaggerTimer = 0.0f;
    float womenStaggerTimer = 0.0f;
    AIPopulationList workers;
    bool workerStaggerOn = false;
    AIPopulationList barmen;
    AIPopulationList women;
    AIPopulationList hunters;
    AIPopulationList pedestrians;
    bool womenStaggerOn = false;
    GLWin* lightOwner;
    int day = 1;
    int hour = 7;
    int minute = 45;

    explicit AIPopulation(GLWin* lightOwner);

    void addWorker(AIHuman* human) { workers.add(human); }
    void addBarman(AIHuman* human) { barmen.add(human); }
    void addWoman(AIHuman* human) { women.add(human); }
    void addHunter(AIHuman* human) { hunters.add(human); }
    void addPedestrian(AIHuman* human) { pedestrians.add(human); }
    void removeWorker(AIHuman* human) { workers.remove(human); }
    void removeBarman(AIHuman* human) { barmen.remove(human); }
    void removeWoman(AIHuman* human) { women.remove(human); }
    void removeHunter(AIHuman* human) { hunters.remove(human); }
    void removePedestrian(AIHuman* human) { pedestrians.remove(human); }

    void workersStartWork();
    bool nextWorkerStopsWork();
    void barmenStartWork();
    void barmenStopWork();
    void barmenResetHome();
    bool nextWomanStartsLeisure();
    void womenEndLeisure();
    void broadcastHoursPassed(int hours);
    // The hunters share one sight range, so one of them is told.
    void setDaylight(bool day);

    // dt: real seconds of the frame.
    void tick(float dt);
    void skipHours(int hours);
    void skipDays(int days);
    // The player worked until 17:00.
    void passWorkDay();
    void sleepUntil8();
    void sleepUntil12();

private:
    void darken();
    void brighten();
    void restoreGamma();
    void publishTime();
    void sleepUntil(int wakingHour);
    // The walkers of the list told of a jump of so many game hours.
    void resyncWalks(AIPopulationList& list, int hours);
    // A round of leisure notices ends, done or cut short: the next begins at
    // the first woman (the round would go on from where this one stopped and
    // end at the list's end, leaving the first women untold).
    void endWomenStagger();
};
