/*
 * Decides where one hunter goes between fights and keeps what that needs: remembered sightings,
 * pub seats, ammunition, skill and frustration. chooseNextMove asks planNextSearch for a goal, a
 * random pub or a remembered sighting, and the route planners turn it into a list of places before
 * the state changes. When several hours pass at once, simulateHours makes similar choices without
 * walking. The thresholds come from the global gDraxoTuning, written in the constructor. A seat
 * and a pub visit are held as index pairs where -1 means none, and settleHeldPlaces must follow a
 * change of state that may abandon them.
 */
#include "ai/AIDraxo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ai/AIPoliceman.h"
#include "ai/AIPopulation.h"
#include "core/Dice.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGraph.h"
#include "town/WorldEvents.h"
#include "world/GLBot.h"

namespace {
constexpr StateName kDraxoStates[] = {
    {AIDraxo::STATE_PUB, "pub"},
    {AIDraxo::STATE_CHASE, "chase"},
    {AIDraxo::STATE_RUN_SIDESTEP, "run sidestep"},
    {AIDraxo::STATE_WALK_SIDESTEP, "walk sidestep"},
    {AIDraxo::STATE_RUN_ROUTE, "run route"},
    {AIDraxo::STATE_LOST, "lost"},
    {AIDraxo::STATE_ATTACK, "attack"},
    {AIDraxo::STATE_WALK_HOME, "walk home"},
    {AIDraxo::STATE_WALK_TO_FALLEN, "walk to fallen"},
    {AIDraxo::STATE_VICTORY, "victory"},
    {AIDraxo::STATE_WALK_ROUTE, "walk route"},
    {AIDraxo::STATE_COVER, "cover"},
};
}  // namespace

const StateTable AIDraxo::kStateTable = {"AIDraxo", kDraxoStates, int(std::size(kDraxoStates)),
                                         &AIHuntingHuman::kStateTable};

const char* AIDraxo::moveModeName(int mode) {
    static const char* const kNames[] = {"pub", "investigate", "home", "cover", "retreat", "escape"};
    return mode >= 0 && mode < int(std::size(kNames)) ? kNames[mode] : "?";
}

DraxoTuning gDraxoTuning = {};

namespace {

bool isOlder(int day, int hour, int thanDay, int thanHour) {
    return day < thanDay || (day == thanDay && hour < thanHour);
}
bool isOlder(const SightingRecord& a, const SightingRecord& b) { return isOlder(a.day, a.hour, b.day, b.hour); }

constexpr float kRoomHeight = 30.0f;
constexpr int kPubRedraws = 8;
constexpr float kPoliceNearHome = 3000.0f;
constexpr float kVictimSearch = 10000.0f;

void append(PlaceRoute& to, const PlaceRoute& more) { to.insert(to.end(), more.begin(), more.end()); }

// A home route run backwards: from the gate's side into the house room.
void reversedHomeRoute(const PlaceRoute& homeRoute, Place* houseRoom, PlaceRoute& into) {
    // The home route's last place is dropped and the house room closes the way back: X, Y, gate
    // becomes Y, X, house room.
    PlaceRoute r(homeRoute.begin(), homeRoute.end());
    if (!r.empty()) r.pop_back();
    std::reverse(r.begin(), r.end());
    append(into, r);
    into.push_back(houseRoom);
}

}  // namespace

int AIDraxo::roll() { return roll100(); }

// Draws whole tenths with both ends included, so tenths(20, 40) gives 2.0 to 4.0. hi must not be
// below lo: at lo - 1 the remainder would be taken by zero.
float AIDraxo::tenths(int lo, int hi) { return float(pf::rand() % (hi - lo + 1) + lo) / 10.0f; }

// Fills the shared table from three columns: 0 is easy, 1 normal, anything else hard. currentSight
// is not written here, so the caller has to set it afterwards: setDaylight recognises it only as
// an exact copy of one of the four sight ranges.
void writeDraxoTuning(int difficulty) {
    const int d = difficultyColumn(difficulty);
    const auto pick = [d](auto easy, auto normal, auto hard) { return d == 0 ? easy : d == 1 ? normal : hard; };
    DraxoTuning& t = gDraxoTuning;
    t.closeShotIntervalMax = pick(15, 12, 8);
    t.closeShotIntervalMin = pick(11, 7, 5);
    t.farShotIntervalMax = pick(28, 25, 22);
    t.farShotIntervalMin = pick(21, 18, 15);
    t.sightDayCalm = pick(3000.0f, 4000.0f, 5000.0f);
    t.sightDayAlert = pick(10000.0f, 12000.0f, 14000.0f);
    t.sightNightCalm = pick(1500.0f, 2000.0f, 2500.0f);
    t.sightNightAlert = pick(2000.0f, 3500.0f, 5000.0f);
    t.chaseSidestepMin = pick(15, 5, 4);
    t.chaseSidestepMax = pick(30, 15, 12);
    t.attackSidestepMin = pick(10, 7, 5);
    t.attackSidestepMax = pick(25, 11, 9);
    t.standoffFirstMin = pick(30, 20, 10);
    t.standoffFirstMax = pick(50, 40, 30);
    t.standoffMin = pick(25, 15, 12);
    t.standoffMax = pick(40, 30, 30);
    t.maxHealth = pick(300, 450, 600);
    t.evadeHealth = pick(100, 150, 100);
    t.evadeHealthFloor = pick(50, 80, 70);
    // Health needed for a hunt. It must not exceed maxHealth, and huntSkill must stay below
    // maxSkill, or isReadyToHunt could never succeed: on normal, 350 of 450 and 80 of 120.
    t.huntHealth = pick(200, 350, 500);
    t.pubWeightSides = pick(3.5f, 7.0f, 10.0f);
    t.pubWeightHome = pick(1.5f, 2.5f, 3.5f);
    t.shotPenalty = pick(25, 15, 10);
    t.accuracy = 100;
    t.frustrationRate = pick(1.5f, 1.0f, 0.8f);
    t.frustrationRateRise = pick(0.1f, 0.1f, 0.7f);
    t.frustrationLimit = 100.0f;
    t.routeRunSpeed = pick(260.0f, 280.0f, 300.0f);
    t.lowAmmo = 5;
    t.stayChance = 75;
    t.roundsPerPurchase = 5;
    t.huntSkill = pick(70, 80, 100);
    t.maxSkill = pick(100, 120, 140);
    t.skillStep = pick(3, 5, 7);
    t.minSkill = pick(40, 30, 20);
    t.searchChance = pick(85, 95, 100);
    t.closeRange = pick(300.0f, 400.0f, 500.0f);
}

// ---- construction ----------------------------------------------------------------

AIDraxo::AIDraxo() = default;

AIDraxo::AIDraxo(GLBsp* lvl, GLBot* b, const char* n, int d, int column, int row, int startIndex, GLEmitter* flash,
                 AIPopulation* reg, HumanList* const lists[kHumanLists],
                 PubRecord* const pubTable[kDistrictCount][kPubsPerDistrict])
    : AIHuntingHuman(lvl, b, n, d, column, row, flash, reg, lists) {
    registry = reg;
    writeDraxoTuning(gDifficulty);
    const DraxoTuning& t = gDraxoTuning;
    searchDepth = 3 + 2 * difficultyColumn(gDifficulty);
    skill = t.maxSkill;

    const int house = std::clamp(startIndex, 0, kAntagonistHouses - 1);
    houseRoom = gAntagonistStartPlaces[house][roll() >= 50 ? 1 : 0];
    if (houseRoom) {
        houseRoomPosition.set(houseRoom->x, kRoomHeight, houseRoom->z);
        moveTo(houseRoom->x, houseRoom->z);
        position.y = kRoomHeight;
    }

    gDraxoTuning.currentSight = t.sightDayCalm;
    state = STATE_HOME;
    step = STEP_ENTER;
    health = t.maxHealth;
    if (registry) registry->addHunter(this);
    baseRunSpeed = t.routeRunSpeed;
    frustrationRate = t.frustrationRate;
    active = houseRoom || !unplaced ? 1 : 0;  // with nowhere to stand he stays inactive
    hideAtFleeEnd = 0;

    standoffTimer = standoffDelay = tenths(t.standoffFirstMin, t.standoffFirstMax);
    sidestepDelay = tenths(t.standoffFirstMin, t.standoffFirstMax);
    sidestepTimer = 0.0f;

    for (SightingRecord& s : sightings) s = SightingRecord();
    for (int i = 0; i < kDistrictCount; ++i)
        for (int j = 0; j < kPubsPerDistrict; ++j) {
            pubs[i][j] = pubTable ? pubTable[i][j] : nullptr;
            pubPreferred[i][j] = 1;
        }

    // Two ways out of the house room are planned once and kept: A runs over the crossing to
    // gGates21[6], B to gGates23[8]. planRouteToPlace starts trips from home with them, and
    // reversedHomeRoute turns them round for the return.
    if (houseRoom) {
        Place* crossing = cellPlace(2, 5, 6, kPlaceCrossingNorth);
        if (crossing) {
            findRouteInto(houseRoom, crossing, homeRouteA);
            PlaceRoute rest;
            findRouteInto(crossing, gGates21[6], rest);
            append(homeRouteA, rest);
        }
        findRouteInto(houseRoom, gGates23[8], homeRouteB);
    }

    rounds = 0;
    money = (pf::rand() % 51 + 50) * 10;
    previousPlace = cellPlace(d, column, row, kPlaceBuilding);
}

// ---- slots -----------------------------------------------------------------------

void AIDraxo::skipDays(int days) {
    if (dead) return;
    placeAtHome();
    health = gDraxoTuning.maxHealth;
    simulateHours(days * 24);
}

void AIDraxo::onHoursPassed(int n) {
    if (dead || n <= 0) return;
    const DraxoTuning& t = gDraxoTuning;
    if (health < t.maxHealth) health = std::min(t.maxHealth, health + n * gHunterHealPerHour);
    if (n > 1) {
        // simulateHours does its own sums of skill and frustration, so falling through to the code
        // below would count an hour twice.
        simulateHours(n);
        return;
    }
    if (state == STATE_HOME)
        skill = std::min(t.maxSkill, skill + t.skillStep);
    else
        skill = std::max(0, skill - t.skillStep);
    frustration += frustrationRate;
    if (frustration < t.frustrationLimit) return;
    speakOneOf(roll(),
               {{6, "I'm getting mad for not finding him yet."},
                {5, "One more minute I don't see him and I'll kill someone!"},
                {5, "I can't stand it! Still no sign of target!"}},
               3);
    if ((state == STATE_PUB || state == STATE_WALK_ROUTE || state == STATE_WALK_HOME) && pickVictim()) {
        setState(STATE_ATTACK, "picked a victim out of anger");
        // Called after setState, since settleHeldPlaces judges by the new state whether the pub
        // visit and the seat are given up.
        settleHeldPlaces();
    }
}

void AIDraxo::setDaylight(bool day) {
    // The population tells one hunter; the shared hunters' range switches with his own.
    AIHuntingHuman::setDaylight(day);
    DraxoTuning& t = gDraxoTuning;
    // Exact float comparison works because currentSight is a plain copy of a table value.
    // Switching by match keeps calm calm and alert alert: on normal, 2000 at night becomes 4000 by
    // day and 3500 becomes 12000. A value that matches neither stays as it is.
    if (day) {
        if (t.currentSight == t.sightNightCalm)
            t.currentSight = t.sightDayCalm;
        else if (t.currentSight == t.sightNightAlert)
            t.currentSight = t.sightDayAlert;
    } else {
        if (t.currentSight == t.sightDayCalm)
            t.currentSight = t.sightNightCalm;
        else if (t.currentSight == t.sightDayAlert)
            t.currentSight = t.sightNightAlert;
    }
}

int AIDraxo::takeWeapon() {
    const int weapon = rifleOnBody ? 2 : 0;
    rifleOnBody = 0;
    return weapon;
}

// ---- speech, sight, skill and ammunition ----------------------------------------------

bool AIDraxo::sayToPlayer(const char* text, int seconds, bool force) {
    if (!force && !isWithinBox(gPlayerPos, kHearing)) return false;
    say(text, seconds);
    gSpeakerKind = 1;
    return true;
}

bool AIDraxo::speak(int blanks, const char* text, int seconds, bool force) {
    char line[kHudLineLength + 1];
    // Blanks are clamped to the line length, so at least one byte is left for the terminator;
    // snprintf cuts a text too long for the rest of the row.
    const int pad = std::clamp(blanks, 0, kHudLineLength);
    std::memset(line, ' ', size_t(pad));
    std::snprintf(line + pad, sizeof line - size_t(pad), "%s", text);
    return sayToPlayer(line, seconds, force);
}

void AIDraxo::speakOneOf(int r, const Line (&lines)[3], int seconds, bool force) {
    const Line& l = lines[r < 30 ? 0 : r < 60 ? 1 : 2];
    speak(l.blanks, l.text, seconds, force);
}

void AIDraxo::chooseSightRange(bool alert) {
    DraxoTuning& t = gDraxoTuning;
    if (gDaylight)
        t.currentSight = alert ? t.sightDayAlert : t.sightDayCalm;
    else
        t.currentSight = alert ? t.sightNightAlert : t.sightNightCalm;
}

bool AIDraxo::canSeeTarget() {
    // The hunters' test reads the shared range; his own is put in force for it.
    const float shared = gHunterSightRange;
    gHunterSightRange = gDraxoTuning.currentSight;
    const bool seen = AIHuntingHuman::canSeeTarget();
    gHunterSightRange = shared;
    return seen;
}

void AIDraxo::advanceTauntTimer(float dt) { tauntTimer = std::min(kTauntCap, tauntTimer + dt); }

int AIDraxo::reload() {
    // Everything is pooled first and the overflow goes back to the reserve, so no round is lost:
    // with a clip of 8, 3 loaded and 10 in reserve become 8 and 5.
    rounds += reserveRounds;
    reserveRounds = 0;
    if (rounds > gRifleClipSize) {
        reserveRounds = rounds - gRifleClipSize;
        rounds = gRifleClipSize;
    }
    return reserveRounds;
}

void AIDraxo::restockAmmo(int d, int p) {
    PubRecord* pub = pubAt(d, p);
    if (!pub) return;
    const int n = gDraxoTuning.roundsPerPurchase;
    // All or nothing: unless the pub hands out the full count, his own rounds and reserve stay as
    // they were.
    if (pub->takeRifleAmmo(n) != n) return;
    reserveRounds += n;
    if (rounds < gRifleClipSize) reload();
}

void AIDraxo::placeAtHome() {
    releaseSeat();
    leavePub(0);
    setState(STATE_HOME, "placed at home");
    if (houseRoom) moveTo(houseRoom->x, houseRoom->z);
    district = homeDistrict;
    previousPlace = currentPlace = homePlace;
    needsWaypoint = 1;
}

// ---- memory of sightings ------------------------------------------------------------------

void AIDraxo::rememberSighting(const M3tVectorf& where, int day, int hour, bool atPub, int d, int p) {
    const DraxoTuning& t = gDraxoTuning;
    // A reported sighting calms him by half the limit, even when the record itself is dropped
    // further down: 80 falls to 30.
    frustration = std::max(0.0f, frustration - t.frustrationLimit / 2);
    SightingRecord record;
    record.day = day;
    record.hour = hour;
    if (atPub) {
        for (int i = 0; i < kSightings; ++i) {
            SightingRecord& s = sightings[i];
            if (s.day <= 0 || !s.atPub || s.district != d || s.pub != p) continue;
            if (!isOlder(s.day, s.hour, day, hour)) break;
            // A newer sighting at a pub already listed renews its record instead of adding one.
            // The record then moves up past older ones, so the list stays newest first: hours 20,
            // 18, 15 of one day, with the last renewed at 19, become 20, 19, 18.
            s.day = day;
            s.hour = hour;
            s.reserved = 0;
            for (int k = i; k > 0 && isOlder(sightings[k - 1], sightings[k]); --k)
                std::swap(sightings[k - 1], sightings[k]);
            return;
        }
        record.district = d;
        record.pub = p;
        record.atPub = 1;
    } else {
        // A street sighting is dropped when one from the same day is at most an hour older, or
        // later: with one stored at 14, a new one at 15 is dropped and one at 16 kept.
        for (const SightingRecord& s : sightings)
            if (s.day > 0 && !s.atPub && s.day == day && s.hour >= hour - 1) return;
        Place* place = nullptr;
        int placeDistrict = 0;
        if (!placeAt(int(where.x), int(where.z), place, placeDistrict) || !place)
            if (!placeAt(int(position.x), int(position.z), place, placeDistrict) || !place) return;
        record.district = placeDistrict;
        record.place = place;
    }
    int slot = kSightings;
    // Walks up from the end, moving older records down one slot, so the last of a full list falls
    // off. Unused slots have no positive day and give way to a real record. If no stored record is
    // older, slot keeps its start value and the new one is dropped.
    for (int i = kSightings - 1; i >= 0 && isOlder(sightings[i], record); --i) {
        if (i + 1 < kSightings) sightings[i + 1] = sightings[i];
        slot = i;
    }
    if (slot < kSightings) sightings[slot] = record;
}

int AIDraxo::countSightings() const {
    int n = 0;
    for (const SightingRecord& s : sightings)
        if (s.day > 0) ++n;
    return n;
}

int AIDraxo::chooseSightingToCheck() const {
    const int n = countSightings();
    const int r = roll();
    // Each row holds cumulative limits for that many records, newest first. With 3 records a roll
    // of 40 takes the newest, 75 the second and 95 the third. The 101 entries lie above the
    // highest roll. Rows end at 5 records, so a larger kSightings would need more of them.
    static const int kBounds[6][4] = {
        {}, {}, {70, 101, 101, 101}, {60, 90, 101, 101}, {50, 75, 90, 101}, {40, 65, 80, 92}};
    if (n < 2) return 0;
    for (int i = 0; i < 4; ++i)
        if (r < kBounds[n][i]) return i;
    return n - 1;
}

// ---- pubs -------------------------------------------------------------------------------------

bool AIDraxo::isOpenAt(int d, int hour) {
    // Opening hours run past midnight, hence the "or": district 2 is open at 12, 23 and 3, closed
    // at 4 and 11. The half hour of districts 1 and 3 is read from gMinute, the current minute,
    // even when hour is a simulated one.
    switch (d) {
        case 2:
            return hour >= 12 || hour < 4;
        case 1:
        case 3:
            return hour >= 12 || (hour == 11 && gMinute >= 30) || hour < 4;
        case 0:
            return hour >= 11 || hour < 3;
        default:
            return false;
    }
}

PubRecord* AIDraxo::pubAt(int d, int p) const {
    if (d < 0 || d >= kDistrictCount || p < 0 || p >= kPubsPerDistrict) return nullptr;
    return pubs[d][p];
}

bool AIDraxo::choosePubToVisit(int day, int hour, int firstTry, bool stay) {
    // District 2 acts as the general gate: while it is closed no pub is chosen, not even in
    // district 0, open from 11.
    if (!isOpenAt(2, hour)) return false;
    const DraxoTuning& t = gDraxoTuning;
    const auto drawPub = [&](int d) {
        // A pub that fails passes the draw on: a roll of 20 tries pub 0, then 1, then 2, while a
        // roll of 70 tries only pub 2. A pub no longer preferred is still taken when a second roll
        // is below 20, but a closed one never is.
        const int r = roll();
        const auto takes = [&](int p) {
            PubRecord* pub = pubAt(d, p);
            if (!pub) return false;
            const bool wanted = pubPreferred[d][p] || roll() < 20;
            return wanted && pub->isOpen(hour);
        };
        if (r < 30 && takes(0)) return 0;
        if (r < 60 && takes(1)) return 1;
        if (takes(2)) return 2;
        return -1;
    };
    for (int attempt = std::max(0, firstTry); attempt < 5; ++attempt) {
        int d = district;
        if (!stay) {
            // The pull of other districts grows with the day, each weight capped at 25. On normal,
            // day 3 gives a = 5 and b = 14: below 5 means district 0, below 19 district 1, below
            // 33 district 3, else 2. At the caps district 2 keeps the rolls from 75 up.
            const int a = std::min(25, int(float(day - 1) * t.pubWeightHome));
            const int b = std::min(25, int(float(day - 1) * t.pubWeightSides));
            const int r = roll();
            d = r < a ? 0 : r < a + b ? 1 : r < a + 2 * b ? 3 : 2;
        }
        int p = -1;
        if (d >= 0 && d < kDistrictCount) {
            p = drawPub(d);
            // The goal pub is drawn again; when it is the only one drawable the try fails.
            for (int k = 0; p >= 0 && d == goalDistrict && p == goalPub && k < kPubRedraws; ++k) p = drawPub(d);
            if (d == goalDistrict && p == goalPub) p = -1;
        }
        if (p >= 0) {
            if (!isOpenAt(d, hour)) return false;
            nextPubDistrict = d;
            nextPub = p;
            return true;
        }
        // After the third attempt he may leave the district even if he was to stay, so the last
        // two can look elsewhere.
        if (attempt >= 2) stay = false;
    }
    return false;
}

int AIDraxo::registryDay() const { return registry ? registry->day : gDay; }
int AIDraxo::registryHour() const { return registry ? registry->hour : gHour; }

bool AIDraxo::planNextSearch(bool stay) {
    const int n = countSightings();
    // Remembered sightings compete with random pubs: with 3 records a roll above 12 tries a random
    // pub first; failing that, a second roll below 22 checks a record. With no records only the
    // random pub remains. False sends him home through chooseNextMove.
    if (roll() > 4 * n && choosePubToVisit(gDay, gHour, 0, stay)) {
        const int d = nextPubDistrict, p = nextPub;
        if (!planRouteToPubSeat(d, p)) return false;
        moveMode = MOVE_PUB;
        goalDistrict = d;
        goalPub = p;
        return true;
    }
    if (n == 0 || !(roll() < 4 * n + 10)) return false;
    const SightingRecord s = sightings[chooseSightingToCheck()];
    if (s.day <= 0) return false;
    if (s.atPub) {
        if (state == STATE_PUB && s.pub == goalPub) return false;
        if (!isOpenAt(s.district, registryHour()) || !planRouteToPubSeat(s.district, s.pub)) return false;
        moveMode = MOVE_PUB;
        goalDistrict = s.district;
        goalPub = s.pub;
        return true;
    }
    if (!planRouteToPlace(s.district, s.place)) return false;
    moveMode = MOVE_INVESTIGATE;
    goalDistrict = s.district;
    return true;
}

void AIDraxo::chooseNextMove() {
    const DraxoTuning& t = gDraxoTuning;
    // stayChance is halved in district 2: 75 / 2 gives 37, so a roll up to 37 keeps him there for
    // the first attempts.
    const bool stay = roll() <= (district == 2 ? t.stayChance / 2 : t.stayChance);
    // planNextSearch stands last in the condition because a successful plan already reserves a
    // seat or writes the route.
    if (health >= t.huntHealth && skill > t.minSkill && roll() <= t.searchChance && planNextSearch(stay))
        setState(district == goalDistrict && gDifficulty == 0 ? STATE_WALK_ROUTE : STATE_RUN_ROUTE, "out on the hunt");
    else
        setState(STATE_WALK_HOME, "no hunt: home");
}

bool AIDraxo::isReadyToHunt(float dt) {
    const DraxoTuning& t = gDraxoTuning;
    // The timer advances only while he is fit, and must pass 30 after a recent flight, else 1. It
    // is cleared before the police check, so a policeman close by costs him the whole wait again.
    if (health < t.huntHealth || skill <= t.huntSkill) return false;
    stateTimer += dt;
    if (stateTimer <= (recentlyFled ? 30.0f : 1.0f)) return false;
    stateTimer = 0.0f;
    if (roamingList)
        for (int i = 0; i < roamingList->count; ++i) {
            AIHuman* h = roamingList->data[i];
            if (h && h != this && h->isPoliceman && h->active && !h->dead && isWithinBox(h->position, kPoliceNearHome))
                return false;
        }
    return true;
}

bool AIDraxo::pickVictim() {
    AIHuman* best = nullptr;
    // A candidate replaces the best one only when nearer on both axes: after one at 500, 500,
    // another at 100, 600 is passed over. Only the final choice is tested for line of sight, so a
    // hidden best means no victim even if another stands in view.
    float bestX = kVictimSearch, bestZ = kVictimSearch;
    for (HumanList* list : {ownDistrictList(), roamingList}) {
        if (!list) continue;
        for (int i = 0; i < list->count; ++i) {
            AIHuman* h = list->data[i];
            if (!h || h == this || !h->active || h->dead || h->isBarman) continue;
            const float dx = std::fabs(h->position.x - position.x), dz = std::fabs(h->position.z - position.z);
            if (dx < bestX && dz < bestZ) {
                best = h;
                bestX = dx;
                bestZ = dz;
            }
        }
    }
    if (!best || !hasLineOfSight(best->position.x, best->position.y, best->position.z)) return false;
    setTarget(best);
    return true;
}

// ---- hours that pass at once ------------------------------------------------------------------

void AIDraxo::visitPubAt(int d, int p, int day, int hour, int hours, int elapsed, int total, int& used) {
    AntagonistTip tip{};
    PubRecord* pub = pubAt(d, p);
    if (!pub) return;
    pub->noteAntagonistVisitAt(tip, day, hour, gDraxoTuning.roundsPerPurchase);
    // Being kept adds an hour. With 5 hours in total, 3 gone and 2 used, the end is reached and he
    // is really placed in the pub; a visit that ends earlier is only booked and the simulation
    // moves on. Without a pub, used keeps the caller's value.
    used = tip.keepHim ? hours + 1 : hours;
    if (elapsed + used >= total) {
        enterPub(d, p, (hour + used) % 24, tip);
        return;
    }
    releaseSeat();
    leavePub(0);
    goalDistrict = d;
    goalPub = p;
    setState(STATE_PUB, "the skipped time took him to a pub");
    takePubTip(d, p, tip);
}

void AIDraxo::simulateHours(int n) {
    if (dead || n <= 0) return;
    const DraxoTuning& t = gDraxoTuning;
    int day = gDay, hour = gHour, elapsed = 0;
    // A trip under way to a pub is finished first, for 1 hour, or 2 when he is kept there; a walk
    // home counts as 1.
    if ((state == STATE_WALK_ROUTE || state == STATE_RUN_ROUTE) && moveMode == MOVE_PUB &&
        pubAt(goalDistrict, goalPub)) {
        int used = 1;
        visitPubAt(goalDistrict, goalPub, day, hour, 1, 0, n, used);
        if (used >= n) return;
        elapsed = used;
    } else if (state == STATE_WALK_HOME) {
        placeAtHome();
        elapsed = 1;
    }
    while (elapsed < n) {
        // h is at least 1 in each pass, so the loop ends. visitPubAt may raise it, and elapsed may
        // run past n: with n = 3, a visit of 2 hours begun at 2 ends at 4.
        int h = 1;
        bool atHome = false;
        if (state == STATE_HOME) {
            atHome = true;
            if (health >= t.huntHealth && skill >= t.huntSkill && choosePubToVisit(day, hour, 0, false)) {
                visitPubAt(nextPubDistrict, nextPub, day, hour, 2, elapsed, n, h);
                atHome = false;
            }
        } else if (frustration >= t.frustrationLimit && pickVictim()) {
            AIHuman* victim = target;
            // The victim dies at once: no health left, the kill counted, a policeman reported.
            victim->health = 0;
            victim->dead = 1;
            victim->startDying();
            countAntagonistKill(victim->district);
            if (victim->isPoliceman) {
                reportPoliceKilled(victim->district, this, victim->position.x, victim->position.y, victim->position.z);
                if (auto* partner = dynamic_cast<AIPoliceman*>(victim->getPartner())) partner->onPartnerKilled();
            }
            frustration = 0.0f;
            placeAtHome();
        } else if (roll() < 40 && health >= t.huntHealth && skill > t.minSkill &&
                   choosePubToVisit(day, hour, 0, false)) {
            visitPubAt(nextPubDistrict, nextPub, day, hour, 2, elapsed, n, h);
        } else {
            placeAtHome();
        }
        // The whole pass is booked at once: on normal, a pub visit of 3 hours adds 3 frustration
        // and takes 15 skill. atHome is true only when he stayed in.
        frustration += float(h) * frustrationRate;
        hour += h;
        while (hour >= 24) {
            hour -= 24;
            ++day;
        }
        if (atHome)
            skill = std::min(t.maxSkill, skill + h * t.skillStep);
        else
            skill = std::max(0, skill - h * t.skillStep);
        elapsed += h;
    }
}

void AIDraxo::enterPub(int d, int p, int hour, const AntagonistTip& tip) {
    PubRecord* pub = pubAt(d, p);
    if (!pub) return;
    Place* access = cellPlace(d, pub->column, pub->row, kPlaceAccess);
    if (pub->isOpen(hour) && !pub->closed) {
        // A seat already held in this pub (on his way to it) is kept; any other is given back.
        if (seatDistrict != d || seatPub != p) {
            releaseSeat();
            // The seat is his only when its occupant says so; otherwise he is put at the pub's
            // building and seatDistrict stays -1, so nothing is released later.
            PubSeat* seat = pub->findAndReserveSeat(this);
            if (seat && seat->occupant == this) {
                seatPlace = seat->place;
                seatDistrict = d;
                seatPub = p;
            } else {
                seatPlace = pub->building;
            }
        }
        if (seatPlace) moveTo(seatPlace->x, seatPlace->z);
        needsWaypoint = 1;
        district = d;
        playLegs(LEGS_STAND);
        playTorso(TORSO_AIM);
        previousPlace = currentPlace = seatPlace;
        goalDistrict = d;
        goalPub = p;
        if (access) turnTowards(M3tVectorf(access->x, access->y, access->z));
        resumeState(STATE_PUB, "the skipped time ended at a pub seat");
        // The visit is checked in anew, and the fresh tip, not the one passed in, sets the stay in
        // wall-clock seconds: 60 when he is kept, 5 to 30 for kind 1, 5 for kinds 2 and 3, else 20
        // to 40.
        const AntagonistTip fresh = checkIn(pub, d, p);
        clockNow = pf::wallClockSeconds();
        if (fresh.keepHim)
            leaveTime = clockNow + 60;
        else if (fresh.kind == 1)
            leaveTime = clockNow + 5 + pf::rand() % 26;
        else if (fresh.kind == 3) {
            leaveTime = clockNow + 5;
            gainSkill();
        } else if (fresh.kind == 2)
            leaveTime = clockNow + 5;
        else
            leaveTime = clockNow + 20 + pf::rand() % 21;
        if (fresh.riflesOnSale)
            restockAmmo(d, p);
        else if (fresh.kind == 3)
            pubPreferred[d][p] = 0;
        moving = 0;
        return;
    }
    if (!pub->closed)
        takePubTip(d, p, tip);
    else
        pubPreferred[d][p] = 0;
    releaseSeat();
    leavePub(0);
    seatPlace = pub->building;
    if (seatPlace) moveTo(seatPlace->x, seatPlace->z);
    needsWaypoint = 1;
    district = d;
    previousPlace = currentPlace = access;
    goalDistrict = d;
    goalPub = p;
    if (access) turnTowards(M3tVectorf(access->x, access->y, access->z));
    setState(STATE_PUB, "the skipped time took him past a pub");
    // Set after setState, so that the pub state begins with its exit step.
    step = STEP_EXIT;
}

// Kinds 2 and 3 both raise skill. Kind 3 without rifles on sale also drops the pub from the
// preferred ones, after which choosePubToVisit takes it only on a roll below 20.
void AIDraxo::takePubTip(int d, int p, const AntagonistTip& tip) {
    if (tip.kind == 2 || tip.kind == 3) gainSkill();
    if (tip.riflesOnSale)
        restockAmmo(d, p);
    else if (tip.kind == 3 && pubAt(d, p))
        pubPreferred[d][p] = 0;
}

// ---- places held ------------------------------------------------------------------------------------

void AIDraxo::releaseSeat() {
    // The indices are cleared so that a second call finds no pub and does nothing. seatPlace keeps
    // its value, so seatDistrict, not seatPlace, tells whether a seat is held.
    if (PubRecord* pub = pubAt(seatDistrict, seatPub)) pub->releaseSeatOf(this);
    seatDistrict = seatPub = -1;
}

void AIDraxo::leavePub(uint8_t speakLine) {
    if (PubRecord* pub = pubAt(visitDistrict, visitPub)) pub->antagonistLeaves(speakLine);
    visitDistrict = visitPub = -1;
}

AntagonistTip AIDraxo::checkIn(PubRecord* pub, int d, int p) {
    leavePub(0);
    AntagonistTip tip{};
    pub->noteAntagonistVisit(tip, gDraxoTuning.roundsPerPurchase);
    visitDistrict = d;
    visitPub = p;
    return tip;
}

void AIDraxo::settleHeldPlaces() {
    if (state != STATE_PUB) leavePub(1);
    if (seatDistrict < 0 || state == STATE_PUB) return;
    // On the way to the pub the seat stays his, interludes included; a route
    // that no longer ends at the seat gives it back, or it would stay closed
    // to everyone while he goes elsewhere.
    const bool leadsThere = currentPlace == seatPlace || (!route.empty() && route.back() == seatPlace);
    // The range test relies on the states numbered from STATE_DETOUR to STATE_FLEE_BLOCKED being
    // interludes of a trip; STATE_FLEE is cut out, so a flight gives up the seat.
    const bool onTheWay = moveMode == MOVE_PUB && leadsThere &&
                          (state == STATE_RUN_ROUTE || state == STATE_WALK_ROUTE ||
                           (state >= STATE_DETOUR && state <= STATE_FLEE_BLOCKED && state != STATE_FLEE));
    if (!onTheWay) releaseSeat();
}

// ---- routes to places --------------------------------------------------------------------------------

bool AIDraxo::planRouteToPlace(int d, Place* place) {
    if (!place || d < 0 || d >= kDistrictCount) return false;
    prepareHuntRoutes();
    if (state == STATE_HOME && district == 2) {
        route.clear();
        if (d == 2) {
            findRouteInto(houseRoom, place, route);
            return true;
        }
        // The trip is joined from three pieces: a home route to the gate, a stored route between
        // districts, and a search from the arrival gate to the place. For district 0 with a roll
        // of 30 that is homeRouteA, kRoute2To0Via1 and the way from gHuntGate01.
        const bool viaOne = d == 1 || (d == 0 && roll() < 50);
        PlaceRoute last;
        if (viaOne) {
            append(route, homeRouteA);
            append(route, gHunterRoutes[d == 1 ? kRoute2To1 : kRoute2To0Via1]);
            findRouteInto(d == 1 ? gHuntGate12 : gHuntGate01, place, last);
        } else {
            append(route, homeRouteB);
            append(route, gHunterRoutes[d == 3 ? kRoute2To3 : kRoute2To0Via3]);
            findRouteInto(d == 3 ? gHuntGate32 : gHuntGate03, place, last);
        }
        append(route, last);
        return true;
    }
    // The way home from another district needs moveMode set to MOVE_HOME before the call. The
    // place is not used in this branch: the route ends in houseRoom.
    if (d == 2 && moveMode == MOVE_HOME && district != 2 && district >= 0 && district < kDistrictCount) {
        Place* start = nearestWaypoint();
        if (!start) return false;
        // The last leg is a home route run backwards.
        Place* ownGate;
        int via;
        bool endsAt21;
        if (district == 1) {
            ownGate = gHuntGate12, via = kRoute1To2, endsAt21 = true;
        } else if (district == 3) {
            ownGate = gHuntGate32, via = kRoute3To2, endsAt21 = false;
        } else if (roll() < 50) {
            ownGate = gHuntGate01, via = kRoute0To2Via1, endsAt21 = true;
        } else {
            ownGate = gHuntGate03, via = kRoute0To2Via3, endsAt21 = false;
        }
        route.clear();
        findRouteInto(start, ownGate, route);
        append(route, gHunterRoutes[via]);
        reversedHomeRoute(endsAt21 ? homeRouteA : homeRouteB, houseRoom, route);
        return true;
    }
    return planHuntRoute(d, place);
}

bool AIDraxo::planRouteToPubSeat(int d, int p) {
    PubRecord* pub = pubAt(d, p);
    if (!pub || pub->nextFreeSeat == -1) return false;
    // His old seat goes back before a new one is asked for, so he does not hold two. On true the
    // new seat is his until releaseSeat; a failed route returns it here.
    releaseSeat();
    PubSeat* seat = pub->reserveSeat(this);
    if (!seat || seat->occupant != this || !seat->place) return false;
    seatDistrict = d;
    seatPub = p;
    seatPlace = seat->place;
    if (planRouteToPlace(d, seatPlace)) return true;
    releaseSeat();
    return false;
}

bool AIDraxo::planRouteToPub(int d, int p) {
    PubRecord* pub = pubAt(d, p);
    if (!pub) return false;
    if (pub->nextFreeSeat != -1 && planRouteToPubSeat(d, p)) return true;
    return planRouteToPlace(d, pub->building);
}

// ---- the town's events -------------------------------------------------------------------------------------

void AIDraxo::onShotEvent(int d, int p, uint8_t atPub, float x, float y, float z) {
    if (dead || state == STATE_CHASE || state == STATE_ATTACK || shouldEvade()) return;
    const DraxoTuning& t = gDraxoTuning;
    const M3tVectorf where(x, y, z);
    // In district 2, an event whose pub number differs from the last one sends him to a fixed
    // crossing, whatever his health: last 0, now 2. While lastEventPub is -1 this rule is off.
    if (d == 2 && p != lastEventPub && lastEventPub != -1) {
        if (planRouteToPlace(2, cellPlace(2, 4, 6, kPlaceCrossingSouth))) {
            investigate();
            settleHeldPlaces();
        }
        lastEventPub = p;
        return;
    }
    // Only a fit hunter in the same district goes to look; otherwise the shot is passed to
    // rememberSighting, where planNextSearch can find it later.
    if (health >= t.huntHealth && skill > t.minSkill && district == d) {
        if (!atPub) {
            Place* place = nullptr;
            int placeDistrict = 0;
            if (placeAt(int(x), int(z), place, placeDistrict) && place && planRouteToPlace(d, place)) {
                investigate();
            }
        } else if (!(state == STATE_RUN_ROUTE && goalDistrict == d && goalPub == p)) {
            planRouteToPub(d, p);
            investigate();
            goalDistrict = d;
            goalPub = p;
            rememberSighting(position, gDay, gHour, true, d, p);
        }
    } else if (atPub) {
        rememberSighting(where, gDay, gHour, true, d, p);
    } else {
        rememberSighting(where, gDay, gHour, false, 0, -1);
    }
    // Runs once state and route are final, so a seat the new route no longer leads to is freed.
    settleHeldPlaces();
    lastEventPub = p;
}

bool AIDraxo::isEngagingPlayer() {
    if (!huntingPlayer || dead) return false;
    if (seesTarget) return true;
    switch (state) {
        case STATE_CHASE:
        case STATE_RUN_SIDESTEP:
        case STATE_RUN_BLOCKED:
        case STATE_LOST:
        case STATE_ATTACK:
            return true;
        case STATE_RUN_ROUTE:
        case STATE_FLEE_DETOUR:
        case STATE_FLEE_BLOCKED:
            // Being on the way counts only while he investigates with the player inside the box of
            // 3000; a trip to a pub does not, unless he sees his target.
            return moveMode == MOVE_INVESTIGATE && isWithinBox(gPlayerPos, 3000.0f);
        default:
            return false;
    }
}
