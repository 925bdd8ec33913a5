// The working woman: walks to work when the working day starts, now and then
// gesturing on the way, stays inside until told to stop, walks home, and while
// her evening out lasts goes from one random building of her district to the
// next, resting in the last one until the morning.
#pragma once

#include "ai/AICivilianWorker.h"

class AIWorkingWoman : public AICivilianWorker {
public:
    enum { STATE_AT_WORK = AICivilianWorker::STATE_AT_WORK, STATE_RESTING = STATE_HOME };
    const StateTable& stateTable() const override { return kStateTable; }
    static const StateTable kStateTable;
    // Random buildings drawn for an evening walk before she walks home instead.
    static constexpr int kDestinationDraws = 32;

    uint8_t goingOut = 0;
    uint8_t goingHome = 0;  // the walk ends resting (STATE_RESTING), not at work
    uint8_t gesturing = 0;

    // At home (STATE_RESTING), registered as a worker and as a woman.
    AIWorkingWoman(GLBsp* level, GLBot* body, const char* name, int district, int homeColumn, int homeRow,
                   int workColumn, int workRow, AIPopulation* registry, HumanList* const lists[kHumanLists]);
    explicit AIWorkingWoman(HumanList* const lists[kHumanLists] = nullptr);

    void startWork() override;
    void resetToWork() override;
    void resetHome() override;
    void endLeisure() override;

    static const Traits kTraits;

protected:
    void startWalk() override;
    void arrive() override {
        if (goingHome)
            setState(STATE_RESTING, "home");
        else
            setState(STATE_AT_WORK, "at work");
    }
    void goOnAfterFlight() override { headOn(); }
    void leaveRegistry() override;
    void updateOwnState(float dt) override;
    bool walkTick(float dt) override;

private:
    // Home once the working day is over, else back to work.
    void headOn();
    // Home along the way back.
    void leaveWork() override;
    void restingState();
    void leaveForWork();
    void eveningWalk();
};
