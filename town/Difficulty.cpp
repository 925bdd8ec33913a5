/*
 * Lets the player pick a difficulty and copies the matching row of a table into the game's tuning
 * globals. The two halves are separate: the dialog leaves its choice in gDifficulty, which
 * chooseDifficulty returns, and nothing changes in the tuning until applyDifficulty is called with
 * a value.
 */
#include "town/Difficulty.h"

#include "platform/Dialog.h"
#include "platform/Messages.h"
#include "town/GameState.h"

namespace {

constexpr int kOk = 1, kCancel = 2;
constexpr int kEasy = 1000, kNormal = 1001, kHard = 1002;

// The rows of kTuning are filled by position and every field is an int, so a field moved or added
// here without the same change in all three rows still compiles and shifts the values.
struct Tuning {
    int maxEnergy, startWage, wageRise, lessonSkillGain, lessonPrice, lessonHours, workoutHours, workoutPrice,
        workoutHealthGain, workoutEnergyGain, killSkillGain, policeKillSkillGain, unsteadyPenalty, pistolHandicap,
        energyPerHour;
};

const Tuning kTuning[3] = {
    {120, 70, 20, 25, 40, 1, 2, 20, 5, 7, 10, 20, 60, 20, 5},  // easy
    {100, 50, 10, 20, 50, 1, 2, 30, 3, 5, 5, 10, 60, 20, 5},   // normal
    {80, 30, 5, 15, 60, 1, 2, 40, 2, 3, 3, 5, 60, 20, 5},      // hard
};

}  // namespace

// Also guards the index into kTuning: 7 or -1 gives 2, the hard row.
int difficultyColumn(int difficulty) { return difficulty == 0 || difficulty == 1 ? difficulty : 2; }

void applyDifficulty(int difficulty) {
    const Tuning& t = kTuning[difficultyColumn(difficulty)];
    gPlayerMaxEnergy = t.maxEnergy;
    gStartWage = t.startWage;
    gWageRise = t.wageRise;
    gLessonSkillGain = t.lessonSkillGain;
    gLessonPrice = t.lessonPrice;
    gLessonHours = t.lessonHours;
    gWorkoutHours = t.workoutHours;
    gWorkoutPrice = t.workoutPrice;
    gWorkoutHealthGain = t.workoutHealthGain;
    gWorkoutEnergyGain = t.workoutEnergyGain;
    gKillSkillGain = t.killSkillGain;
    gPoliceKillSkillGain = t.policeKillSkillGain;
    gUnsteadyPenalty = t.unsteadyPenalty;
    gPistolHandicap = t.pistolHandicap;
    gEnergyPerHour = t.energyPerHour;
}

intptr_t difficultyDialogProc(pf::WindowHandle dialog, uint32_t kind, pf::WParam wParam, pf::LParam) {
    if (kind == pf::MSG_INITDIALOG) {
        // The three ids must stay consecutive, as the group is given by its first and last id.
        pf::checkRadioButton(dialog, kEasy, kHard, kNormal);
        return 1;
    }
    if (kind != pf::MSG_COMMAND) return 0;
    switch (pf::lowWord(wParam)) {
        case kOk:
            // HARD is never asked for: it is what remains when neither of the other two is
            // checked.
            gDifficulty = pf::isDialogButtonChecked(dialog, kEasy)     ? 0
                          : pf::isDialogButtonChecked(dialog, kNormal) ? 1
                                                                       : 2;
            pf::endDialog(dialog, kOk);
            return 1;
        case kCancel:
            // Set again here, so a cancelled dialog gives normal whatever gDifficulty held before.
            gDifficulty = 1;
            pf::endDialog(dialog, kCancel);
            return 1;
        default:
            return 0;
    }
}

int chooseDifficulty(pf::WindowHandle owner, int templateId) {
    // A dialog that cannot run plays normal, as Escape does.
    gDifficulty = 1;
    pf::dialogBox(templateId, owner, difficultyDialogProc, 0);
    return gDifficulty;
}
