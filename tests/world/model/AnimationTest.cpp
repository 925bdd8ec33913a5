// Animations on the animation clock: directions, blends into a new animation,
// ends, loop landings after several frames, and ranges that do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/GLFrame.h"
#include "tests/world/model/ModelFixture.h"
#include "world/GLBone.h"

namespace {

// One box model of 20 frames, 0 to 19, serves each test. Most ranges run at 10 frames a second, so
// a frame lasts 0.1 s and the expected frames can be counted from the clock.
class Animation : public ::testing::Test {
protected:
    void SetUp() override {
        gElapsedTime = 0;
        model =
            test::modelFrom(test::bytesOf(test::movingBox(20, {-1, -1, -1}, {1, 1, 1}, {1, 0, 0}), test::Layout::MD3),
                            test::Layout::MD3);
        ASSERT_TRUE(model);
    }
    // The clock is a global that outlives the fixture, so it is put back for whatever test runs
    // next.
    void TearDown() override { gElapsedTime = 0; }

    // Replaces the animation table of the model's bone. The table is copied to the heap because
    // the argument is gone once this returns; an empty table is allowed and gives a count of 0.
    void ranges(std::vector<GLAnimationRange> table) {
        GLAnimationRange* copy = new GLAnimationRange[table.size()];
        std::copy(table.begin(), table.end(), copy);
        model->bone->setAnimations(copy, int(table.size()));
    }
    // Moves the clock and advances once, however far the jump, so a large step has to pass several
    // frame boundaries within one call.
    void at(float time) {
        gElapsedTime = time;
        model->advanceAnimation();
    }
    void expectFrames(int current, int next) {
        EXPECT_EQ(model->currentFrame, current);
        EXPECT_EQ(model->nextFrame, next);
    }

    std::unique_ptr<GLModel> model;
};

// The sign of the last frame only gives the direction: {10, -14} covers frames 10 to 14 and starts
// at 14.
TEST_F(Animation, ANegativeLastFrameRunsBackwards) {
    ranges({{10, -14, 0, 10}, {10, 14, 0, 10}});
    model->startAnimation(0, false);
    expectFrames(14, 13);
    for (int frame = 13; frame > 10; --frame) {
        // Samples halfway through each frame: 0.151 s for frame 13, 0.251 s for 12 and 0.351 s for
        // 11, well away from rounding at the boundaries.
        at(0.15f + 0.1f * float(14 - frame - 1) + 0.001f);
        expectFrames(frame, frame - 1);
    }
    at(0.5f);
    // At an end without a loop both frames are the last one, no animation is current, and
    // finishedAnimation keeps the index that ended.
    expectFrames(10, 10);
    EXPECT_EQ(model->animation, -1);
    EXPECT_EQ(model->finishedAnimation, 0);

    // The reverse flag turns both kinds round.
    model->currentFrame = -1;
    model->startAnimation(0, true);
    expectFrames(10, 11);
    // With -1 there is no frame to blend from, so the start takes the range's own first frame.
    // Left at 10, the model would blend from there and show 10 and 14 instead of 14 and 13.
    model->currentFrame = -1;
    model->startAnimation(1, true);
    expectFrames(14, 13);
}

TEST_F(Animation, StartingBlendsFromWhereTheModelIs) {
    ranges({{0, 9, 0, 10}, {12, 15, 0, 10}, {7, 7, 0, 10}});
    model->startAnimation(0, false);
    expectFrames(0, 1);
    at(0.35f);  // three frames on, halfway to the fourth
    expectFrames(3, 4);
    EXPECT_NEAR(model->fraction, 0.5f, 1e-4f);
    model->startAnimation(1, false);
    // The current frame stays and only the next one changes, to the new range's first frame, so
    // the switch shows no jump.
    expectFrames(3, 12);
    // The blend is timed from the switch, not from the boundary at 0.3 s that the old animation
    // had last passed.
    EXPECT_EQ(model->frameStart, 0.35f);
    // Already on the new range's first frame, so there is nothing to blend and the model goes
    // straight on to the second.
    model->currentFrame = 12;
    model->startAnimation(1, false);
    expectFrames(12, 13);
    model->currentFrame = 7;
    model->startAnimation(2, false);  // one frame long: nothing to blend to
    expectFrames(7, 7);
}

// Several frames at once right after a switch: the first boundary reaches
// the new animation's first frame, the rest run within its range.
TEST_F(Animation, SeveralFramesAfterASwitchStayInTheNewAnimation) {
    struct Case {
        const char* what;
        bool reverse;
        float time;
        int current, next;
    };
    // The switch at 0.35 s puts the boundaries at 0.45, 0.55, 0.65 and so on. By 0.70 s three have
    // passed, by 1.0 s six; in the second case the loop of 3 leads from 15 back to 12.
    const Case cases[] = {
        {"three frames: 12 13 14", false, 0.70f, 14, 15},
        {"six frames, into the loop: 12 13 14 15 12 13", false, 1.0f, 13, 14},
        {"reversed, three frames: 15 14 13", true, 0.70f, 13, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ranges({{0, 9, 0, 10}, {12, 15, 3, 10}});
        model->currentFrame = -1;
        gElapsedTime = 0;
        model->startAnimation(0, false);
        at(0.35f);
        expectFrames(3, 4);
        model->startAnimation(1, c.reverse);
        at(c.time);
        expectFrames(c.current, c.next);
        EXPECT_EQ(model->animation, 1);
    }
}

TEST_F(Animation, ForwardWithoutLoopStopsAtItsEnd) {
    ranges({{0, 4, 0, 10}});
    model->startAnimation(0, false);
    at(0.05f);
    EXPECT_NEAR(model->fraction, 0.5f, 1e-4f);
    for (int frame = 1; frame < 4; ++frame) {
        at(0.05f + 0.1f * float(frame) + 0.001f);
        expectFrames(frame, frame + 1);
    }
    at(0.46f);
    expectFrames(4, 4);
    EXPECT_EQ(model->animation, -1);
    EXPECT_EQ(model->finishedAnimation, 0);
    at(9.0f);  // stays
    expectFrames(4, 4);

    // Many frames in one step end it the same way.
    model->currentFrame = -1;
    // The clock goes back with the animation; otherwise the next step would not cover the whole
    // range at once.
    gElapsedTime = 0;
    model->startAnimation(0, false);
    at(1.0f);
    expectFrames(4, 4);
    EXPECT_EQ(model->finishedAnimation, 0);
}

TEST_F(Animation, LoopsLandOnTheFrameSingleStepsReach) {
    struct Case {
        const char* what;
        GLAnimationRange range;
        bool reverse;
        int from, fromNext;
        float time;
        int current, next;
    };
    // The loop field is the distance jumped back from the end. For {5, 10, 5} frame 10 is followed
    // by 10 - 5 = 5; for {5, 10, 1} by 9, so it swings between 9 and 10. Running backwards the
    // distance is added: {2, -9, 3} goes from 2 to 5.
    const Case cases[] = {
        // 8 -> 9 -> 10 -> 5 -> 6 -> 7 -> 8 -> 9
        {"forward, seven frames", {5, 10, 5, 10}, false, 8, 9, 0.705f, 9, 10},
        {"forward, to the end", {5, 10, 5, 10}, false, 8, 9, 0.205f, 10, 5},
        {"forward, one step past the end", {5, 10, 5, 10}, false, 10, 5, 0.105f, 5, 6},
        {"forward, a loop of the last two", {5, 10, 1, 10}, false, 6, 7, 1.005f, 10, 9},
        // 0 -> 5 -> 4
        {"reversed, two frames", {0, 5, 5, 10}, true, 0, 5, 0.205f, 4, 3},
        {"reversed, one step past the start", {0, 5, 5, 10}, true, 0, 5, 0.105f, 5, 4},
        // 4 -> 3 -> 2 -> 5 -> 4 -> 3
        {"reversed by the range", {2, -9, 3, 10}, false, 4, 3, 0.505f, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ranges({c.range});
        gElapsedTime = 0;
        model->startAnimation(0, c.reverse);
        // The frames are set by hand after the start, so a case can begin close to the loop
        // without first playing up to it.
        model->currentFrame = c.from;
        model->nextFrame = c.fromNext;
        at(c.time);
        expectFrames(c.current, c.next);
        EXPECT_EQ(model->animation, 0);
        // Each time lies 0.005 s past a boundary, which is 0.05 of a frame. Landing after many
        // frames must keep that remainder, or the animation would slip against the clock.
        EXPECT_NEAR(model->fraction, 0.05f, 1e-3f);
    }
}

TEST_F(Animation, IndexOutsideTheTableIsIgnored) {
    ranges({{3, 6, 0, 10}});
    model->startAnimation(0, false);
    at(0.15f);
    // One past a table of one entry, below it, and far beyond it. The reverse flag passed along
    // must not be taken over either.
    for (int index : {1, -1, 1000}) {
        model->startAnimation(index, true);
        EXPECT_EQ(model->animation, 0);
        EXPECT_EQ(model->reverse, 0);
        expectFrames(4, 5);
    }
    // A table replaced by a shorter one ends the animation where it is.
    ranges({});
    at(0.25f);
    // The animation ends at the next advance, when index 0 no longer lies within a table of none.
    // The frames are left alone, as there is no range to move them by.
    EXPECT_EQ(model->animation, -1);
    expectFrames(4, 5);
}

TEST_F(Animation, RangesAreKeptInsideTheModel) {
    struct Case {
        const char* what;
        GLAnimationRange range;
        float time;
        int current, next, animation;
    };
    // Frames are held to 0 to 19, so {15, 100} ends on 19. A loop of 50 on the range 2 to 4 is cut
    // to its length: three steps from 2 give 3, 4 and 2 again. An end before the start leaves a
    // range of one frame, which still counts as running because it loops.
    const Case cases[] = {
        {"past the last frame", {15, 100, 0, 10}, 5.0f, 19, 19, -1},
        {"a negative first frame", {-5, 1, 0, 10}, 0.0f, 0, 1, 0},
        {"reversed past the last frame", {15, -100, 0, 10}, 0.0f, 19, 18, 0},
        {"a loop longer than the range", {2, 4, 50, 10}, 0.305f, 2, 3, 0},
        {"an end before the start", {8, 3, 2, 10}, 0.0f, 8, 8, 0},
        {"a negative rate runs at one frame a second", {0, 5, 0, -10}, 1.5f, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ranges({c.range});
        gElapsedTime = 0;
        model->currentFrame = model->nextFrame = -1;
        model->startAnimation(0, false);
        // For the cases at time 0 nothing has moved yet, so they check what the start itself
        // chose.
        at(c.time);
        expectFrames(c.current, c.next);
        EXPECT_EQ(model->animation, c.animation);
    }
}

}  // namespace
