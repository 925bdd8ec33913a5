/*
 * Turns what happens to a barman (visits, bribes, shots, Draxo's payments) into an attitude, and
 * that attitude into the pub's offer. The changes run through setAttitude, which prices the offer,
 * sets the tip about the player and copies the attitude into gBarmanAttitudes, where
 * areAllAntagonistFriends reads it. Prices and chances sit in globals shared by the barmen, so
 * setBarmanTuning must run before the first setAttitude. The walk methods queue places in route,
 * enter STATE_WALK and leave the purpose of the walk in walkMode. Once dead is set, setAttitude
 * and the work and shot handlers return without effect.
 */
#include "ai/AIBarman.h"

#include <cstring>
#include <iterator>

#include "ai/AIPopulation.h"
#include "core/Dice.h"
#include "core/M3tMath.h"
#include "platform/Random.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"
#include "town/WorldEvents.h"
#include "world/GLBot.h"

namespace {
constexpr StateName kBarmanStates[] = {
    {AIBarman::STATE_SERVE, "serve"},
    {AIBarman::STATE_AT_PLAYER, "at player"},
    {AIBarman::STATE_AWAY, "away"},
    {AIBarman::STATE_WAITING, "waiting"},
};
}  // namespace

// Chained to AIHuman's table, since a barman also enters the base states such as STATE_WALK and
// STATE_FLEE.
const StateTable AIBarman::kStateTable = {"AIBarman", kBarmanStates, int(std::size(kBarmanStates)),
                                          &AIHuman::kStateTable};

BarmanPriceRange gBarmanFriendPistolPrice, gBarmanFriendRiflePrice;
BarmanPriceRange gBarmanNeutralPistolPrice, gBarmanNeutralRiflePrice;
BarmanPriceRange gBarmanNeutralBribe, gBarmanHostileBribe;
int gBarmanNeutralBribeChance = 0, gBarmanHostileBribeChance = 0;
int gBarmanFriendPistolAmmoPrice = 0, gBarmanFriendRifleAmmoPrice = 0;
int gBarmanPistolAmmoPrice = 0, gBarmanRifleAmmoPrice = 0;
int gBarmanServiceChance = 0;
int gBarmanVisitsBeforeBetrayal = 2;

namespace {

// The members must keep this order, because the rows of kTuning are filled by position. Prices are
// in hundreds, chances in percent and ammo prices in plain money.
struct BarmanTuning {
    BarmanPriceRange friendPistol, friendRifle, neutralPistol, neutralRifle, neutralBribe, hostileBribe;
    int neutralBribeChance, hostileBribeChance;
    int friendPistolAmmo, friendRifleAmmo, pistolAmmo, rifleAmmo;
    int serviceChance;
};

constexpr BarmanTuning kTuning[3] = {
    {{5, 10}, {25, 35}, {15, 20}, {40, 55}, {2, 3}, {3, 5}, 100, 75, 10, 20, 20, 40, 70},
    {{10, 15}, {35, 45}, {20, 30}, {50, 65}, {3, 4}, {4, 6}, 95, 70, 20, 40, 40, 80, 50},
    {{12, 20}, {45, 55}, {25, 35}, {60, 90}, {4, 5}, {5, 7}, 90, 65, 40, 80, 80, 160, 30},
};

// First attitude by kind (rows) and difficulty (columns).
constexpr int kFirstAttitude[4][3] = {
    {AIBarman::FRIEND, AIBarman::FRIEND, AIBarman::NEUTRAL},
    {AIBarman::FRIEND, AIBarman::NEUTRAL, AIBarman::HOSTILE},
    {AIBarman::NEUTRAL, AIBarman::HOSTILE, AIBarman::ANTAGONIST_FRIEND},
    {AIBarman::HOSTILE, AIBarman::ANTAGONIST_FRIEND, AIBarman::ANTAGONIST_FRIEND},
};

// Both ends can be drawn: {5, 10} gives 500, 600 and so on up to 1000. hi must not be below lo, as
// hi == lo - 1 would make the divisor zero.
int price(const BarmanPriceRange& r) { return 100 * (r.lo + pf::rand() % (r.hi - r.lo + 1)); }

bool rollAtMost(int chance) { return roll100() <= chance; }

// Before 05:00 the day still counts as the previous one.
int countingDay() { return gHour < 5 ? gDay - 1 : gDay; }

// District 3 gives false here, and the range check also keeps a bad district from indexing
// gPolicemenAlive.
bool policeLive(int district) { return district >= 0 && district < 3 && gPolicemenAlive[district] > 0; }

}  // namespace

// Overwrites the globals for all barmen at once, but offers already priced keep their old numbers
// until the next setAttitude.
void setBarmanTuning(int difficulty) {
    const BarmanTuning& t = kTuning[difficultyColumn(difficulty)];
    gBarmanFriendPistolPrice = t.friendPistol;
    gBarmanFriendRiflePrice = t.friendRifle;
    gBarmanNeutralPistolPrice = t.neutralPistol;
    gBarmanNeutralRiflePrice = t.neutralRifle;
    gBarmanNeutralBribe = t.neutralBribe;
    gBarmanHostileBribe = t.hostileBribe;
    gBarmanNeutralBribeChance = t.neutralBribeChance;
    gBarmanHostileBribeChance = t.hostileBribeChance;
    gBarmanFriendPistolAmmoPrice = t.friendPistolAmmo;
    gBarmanFriendRifleAmmoPrice = t.friendRifleAmmo;
    gBarmanPistolAmmoPrice = t.pistolAmmo;
    gBarmanRifleAmmoPrice = t.rifleAmmo;
    gBarmanServiceChance = t.serviceChance;
    gBarmanVisitsBeforeBetrayal = 2;
}

AIBarman::AIBarman(HumanList* const lists[kHumanLists]) : AIHuman(lists) { isBarman = 1; }

AIBarman::AIBarman(GLBsp* lvl, GLBot* b, const char* n, int d, PubRecord* record, AIPopulation* population,
                   HumanList* const lists[kHumanLists], int kind)
    : AIHuman(lists) {
    pub = record;
    registry = population;
    level = lvl;
    body = b;
    // strncpy writes no terminator when it fills its limit, so the last byte is set by hand below.
    // A null n leaves the name as the base class made it.
    if (n) std::strncpy(name, n, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    district = d;
    isBarman = 1;
    // sellsWeapons has to be copied before setAttitude runs below, which gives a pub without
    // weapons -1 for both guns.
    if (pub) {
        sellsWeapons = pub->sellsWeapons;
        barIndex = pub->barmanWaitingSpot;
        faceIndex(barIndex);
    }
    heading.set(1, 0, 0);
    velocity.set(1, 0, 0);
    health = 100;
    Place* counter = pub ? pub->counterPlace : nullptr;
    position.set(counter ? counter->x : 0.0f, kStandingHeight, counter ? counter->z : 0.0f);
    standBodyAtPosition();
    waypoint = position;
    currentPlace = previousPlace = counter;
    if (registry) registry->addBarman(this);
    // Either nothing or 200, 300 or 400.
    money = roll100() >= 31 ? 100 * (2 + pf::rand() % 3) : 0;
    playerBox = 25.0f;
    personalBox = 10.0f;
    runSpeed = 200.0f;
    resumeState(STATE_AWAY);

    // Must come before setAttitude, which draws the first prices and the bribe chance from these
    // globals.
    setBarmanTuning(gDifficulty);
    // Clamped to the four rows of kFirstAttitude. Kind 1 in the middle column, for example, starts
    // NEUTRAL.
    const int k = kind < 0 ? 0 : kind > 3 ? 3 : kind;
    setAttitude(kFirstAttitude[k][difficultyColumn(gDifficulty)], kBribable, kNotPaid);
    // setAttitude has just stored the default NEUTRAL as the previous attitude. Left so, a barman
    // who starts hostile would greet the player as if he had recently turned against him.
    previousAttitude = attitude;
    // Has to follow setAttitude, which writes this flag itself. A kind 3 barman who starts HOSTILE
    // keeps it set this way, and acceptBribe then warns that Draxo may be coming.
    callsAntagonist = kind == 3;
}

AIBarman::~AIBarman() = default;

// ---- attitude -------------------------------------------------------------------------

void AIBarman::setMirror(int a) const {
    // The table has four districts of three pubs, so a barman without a pub or with an index
    // outside it leaves no entry.
    if (district < 0 || district > 3 || !pub || pub->pubIndex < 0 || pub->pubIndex > 2) return;
    gBarmanAttitudes[district][pub->pubIndex] = a;
}

// Reads the mirror, not the barmen, so it sees a change as soon as setAttitude has returned. One
// entry of another attitude is enough for false.
bool AIBarman::areAllAntagonistFriends(int district) {
    if (district < 0 || district > 3) return false;
    for (int p = 0; p < 3; ++p)
        if (gBarmanAttitudes[district][p] != ANTAGONIST_FRIEND) return false;
    return true;
}

void AIBarman::clearServices() {
    if (!pub) return;
    pub->keepHimService = pub->badDrinkService = 0;
    pub->offer.hireOffered = pub->offer.showdownOffered = 0;
}

// Also does its full work when a equals the current attitude: the prices are drawn again, a
// friend's stock grows again and previousAttitude becomes equal to attitude.
void AIBarman::setAttitude(int a, bool bribable, bool paidByDraxo) {
    // A dead barman stays entered as Draxo's friend, his pub closed.
    if (dead || a < FRIEND || a > ANTAGONIST_FRIEND) return;
    // The greetings in the talk code compare this with attitude to notice a fresh change, and set
    // the two equal once the line has been said.
    previousAttitude = attitude;
    attitude = a;
    paidByAntagonist = paidByDraxo;
    // callsPolice is cleared only on turning friendly or neutral; the other two leave it. Callers
    // that want the police called therefore set it after this method, not before.
    if (a == FRIEND || a == NEUTRAL) callsAntagonist = callsPolice = 0;
    if (a == HOSTILE) callsAntagonist = 0;
    if (a == ANTAGONIST_FRIEND) callsAntagonist = 1;
    setMirror(a);
    if (!pub) return;

    PubOffer& o = pub->offer;
    o.attitude = a;
    // The time of the last visit noted by notePlayerVisit goes into the tip, so a barman who turns
    // later can still pass on when the player was here.
    const int visitDay = playerVisitDay, visitHour = playerVisitHour;
    switch (a) {
        case FRIEND:
            // Adds at least one clip and at most gPistolStockFactor clips. The factor must not be
            // zero, being a divisor.
            pub->pistolAmmoStock += (1 + pf::rand() % gPistolStockFactor) * gPistolClipSize;
            pub->rifleAmmoStock += (1 + pf::rand() % gRifleStockFactor) * gRifleClipSize;
            // -1 marks something as not on offer. greetAsHostile's caller and offerAsHostile test
            // the bribe price for it.
            o.bribePrice = -1;
            o.gunPrice = sellsWeapons ? price(gBarmanFriendPistolPrice) : -1;
            o.riflePrice = sellsWeapons ? price(gBarmanFriendRiflePrice) : -1;
            o.pistolAmmoPrice = gBarmanFriendPistolAmmoPrice;
            o.rifleAmmoPrice = gBarmanFriendRifleAmmoPrice;
            // Copied after the stock has grown, otherwise the offer would show the amount from
            // before the delivery.
            o.pistolAmmoShown = pub->pistolAmmoStock;
            o.rifleAmmoShown = pub->rifleAmmoStock;
            pub->setAntagonistTip(1, 0, 0);
            pub->tipValid = 0;
            // rollService is also false when the day has been rolled already, so becoming a friend
            // again on the same day takes down services raised earlier.
            if (!rollService()) clearServices();
            break;
        case NEUTRAL:
            // A weapon seller in district 0 names a bribe whatever bribable and the chance say.
            // Elsewhere both must allow it, and with bribable false no dice are rolled.
            if (district == 0 && sellsWeapons)
                o.bribePrice = price(gBarmanNeutralBribe);
            else
                o.bribePrice = bribable && rollAtMost(gBarmanNeutralBribeChance) ? price(gBarmanNeutralBribe) : -1;
            o.gunPrice = sellsWeapons ? price(gBarmanNeutralPistolPrice) : -1;
            o.riflePrice = sellsWeapons ? price(gBarmanNeutralRiflePrice) : -1;
            o.pistolAmmoPrice = gBarmanPistolAmmoPrice;
            o.rifleAmmoPrice = gBarmanRifleAmmoPrice;
            o.pistolAmmoShown = pub->pistolAmmoStock;
            o.rifleAmmoShown = pub->rifleAmmoStock;
            pub->setAntagonistTip(1, visitDay, visitHour);
            pub->tipValid = pub->rifleAmmoStock > 0;
            pub->keepHimService = 0;
            break;
        case HOSTILE:
            pub->rifleAmmoStock += (1 + pf::rand() % gRifleStockFactor) * gRifleClipSize;
            o.bribePrice = bribable && rollAtMost(gBarmanHostileBribeChance) ? price(gBarmanHostileBribe) : -1;
            o.gunPrice = o.riflePrice = -1;
            o.pistolAmmoShown = o.rifleAmmoShown = 0;
            o.pistolAmmoPrice = 2 * gBarmanPistolAmmoPrice;
            o.rifleAmmoPrice = 2 * gBarmanRifleAmmoPrice;
            // The first argument matches the attitude's number (1 neutral, 2 hostile, 3 Draxo's
            // friend), which is why notePlayerVisit can pass attitude directly.
            pub->setAntagonistTip(2, visitDay, visitHour);
            pub->tipValid = pub->rifleAmmoStock > 0;
            pub->keepHimService = 0;
            break;
        default:
            o.bribePrice = o.gunPrice = o.riflePrice = -1;
            o.pistolAmmoShown = o.rifleAmmoShown = 0;
            o.pistolAmmoPrice = 2 * gBarmanPistolAmmoPrice;
            o.rifleAmmoPrice = 2 * gBarmanRifleAmmoPrice;
            pub->setAntagonistTip(3, visitDay, visitHour);
            pub->tipValid = pub->rifleAmmoStock != 0;
            pub->keepHimService = 0;
            break;
    }
}

void AIBarman::worsenAttitude() {
    if (dead || attitude == ANTAGONIST_FRIEND) return;
    // The first step down asks for no bribe, except from a weapon seller in district 0, whom
    // setAttitude gives a price anyway.
    if (attitude == FRIEND) {
        setAttitude(NEUTRAL, kNotBribable, kNotPaid);
        return;
    }
    // Relies on the enum running from friendly to hostile: NEUTRAL 1 becomes HOSTILE 2, and
    // HOSTILE becomes ANTAGONIST_FRIEND 3.
    setAttitude(attitude + 1, kBribable, kNotPaid);
    if (district != 3 && policeLive(district)) callsPolice = 1;
}

void AIBarman::improveAttitude() {
    if (dead || attitude == FRIEND) return;
    setAttitude(attitude - 1, kBribable, kNotPaid);
}

// One bribe buys one step, so a hostile barman must be paid twice to become a friend. Draxo's
// friend takes nothing and the call has no effect.
void AIBarman::acceptBribe() {
    if (dead) return;
    if (attitude == NEUTRAL) {
        setAttitude(FRIEND, kBribable, kNotPaid);
        sayCentred("Now I like you a little bit more... my friend.", 3);
    } else if (attitude == HOSTILE) {
        // Both flags are read before setAttitude, because turning NEUTRAL clears them and the
        // warning about who is coming would be lost.
        const bool calledDraxo = callsAntagonist && !gAntagonistDead;
        const bool calledPolice = callsPolice;
        setAttitude(NEUTRAL, kBribable, kNotPaid);
        if (calledDraxo)
            sayCentred("That's better...  Now you better leave,", "Draxo might be on his way here.", 6);
        else if (calledPolice)
            sayCentred("That's better...  Now you better leave,", "Police might be on their way here.", 6);
        else
            sayCentred("That's better...", 3);
    }
}

void AIBarman::notePlayerVisit() {
    if (dead) return;
    playerVisitDay = gDay;
    playerVisitHour = gHour;
    if (!pub) return;
    pub->playerVisitNoted = 1;
    // A friend leaves no tip. For the others it is refreshed at each visit with the present time.
    if (attitude != FRIEND) pub->setAntagonistTip(attitude, gDay, gHour);
    // This is the actual call to Draxo, raised at the player's position; the greeting merely talks
    // about it.
    if (attitude == ANTAGONIST_FRIEND && callsAntagonist && !gAntagonistDead)
        raiseEvent(district, pub->pubIndex, 1, gPlayerPos.x, gPlayerPos.y, gPlayerPos.z);
}

void AIBarman::countAntagonistVisit(int day, int hour) {
    if (dead) return;
    // A new visit is news again.
    antagonistVisitDay = day;
    antagonistVisitHour = hour;
    antagonistVisitTold = 0;
    // The count lives in the pub record and is not raised here. With the limit at 2, the second
    // counted visit turns him.
    if (!pub || pub->antagonistVisitCounter < gBarmanVisitsBeforeBetrayal) return;
    // Reset before the attitude is looked at, so a friend's count also starts over, though his
    // attitude holds.
    pub->antagonistVisitCounter = 0;
    if (attitude == NEUTRAL) {
        setAttitude(HOSTILE, kBribable, kPaidByDraxo);
        postNews(8, district);
    } else if (attitude == HOSTILE) {
        setAttitude(ANTAGONIST_FRIEND, kNotBribable, kPaidByDraxo);
        // setAttitude has just updated the mirror, so this check includes the barman who turned
        // now.
        if (areAllAntagonistFriends(district)) postNews(5, district);
    }
}

bool AIBarman::rollService() {
    if (!pub || dead) return false;
    if (pub->serviceDayStamp >= countingDay()) return false;
    // Stamped before the dice and the checks below, so a failed roll or a barman who has not met
    // the player still uses up the day.
    pub->serviceDayStamp = countingDay();
    // With a service chance of 70, rolls below 30 fail.
    if (roll100() < 100 - gBarmanServiceChance) return false;
    if (gAntagonistDead || gPlayerDead || !knowsPlayer) return false;
    switch (district) {
        case 0:
            pub->badDrinkService = 1;
            return true;
        case 1:
            pub->keepHimService = 1;
            return true;
        case 2:
            pub->offer.showdownOffered = 1;
            return true;
        case 3:
            if (pub->skinheadsHired) return false;
            pub->offer.hireOffered = 1;
            return true;
        default:
            return false;
    }
}

// Tells greetPlayer whether to promise news before walking over, so its conditions have to follow
// those of offerAsFriend and tellNews. Level 9 stands for no town news.
bool AIBarman::hasSomethingToTell() const {
    const bool draxoLives = !gAntagonistDead;
    if (draxoLives && !knowsPlayer) return true;
    if (draxoLives && pub && (pub->offer.hireOffered || pub->offer.showdownOffered)) return true;
    if (draxoLives && antagonistVisitDay != 0 && !antagonistVisitTold) return true;
    if (gNewsLevel != 9) return true;
    return district >= 0 && district < 4 && gPlayerKills[district] >= 2 && !killWarningGiven;
}

// ---- slots -------------------------------------------------------------------------------

bool AIBarman::atWork() const {
    return state == STATE_WALK || state == STATE_BLOCKED || state == STATE_SERVE || state == STATE_AT_PLAYER ||
           state == STATE_WAITING;
}

void AIBarman::onShotHeard(const M3tVectorf&, AIHuman* shooter) {
    if (dead || !atWork()) return;
    const bool playerNear = isWithinBox(gPlayerPos, 500.0f);
    // A null shooter means the player. A friend scolds him and stays at work, while a shot by
    // someone else drives even a friend out.
    if (!shooter && attitude == FRIEND) {
        if (playerNear) sayCentred("Don't shoot in or near my pub!", 3);
        return;
    }
    if (playerNear) sayCentred(roll100() <= 50 ? "What the hell is going on here?" : "I'm outta here!", 3);
    endTalk();
    route.clear();
    setState(STATE_FLEE, "a shot at the pub");
}

void AIBarman::onHit(const M3tVectorf& shooterPosition, bool isPistol, AIHuman* shooter) {
    if (dead) return;
    if (!shooter) {
        // Read before setAttitude changes it. A friend turns hostile and runs; anyone else goes
        // straight over to Draxo.
        const bool wasFriend = attitude == FRIEND;
        if (wasFriend) {
            sayCentred("Aaargh!   I thought you were my friend!", 3);
            endTalk();
            route.clear();
            setState(STATE_FLEE, "shot at by a friend");
            setAttitude(HOSTILE, kNotBribable, kNotPaid);
        } else {
            sayCentred("What a crazy f****r!   I'm hit!", 3);
            setAttitude(ANTAGONIST_FRIEND, kBribable, kNotPaid);
        }
        // Set after setAttitude, and together with the report below, so his later greetings also
        // threaten with the police.
        if (district != 3 && policeLive(district)) callsPolice = 1;
        reportToPolice(district, nullptr, position.x, position.y, position.z, 0);
    } else {
        sayCentred("Aaaargh!   I'm hit!", 3);
    }
    const int damage = damageForDistance(groundDistanceSquared(position, shooterPosition), isPistol);
    health -= damage;
    if (health <= 0) {
        if (!isPistol && damage >= 100) badlyHurt = 1;
        sayCentred("Aaaaarrrgh!", 2);
        fleeFrom = shooter;
        fleeFromPosition = shooterPosition;
        endTalk();
        setState(STATE_DYING, "killed");
        // Set last, since setAttitude above refuses a dead barman and the killing shot must still
        // change his attitude.
        dead = 1;
    } else if (!isPistol && damage >= 85 && state != STATE_GIVE_WAY) {
        sayToPlayer("", 3);
        fleeFrom = shooter;
        fleeFromPosition = shooterPosition;
        setState(STATE_GIVE_WAY, "wounded");
    }
}

void AIBarman::startWork() {
    if (dead) return;
    pubOpen = 1;
    if (pub && !pub->barmanPresent) pub->barmanBack();
    if (attitude == FRIEND && !rollService()) clearServices();
}

void AIBarman::stopWork() {
    if (dead) return;
    pubOpen = 0;
}

void AIBarman::resetHome() {
    if (dead) return;
    // During the showdown the pub's open flag is left as it was, though the barman is still put
    // back.
    if (!gShowdownStarted) pubOpen = 0;
    endTalk();
    setState(STATE_AWAY, "the pub closes");
    Place* counter = pub ? pub->counterPlace : nullptr;
    if (counter) moveTo(counter->x, counter->z);
    needsWaypoint = 1;
    // Later walks start from currentPlace, so it must match the spot he was just moved to.
    currentPlace = previousPlace = counter;
    route.clear();
}

// ---- walks behind the bar ---------------------------------------------------------------

void AIBarman::faceIndex(int index) {
    // Target -1, the corner out in front, has no facing, so he keeps the one he had.
    if (!pub || index < 0 || index >= kPubBarPlaceCount) return;
    for (int k = 0; k < 3; ++k) faceDirection[k] = pub->barFacings[index][k];
}

void AIBarman::walkAlongBar(int target) {
    if (!pub) return;
    // From the bar place he last reached: a walk broken off (a flight) left
    // barIndex at its goal.
    const int from = pub->barPlaceReached(currentPlace, barIndex);
    // Only the places after his own are queued: from 3 to 1 gives 2, 1. Target -1 runs down to 0
    // and then adds the door and the corner.
    if (target < from) {
        for (int i = from - 1; i >= target && i >= 0; --i)
            if (i < kPubBarPlaceCount) route.push_back(pub->barPlaces[i]);
        if (target == -1) {
            route.push_back(pub->doorPlace);
            route.push_back(pub->cornerPlace);
        }
    } else {
        // Coming in from the corner, the door goes first: to place 2 that makes door, 0, 1, 2.
        // With target equal to from nothing is queued, yet the walk state is still entered.
        if (target >= 0) throughTheDoorFromTheCorner();
        for (int i = from + 1; i <= target && i < kPubBarPlaceCount; ++i) route.push_back(pub->barPlaces[i]);
    }
    barIndex = target;
    setState(STATE_WALK, "to his place at the bar");
}

void AIBarman::walkToOrder(uint8_t ask) {
    if (!pub) return;
    const int target = pub->servingSection(ask);
    // -1 is still a valid goal, the corner; anything lower means there is no section to serve, so
    // the call is dropped and he stays.
    if (target < -1) {
        step = STEP_RUN;
        pub->barmanCalled = 0;
        return;
    }
    walkAlongBar(target);
    walkMode = WALK_PLAYER;
}

void AIBarman::walkToWaitingPlace() {
    if (!pub) return;
    walkAlongBar(pub->barmanWaitingSpot);
    walkMode = WALK_WAITING;
}

void AIBarman::throughTheDoorFromTheCorner() {
    if (pub && currentPlace && currentPlace == pub->cornerPlace) route.push_back(pub->doorPlace);
}

void AIBarman::walkToCounter() {
    if (!pub) return;
    throughTheDoorFromTheCorner();
    // Passes the remaining bar places in rising order, as the counter lies beyond the last one.
    // barIndex is not changed here.
    for (int i = pub->barPlaceReached(currentPlace, barIndex) + 1; i < kPubBarPlaceCount; ++i)
        if (i >= 0) route.push_back(pub->barPlaces[i]);
    route.push_back(pub->counterPlace);
    setState(STATE_WALK, "back to the counter");
    walkMode = WALK_COUNTER;
}

void AIBarman::walkToCustomer() {
    if (!pub) return;
    const int seat = pub->firstOccupiedSeat();
    // With nobody seated he starts no walk and his state and walkMode stay as they were.
    if (seat < 0) return;
    walkAlongBar(seat);
    faceIndex(seat);
    walkMode = WALK_CUSTOMER;
}
