// The player's trips: home to sleep, the shooting club for a lesson, the gym
// for a workout and work for the day's pay, all in district 0, each activity
// once a game day; and the two hours' ride to another district's arrival
// point.
#pragma once

class GLApp;
class MainScene;

class Trips {
public:
    // Game days of the last lesson, workout and paid work day; 0 at entry,
    // and day 0 counts as worked.
    int lessonDay = 0, workoutDay = 0, lastWorkDay = 0;

    // After each step of the player in district 0: what his home, the club,
    // the gym and his workplace start, and the keys their prompts await
    // (8 and 0 at home, Y in the club and the gym).
    void visitRooms(MainScene& scene, GLApp* app);
    // The trip to district d, unless something forbids it (the status line says what).
    void travel(MainScene& scene, int d);

private:
    struct Activity;  // a room that sells hours of an activity: the club, the gym

    void home(MainScene& scene, GLApp* app);
    void sleepOnKey(MainScene& scene, GLApp* app, char key, int wakingHour);
    void activity(MainScene& scene, GLApp* app, const Activity& a);
    void work(MainScene& scene);
};
