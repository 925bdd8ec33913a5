// The street routine every civilian shares: walking a route, stepping round
// what stands in the way, stopping when refused, running from danger, giving
// way, dying. Each civilian class derives it and gives its own choices: the
// traits below, its lines, its destinations and its own states (home, work,
// venues, pubs, hiding in STATE_HIDING).
#pragma once

#include <cstdint>

#include "ai/AIHuman.h"

class AIPopulation;
class PubRecord;
struct PubSeat;

// A line in the speech row: the text after that many leading blanks.
struct CivilianLine {
    int blanks;
    const char* text;
};

// The three lines of a class, chosen by a roll of 1 to 100.
struct CivilianLines {
    CivilianLine (*blocked)(const AIHuman& self, int roll);
    CivilianLine (*thankYou)(int roll);
    CivilianLine (*panic)(int roll);
};

// The men's panic line: "Let me through!" or "Move!".
CivilianLine menPanicLine(int roll);
// The women's thank-you and panic lines.
CivilianLine womenThankYouLine(int roll);
CivilianLine womenPanicLine(int roll);

// A pub seat a civilian holds (reserved, walked to or sat on) and his stay on it.
struct PubVisit {
    PubRecord* pub = nullptr;  // the pub of the seat held; null: none
    float seatFacing[3] = {1, 0, 0};
    int seatIndex = -1;
    Place* seatPlace = nullptr;
    uint8_t gesturing = 0;
    uint8_t askedToLeave = 0;
    int64_t nextGesture = 0;  // wall-clock seconds

    bool holds() const { return pub != nullptr; }
    // Reserves the pub's next free seat for him. False, holding nothing, when
    // the pub answers with a seat that is not his (a full pub answers seat 0).
    bool reserve(PubRecord* pub, AIHuman* who);
    // Gives the seat back; holding none changes nothing.
    void giveBack(AIHuman* who);
};

class AICivilian : public AIHuman {
public:
    enum { STATE_HIDING = 8, STATE_PUB_SEAT = AIHuman::STATE_PUB_SEAT };
    const StateTable& stateTable() const override { return kStateTable; }
    static const StateTable kStateTable;
    enum { TORSO_RUN = 6, TORSO_GESTURE = 9, TORSO_ARMS_UP = 10, TORSO_INSIDE = 12 };

    // What a class does its own way.
    struct Traits {
        // Walk tick: side-steps chosen by the places left on the route, with
        // the open end (openEnd) at the last one; else the human walk tick.
        bool civilianWalkTick = false;
        // Flee tick: the player stops the runner as anybody does; else
        // runners ask for way and push the player.
        bool civilianFleeTick = false;
        // The district follows the position before every walk, detour and flee tick.
        bool tracksDistrict = false;
        // A flight starts with arms up (torso 10) two times in three.
        bool alarmedFlight = false;
        // Giving way starts its animation only when the legs play neither 0 nor 2.
        bool sparesStepAside = false;
        // Blocked while fleeing always ends in a new flight (no passing through).
        bool alwaysFleesAnew = false;
        CivilianLines lines = {};
    };

    int64_t clockNow = 0;   // wall-clock seconds
    int64_t waitUntil = 0;  // end of the current pause
    // End of giving way, apart from waitUntil so that a stay it interrupts goes on.
    int64_t stepAsideUntil = 0;
    // The state giving way broke into; a side-step broken into is finished afterwards.
    int gaveWayIn = 0;
    AIPopulation* registry = nullptr;

    AICivilian(const Traits& traits, HumanList* const lists[kHumanLists]);
    AICivilian(const Traits& traits, GLBsp* level, GLBot* body, const char* name, int district, int column, int row,
               HumanList* const lists[kHumanLists]);

    // The routine's states; every other state goes to updateOwnState.
    void update(Kob_Draxo* app, float dt) override;
    // In the walking states and the class's venue states: a flight from the shot.
    void onShotHeard(const M3tVectorf& position, AIHuman* shooter) override;
    void onAlarm(const M3tVectorf& position, AIHuman* shooter) override;
    void onThreatened(AIHuman* by) override;
    // A flight begun this frame is started before the walk's end is taken.
    void resyncWalk(int walkingSeconds) override;
    bool giveWay(AIHuman* asker) override;

    // Said only while no line shows and the player is within the hearing box.
    bool sayToPlayer(const char* text, int seconds);
    bool sayLine(const CivilianLine& line, int seconds);
    const Traits& traits() const { return traits_; }

    // Money by gDifficulty: a roll above 10, 30 or 50 gives (rand() % 6 + base) x 10.
    static int drawMoney(const int (&base)[3]);
    // Lines are written with their leading blanks.
    static void composeLine(const CivilianLine& line, char* out, int size);

protected:
    // ---- the class's choices ---------------------------------------------------
    // The open-end flag of the civilian walk tick.
    virtual bool openEnd() const { return false; }
    // Walk entry: hideAtRouteEnd and the open-end flag from the destination.
    virtual void startWalk() {}
    // The walk is done: the state of its destination.
    virtual void arrive() = 0;
    // A flight ended in the street out of the threat's reach.
    virtual void goOnAfterFlight() = 0;
    // Extra of the flight's entry.
    virtual void startFlight() {}
    // Gives back whatever seat or slot is held; nothing held changes nothing.
    virtual void givePlacesBack() {}
    virtual void leaveRegistry() {}
    // States whose occupant flees a shot besides the walking ones.
    virtual bool isVenueState(int) const { return false; }
    virtual void updateOwnState(float) {}
    // The walk tick of STATE_WALK; the routine's unless the class adds to it.
    virtual bool walkTick(float dt) { return walkStep(dt); }

    // ---- shared pieces --------------------------------------------------------
    void readClock();
    // Legs (and the torso with it where named) started only when not already playing.
    void playLegs(int index, Play play);
    void playTorso(int index, Play play);
    void playBoth(int index);
    // fleeFrom, fleeFromPosition (the player's for null), STATE_FLEE and no route.
    void fleeFromThreat(AIHuman* from, const M3tVectorf& where);

    // Standing inside, out of everybody's way.
    void goInside();
    // STATE_HIDING after a flight into a building: a stay of minimumStay +
    // rand() % spread whole seconds, then goOnAfterFlight, out in the street again.
    void hidingState(int minimumStay, int spread);
    // Put at once at the place (a time jump) in the new state, with no route left.
    void placeAt(Place* place, int newState);
    // The way to work from home, and back: the way reversed without the
    // workplace, home appended.
    void planWorkRoutes(Place* home, Place* work, PlaceRoute& toWork, PlaceRoute& back);
    // A seat of a pub, STATE_PUB_SEAT: a stay of minimumStay + rand() % spread
    // seconds, ended only between gestures; the seat given back, then
    // leavePubSeat. The barman away at entry: he leaves at once.
    void pubSeatState(PubVisit& visit, int minimumStay, int spread);
    virtual void leavePubSeat() {}

    bool isStepRefused(bool fleeing, bool asksWay, float x, float z) override;
    bool chooseSidestep(bool fleeing, bool firstSide) override;

private:
    Traits traits_;

    void walkState(float dt);
    // States 1 and 4: round the obstacle, then on with the walk or the flight.
    void sidestepState(float dt, bool fleeing);
    void blockedState(float dt);
    void fleeState(float dt);
    // States 2 and 5: a pause of whole seconds ended by a reading past its end.
    void standStill(int seconds);
    void waitStandingStill(float dt);
    void fleeBlockedState(float dt);
    void giveWayState();
    void finishSidestep();
    void dyingState();
    void obstacleIsThreat();
    void enterPubSeat(PubVisit& visit, int minimumStay, int spread);
    bool pubSeatWork(PubVisit& visit);
};
