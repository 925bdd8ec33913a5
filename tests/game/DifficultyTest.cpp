// The difficulty: the tuning values it selects, and the dialog that chooses it.
#include <gtest/gtest.h>

#include <vector>

#include "ai/AIBarman.h"
#include "ai/AIDraxo.h"
#include "game/Difficulty.h"
#include "game/GameState.h"
#include "game/ProgramState.h"
#include "game/WorldEvents.h"
#include "platform/Dialog.h"
#include "platform/Headless.h"

namespace {

struct TuningCase {
    int difficulty;
    int maxEnergy, startWage, wageRise, lessonSkillGain, lessonPrice, lessonHours, workoutHours, workoutPrice,
        workoutHealthGain, workoutEnergyGain, killSkillGain, policeKillSkillGain, unsteadyPenalty, pistolHandicap,
        energyPerHour;
};

class Tuning : public ::testing::TestWithParam<TuningCase> {
protected:
    void SetUp() override { resetProgramState(); }
    void TearDown() override { resetProgramState(); }
};

TEST_P(Tuning, DifficultySelectsItsColumn) {
    const TuningCase& c = GetParam();
    applyDifficulty(c.difficulty);
    EXPECT_EQ(gPlayerMaxEnergy, c.maxEnergy);
    EXPECT_EQ(gStartWage, c.startWage);
    EXPECT_EQ(gWageRise, c.wageRise);
    EXPECT_EQ(gLessonSkillGain, c.lessonSkillGain);
    EXPECT_EQ(gLessonPrice, c.lessonPrice);
    EXPECT_EQ(gLessonHours, c.lessonHours);
    EXPECT_EQ(gWorkoutHours, c.workoutHours);
    EXPECT_EQ(gWorkoutPrice, c.workoutPrice);
    EXPECT_EQ(gWorkoutHealthGain, c.workoutHealthGain);
    EXPECT_EQ(gWorkoutEnergyGain, c.workoutEnergyGain);
    EXPECT_EQ(gKillSkillGain, c.killSkillGain);
    EXPECT_EQ(gPoliceKillSkillGain, c.policeKillSkillGain);
    EXPECT_EQ(gUnsteadyPenalty, c.unsteadyPenalty);
    EXPECT_EQ(gPistolHandicap, c.pistolHandicap);
    EXPECT_EQ(gEnergyPerHour, c.energyPerHour);
}

INSTANTIATE_TEST_SUITE_P(Table, Tuning,
                         ::testing::Values(TuningCase{0, 120, 70, 20, 25, 40, 1, 2, 20, 5, 7, 10, 20, 60, 20, 5},
                                           TuningCase{1, 100, 50, 10, 20, 50, 1, 2, 30, 3, 5, 5, 10, 60, 20, 5},
                                           TuningCase{2, 80, 30, 5, 15, 60, 1, 2, 40, 2, 3, 3, 5, 60, 20, 5},
                                           // any value past normal plays hard
                                           TuningCase{7, 80, 30, 5, 15, 60, 1, 2, 40, 2, 3, 3, 5, 60, 20, 5}));

// A value the dialog never gives plays hard in every table, as the tuning does.
TEST(OutOfRangeDifficulty, PlaysHardEverywhere) {
    const auto tables = [](int difficulty) {
        setBarmanTuning(difficulty);
        writeDraxoTuning(difficulty);
        return std::vector<int>{
            difficultyColumn(difficulty), antagonistKillStep(difficulty), gBarmanServiceChance,
            gBarmanVisitsBeforeBetrayal,  gBarmanHostileBribeChance,      gBarmanFriendPistolPrice.lo,
            gDraxoTuning.maxHealth,       gDraxoTuning.accuracy,          gDraxoTuning.closeShotIntervalMax};
    };
    const std::vector<int> hard = tables(2);
    EXPECT_EQ(hard[0], 2);
    EXPECT_NE(tables(0), hard);
    for (int difficulty : {-1, -7, 3, 100}) EXPECT_EQ(tables(difficulty), hard) << difficulty;
    tables(1);  // the class-wide values as a game of normal difficulty leaves them
}

class DifficultyDialog : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        gDifficulty = 0;
    }
    void TearDown() override { resetProgramState(); }
};

TEST_F(DifficultyDialog, EscapePlaysNormal) {
    bool ran = false;
    pf::headless::scriptDialog([&](pf::WindowHandle d) {
        ran = true;
        EXPECT_TRUE(pf::headless::pressDialogItem(d, 1000));
        // left open: the dialog gets Escape
    });
    EXPECT_EQ(chooseDifficulty(nullptr), 1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(gDifficulty, 1);
}

TEST_F(DifficultyDialog, OkReadsTheGroupWithNormalPreset) {
    pf::headless::scriptDialog([](pf::WindowHandle d) {
        EXPECT_EQ(pf::isDialogButtonChecked(d, 1001), pf::BUTTON_CHECKED);
        EXPECT_TRUE(pf::headless::pressDialogItem(d, 1));
    });
    EXPECT_EQ(chooseDifficulty(nullptr), 1);

    pf::headless::scriptDialog([](pf::WindowHandle d) {
        EXPECT_TRUE(pf::headless::pressDialogItem(d, 1002));
        EXPECT_TRUE(pf::headless::pressDialogItem(d, 1));
    });
    EXPECT_EQ(chooseDifficulty(nullptr), 2);

    pf::headless::scriptDialog([](pf::WindowHandle d) {
        EXPECT_TRUE(pf::headless::pressDialogItem(d, 1000));
        EXPECT_TRUE(pf::headless::pressDialogItem(d, 1));
    });
    EXPECT_EQ(chooseDifficulty(nullptr), 0);
}

TEST_F(DifficultyDialog, OtherCommandsAreLeftToTheDialog) {
    EXPECT_EQ(difficultyDialogProc(nullptr, pf::MSG_COMMAND, 1000, 0), 0);
    EXPECT_EQ(difficultyDialogProc(nullptr, pf::MSG_KEYDOWN, 1, 0), 0);
    EXPECT_EQ(gDifficulty, 0);
}

TEST_F(DifficultyDialog, ADialogThatCannotRunPlaysNormal) {
    EXPECT_EQ(chooseDifficulty(nullptr, 4242), 1);
    EXPECT_EQ(gDifficulty, 1);
}

}  // namespace
