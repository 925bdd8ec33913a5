/*
 * Picks the end-of-game title and question from the death flags, leaving the caller's text
 * untouched when there is nothing to ask.
 */
#include "town/TownApp.h"

bool gameEndQuestion(GLEndQuestion& q) {
    if (!gGameEnded) return false;
    // Both deaths are tested first, since either one alone would match a later branch and hide the
    // other.
    if (gAntagonistDead && gPlayerDead)
        q = {"     GAME OVER", "Both you and Draxo are dead. Do you wish to quit?"};
    else if (gAntagonistDead && gAntagonistKilledBySkinhead)
        q = {"     YOU WIN!", "Draxo got killed by a skinhead.  Do you wish to quit?"};
    else if (gAntagonistDead && gAntagonistKilledByPolice)
        q = {"     YOU WIN!", "Draxo got killed by police.  Do you wish to quit?"};
    else if (gAntagonistDead)
        q = {"     YOU WIN!", "You killed Draxo!  Do you wish to quit?"};
    else if (gPlayerDead)
        q = {"     GAME OVER", "You got killed. Do you wish to quit?"};
    else
        return false;
    return true;
}
