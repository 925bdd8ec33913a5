// The pedestrian: lives in a building of his district and goes out on one
// outing after another, day and night: along his fixed route into another
// district and back, to a random building of his district, or for a drink at
// one of its three pubs, staying a few seconds inside wherever he arrives.
#pragma once

#include "ai/AICivilian.h"

class AIWalkingMan : public AICivilian {
public:
    enum { OUTING_FIXED_ROUTE = 0, OUTING_RANDOM_PLACE = 1, OUTING_PUB = 2, OUTING_HOME = 3, OUTING_AFTER_FLIGHT = 4 };
    const StateTable& stateTable() const override { return kStateTable; }
    static const StateTable kStateTable;
    static constexpr int kPubs = 3;

    int homeDistrict = 0;  // district follows his position while he walks
    int outingKind = OUTING_HOME;
    uint8_t givesWay = 0;
    uint8_t hasFixedRoute = 0;
    PlaceRoute routeOut;   // home building to the end building
    PlaceRoute routeBack;  // back: routeOut reversed, without the end building, home appended
    int endDistrict = 0, endColumn = 0, endRow = 0;
    int destinationColumn = 0, destinationRow = 0;
    PubRecord* pubs[kPubs] = {};
    int pubIndex = 0;
    int currentPub = 0;
    PubVisit seat;
    int64_t homeUntil = 0;  // wall-clock seconds: end of his stay inside

    // Placed at his home building, inside (STATE_HIDING), registered as a pedestrian.
    // pubs: the three pub records of his district (entries may be null).
    AIWalkingMan(GLBsp* level, GLBot* body, const char* name, int district, int column, int row, bool fixedRoute,
                 int endDistrict, int endColumn, int endRow, PubRecord* const pubs[kPubs], int pubIndex,
                 AIPopulation* registry, HumanList* const lists[kHumanLists]);
    explicit AIWalkingMan(HumanList* const lists[kHumanLists] = nullptr);

    void resetHome() override;
    void resyncWalk(int walkingSeconds) override;
    void askToMove() override;
    bool giveWay(AIHuman* asker) override;

    // Whether one of his district's pubs has a seat, his own first; currentPub names it.
    bool choosePub();
    // Reserves the seat and sets out for it; false (nothing changed) when the pub is full.
    bool goToPubSeat();
    void goToRandomPlace();
    void followFixedRoute();
    void goHome();
    // The choice after every stay inside and after a flight; always ends walking.
    void planNextOuting();

    static const Traits kTraits;

protected:
    void startWalk() override;
    void arrive() override;
    void goOnAfterFlight() override { planNextOuting(); }
    void startFlight() override { outingKind = OUTING_AFTER_FLIGHT; }
    void givePlacesBack() override { seat.giveBack(this); }
    void leaveRegistry() override;
    bool isVenueState(int s) const override { return s == STATE_PUB_SEAT; }
    void updateOwnState(float dt) override;
    void leavePubSeat() override { planNextOuting(); }

private:
    void insideState();
    Place* homePlace() const { return cellPlace(homeDistrict, homeColumn, homeRow); }
};
