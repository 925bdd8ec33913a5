// A person at the keyboard and mouse of a whole game: he sees what the screen
// would tell him (his place, the clock, who runs at him, how each barman he
// met greeted him and what he offered, Draxo when he stands in sight) and
// answers only through the window's messages, as keys held and released and
// the mouse moved and pressed. One liberty beyond the screen: he knows where
// Draxo is, whether he is at home and which district his walk leads to (as a
// player who has played the town long would guess him); unarmed, he keeps out
// of those districts and takes the road away when Draxo comes. Like such a
// player he also knows how far off a shot is heard (the hearing box of the
// characters). His day: work in the morning, every other day at least (or
// lose the job), every day he is fresh; where a day's work leaves him too
// tired for anything after it, one day only in the run, then the job may go,
// and he sleeps until the pubs open. Trips for the money found in pubs: Draxo's own
// district while Draxo is out, then districts 1 and 3, and back; the pubs of
// district 0; home to sleep whenever he tires. A pub whose barman had nothing
// for him is entered for its money and left, not waited in. He keeps out of
// the pubs whose barman is Draxo's friend and calls him (remembered from
// earlier games too), but for those of Draxo's own district while he is away,
// and hides from Draxo when he sees him (unarmed and run at, he runs away
// from him instead, though not into Draxo's own district: a wall is no cover
// from one who comes for him). At a bar he bribes the barman toward a
// friend's prices, buys a pistol once he can pay for one, then ammunition;
// with a gun in hand he fires at whoever hunts him and stands in sight (Draxo
// only once Draxo comes for him) and reloads when the clip runs dry. Armed,
// rested, and Draxo out of his house, he goes after him and fires once Draxo
// is in sight and too far off to hear it (nearer, he first backs away facing
// him); on the way, while Draxo looks his way, he waits out of view, where no
// clear line joins them (the liberty of knowing where Draxo is covers which
// way he faces, as one who watched him would know). After the shot he breaks
// off, keeping his last rounds, and wounds a passer-by at once, wherever
// Draxo is (the arrest is the surest way out of his reach); in the run's last
// days, shot or not (armed for Draxo, on the last afternoon, after the hunt),
// he does it rested and in a district Draxo is not in (or far from him and
// not hunted by him). Then he waits for the police to arrest him, holding his
// fire (once more, if no police came).
//
// Each frame he takes the steps of TownPlayer::kSteps (TownPlayer.cpp, where
// they are listed highest priority first): the first that acts, taking the
// keys and the mouse, ends the frame's decisions. SALLOWMERE_SOAK_TRACE set
// in the environment makes him print what he decides and why, as he plays
// (SoakTrace.h); unset, he plays the same frames in silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/M3tMath.h"
#include "tests/soakplayer/PlayerHands.h"

class AIDraxo;
class AIHuman;
class Kob_Draxo;
class MainScene;
struct Place;
struct TownRect;

class TownPlayer {
public:
    // What he did, for the run's figures.
    struct Tally {
        int workDays = 0, pubVisits = 0, offersSeen = 0, bribes = 0, trips = 0, sleeps = 0, stuck = 0, errands = 0;
        int hunts = 0, misdeeds = 0, loots = 0, escapes = 0;
        void add(const Tally& t) {
            workDays += t.workDays, pubVisits += t.pubVisits, offersSeen += t.offersSeen, bribes += t.bribes;
            trips += t.trips, sleeps += t.sleeps, stuck += t.stuck, errands += t.errands;
            hunts += t.hunts, misdeeds += t.misdeeds, loots += t.loots, escapes += t.escapes;
        }
    };

    // What the run still lacks, so that he goes for it: an arrest, a shot at
    // Draxo, a day's work; the game day from which he makes the misdeed
    // whether or not he met Draxo (armed for him, not before the afternoon of
    // the run's last day); and the hour from which he goes home to bed (a run
    // of one day ends with it).
    struct Wants {
        bool arrest = true, draxo = true, work = true;
        int misdeedDay = 6, lastDay = 7, bedHour = 99;
    };
    // What he keeps from one game to the next: the barmen he met as Draxo's friends.
    struct Memory {
        bool callsDraxo[4][3] = {};
    };
    TownPlayer(Kob_Draxo& app, MainScene& scene, Wants wants, Memory& memory);

    // Posts the input for the next frame, which lasts dt.
    void input(float dt);
    const Tally& tally() const { return tally_; }
    // The errand under way, for messages.
    std::string doing() const;
    // Whom he aimed at in the last frame's fight; null: nobody.
    const AIHuman* aimedAt() const { return aim_; }

private:
    enum class Errand { Work, Pub, Trip, TripBack, Home, Sleep, Hunt };
    struct Goal {
        M3tVectorf point;
        float reach;
        const TownRect* room = nullptr;  // reached once strictly inside, whatever the distance
    };
    // At a bar: waiting for the barman's offer, then the keys of the deals.
    struct Bar {
        bool on = false, seen = false, bribed = false, again = false;
        float waited = 0.0f;
        int key = 0, frames = 0, clips = 0;
    };

    MainScene& scene_;
    Tally tally_;
    Errand errand_ = Errand::Work;
    std::vector<Goal> way_;  // the places still to walk to, then the errand's point
    bool wayPlanned_ = false;
    int workedDay_ = 0, roadHomeErrand_ = 0;  // the errand in which he last took the road home
    int visitDay_[4] = {};                    // the round's day he last came to each district on a trip
    int roadErrand_[4] = {};                  // the errand in which he last took the road to each district
    int pubDay_[4][3] = {};                   // the round's day each pub was visited
    int tripTo_ = 1;                          // the district of the day's trip
    int pub_ = 0;                             // the pub of the district he is in that he walks to
    Bar bar_;
    bool backToBar_ = false;
    int attitude_[4][3];  // how each barman greeted him; -1: not met
    static constexpr int kUnseen = -2;
    int gunSeen_[4][3];        // the pistol's price in each barman's offer; -1: none; kUnseen
    int ammoSeen_[4][3] = {};  // the pistol rounds on offer there
    float insideFor_ = 0.0f;   // seconds in the pub he is in
    bool firedAtDraxo_ = false, misdeedDone_ = false;
    int shotsAtDraxo_ = 0, lastClip_ = 0;
    float draxoSeenAgo_ = 1e30f;  // seconds since he last saw Draxo
    float huntFor_ = 0.0f;        // seconds on the present way toward Draxo
    float backedOff_ = 0.0f;      // seconds backing out of Draxo's hearing
    float escapeWait_ = 0.0f;     // before he takes the road away from Draxo again
    AIHuman* victim_ = nullptr;   // the passer-by of the misdeed
    int victimHealth_ = 0, misdeedTries_ = 0;
    int misdeed_ = 0;  // 1 firing at the passer-by, 2 waiting for the police
    float waitedForPolice_ = 0.0f, unseen_ = 0.0f;
    // Waiting out of Draxo's view: for how long, since when not, and how far off Draxo was.
    float stalked_ = 0.0f, stalkedAgo_ = 0.0f, stalkLast_ = 0.0f;
    const Place* stalkTo_ = nullptr;  // out of his view and hearing, and the seconds walking there
    float stalkLeg_ = 0.0f;
    float traceClock_ = 0.0f;  // the hunt's trace line, every half second
    const AIHuman* aim_ = nullptr;
    Wants wants_;
    Memory& memory_;
    AIHuman* body_ = nullptr;  // the body he walks over for what it carries
    float toBody_ = 0.0f;
    std::vector<const AIHuman*> lootedOrLost_;
    const Place* fleeTo_ = nullptr;
    float fleeFor_ = 0.0f;
    int replans_ = 0;
    float bestDistance_ = 1e30f, sinceProgress_ = 0.0f, strafeLeft_ = 0.0f, waited_ = 0.0f;
    bool strafeRight_ = false;
    bool waking_ = false;
    bool started_ = false;  // the first errand is chosen on the game's clock
    int turnSign_ = 0;      // the turn one mouse step to the right gives
    PlayerHands hands_;
    M3tVectorf lastPosition_;

    // A frame's decisions: the steps of kSteps (TownPlayer.cpp), in order,
    // each true when it acted, which ends the frame's decisions.
    using StepFunction = bool (TownPlayer::*)(float dt);
    struct Step {
        const char* name;  // for the trace
        StepFunction run;
    };
    static const Step kSteps[];
    size_t lastStep_ = SIZE_MAX;  // the step that acted in the last frame; none yet
    bool misdeedFirst_ = false;   // this frame's: the misdeed comes before the flight from Draxo

    bool handsOff(float dt);
    // Sees to what happened since the last frame: a jump, the barman's
    // greeting, Draxo in sight, a shot at Draxo.
    bool look(float dt);
    bool fight(float dt);
    bool misdeedBeforeFlight(float dt);
    // Draxo comes to the district, or is in it: unarmed, he takes the road at
    // once to one Draxo is not in or bound for.
    bool escapeByRoad(float dt);
    // From district 0, too tired for the road and back: home to bed.
    bool homeForWantOfStrength(float dt);
    int strengthForTheRoad() const;
    bool misdeedAfterFlight(float dt);
    // Draxo's friend calls him: out at once, unless he is what he came for.
    bool leaveDraxosFriend(float dt);
    bool homeByTheRoad(float dt);
    bool atTheBar(float dt);
    // Outside a pub (where R buys a rifle), an empty clip is filled from the spare rounds.
    bool reloadEmptyClip(float dt);
    bool wakeUp(float dt);
    bool sleep(float dt);
    bool takeTheRoad(float dt);
    bool tripElsewhere(float dt);
    bool followDraxo(float dt);
    bool waitForTheClock(float dt);
    bool firstErrand(float dt);
    // The day's work counted once the scene has paid it; the errand ends with it or with the morning.
    bool workDone(float dt);
    bool walkTheErrand(float dt);

    // The barman of the pub he walks to has, or may have, something for him.
    bool needBar() const;
    // The pub of his district he stands in, or -1.
    int pubHere() const;
    // What the barman's greeting told him of the pub he stands in.
    void noteBarman(float dt);
    bool armedForDraxo() const;
    // A day's work (13 hours' energy) leaves him the strength for a trip.
    bool strengthAfterWork() const;
    bool worthWorking() const;
    bool armed() const;
    // Draxo fired at, the arrest still wanted: the last rounds are the misdeed's.
    bool keepsRounds() const;
    bool hunting() const;
    // Draxo alive and walking the town, else null.
    AIDraxo* draxo() const;
    // Draxo is in the district (and not yet shot at, or it is no matter).
    bool draxoIn(int district) const;
    // Draxo is in his district and, once fired at, after him or near.
    bool draxoNear() const;
    // Draxo runs to where he heard of him, or hunts him.
    bool draxoComing() const;
    // Draxo, not yet after him, cannot see him: too far, or turned away.
    bool unseenBy(AIDraxo& d) const;
    // Draxo is in the district or bound for it.
    bool threatIn(int district) const;
    // Draxo is out of his own district and not on his way home.
    bool draxoOut() const;
    // The district of the day's trip: one he has not been to today, without Draxo; -1: none.
    int tripDistrict() const;
    void travel(int district);
    // The misdeed's shots at the passer-by, then the wait for the police; true while it lasts.
    bool misdeed(float dt);
    // To a body near him with money or a weapon on it (not at the bar, nor
    // asleep, nor in a pub); true while he walks there.
    bool lootNear(float dt);
    // Without rounds and Draxo after him: away along the streets; true while he runs.
    bool flee(float dt);
    // After Draxo: out of his view while he faces this way; true while he waits.
    bool stalk(float dt);
    // The place nearest him from which to fire at Draxo unseen and unheard, or null.
    const Place* ambush() const;
    // Of the linked places in his sight a short run away that are usable, the
    // nearest one wanted, else the one farthest from the point; null: none usable.
    const Place* placeNearby(const std::function<bool(const M3tVectorf&)>& usable,
                             const std::function<bool(const M3tVectorf&)>& wanted, const M3tVectorf& awayFrom) const;
    void runTowards(const Place& p, float dt);
    // The point lies in Draxo's front (within the cone either side of his
    // facing), where he would see it were it in his sight.
    static bool inFrontOf(const AIDraxo& d, const M3tVectorf& at, float cone);
    // Draxo's eyes have no clear line to the point.
    bool hiddenFrom(const AIDraxo& d, const M3tVectorf& at) const;
    bool inSight(const M3tVectorf& point) const;
    // The keys at the bar; true while he stays there.
    bool deal(float dt);
    void chooseErrand();
    int nextPub() const;
    M3tVectorf errandPoint() const;
    bool plan(const M3tVectorf& to);
    // Steers toward the next goal; true when the last one is reached.
    bool walk(float dt);
    void arrive();
    float turnTowards(const M3tVectorf& point, float dt);
    // The signed turn that faces the point.
    float aimError(const M3tVectorf& point) const;
    AIHuman* hunter() const;
};
