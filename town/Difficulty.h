// The difficulty chosen at every game start, and the tuning values it selects.
#pragma once
#include <cstdint>

#include "platform/Window.h"

constexpr int kDifficultyDialog = 500;

// The column of every table by difficulty: 0 easy, 1 normal, 2 hard for any
// other value, so that every table agrees on a value out of range.
int difficultyColumn(int difficulty);

// Stores the tuning values of the difficulty's column.
void applyDifficulty(int difficulty);

// The procedure of the difficulty dialog: NORMAL checked at the start, OK
// takes the choice into gDifficulty, Escape plays normal.
intptr_t difficultyDialogProc(pf::WindowHandle dialog, uint32_t kind, pf::WParam wParam, pf::LParam lParam);

// Runs the dialog and gives gDifficulty; normal when the dialog cannot run.
int chooseDifficulty(pf::WindowHandle owner, int templateId = kDifficultyDialog);
