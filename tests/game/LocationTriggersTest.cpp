// What the player's steps start: the district he is in, sleep at home, the
// shooting club's lessons, the gym's workouts, the day's pay at work, the pub
// doors, the rooms left behind by a trip, and the turn about after an activity.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/GLFrame.h"
#include "core/M3tMath.h"
#include "game/Kob_Draxo.h"
#include "game/ProgramState.h"
#include "platform/Dialog.h"
#include "tests/game/SceneRules.h"
#include "town/PubRecord.h"
#include "town/TownGeometry.h"

namespace {

using scenerules::messageText;
using scenerules::status;

// The midpoint of the two bounds. The rooms are wider than a unit each way, so a step there lands
// well clear of the edges, which themselves count as outside.
float centreX(const TownRect& r) { return 0.5f * float(r.xFrom + r.xTo); }
float centreZ(const TownRect& r) { return 0.5f * float(r.zFrom + r.zTo); }

// The ground the room tests share: a player on a street of district 0, at noon on day 2, moved in
// single jumps by stepTo. A test enters a room, sets a key in app.keys if it needs one, steps
// again so that the room reads it, and then looks at the globals, the status line and
// scene.pubCounter.
class Triggers : public scenerules::SceneRules {
protected:
    void SetUp() override {
        SceneRules::SetUp();
        // The same spot that leave() goes back to, so a test begins outside the rooms and its
        // first enter() counts as an arrival.
        gPlayerPos.set(2760, 29, -4009);  // a street of district 0
        gEnergyPerHour = 5;
        setClock(2, 12);
        // A known facing to start from: the turn after an activity is checked as facingX() going
        // to -1, which means nothing if the body was already turned.
        body_->copyFrom(M3tMatrixf());
    }
    void TearDown() override {
        // The scene's pubs are freed here, before the base takes the rest down, and set to null so
        // that no pointer to a deleted record is left. Tests that made no pubs pass through as
        // well, since deleting a null pointer does nothing.
        for (auto& district : scene.pubs)
            for (PubRecord*& pub : district) {
                delete pub;
                pub = nullptr;
            }
        SceneRules::TearDown();
    }
    // Fills the scene's table with new records, which TearDown deletes. Call it once in a test: a
    // second call would overwrite the pointers and lose the first records.
    void makePubs() {
        for (int d = 0; d < kDistrictCount; ++d)
            for (int i = 0; i < kPubsPerDistrict; ++i) scene.pubs[d][i] = new PubRecord(d, i, 0, -1, -1, 0);
    }
    // One step straight to the middle, with no walk through the door: the room takes note of him
    // by where he stands.
    void enter(const TownRect& room) { stepTo(centreX(room), centreZ(room)); }
    // Back to the street in district 0, whichever district the room was in. A test that must leave
    // a room without changing district has to step elsewhere itself.
    void leave() { stepTo(2760, -4009); }
    // Frames of the controller where the player stands, the wall clock and the
    // lines' expiry following as the scene's update runs them.
    void play(float seconds) {
        // Twenty frames of this length make one second, which is why the wall clock moves on each
        // twentieth frame below.
        const float dt = 0.05f;
        // Rounded, since a float quotient may fall just short of the whole number and lose a
        // frame: 4.3 seconds is 86 frames. The count starts anew at each call, so those 86 frames
        // move the wall clock by 4 seconds and the odd 0.3 is not carried over.
        for (int i = 0; i < int(std::lround(seconds / dt)); ++i) {
            if (i % 20 == 19) pf::headless::advanceWallClock(1);
            scene.updatePlayer(&app, &camera, dt);
            expireMessages();
        }
    }
    // The body's facing on the ground (its x axis).
    float facingX() const { return body_->m[0]; }
};

// ---- districts and rooms ------------------------------------------------------

TEST_F(Triggers, TheDistrictFollowsTheCentreCrossing) {
    // The four points around the crossing, one unit apart. x = 8250 still belongs to the lower
    // side and 8251 to the upper; z = -8299 is on one side and -8300 already on the other.
    const struct {
        float x, z;
        int district;
    } cases[] = {{8250, -8299, 0}, {8251, -8299, 1}, {8251, -8300, 2}, {8250, -8300, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.district);
        // Cleared for each case, so that the one district found known afterwards was made known by
        // this step and not by an earlier case.
        for (auto& known : gDistrictKnown) known = 0;
        stepTo(c.x, c.z);
        EXPECT_EQ(scene.currentDistrict, c.district);
        EXPECT_EQ(gPlayerDistrict, c.district);
        for (int d = 0; d < kDistrictCount; ++d) EXPECT_EQ(gDistrictKnown[d] != 0, d == c.district) << d;
    }
}

// The bounds are exclusive: standing exactly on an edge is not being in the room, half a unit
// further in is.
TEST_F(Triggers, ARoomsBoundsLieOutsideIt) {
    makePubs();
    const struct {
        const char* name;
        TownRect room;
        // The room's place in pubCounter.pubFlags: 0 to 3 are home, club, gym and work, and a
        // pub's is 4 plus its index in the district, so pub 2 has 6.
        int flag;
    } rooms[] = {{"home", kHomeRoom, 0},
                 {"club", kShootingClubRoom, 1},
                 {"gym", kGymRoom, 2},
                 {"work", kWorkplaceRoom, 3},
                 {"pub", kPubRooms[0][2], 6}};
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.name);
        const float x = centreX(r.room), z = centreZ(r.room);
        // The middle of each of the four sides, so that just one coordinate is on a bound and the
        // other is well inside.
        for (const auto& edge : {std::make_pair(float(r.room.xFrom), z), std::make_pair(float(r.room.xTo), z),
                                 std::make_pair(x, float(r.room.zFrom)), std::make_pair(x, float(r.room.zTo))}) {
            stepTo(edge.first, edge.second);
            EXPECT_FALSE(scene.pubCounter.pubFlags[r.flag]) << edge.first << "," << edge.second;
        }
        stepTo(float(r.room.xFrom) + 0.5f, z);
        EXPECT_TRUE(scene.pubCounter.pubFlags[r.flag]);
        leave();
    }
}

// ---- home ---------------------------------------------------------------------

TEST_F(Triggers, HomeGreetsOrOffersSleep) {
    // The offer needs a late hour or missing energy: rested at 20:00 he is just greeted, rested at
    // 21:00 he is offered sleep, and one point short of full he is offered it at noon too. The
    // spoken line belongs to the first day's morning: up at 10:45, gone at 11:00.
    const struct {
        int day, hour, minute;
        bool rested;
        bool prompt, speech;
    } cases[] = {
        {2, 20, 0, true, false, false}, {2, 21, 0, true, true, false},  {2, 12, 0, false, true, false},
        {1, 10, 45, true, false, true}, {1, 11, 0, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + " " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
        setClock(c.day, c.hour, c.minute);
        gPlayerEnergy = c.rested ? gPlayerMaxEnergy : gPlayerMaxEnergy - 1;
        // A value other than the expected 0, so that the check below shows the spoken line set the
        // speaker itself.
        gSpeakerKind = 2;
        enter(kHomeRoom);
        EXPECT_EQ(status(), messageText(c.prompt ? 3 : 2));
        EXPECT_FALSE(gStatusSticky);
        EXPECT_EQ(scene.pubCounter.promptShown, c.prompt);
        EXPECT_EQ(bool(gSpeechShown), c.speech);
        if (c.speech) {
            EXPECT_NE(std::strstr(gSpeechLine1, "'shit, I need to go to work... again'"), nullptr);
            EXPECT_EQ(gSpeechLine1[0], ' ') << "centred";
            EXPECT_EQ(gSpeakerKind, 0);
        }
        leave();
        EXPECT_FALSE(scene.pubCounter.promptShown) << "leaving takes the prompt down";
        EXPECT_EQ(status(), "");
        // Speech is taken down by hand, so that a line from the first morning can't pass for one
        // in the case after it.
        clearSpeech();
    }
}

// The key '8' sleeps till eight and '0' till noon. From 22:00 on day 2 both wake him on day 3,
// with the prompt and any speech taken down and the key used up.
TEST_F(Triggers, SleepTillEightOrNoon) {
    for (int waking : {8, 12}) {
        SCOPED_TRACE(waking);
        const char key = waking == 8 ? '8' : '0';
        setClock(2, 22);
        gPlayerEnergy = 10;
        enter(kHomeRoom);
        gSpeechShown = 1;
        app.keys[uint8_t(key)] = 1;
        // A step of one unit keeps him in the room and runs its rules once more, now with the key
        // down. The tests below use the same step to have a key read.
        stepTo(gPlayerPos.x + 1, gPlayerPos.z);
        EXPECT_EQ(population.day, 3);
        EXPECT_EQ(gHour, waking);
        EXPECT_GT(gPlayerEnergy, 10);
        EXPECT_EQ(status(), messageText(4, waking));
        EXPECT_FALSE(scene.pubCounter.promptShown);
        EXPECT_FALSE(gSpeechShown);
        EXPECT_EQ(app.keys[uint8_t(key)], 0);
        leave();
    }
}

// '8' is tested first and its sleep takes the prompt down, so '0' is left unread in the same step.
// Were it read as well, he would sleep on to noon.
TEST_F(Triggers, BothSleepKeysHeldSleepOnce) {
    setClock(2, 22);
    gPlayerEnergy = 10;
    enter(kHomeRoom);
    app.keys['8'] = app.keys['0'] = 1;
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    EXPECT_EQ(population.day, 3);
    EXPECT_EQ(gHour, 8);
    EXPECT_EQ(app.keys['0'], 1) << "not read once the prompt is down";
    // '0' is still held, but with no prompt up it must start no second sleep.
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    EXPECT_EQ(gHour, 8);
}

// A chase refuses the sleep but uses up the key, so the refusal is not repeated at each step while
// the prompt stays for when the chase is over.
TEST_F(Triggers, NoSleepWhileChased) {
    setClock(2, 22);
    gPlayerEnergy = 10;
    enter(kHomeRoom);
    chase(true);
    app.keys['8'] = 1;
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    EXPECT_EQ(status(), messageText(8));
    EXPECT_TRUE(gStatusSticky);
    EXPECT_EQ(app.keys['8'], 0);
    EXPECT_EQ(gHour, 22);
    EXPECT_TRUE(scene.pubCounter.promptShown) << "the offer stands";
}

// The warning that tells the player to go home and sleep gives way to the
// answer of what he did next, at home or elsewhere. The alarm of a hit gives
// way to what he did, but not to the reason he could not do it.
TEST_F(Triggers, TheResultOfAnActionReplacesATimedWarningARefusalNoAlarm) {
    makePubs();
    const struct {
        const char* name;
        // Each case runs in three parts: before sets the stage, the warning is then put up over
        // whatever that showed, and act does the deed whose answer has to take the warning's place
        // or give way to it.
        std::function<void()> before, act;
        std::function<std::string()> shown;
        // Whether the answer is a reason he could not act. It matters just for the hit's alarm,
        // which a refusal leaves standing.
        bool refusal;
    } cases[] = {
        {"sleep",
         [&] {
             setClock(2, 22);
             enter(kHomeRoom);
         },
         [&] {
             app.keys['8'] = 1;
             stepTo(gPlayerPos.x + 1, gPlayerPos.z);
         },
         [] { return messageText(4, 8); }, false},
        {"no sleep while chased",
         [&] {
             setClock(2, 22);
             enter(kHomeRoom);
             chase(true);
         },
         [&] {
             app.keys['0'] = 1;
             stepTo(gPlayerPos.x + 1, gPlayerPos.z);
         },
         [] { return messageText(8); }, true},
        {"work", [&] { setClock(2, 9); }, [&] { enter(kWorkplaceRoom); }, [] { return messageText(53, 50); }, false},
        {"no work while chased",
         [&] {
             setClock(2, 9);
             chase(true);
         },
         [&] { enter(kWorkplaceRoom); }, [] { return messageText(7); }, true},
        {"lesson", [&] { enter(kShootingClubRoom); },
         [&] {
             app.keys['Y'] = 1;
             stepTo(gPlayerPos.x + 1, gPlayerPos.z);
         },
         [] { return messageText(41); }, false},
        {"no lesson while chased",
         [&] {
             enter(kShootingClubRoom);
             chase(true);
         },
         [&] {
             app.keys['Y'] = 1;
             stepTo(gPlayerPos.x + 1, gPlayerPos.z);
         },
         [] { return messageText(7); }, true},
        {"workout", [&] { enter(kGymRoom); },
         [&] {
             app.keys['Y'] = 1;
             stepTo(gPlayerPos.x + 1, gPlayerPos.z);
         },
         [] { return messageText(49); }, false},
        {"trip", [&] { gDistrictKnown[1] = 1; }, [&] { scene.travelToDistrict(1); }, [] { return messageText(64); },
         false},
        {"trip while chased",
         [&] {
             gDistrictKnown[1] = 1;
             chase(true);
         },
         [&] { scene.travelToDistrict(1); }, [] { return messageText(62); }, true},
        {"trip refused", [&] { gDistrictKnown[3] = 0; }, [&] { scene.travelToDistrict(3); },
         [] { return messageText(59); }, true},
        {"purchase refused",
         [&] {
             PubRecord* pub = scene.pubs[0][0];
             pub->barmanBack();
             // Far over the 1000 he carries in these cases, so that asking for the gun is refused
             // for want of money.
             pub->offer.gunPrice = pub->offer.riflePrice = 5000;
             pub->talked = 1;
             pf::scriptRandom({99});
             enter(kPubRooms[0][0]);
             // Entering gives the pub's first step; the offer and its prompt come with the second,
             // and the key is read only with the prompt up.
             stepTo(gPlayerPos.x + 1, gPlayerPos.z);  // the offer line
             ASSERT_TRUE(scene.pubCounter.promptShown);
         },
         [&] {
             app.keys['G'] = 1;
             stepTo(gPlayerPos.x + 1, gPlayerPos.z);
         },
         [] { return messageText(13); }, true},
    };
    for (const int up : {5, 0}) {  // the tired warning, the hit's alarm
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (up == 0 ? ", hit" : ", tired"));
            setClock(2, 12);
            gPlayerEnergy = 20;
            gPlayerMoney = 1000;
            gDailyWage = 50;
            // No lesson, workout or work on record, so that what one case did on this day does not
            // have the next refused as a second time.
            scene.trips.lessonDay = scene.trips.workoutDay = scene.trips.lastWorkDay = 0;
            c.before();
            showMessage(up, 1, -1, -1, -1);  // as the controller warns, or a shot hits
            c.act();
            // The one pairing in which the earlier line wins: the hit's alarm against a refusal.
            // The tired warning gives way to both kinds of answer.
            const bool alarmStays = up == 0 && c.refusal;
            EXPECT_EQ(status(), alarmStays ? messageText(0) : c.shown());
            EXPECT_EQ(bool(gStatusAlarm), alarmStays);
            chase(false);
            // The trip that succeeds ends in another district, so he is put back on the street of
            // district 0 before the next case.
            gPlayerPos.set(2760, 29, -4009);
            leave();
            // The timed answers outlast leaving a room, so they are cleared by force; otherwise
            // one would still be up in the next case.
            clearStatus(1);
        }
    }
}

// A line that is up for its time is still up four seconds after the arrest's
// end took the player out of his home or a pub; the room's own text is not.
TEST_F(Triggers, TheArrestsLineOutlivesTheWayOut) {
    makePubs();
    const struct {
        const char* name;
        const TownRect* room;
    } cases[] = {{"home", &kHomeRoom}, {"pub", &kPubRooms[1][0]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.pubs[1][0]->barmanBack();
        pf::scriptRandom({99});
        enter(*c.room);
        ASSERT_NE(status(), "");
        gArrestRequested = 1;
        // Long enough for the arrest to run to its end, which the next line makes sure of before
        // the position and the flags are looked at.
        play(4.3f);
        ASSERT_FALSE(gBeingArrested);
        EXPECT_FALSE(kHomeRoom.strictlyInside(gPlayerPos.x, gPlayerPos.z));
        EXPECT_FALSE(scene.pubCounter.pubFlags[0] || scene.pubCounter.pubFlags[4]) << "the room is left";
        // Eighty frames, so the wall clock moves on by 4 seconds, short of the line's five. The
        // two seconds played after it make six, and the line is gone.
        play(4.0f);
        EXPECT_EQ(status(), messageText(67));
        play(2.0f);
        EXPECT_EQ(status(), "") << "and it goes after its five seconds";
        leave();
    }
}

// Energy falls by five an hour; a workout on easy makes the maximum 127, from
// which it never lands on 20. The warning still comes, and again after a sleep.
TEST_F(Triggers, TheTiredWarningAfterAWorkoutOnEasyAndAgainAfterASleep) {
    applyDifficulty(0);
    gPlayerEnergy = gPlayerMaxEnergy;
    gPlayerMoney = 1000;
    scene.trips.workoutDay = 0;
    enter(kGymRoom);
    app.keys['Y'] = 1;
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    ASSERT_EQ(gPlayerMaxEnergy, 127);
    leave();
    clearStatus(1);
    const auto sleep = [&] {
        enter(kHomeRoom);
        app.keys['8'] = 1;
        stepTo(gPlayerPos.x + 1, gPlayerPos.z);
        leave();
    };
    // The hours pass one by one, the controller stepping between them, until it warns.
    const auto energyAtTheWarning = [&] {
        // The first run needs 22 hours, (127 - 17) / 5, and the second 4, (37 - 17) / 5. The limit
        // of 40 ends the loop if no warning comes, and the -1 then fails the comparison.
        for (int hour = 0; hour < 40; ++hour) {
            population.skipHours(1);
            scene.updatePlayer(&app, &camera, 0.05f);
            if (status().find("YOU'RE BECOMING TIRED") != std::string::npos) return gPlayerEnergy;
        }
        return -1;
    };
    sleep();
    ASSERT_EQ(gPlayerEnergy, 127);
    EXPECT_EQ(energyAtTheWarning(), 17);
    // He woke at 08:00 and the 22 hours bring him to 06:00, so sleeping till eight gives just two
    // hours and lifts energy from 17 to 37.
    sleep();  // two hours, from 06:00
    ASSERT_EQ(gPlayerEnergy, 37);
    clearStatus(1);
    EXPECT_EQ(energyAtTheWarning(), 17);
}

// ---- club and gym ---------------------------------------------------------------

struct ActivityCase {
    const char* name;
    TownRect room;
    int flag;
    // Message numbers: the prompt with hours and price, the notice outside opening hours, and the
    // line after the activity is done.
    int offer, closed, done;
    // Pointers, because the cases are built before SetUp gives these globals their values and the
    // tests change them later; a copy would hold an old number.
    int* hours;
    int* price;
    int refusals[4];  // in the order they are tested
};

// Each test starts from fine(), where nothing stops the activity, and then spoils what it wants
// with refuse(). The ranks of refuse() match the order of the case's refusals.
class Activities : public Triggers, public ::testing::WithParamInterface<ActivityCase> {
protected:
    void SetUp() override {
        Triggers::SetUp();
        gLessonHours = gWorkoutHours = 1;
        gLessonPrice = 30;
        gWorkoutPrice = 40;
        gLessonSkillGain = 10;
        gWorkoutHealthGain = gWorkoutEnergyGain = 10;
        fine();
    }
    // Nothing stands in the way of the activity.
    void fine() {
        setClock(2, 12);
        // Yesterday, since the clock above stands on day 2: the once-a-day rule does not apply.
        scene.trips.lessonDay = scene.trips.workoutDay = 1;
        gPlayerMaxEnergy = gPlayerEnergy = 100;
        gShootingSkill = gEffectiveSkill = 50;
        gPlayerMoney = 1000;
    }
    // The refusal of that rank applies.
    void refuse(int rank) {
        const bool club = GetParam().flag == 1;
        switch (rank) {
            case 0:
                (club ? scene.trips.lessonDay : scene.trips.workoutDay) = gDay;
                break;
            case 1:
                // One point short of what the hours cost, the gym asking twice the club's. At 5 an
                // hour for one hour that leaves 4 for the club and 9 for the gym.
                gPlayerEnergy = (club ? 1 : 2) * gEnergyPerHour * *GetParam().hours - 1;
                break;
            case 2:
                if (club)
                    gShootingSkill = gEffectiveSkill = 100;
                else
                    gPlayerMaxEnergy = 200;
                break;
            default:
                gPlayerMoney = *GetParam().price - 1;
                break;
        }
    }
};

// For each rank, that refusal and all those after it apply at once, and the message must be the
// first one's. With first = 1, energy, gain and money all stand in the way and the energy line
// shows.
TEST_P(Activities, RefusalsComeInTheirOrder) {
    const ActivityCase& a = GetParam();
    for (int first = 0; first < 4; ++first) {
        SCOPED_TRACE(first);
        fine();
        for (int rank = first; rank < 4; ++rank) refuse(rank);
        enter(a.room);
        EXPECT_EQ(status(), messageText(a.refusals[first]));
        EXPECT_FALSE(scene.pubCounter.promptShown);
        app.keys['Y'] = 1;
        stepTo(gPlayerPos.x + 1, gPlayerPos.z);
        EXPECT_EQ(app.keys['Y'], 1) << "no offer, no key read";
        // Put up by hand, as without an offer nothing reads the key; left down, it would be taken
        // in a later visit.
        app.keys['Y'] = 0;
        leave();
    }
}

TEST_P(Activities, OpenFromTenWhileTheHoursEndByTwentyTwo) {
    const ActivityCase& a = GetParam();
    // Both ends of the rule: 21 + 1 is 22 and still allowed, while 22 + 1 and 21 + 2 give 23 and
    // are not. At 9 it is too early whatever the length, and 10 is the first hour.
    const struct {
        int hour, hours;
        bool offered;
    } cases[] = {{21, 1, true}, {22, 1, false}, {9, 1, false}, {10, 2, true}, {21, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + "h +" + std::to_string(c.hours));
        fine();
        // After fine(), which sets the clock to noon.
        setClock(2, c.hour);
        *a.hours = c.hours;
        enter(a.room);
        EXPECT_EQ(status(), c.offered ? messageText(a.offer, c.hours, *a.price) : messageText(a.closed, c.hours));
        EXPECT_EQ(scene.pubCounter.promptShown, c.offered);
        leave();
        EXPECT_FALSE(scene.pubCounter.promptShown);
        EXPECT_EQ(status(), "");
    }
}

TEST_P(Activities, YPaysPassesTheHoursAndTurnsThePlayerAbout) {
    const ActivityCase& a = GetParam();
    const bool club = a.flag == 1;
    // Near the top, so that the lesson's gain of 10 would pass 100 and has to be cut there. It is
    // still below 100, where the lesson would be refused.
    gShootingSkill = gEffectiveSkill = 95;
    enter(a.room);
    ASSERT_TRUE(scene.pubCounter.promptShown);
    app.keys['Y'] = 1;
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    EXPECT_EQ(app.keys['Y'], 0);
    EXPECT_EQ(gPlayerMoney, 1000 - *a.price);
    EXPECT_EQ(population.hour, 13);
    // One hour's energy and no more. The gym raises the maximum to 110, but what he has left still
    // drops from 100 to 95.
    EXPECT_EQ(gPlayerEnergy, 100 - gEnergyPerHour);
    EXPECT_NEAR(facingX(), -1.0f, 1e-5f) << "turned by -pi";
    EXPECT_EQ(status(), messageText(a.done));
    EXPECT_TRUE(gStatusSticky);
    EXPECT_FALSE(scene.pubCounter.promptShown);
    EXPECT_EQ(club ? scene.trips.lessonDay : scene.trips.workoutDay, 2);
    if (club) {
        EXPECT_EQ(gShootingSkill, 100) << "95 + 10 stops at 100";
        EXPECT_EQ(gEffectiveSkill, 100);
    } else {
        EXPECT_EQ(gPlayerMaxHealth, 110);
        EXPECT_EQ(gPlayerMaxEnergy, 110);
    }
    // The timed message outlives the walk out.
    leave();
    EXPECT_EQ(status(), messageText(a.done));
    // Once a day.
    clearStatus(1);
    // Day 2 is now on record, so a second visit on the same day meets the refusal of rank 0 in
    // place of the offer.
    enter(a.room);
    EXPECT_EQ(status(), messageText(a.refusals[0]));
}

// The chase is checked when the key is read, not at the door: the key is used up, but money, clock
// and offer stay as they were.
TEST_P(Activities, NothingWhileChased) {
    const ActivityCase& a = GetParam();
    enter(a.room);
    chase(true);
    app.keys['Y'] = 1;
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    EXPECT_EQ(app.keys['Y'], 0);
    EXPECT_EQ(status(), messageText(7));
    EXPECT_EQ(gPlayerMoney, 1000);
    EXPECT_EQ(population.hour, 12);
    EXPECT_TRUE(scene.pubCounter.promptShown);
}

// The last list of each case follows the ranks of refuse(): already done today, energy, nothing to
// gain, money. The name becomes the end of the test's name, so it has to be made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    ClubAndGym, Activities,
    ::testing::Values(
        ActivityCase{"Club", kShootingClubRoom, 1, 38, 44, 41, &gLessonHours, &gLessonPrice, {42, 40, 43, 39}},
        ActivityCase{"Gym", kGymRoom, 2, 45, 51, 49, &gWorkoutHours, &gWorkoutPrice, {48, 47, 50, 46}}),
    [](const ::testing::TestParamInfo<ActivityCase>& info) { return std::string(info.param.name); });

// ---- work -------------------------------------------------------------------------

TEST_F(Triggers, WorkPaysFromEightToTenUntilTwoDaysAreMissed) {
    // With no work on record, day 2 means one day missed and is still paid, while day 3 means days
    // 1 and 2 missed and the job is lost. On a good day 8:00 and 10:00 are in time, 7:00 and 11:00
    // are not.
    const struct {
        int day, hour;
        int message;
        bool paid;
    } cases[] = {{2, 8, 53, true}, {2, 10, 53, true}, {3, 9, 52, false}, {2, 11, 54, false}, {2, 7, 54, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + " " + std::to_string(c.hour));
        scene.trips.lastWorkDay = 0;
        gDailyWage = 50;
        gWageRise = 5;
        gPlayerMoney = 0;
        // A paid case turns him about, so the body is set straight for each case; a second turn
        // from there would bring facingX() back to 1.
        body_->copyFrom(M3tMatrixf());
        setClock(c.day, c.hour);
        enter(kWorkplaceRoom);
        if (c.paid) {
            EXPECT_EQ(status(), messageText(53, 50));
            EXPECT_TRUE(gStatusSticky);
            EXPECT_EQ(gPlayerMoney, 50);
            // The day is paid at the old wage and the rise comes after it: 50 in hand, 55 for the
            // next time.
            EXPECT_EQ(gDailyWage, 55);
            EXPECT_EQ(scene.trips.lastWorkDay, c.day);
            EXPECT_EQ(gHour, 16);
            EXPECT_EQ(gMinute, 45);
            EXPECT_NEAR(facingX(), -1.0f, 1e-5f);
        } else {
            EXPECT_EQ(status(), messageText(c.message));
            EXPECT_EQ(gPlayerMoney, 0);
            EXPECT_EQ(gHour, c.hour);
        }
        leave();
        // The pay line is timed and outlives the way out, so it is cleared before the next case
        // looks at the status.
        clearStatus(1);
    }
}

// Work is tried once, on arrival. With the chase over, a further step inside pays nothing; he has
// to go out and come in again.
TEST_F(Triggers, AChaseAtWorkIsNotTriedAgainUntilTheNextVisit) {
    setClock(2, 9);
    gDailyWage = 50;
    chase(true);
    enter(kWorkplaceRoom);
    EXPECT_EQ(status(), messageText(7));
    chase(false);
    // Emptied so that the next step would show it if the room spoke again.
    clearStatus(1);
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    EXPECT_EQ(gPlayerMoney, 0);
    EXPECT_EQ(status(), "");
    leave();
    enter(kWorkplaceRoom);
    EXPECT_EQ(gPlayerMoney, 50);
}

// ---- pubs -------------------------------------------------------------------------

TEST_F(Triggers, APubIsHandedEveryStepAndToldWhenHeLeaves) {
    makePubs();
    PubRecord* pub = scene.pubs[1][2];
    const TownRect& room = kPubRooms[1][2];
    pub->barmanBack();
    pf::scriptRandom({99});  // no money found
    // Three steps inside the same pub, since it has to hear of each one and not just of his
    // arrival.
    for (int i = 0; i < 3; ++i) stepTo(centreX(room) + float(i), centreZ(room));
    EXPECT_TRUE(pub->playerPresent);
    EXPECT_EQ(status(), messageText(12));  // the pub's own notice, not another's
    EXPECT_TRUE(scene.pubCounter.pubFlags[6]);

    // The rest of a visit is set by hand, with the flag of the pub beside it too, so that leaving
    // has something to clear in each place.
    pub->playerPresent = pub->playerAtBar = 1;
    scene.pubCounter.pubFlags[7] = true;
    scene.pubCounter.promptShown = true;  // as a pub whose barman is away leaves it
    showMessage(9, 0, -1, -1, -1);
    gSpeechShown = 1;
    // A street in the same district, so this is the plain way out of a room and not the change of
    // district tested below.
    stepTo(12371, -2713);
    EXPECT_FALSE(scene.pubCounter.pubFlags[6] || scene.pubCounter.pubFlags[7]);
    EXPECT_FALSE(pub->playerPresent);
    EXPECT_FALSE(pub->playerAtBar);
    EXPECT_FALSE(scene.pubCounter.promptShown);
    EXPECT_EQ(status(), "");
    EXPECT_FALSE(gSpeechShown);
}

// A trip, an arrest or the showdown puts the player in another district: every
// room of the old one is left, and only its own pubs hear of it.
TEST_F(Triggers, ATripLeavesTheRoomsOfTheOldDistrict) {
    makePubs();
    gDistrictKnown[1] = 1;
    enter(kPubRooms[0][1]);
    scene.pubCounter.pubFlags[7] = true;
    scene.pubs[0][1]->playerAtBar = 1;
    // A pub of the new district that has the same index and so shares flag 5. If the leaving were
    // told by the new district's table, this one would lose its player and the old one would keep
    // him.
    scene.pubs[1][1]->playerPresent = 1;  // the same index across town
    scene.travelToDistrict(1);
    ASSERT_EQ(scene.currentDistrict, 1);
    // The trip only moves him; the rooms of the old district are left in the first step after it.
    stepTo(gPlayerPos.x + 1, gPlayerPos.z);
    EXPECT_FALSE(scene.pubs[0][1]->playerPresent);
    EXPECT_FALSE(scene.pubs[0][1]->playerAtBar);
    EXPECT_TRUE(scene.pubs[1][1]->playerPresent);
    for (int f = 0; f < 8; ++f) EXPECT_FALSE(scene.pubCounter.pubFlags[f]) << f;
    EXPECT_EQ(status(), messageText(64)) << "the arrival stays up";

    // Home left by a trip greets him again on his next visit.
    clearStatus(1);
    gPlayerEnergy = 1;
    enter(kHomeRoom);
    ASSERT_TRUE(scene.pubCounter.promptShown);
    // Moved without travelToDistrict, as other events may do it: the step must notice the new
    // district from the position alone. If home's flag stayed up, the return below would not count
    // as an arrival and would bring no offer.
    gPlayerPos.set(kArrivalPoints[1].x, 29, kArrivalPoints[1].z);
    stepTo(gPlayerPos.x, gPlayerPos.z);
    EXPECT_FALSE(scene.pubCounter.promptShown);
    enter(kHomeRoom);
    EXPECT_EQ(status(), messageText(3));
    EXPECT_TRUE(scene.pubCounter.promptShown);
}

// ---- the turn -------------------------------------------------------------------

TEST(SignedGroundAngle, SignAndDegenerateVectors) {
    const struct {
        float a[3], b[3];
        float angle;
    } cases[] = {
        {{0, 0, -1}, {1, 0, 0}, kPi / 2}, {{-1, 0, 0}, {1, 0, 0}, -kPi},      {{1, 0, 0}, {0, 0, -1}, -kPi / 2},
        {{0, 5, 0}, {1, 0, 0}, 0},        {{1, 0, 0}, {0, -3, 0}, 0},         {{2, 7, 0}, {5, -1, 0}, 0},
        {{1, 0, 1}, {3, 9, 3}, 0},        {{0, 0, -2}, {3, 100, 0}, kPi / 2},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(signedGroundAngle(c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]), c.angle, 1e-5f)
            << c.a[0] << "," << c.a[1] << "," << c.a[2] << " to " << c.b[0] << "," << c.b[1] << "," << c.b[2];
}

// ---- the stand-in town ------------------------------------------------------------

// A new game starts at home: the first step, after the first tick took an
// hour's energy, offers sleep and has the player remember his work.
TEST(StandinTown, TheFirstStepAtHomeOffersSleep) {
    resetProgramState();
    gElapsedTime = 0;
    gLastCounter = 0;
    EXPECT_TRUE(kHomeRoom.strictlyInside(kHomePosition.x, kHomePosition.z));
    pf::headless::scriptDialog([](pf::WindowHandle) {});  // Escape: normal
    // A global that other tests read too, so close() puts the usual name back.
    gArchiveName = SALLOWMERE_STANDIN_ARCHIVE;
    std::unique_ptr<Kob_Draxo> app(makeApplication());
    app->width = app->displayWidth = 320;
    app->height = app->displayHeight = 240;
    ASSERT_TRUE(app->createWindow());
    // Moves the time on and runs passes until one of them swaps the buffers, since a pass need not
    // draw. It gives up after 64, or when framePass says the program is ending, so a stuck program
    // can't hang the test.
    auto frame = [&](double dt) {
        pf::headless::advanceSeconds(dt);
        const int swaps = pf::headless::swapCount();
        uintptr_t last = 0;
        for (int i = 0; i < 64 && pf::headless::swapCount() == swaps; ++i)
            if (!framePass(app.get(), last)) break;
    };
    // The application shuts down while its window still exists, then the window goes, then the
    // object. Both ways out below call it.
    auto close = [&] {
        app->shutdown();
        app->killWindow();
        app.reset();
        gArchiveName = "Kob_Draxo.pk3";
    };
    // No time passes in this frame: it brings the scene up, and the town's first tick is left for
    // the next one.
    frame(0);
    auto* scene = dynamic_cast<MainScene*>(app->currentScene());
    ASSERT_TRUE(scene && scene->entered);
    frame(0.05);
    // Day 0 means that the clock has not started, so there is no energy loss to look for.
    // GTEST_SKIP returns at once, hence close() before it.
    if (gDay == 0) {
        close();
        GTEST_SKIP() << "the town clock does not tick yet";
    }
    // The first tick's loss is what brings the offer: with full energy in the morning he would
    // just be greeted. The first day's spoken line comes as well, so both are up together.
    EXPECT_LT(gPlayerEnergy, gPlayerMaxEnergy);
    EXPECT_TRUE(scene->pubCounter.pubFlags[0]);
    EXPECT_TRUE(scene->pubCounter.promptShown);
    EXPECT_EQ(status(), messageText(3));
    EXPECT_TRUE(gSpeechShown);
    EXPECT_NE(std::strstr(gSpeechLine1, "I need to go to work"), nullptr);
    close();
}

}  // namespace
