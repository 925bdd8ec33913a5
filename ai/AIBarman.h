// A pub's barman: he stands behind his bar, keeps an attitude toward the
// player that kills, Draxo's visits and bribes turn, prices the pub's offer
// by it, runs the daily services against Draxo and walks between the counter,
// the waiting place, the seats and the player's section.
#pragma once
#include <cstdint>

#include "ai/AIHuman.h"

class AIPopulation;
class PubRecord;

// Prices in hundreds: a price is 100 x a whole number drawn from lo..hi.
struct BarmanPriceRange {
    int lo, hi;
};

// Written from gDifficulty by every barman's constructor.
extern BarmanPriceRange gBarmanFriendPistolPrice, gBarmanFriendRiflePrice;
extern BarmanPriceRange gBarmanNeutralPistolPrice, gBarmanNeutralRiflePrice;
extern BarmanPriceRange gBarmanNeutralBribe, gBarmanHostileBribe;
extern int gBarmanNeutralBribeChance, gBarmanHostileBribeChance;
extern int gBarmanFriendPistolAmmoPrice, gBarmanFriendRifleAmmoPrice;
extern int gBarmanPistolAmmoPrice, gBarmanRifleAmmoPrice;
extern int gBarmanServiceChance;
extern int gBarmanVisitsBeforeBetrayal;
void setBarmanTuning(int difficulty);

class AIBarman : public AIHuman {
public:
    enum { FRIEND = 0, NEUTRAL = 1, HOSTILE = 2, ANTAGONIST_FRIEND = 3 };
    const StateTable& stateTable() const override { return kStateTable; }
    static const StateTable kStateTable;
    enum {
        STATE_SERVE = 14,
        STATE_AT_PLAYER = 15,
        STATE_AWAY = 16,
        STATE_WAITING = 17,
    };
    enum { WALK_CUSTOMER = 0, WALK_WAITING = 1, WALK_PLAYER = 2, WALK_COUNTER = 3 };
    enum { TORSO_RUN = 6, TORSO_SERVE = 10 };

    uint8_t sellsWeapons = 0;
    int attitude = NEUTRAL;
    int previousAttitude = NEUTRAL;
    int playerVisitDay = 0, playerVisitHour = 0;
    int antagonistVisitDay = 0, antagonistVisitHour = 0;  // day 0: no visit yet
    uint8_t antagonistVisitTold = 0;
    uint8_t killWarningGiven = 0;
    uint8_t paidByAntagonist = 0;
    uint8_t knowsPlayer = 0;
    uint8_t callsAntagonist = 0;
    uint8_t callsPolice = 0;
    int walkMode = WALK_WAITING;
    AIPopulation* registry = nullptr;
    uint8_t pubOpen = 0;
    PubRecord* pub = nullptr;
    int barIndex = 0;
    float faceDirection[3] = {1, 0, 0};
    int64_t clockNow = 0, waitUntil = 0;

    // Lists and defaults only: for tests of the attitude rules without a pub.
    explicit AIBarman(HumanList* const lists[kHumanLists]);
    // Stands at the pub's counter, away (STATE_AWAY), his first attitude by
    // kind 0..3 and gDifficulty.
    AIBarman(GLBsp* level, GLBot* body, const char* name, int district, PubRecord* pub, AIPopulation* registry,
             HumanList* const lists[kHumanLists], int kind);
    ~AIBarman() override;

    // The attitude and the offer priced by it; the mirror follows.
    void setAttitude(int a, bool bribable, bool paidByDraxo);
    // setAttitude's two flags by name.
    static constexpr bool kBribable = true, kNotBribable = false;
    static constexpr bool kPaidByDraxo = true, kNotPaid = false;
    // One step less friendly; Draxo's friend stays. Turned hostile or worse
    // outside district 3 while its police live, he reports the player.
    void worsenAttitude();
    // One step friendlier; a friend stays.
    void improveAttitude();
    void acceptBribe();
    void notePlayerVisit();
    void countAntagonistVisit(int day, int hour);
    bool hasSomethingToTell() const;
    // The once-a-day friendly service; true when one was raised.
    bool rollService();

    // The talk (AIBarmanTalk.cpp). Called by the player at the bar: he comes
    // to the player's section, or answers from where he stands.
    void greetPlayer();
    // On reaching the player's section: trade, news or a warning by attitude;
    // sets the pub's talked flag, which shows the offer.
    void offerWeapons();
    // The friend's news, warning or small talk, the first that applies.
    void tellNews();
    // Draxo at the counter: the answer, the friend's phone call, the visit
    // counted toward betrayal.
    void onAntagonistVisit();

    // Walks behind the bar.
    void walkToOrder(uint8_t ask);
    void walkToWaitingPlace();
    void walkToCounter();
    void walkToCustomer();

    // The state machine (AIBarmanUpdate.cpp).
    void update(Kob_Draxo* app, float dt) override;
    void onShotHeard(const M3tVectorf& position, AIHuman* shooter) override;
    void onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) override;
    void startWork() override;
    void stopWork() override;
    void resetHome() override;

    static bool areAllAntagonistFriends(int district);

private:
    // Talk (AIBarmanTalk.cpp): lines centred in the speech rows, heard near the player.
    void meetPlayer();
    void reportPlayer();
    void greetAsHostile();
    void greetAsAntagonistFriend();
    void offerAsFriend();
    void offerAsNeutral();
    void offerAsHostile();
    bool visitUntold() const;
    bool tellAntagonistNews();
    bool tellTownNews();
    void smallTalk();
    void districtTalk();
    void phonePlayer();

    // The states (AIBarmanUpdate.cpp).
    void readClock();
    // The wall clock read; the wait ends that many seconds from now.
    void waitFor(int seconds);
    // The wall clock read; true once the wait's end is reached.
    bool waitReached();
    void play(int legs, int torso);
    void playFall(int index);
    void faceServingDirection();
    void noticeVisits();
    void greetAntagonist();
    void afterService(bool askCalled);
    // Leaving the player's section: no longer called, the offer taken down.
    void endTalk();
    void awayState();
    void walkState(float dt);
    // Stands, says the line and asks the one in the way to move; a wait of the seconds.
    void stopBlocked(const char* line, int seconds);
    bool blockedWaitOver(float dt);
    void blockedState(float dt);
    void fleeState(float dt);
    void fleeBlockedState(float dt);
    void giveWayState();
    void dyingState();
    void serveState();
    void atPlayerState();
    void waitingState();

    bool atWork() const;
    void setMirror(int a) const;
    void clearServices();
    void walkAlongBar(int target);
    // Out in front at the corner, the way back behind the bar starts at its door.
    void throughTheDoorFromTheCorner();
    void faceIndex(int index);
};
