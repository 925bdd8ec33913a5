// The working woman: walks to work when the working day starts, now and then
// gesturing on the way, stays inside until told to stop, walks home, and while
// her evening out lasts goes from one random building of her district to the
// next, resting in the last one until the morning.
#pragma once

#include "ai/AICivilian.h"

class AIWorkingWoman : public AICivilian {
public:
    enum { STATE_AT_WORK = 6, STATE_RESTING = 7 };
    // Random buildings drawn for an evening walk before she walks home instead.
    static constexpr int kDestinationDraws = 32;

    uint8_t walkingToWork = 0;
    int workColumn = 0, workRow = 0;
    PlaceRoute routeBack;  // work to home: routeToWork reversed, without the workplace, home appended
    PlaceRoute routeToWork;
    uint8_t goToWork = 0;
    uint8_t afterWork = 1;
    uint8_t goingOut = 0;
    uint8_t goingHome = 0;  // the walk ends resting (state 7), not at work
    uint8_t gesturing = 0;

    // At home (state 7), registered as a worker and as a woman.
    AIWorkingWoman(GLBsp* level, GLBot* body, const char* name, int district, int homeColumn, int homeRow,
                   int workColumn, int workRow, AIPopulation* registry, HumanList* const lists[kHumanLists]);
    explicit AIWorkingWoman(HumanList* const lists[kHumanLists] = nullptr);

    void startWork() override;
    void stopWork() override;
    void resetToWork() override;
    void resetHome() override;
    void endLeisure() override;

    static const Traits kTraits;

protected:
    bool openEnd() const override { return walkingToWork != 0; }
    void startWalk() override;
    void arrive() override { setState(goingHome ? STATE_RESTING : STATE_AT_WORK); }
    void goOnAfterFlight() override { headOn(); }
    void leaveRegistry() override;
    void updateOwnState(float dt) override;
    bool walkTick(float dt) override;

private:
    // Home once the working day is over, else back to work.
    void headOn();
    void atWorkState();
    void restingState();
    void leaveForWork();
    void eveningWalk();
    Place* homePlace() const { return cellPlace(district, homeColumn, homeRow); }
    Place* workPlace() const { return cellPlace(district, workColumn, workRow); }
};
