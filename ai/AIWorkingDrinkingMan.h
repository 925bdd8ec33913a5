// The worker who drinks: leaves home when the working day starts, stays at
// work until told to stop, then four times in five has a drink at his pub
// before he walks home.
#pragma once

#include "ai/AICivilianWorker.h"

class AIWorkingDrinkingMan : public AICivilianWorker {
public:
    enum { STATE_AT_WORK = AICivilianWorker::STATE_AT_WORK, STATE_AT_HOME = STATE_HOME };
    const StateTable& stateTable() const override { return kStateTable; }
    static const StateTable kStateTable;
    enum { DESTINATION_HOME = 0, DESTINATION_PUB = 1, DESTINATION_WORK = 2 };

    int destinationKind = DESTINATION_WORK;
    PubRecord* pub = nullptr;
    PubVisit seat;

    // At home (STATE_AT_HOME), registered as a worker.
    AIWorkingDrinkingMan(GLBsp* level, GLBot* body, const char* name, int district, int homeColumn, int homeRow,
                         int workColumn, int workRow, PubRecord* pub, AIPopulation* registry,
                         HumanList* const lists[kHumanLists]);
    explicit AIWorkingDrinkingMan(HumanList* const lists[kHumanLists] = nullptr);

    void resetToWork() override;
    void resetHome() override;
    void askToMove() override;

    static const Traits kTraits;

protected:
    void startWalk() override;
    void arrive() override;
    void goOnAfterFlight() override { headOn(); }
    void givePlacesBack() override { seat.giveBack(this); }
    void leaveRegistry() override;
    bool isVenueState(int s) const override { return s == STATE_PUB_SEAT; }
    void updateOwnState(float dt) override;
    void leavePubSeat() override { headOn(); }

private:
    // Home once the working day is over, else back to work.
    void headOn();
    void placeHim(Place* place, int newState);
    // Four times in five to his pub when it has a seat, else home.
    void leaveWork() override;
    void atHomeState();
};
