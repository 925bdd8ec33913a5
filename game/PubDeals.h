// What the player does in a pub: the barman's offer as one status line, and
// the line chosen from what is on offer and what the player has.
#pragma once

#include "town/PubRecord.h"

// A status message and its values; id -1: no line.
struct OfferLine {
    int id = -1;
    int weapon = 0;  // whose texts the message uses: 1 pistol, 2 rifle, 0 the one in hand
    int a = -1, b = -1, c = -1;
};

// The line for the offer, from the weapons the player owns and holds.
OfferLine chooseOfferLine(const PubOffer& offer, bool antagonistAlive, bool chased);
