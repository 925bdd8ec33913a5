// Handing out a venue's slots one at a time: shared by the squares and the hall.
#pragma once

class AIHuman;

// The lowest slot without an occupant, or -1.
template <class Slot>
int firstFreeSlot(const Slot* slots, int count) {
    for (int i = 0; i < count; ++i)
        if (!slots[i].occupant) return i;
    return -1;
}

// The slot at nextFree when it is free, else the lowest free one; nextFree then
// names the lowest slot still free. Null when every slot is taken.
template <class Slot>
Slot* reserveVenueSlot(Slot* slots, int count, int& nextFree, AIHuman* human) {
    int index = nextFree;
    if (index < 0 || index >= count || slots[index].occupant) index = firstFreeSlot(slots, count);
    if (index < 0) return nullptr;
    slots[index].occupant = human;
    nextFree = firstFreeSlot(slots, count);
    return &slots[index];
}

// Frees the slot the human holds; a human holding none changes nothing.
template <class Slot>
void releaseVenueSlot(Slot* slots, int count, int& nextFree, AIHuman* human) {
    if (!human) return;
    for (int i = 0; i < count; ++i) {
        if (slots[i].occupant != human) continue;
        slots[i].occupant = nullptr;
        if (nextFree == -1) nextFree = i;
        return;
    }
}

struct Place;

// The cell's place of that kind in the town graph; null outside the grid.
Place* venueCellPlace(int district, int column, int row, int kind);
// A venue place at height 0 in the venue's cell.
Place* newVenuePlace(float x, float z, int column, int row, int kind);
// Links a and b both ways; nothing when either is missing.
void linkBothWays(Place* a, Place* b);
