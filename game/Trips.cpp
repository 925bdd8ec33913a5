/*
 * Polls the rooms of the player's trips and carries out what he chooses there, working on the
 * global player figures, clock and day. For each room a flag in scene.pubCounter splits the calls
 * into entering, staying and leaving: entering picks the status line, staying reads keys, leaving
 * clears the line. Home, club and gym share the one promptShown, set on entry when there is an
 * offer and required before a key counts. Work has no prompt and is settled on entry. travel needs
 * no room: it runs through its refusals first and changes the world after the last of them.
 */
#include "game/Trips.h"

#include <algorithm>
#include <cstdint>

#include "ai/AIDraxo.h"
#include "ai/AIPopulation.h"
#include "core/GLApp.h"
#include "game/MainScene.h"
#include "game/PubCounter.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGeometry.h"
#include "world/GLBot.h"

namespace {

bool inside(const TownRect& room) { return room.strictlyInside(gPlayerPos.x, gPlayerPos.z); }

// A held key, consumed so that no other reader acts on it again.
bool takeKey(GLApp* app, char key) {
    // The cast keeps a char with a negative value from indexing before the array.
    if (!app || !app->keys[uint8_t(key)]) return false;
    app->keys[uint8_t(key)] = 0;
    return true;
}

void showUntimed(int id, int a = -1, int b = -1) { showMessage(id, 0, a, b, -1); }

// After an activity the player faces the way he came in.
void turnAround() {
    // The two vectors point opposite ways along x, so the angle between them is half a turn.
    if (gPlayerModel) gPlayerModel->rotateY(signedGroundAngle(-1, 0, 0, 1, 0, 0));
}

}  // namespace

// ---- home -----------------------------------------------------------------------

void Trips::sleepOnKey(MainScene& scene, GLApp* app, char key, int wakingHour) {
    PubCounter& rooms = scene.pubCounter;
    // The prompt is tested before the key, so without an offer the key stays held for other
    // readers.
    if (!rooms.promptShown || !takeKey(app, key)) return;
    // The key is already consumed here but the prompt stays, so a new press can try again once the
    // chase is over.
    if (scene.isChased()) {
        showRefusal(kMsgNoSleepWhileChased, 1);
        return;
    }
    if (scene.population) {
        // 8 is the one hour told apart; another value would sleep until 12.
        if (wakingHour == 8)
            scene.population->sleepUntil8();
        else
            scene.population->sleepUntil12();
    }
    // Clearing the prompt also stops the second sleepOnKey call in home; to sleep again the player
    // must leave and come back.
    rooms.promptShown = false;
    clearSpeech();
    showResult(kMsgSlept, 0, wakingHour);
}

void Trips::home(MainScene& scene, GLApp* app) {
    PubCounter& rooms = scene.pubCounter;
    bool& atHome = rooms.pubFlags[PubCounter::kAtHome];
    if (!inside(kHomeRoom)) {
        if (!atHome) return;
        atHome = false;
        rooms.promptShown = false;
        clearUntimedStatus();
        return;
    }
    if (!atHome) {
        atHome = true;
        rooms.promptShown = false;
        // With energy and health full, sleep is offered from 21 on: at 20 he just gets the
        // greeting and the keys do nothing, at 21 he gets the offer.
        if (gPlayerEnergy >= gPlayerMaxEnergy && gPlayerHealth >= gPlayerMaxHealth && gHour <= 20) {
            showUntimed(kMsgAtHome);
        } else {
            showUntimed(kMsgSleepOffer);
            rooms.promptShown = true;
        }
        // Tied to entering, so the line is spoken again at each return home before 11 on day 1.
        if (gDay == 1 && gHour < 11) {
            char line[AIHuman::kSpeechRow + 1];
            AIHuman::centredLine("'shit, I need to go to work... again'", line, sizeof line);
            gSpeakerKind = 0;
            say(line, 2);
        }
        // Entering ends here, so a key held while walking in is read at the next call at the
        // earliest.
        return;
    }
    // Only one of the two, even with both held.
    sleepOnKey(scene, app, '8', 8);
    sleepOnKey(scene, app, '0', 12);
}

// ---- shooting club and gym ------------------------------------------------------

struct Trips::Activity {
    PubCounter::Flag flag;
    const TownRect* room;
    // Pointers, because the tables in visitRooms are built once: the figures are read afresh at
    // each use.
    const int* hours;
    const int* price;
    int (*refusal)(const Trips& trips);  // the message that turns the player away, or -1
    StatusMessage offerId, closedId, doneId;
    void (*take)(Trips& trips, MainScene& scene, GLApp* app);  // its gains and its price
};

namespace {

// The order of the tests decides which message wins when several apply. After a lesson on day 3
// lessonDay is 3, which refuses until gDay is 4.
int lessonRefusal(const Trips& trips) {
    if (trips.lessonDay >= gDay) return kMsgOneLessonADay;
    if (gPlayerEnergy < gEnergyPerHour * gLessonHours) return kMsgLessonTooTired;
    if (gEffectiveSkill >= 100) return kMsgSkillAtMaximum;
    if (gPlayerMoney < gLessonPrice) return kMsgLessonNoMoney;
    return -1;
}

void takeLesson(Trips& trips, MainScene& scene, GLApp* app) {
    trips.lessonDay = gDay;
    // Capped at 100: a skill of 95 with a gain of 10 ends at 100, and lessonRefusal then turns the
    // player away.
    gShootingSkill = std::min(100, gShootingSkill + gLessonSkillGain);
    gEffectiveSkill = gShootingSkill;
    scene.chooseCrosshair(app);
    updateShotInterval();
    gPlayerMoney -= gLessonPrice;
}

int workoutRefusal(const Trips& trips) {
    if (trips.workoutDay >= gDay) return kMsgOneWorkoutADay;
    // Twice the energy of the hours is asked, unlike for a lesson: 2 hours at 5 an hour need 20
    // here, 10 there.
    if (gPlayerEnergy < 2 * gWorkoutHours * gEnergyPerHour) return kMsgWorkoutTooTired;
    if (gPlayerMaxEnergy >= 200) return kMsgStrengthAtMaximum;
    if (gPlayerMoney < gWorkoutPrice) return kMsgWorkoutNoMoney;
    return -1;
}

// Raises the two maximums and leaves current health and energy as they are. Of the two,
// workoutRefusal tests the maximum energy alone.
void takeWorkout(Trips& trips, MainScene&, GLApp*) {
    trips.workoutDay = gDay;
    gPlayerMaxHealth += gWorkoutHealthGain;
    gPlayerMaxEnergy += gWorkoutEnergyGain;
    gPlayerMoney -= gWorkoutPrice;
}

}  // namespace

// Serves club and gym alike, with the differences in the table a. The refusal is decided on entry
// and stands until the player goes out and in again.
void Trips::activity(MainScene& scene, GLApp* app, const Activity& a) {
    PubCounter& rooms = scene.pubCounter;
    bool& in = rooms.pubFlags[a.flag];
    if (!inside(*a.room)) {
        if (!in) return;
        in = false;
        rooms.promptShown = false;
        clearUntimedStatus();
        return;
    }
    if (!in) {
        in = true;
        rooms.promptShown = false;
        const int hours = *a.hours;
        // A refusal comes before the opening hours, so a player without money hears of the money
        // even at night. Otherwise the activity must start at 10 or later and end by 22: one of 2
        // hours can start at 20 but not at 21.
        if (const int refusal = a.refusal(*this); refusal >= 0) {
            showUntimed(refusal);
        } else if (gHour >= 10 && gHour + hours <= 22) {
            showUntimed(a.offerId, hours, *a.price);
            rooms.promptShown = true;
        } else {
            showUntimed(a.closedId, hours);
        }
        return;
    }
    if (!rooms.promptShown || !takeKey(app, 'Y')) return;
    if (scene.isChased()) {
        showRefusal(kMsgNotWhileChased, 1);
        return;
    }
    // Gains, price and day are booked before the clock moves, so the stored day is the one on
    // which the activity began.
    a.take(*this, scene, app);
    if (scene.population) scene.population->skipHours(*a.hours);
    turnAround();
    showResult(a.doneId, 1);
    // Until the next entry Y does nothing, and on that entry the stored day refuses a second
    // round.
    rooms.promptShown = false;
}

// ---- work -------------------------------------------------------------------------

void Trips::work(MainScene& scene) {
    bool& atWork = scene.pubCounter.pubFlags[PubCounter::kAtWork];
    if (!inside(kWorkplaceRoom)) {
        if (!atWork) return;
        atWork = false;
        clearUntimedStatus();
        return;
    }
    if (atWork) return;
    // Set before the tests, so each entry is judged once: a player who is early or chased must
    // leave and come back.
    atWork = true;
    // Day 0 counts as worked: on day n the last work day must be n - 2 or later.
    if (lastWorkDay < gDay - 2) {
        // With 3 as the last work day, day 5 still passes (3 < 3 is false) and day 6 is too late
        // (3 < 4). Nothing in this method moves lastWorkDay on after that, so the job stays lost.
        showUntimed(kMsgFired);
        return;
    }
    // Hours are whole numbers, so the whole hour from 10 to 11 still counts as in time.
    if (gHour < 8 || gHour > 10) {
        showUntimed(kMsgJobStartsAtNine);
        return;
    }
    if (scene.isChased()) {
        showRefusal(kMsgNotWhileChased, 1);
        return;
    }
    if (scene.population) scene.population->passWorkDay();
    lastWorkDay = gDay;
    gPlayerMoney += gDailyWage;
    showResult(kMsgDayWorked, 1, gDailyWage);
    // Raised after paying and reporting: a wage of 100 with a rise of 5 pays and shows 100 now,
    // 105 next time.
    gDailyWage += gWageRise;
    turnAround();
}

void Trips::visitRooms(MainScene& scene, GLApp* app) {
    // The initialisers go by position, so their order must follow the fields of Activity.
    static const Activity kLesson = {PubCounter::kInClub, &kShootingClubRoom, &gLessonHours,
                                     &gLessonPrice,       lessonRefusal,      kMsgLessonOffer,
                                     kMsgClubHours,       kMsgSkillImproved,  takeLesson};
    static const Activity kWorkout = {PubCounter::kInGym, &kGymRoom,        &gWorkoutHours, &gWorkoutPrice,
                                      workoutRefusal,     kMsgWorkoutOffer, kMsgGymHours,   kMsgStrengthIncreased,
                                      takeWorkout};
    home(scene, app);
    activity(scene, app, kLesson);
    activity(scene, app, kWorkout);
    work(scene);
}

// ---- between districts ------------------------------------------------------------

void Trips::travel(MainScene& scene, int d) {
    // Must stay first, since d indexes the district tables below.
    if (d < 0 || d >= kDistrictCount) return;
    if (!gDistrictKnown[d]) {
        showRefusal(kMsgDistrictUnknown, 1);
        return;
    }
    if (gPlayerEnergy < gEnergyPerHour) {
        showRefusal(kMsgNoEnergyToTravel, 1);
        return;
    }
    // Choosing the present district does nothing, but the tests above still report their refusals
    // for it.
    if (d == scene.currentDistrict) return;
    if (scene.isChased()) {
        showRefusal(kMsgCannotEscapeChase, 1);
        return;
    }
    if (scene.isArrivalOccupied(d)) {
        showRefusal(kMsgArrivalOccupied, 1);
        return;
    }
    clearSpeech();
    if (scene.population) scene.population->skipHours(2);
    gPlayerPos.x = kArrivalPoints[d].x;
    gPlayerPos.z = kArrivalPoints[d].z;
    // Both records of the district change together with the position, so they agree.
    gPlayerDistrict = scene.currentDistrict = d;
    // Relies on the arrival messages having consecutive ids in district order: district 2 uses the
    // first id plus 2.
    showResult(kMsgArrivedHomeDistrict + d, 1);
    // Comes last, when position, district and clock are already those of the arrival.
    antagonistNoticesPlayer(gAntagonist);
}
