// The places that act when the player walks into them: the district he is in,
// his home (sleep), the shooting club (lessons), the gym (workouts), his work
// (the day's pay) and the pub doors.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ai/AIPopulation.h"
#include "core/GLApp.h"
#include "game/MainScene.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/TownGeometry.h"
#include "world/GLBot.h"

namespace {

// The rooms' entries of MainScene::pubFlags.
enum RoomFlag { kAtHome = 0, kInClub = 1, kInGym = 2, kAtWork = 3, kInFirstPub = 4, kAtBar = 7 };

bool inside(const TownRect& room) { return room.strictlyInside(gPlayerPos.x, gPlayerPos.z); }

// A held key, consumed so that no other reader acts on it again.
bool takeKey(GLApp* app, char key) {
    if (!app || !app->keys[uint8_t(key)]) return false;
    app->keys[uint8_t(key)] = 0;
    return true;
}

void showUntimed(int id, int a = -1, int b = -1) { showMessage(id, 0, a, b, -1); }

// Leaving a room takes its text down, but not a timed message that is up: the
// answer to what was done inside, or what moved the player out (an arrest's
// end, the showdown).
void clearUntimedStatus() {
    if (!gStatusSticky) clearStatus(1);
}

// After an activity the player faces the way he came in.
void turnAround() {
    if (gPlayerModel) gPlayerModel->rotateY(signedGroundAngle(-1, 0, 0, 1, 0, 0));
}

// ---- home -----------------------------------------------------------------------

void sleepOnKey(MainScene& s, GLApp* app, char key, int wakingHour) {
    if (!s.promptShown || !takeKey(app, key)) return;
    if (s.isChased()) {
        showRefusal(8, 1);
        return;
    }
    if (s.population) {
        if (wakingHour == 8)
            s.population->sleepUntil8();
        else
            s.population->sleepUntil12();
    }
    s.promptShown = false;
    clearSpeech();
    showResult(4, 0, wakingHour);
}

void homeStep(MainScene& s, GLApp* app) {
    bool& atHome = s.pubFlags[kAtHome];
    if (!inside(kHomeRoom)) {
        if (!atHome) return;
        atHome = false;
        s.promptShown = false;
        clearUntimedStatus();
        return;
    }
    if (!atHome) {
        atHome = true;
        s.promptShown = false;
        if (gPlayerEnergy >= gPlayerMaxEnergy && gPlayerHealth >= gPlayerMaxHealth && gHour <= 20) {
            showUntimed(2);
        } else {
            showUntimed(3);
            s.promptShown = true;
        }
        if (gDay == 1 && gHour < 11) {
            char line[AIHuman::kSpeechRow + 1];
            AIHuman::centredLine("'shit, I need to go to work... again'", line, sizeof line);
            gSpeakerKind = 0;
            say(line, 2);
        }
        return;
    }
    // Only one of the two, even with both held.
    sleepOnKey(s, app, '8', 8);
    sleepOnKey(s, app, '0', 12);
}

// ---- shooting club and gym ------------------------------------------------------

struct Activity {
    RoomFlag flag;
    const TownRect* room;
    const int* hours;
    const int* price;
    int (*refusal)(const MainScene& s);  // the message that turns the player away, or -1
    int offerId, closedId, doneId;
    void (*take)(MainScene& s, GLApp* app);  // its gains and its price
};

int lessonRefusal(const MainScene& s) {
    if (s.lessonDay >= gDay) return 42;
    if (gPlayerEnergy < gEnergyPerHour * gLessonHours) return 40;
    if (gEffectiveSkill >= 100) return 43;
    if (gPlayerMoney < gLessonPrice) return 39;
    return -1;
}

void takeLesson(MainScene& s, GLApp* app) {
    s.lessonDay = gDay;
    gShootingSkill = std::min(100, gShootingSkill + gLessonSkillGain);
    gEffectiveSkill = gShootingSkill;
    s.chooseCrosshair(app);
    updateShotInterval();
    gPlayerMoney -= gLessonPrice;
}

int workoutRefusal(const MainScene& s) {
    if (s.workoutDay >= gDay) return 48;
    if (gPlayerEnergy < 2 * gWorkoutHours * gEnergyPerHour) return 47;
    if (gPlayerMaxEnergy >= 200) return 50;
    if (gPlayerMoney < gWorkoutPrice) return 46;
    return -1;
}

void takeWorkout(MainScene& s, GLApp*) {
    s.workoutDay = gDay;
    gPlayerMaxHealth += gWorkoutHealthGain;
    gPlayerMaxEnergy += gWorkoutEnergyGain;
    gPlayerMoney -= gWorkoutPrice;
}

const Activity kLesson = {kInClub, &kShootingClubRoom, &gLessonHours, &gLessonPrice, lessonRefusal, 38, 44,
                          41,      takeLesson};
const Activity kWorkout = {kInGym, &kGymRoom, &gWorkoutHours, &gWorkoutPrice, workoutRefusal, 45, 51, 49, takeWorkout};

void activityStep(MainScene& s, GLApp* app, const Activity& a) {
    bool& in = s.pubFlags[a.flag];
    if (!inside(*a.room)) {
        if (!in) return;
        in = false;
        s.promptShown = false;
        clearUntimedStatus();
        return;
    }
    if (!in) {
        in = true;
        s.promptShown = false;
        const int hours = *a.hours;
        if (const int refusal = a.refusal(s); refusal >= 0) {
            showUntimed(refusal);
        } else if (gHour >= 10 && gHour + hours <= 22) {
            showUntimed(a.offerId, hours, *a.price);
            s.promptShown = true;
        } else {
            showUntimed(a.closedId, hours);
        }
        return;
    }
    if (!s.promptShown || !takeKey(app, 'Y')) return;
    if (s.isChased()) {
        showRefusal(7, 1);
        return;
    }
    a.take(s, app);
    if (s.population) s.population->skipHours(*a.hours);
    turnAround();
    showResult(a.doneId, 1);
    s.promptShown = false;
}

// ---- work -------------------------------------------------------------------------

void workStep(MainScene& s) {
    bool& atWork = s.pubFlags[kAtWork];
    if (!inside(kWorkplaceRoom)) {
        if (!atWork) return;
        atWork = false;
        clearUntimedStatus();
        return;
    }
    if (atWork) return;
    atWork = true;
    // Day 0 counts as worked: on day n the last work day must be n - 2 or later.
    if (s.lastWorkDay < gDay - 2) {
        showUntimed(52);
        return;
    }
    if (gHour < 8 || gHour > 10) {
        showUntimed(54);
        return;
    }
    if (s.isChased()) {
        showRefusal(7, 1);
        return;
    }
    if (s.population) s.population->passWorkDay();
    s.lastWorkDay = gDay;
    gPlayerMoney += gDailyWage;
    showResult(53, 1, gDailyWage);
    gDailyWage += gWageRise;
    turnAround();
}

// ---- pubs -------------------------------------------------------------------------

void leavePub(MainScene& s, int district, int index) {
    s.pubFlags[kInFirstPub + index] = false;
    s.promptShown = false;  // a pub whose barman was away never took it down
    PubRecord* pub = s.pubs[district][index];
    if (s.pubFlags[kAtBar]) {
        s.pubFlags[kAtBar] = false;
        if (pub) pub->playerLeavesBar();
    }
    if (pub) pub->playerLeaves();
}

// The player is in another district than the room flags speak of (a trip, an
// arrest's drop, the showdown): he has left every room of the old one.
void leaveDistrict(MainScene& s) {
    for (int f = kAtHome; f <= kAtWork; ++f) s.pubFlags[f] = false;
    for (int i = 0; i < kPubsPerDistrict; ++i)
        if (s.pubFlags[kInFirstPub + i]) leavePub(s, s.roomsDistrict, i);
    s.pubFlags[kAtBar] = false;
    s.promptShown = false;
}

}  // namespace

float signedGroundAngle(float ax, float, float az, float bx, float, float bz) {
    const float la = std::sqrt(ax * ax + az * az), lb = std::sqrt(bx * bx + bz * bz);
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    const float angle = std::acos(std::clamp((ax * bx + az * bz) / (la * lb), -1.0f, 1.0f));
    return bz * ax > bx * az ? angle : -angle;
}

void MainScene::locationTriggers(GLApp* app) {
    const int d = districtAt(gPlayerPos.x, gPlayerPos.z);
    if (d != roomsDistrict) {
        leaveDistrict(*this);
        roomsDistrict = d;
    }
    currentDistrict = gPlayerDistrict = d;
    gDistrictKnown[d] = 1;

    if (d == 0) {
        homeStep(*this, app);
        activityStep(*this, app, kLesson);
        activityStep(*this, app, kWorkout);
        workStep(*this);
    }
    for (int i = 0; i < kPubsPerDistrict; ++i) {
        if (inside(kPubRooms[d][i])) {
            if (pubs[d][i]) pubInteraction(app, pubs[d][i], i, pubFlags[kInFirstPub + i], kBarStrips[d][i]);
            return;
        }
        if (pubFlags[kInFirstPub + i]) {
            leavePub(*this, d, i);
            clearUntimedStatus();
            clearSpeech();
        }
    }
}
