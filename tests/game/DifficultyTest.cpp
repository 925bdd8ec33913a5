// The difficulty: the tuning values it selects, and the dialog that chooses it.
#include <gtest/gtest.h>

#include <vector>

#include "ai/AIBarman.h"
#include "ai/AIDraxo.h"
#include "game/ProgramState.h"
#include "platform/Dialog.h"
#include "platform/Headless.h"
#include "platform/Keys.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/WorldEvents.h"

namespace {

// One row of the table. Rows are filled by position and every field is an int, so the field order
// here must match the order of the numbers in the table below; a swapped or inserted field would
// still compile.
struct TuningCase {
    int difficulty;
    int maxEnergy, startWage, wageRise, lessonSkillGain, lessonPrice, lessonHours, workoutHours, workoutPrice,
        workoutHealthGain, workoutEnergyGain, killSkillGain, policeKillSkillGain, unsteadyPenalty, pistolHandicap,
        energyPerHour;
};

class Tuning : public ::testing::TestWithParam<TuningCase> {
protected:
    // The tuning values are globals, so they are reset on both sides of each row and no row sees
    // what another applied.
    void SetUp() override { resetProgramState(); }
    void TearDown() override { resetProgramState(); }
};

// Runs once for each row of the table. The checks are EXPECTs, so one run reports every value that
// differs, not just the first.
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

// Lesson hours, workout hours, the unsteady penalty, the pistol handicap and the energy per hour
// are the same in every row; the others change with difficulty. For example, the lesson price goes
// 40, 50, 60 while the maximum energy goes 120, 100, 80.
INSTANTIATE_TEST_SUITE_P(Table, Tuning,
                         ::testing::Values(TuningCase{0, 120, 70, 20, 25, 40, 1, 2, 20, 5, 7, 10, 20, 60, 20, 5},
                                           TuningCase{1, 100, 50, 10, 20, 50, 1, 2, 30, 3, 5, 5, 10, 60, 20, 5},
                                           TuningCase{2, 80, 30, 5, 15, 60, 1, 2, 40, 2, 3, 3, 5, 60, 20, 5},
                                           // any value past normal plays hard
                                           TuningCase{7, 80, 30, 5, 15, 60, 1, 2, 40, 2, 3, 3, 5, 60, 20, 5}));

// A value the dialog never gives plays hard in every table, as the tuning does.
TEST(OutOfRangeDifficulty, PlaysHardEverywhere) {
    // Both setters run before the list is built, because most entries are globals. Gathering them
    // in one vector lets a single comparison cover every table.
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
    // Without this, tables that ignored the difficulty altogether would pass the loop below.
    EXPECT_NE(tables(0), hard);
    // Values below zero count as out of range too: -1 must give the hard column, not the easy one
    // next to it.
    for (int difficulty : {-1, -7, 3, 100}) EXPECT_EQ(tables(difficulty), hard) << difficulty;
    tables(1);  // the class-wide values as a game of normal difficulty leaves them
}

class DifficultyDialog : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        // Starts from easy, so that a 1 found later was written by the dialog code and not left
        // over.
        gDifficulty = 0;
    }
    void TearDown() override { resetProgramState(); }
};

TEST_F(DifficultyDialog, EscapePlaysNormal) {
    // A dialog that fails to run also yields 1, so this flag proves the script was really reached.
    bool ran = false;
    pf::headless::scriptDialog([&](pf::WindowHandle d) {
        ran = true;
        // Checks the easy button first: the 1 expected below then shows that Escape discards the
        // checked button.
        EXPECT_TRUE(pf::headless::pressDialogItem(d, 1000));
        // left open: the dialog gets Escape
    });
    EXPECT_EQ(chooseDifficulty(nullptr), 1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(gDifficulty, 1);
}

// Buttons 1000, 1001 and 1002 stand for difficulties 0, 1 and 2, and item 1 is OK. Each script
// must be set before the call that opens its dialog.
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

// By keyboard alone: the focus starts on the preset NORMAL and moves in
// reading order (EASY, NORMAL, HARD, OK, round again); Space checks the level
// it is on, Enter plays it (on OK: the checked one), Escape plays normal.
TEST_F(DifficultyDialog, KeysMoveTheFocusAndChooseTheLevel) {
    using namespace pf;
    struct Key {
        int code;
        bool shift;
    };
    const Key tab{VK_TAB, false}, backTab{VK_TAB, true}, up{VK_UP, false}, down{VK_DOWN, false}, left{VK_LEFT, false},
        right{VK_RIGHT, false}, space{VK_SPACE, false}, enter{VK_RETURN, false}, escape{VK_ESCAPE, false},
        letter{'A', false};
    // Moving the focus does not check a button. In down, down, Enter the focus passes HARD and
    // lands on OK with NORMAL still checked, giving 1; in down, Space, down, Space the first Space
    // checks HARD and the second presses OK, giving 2.
    const struct {
        const char* name;
        std::vector<Key> keys;
        int difficulty;
    } cases[] = {
        {"Enter alone takes the preset", {enter}, 1},
        {"up to EASY", {up, enter}, 0},
        {"down to HARD", {down, enter}, 2},
        {"left and right as up and down", {left, enter}, 0},
        {"right", {right, enter}, 2},
        {"Tab to HARD", {tab, enter}, 2},
        {"Shift+Tab to EASY", {backTab, enter}, 0},
        {"down past HARD to OK takes the checked level", {down, down, enter}, 1},
        {"round past OK to EASY", {down, down, down, enter}, 0},
        {"Space checks, OK takes it", {up, space, down, down, down, enter}, 0},
        {"Space on OK presses it", {down, space, down, space}, 2},
        {"Escape after a check still plays normal", {up, space, escape}, 1},
        {"other keys change nothing", {letter, enter}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays 0 if the script never runs, which fails the comparison with 1001 after the dialog.
        int focusAtStart = 0;
        headless::scriptDialog([&](WindowHandle d) {
            focusAtStart = headless::focusedDialogItem(d);
            for (const Key& k : c.keys) headless::pressDialogKey(d, k.code, k.shift);
            // A dialog left open would get Escape and play normal, so rows expecting 1 could pass
            // by accident; a refused key shows that the row's own last key closed it.
            EXPECT_EQ(headless::pressDialogKey(d, VK_TAB), false) << "the dialog is over";
        });
        // No row expects -1, so a value left by the row before cannot pass for this one's answer.
        gDifficulty = -1;
        EXPECT_EQ(chooseDifficulty(nullptr), c.difficulty);
        EXPECT_EQ(focusAtStart, 1001);
    }
}

TEST_F(DifficultyDialog, OtherCommandsAreLeftToTheDialog) {
    EXPECT_EQ(difficultyDialogProc(nullptr, pf::MSG_COMMAND, 1000, 0), 0);
    // The 1 here is the number of OK, but in a key message: the procedure must look at the message
    // before the item.
    EXPECT_EQ(difficultyDialogProc(nullptr, pf::MSG_KEYDOWN, 1, 0), 0);
    EXPECT_EQ(gDifficulty, 0);
}

// No script is set, since the dialog asked for with 4242 never opens. Normal must be both returned
// and stored over the 0 from SetUp.
TEST_F(DifficultyDialog, ADialogThatCannotRunPlaysNormal) {
    EXPECT_EQ(chooseDifficulty(nullptr, 4242), 1);
    EXPECT_EQ(gDifficulty, 1);
}

}  // namespace
