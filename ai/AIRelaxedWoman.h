// The woman at leisure: while her free time lasts she goes from a slot on her
// square to a place in the hall and back, as long as they have room, and walks
// home when it ends or nothing is free.
#pragma once

#include "ai/AICivilian.h"

class IndoorSpots;
class SpotGroup;

// Seconds by which the relaxed women's stays inside are staggered: each woman
// going in adds her own stay and waits for the whole sum.
extern float gIndoorWaitTotal;

class AIRelaxedWoman : public AICivilian {
public:
    enum { STATE_AT_HOME = STATE_HOME, STATE_INSIDE = 8, STATE_AT_SPOT = 10 };
    const StateTable& stateTable() const override { return kStateTable; }
    static const StateTable kStateTable;
    enum { DESTINATION_HOME = 0, DESTINATION_SPOT = 1, DESTINATION_HALL = 2 };

    int destinationKind = DESTINATION_HOME;
    int64_t nextGesture = 0;  // wall-clock seconds
    float indoorTimer = 0.0f;
    float indoorShare = 0.0f;
    SpotGroup* spotGroup = nullptr;
    float spotFacing[3] = {1, 0, 0};
    IndoorSpots* indoorSpots = nullptr;
    uint8_t goingOut = 0;
    uint8_t standPose = 1;
    uint8_t countedInside = 0;  // her share is in gIndoorWaitTotal

    // At home (STATE_AT_HOME), registered as a woman and as a pedestrian.
    AIRelaxedWoman(GLBsp* level, GLBot* body, const char* name, int district, int homeColumn, int homeRow,
                   SpotGroup* spotGroup, IndoorSpots* indoorSpots, AIPopulation* registry,
                   HumanList* const lists[kHumanLists]);
    explicit AIRelaxedWoman(HumanList* const lists[kHumanLists] = nullptr);

    void resetHome() override;
    void startLeisure() override;
    void endLeisure() override;

    // Off to a free slot of the square or place of the hall; false, holding
    // nothing there, when the venue has none with a place.
    bool goToSpotGroup();
    bool goToIndoorSpots();

    static const Traits kTraits;

protected:
    bool openEnd() const override { return destinationKind == DESTINATION_HALL; }
    void startWalk() override;
    void arrive() override;
    void goOnAfterFlight() override;
    void givePlacesBack() override;
    void leaveRegistry() override;
    bool isVenueState(int s) const override { return s == STATE_AT_SPOT; }
    void updateOwnState(float dt) override;

private:
    void goHome();
    void atHomeState();
    void insideState(float dt);
    void atSpotState();
    // Her share out of the total, never below 0; nothing when not counted.
    void leaveInside();
};
