// What the two workers share: the way to work and back, the working day's
// notices, and the stay inside at work until the day is over.
#pragma once

#include "ai/AICivilian.h"

class AICivilianWorker : public AICivilian {
public:
    // Both workers stay at work as 6; each class names it again beside its own states.
    enum { STATE_AT_WORK = 6 };
    uint8_t walkingToWork = 0;
    int workColumn = 0, workRow = 0;
    PlaceRoute routeBack;  // work to home: routeToWork reversed, without the workplace, home appended
    PlaceRoute routeToWork;
    uint8_t goToWork = 0;
    uint8_t afterWork = 1;

    // At home, the ways to work and back planned, registered as a worker.
    AICivilianWorker(const Traits& traits, GLBsp* level, GLBot* body, const char* name, int district, int homeColumn,
                     int homeRow, int workColumn, int workRow, AIPopulation* registry,
                     HumanList* const lists[kHumanLists]);
    AICivilianWorker(const Traits& traits, HumanList* const lists[kHumanLists]);

    void startWork() override;
    void stopWork() override;

protected:
    bool openEnd() const override { return walkingToWork != 0; }
    // STATE_AT_WORK: inside until the working day is over, then leaveWork and out.
    void atWorkState();
    // Sets the walk that leaves work.
    virtual void leaveWork() = 0;
    Place* homePlace() const { return cellPlace(district, homeColumn, homeRow); }
    Place* workPlace() const { return cellPlace(district, workColumn, workRow); }
};
