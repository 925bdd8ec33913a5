#include <gtest/gtest.h>

#include <vector>

#include "platform/Random.h"
#include "tests/town/VenueTestSupport.h"
#include "town/IndoorSpots.h"
#include "town/SpotGroup.h"

namespace {

// A level with one wall across x = wallX: a ray stops one unit before it.
struct WallLevel {
    float wallX;
    M3tVectorf lastStart, lastMove;

    void moveRay(M3tVectorf& point, const M3tVectorf& move) {
        lastStart = point;
        lastMove = move;
        const float endX = point.x + move.x;
        const bool crosses = (point.x < wallX) != (endX < wallX);
        if (!crosses) {
            point += move;
            return;
        }
        const float t = (wallX - 1 - point.x) / move.x;
        point += move * t;
    }
};

TEST(SpotGroupLine, ClearWhenTheRayStopsBeyondTheTarget) {
    WallLevel level{500, {}, {}};
    // Wall beyond the target: clear.
    EXPECT_TRUE(isGroundLineClear(level, 0, 40, 0, 300, 100));
    EXPECT_EQ(level.lastStart.y, 40.f);
    EXPECT_EQ(level.lastMove.x, 3000000.f);
    EXPECT_EQ(level.lastMove.y, 0.f);
    EXPECT_EQ(level.lastMove.z, 1000000.f);
    // Wall between: not clear, from either side.
    EXPECT_FALSE(isGroundLineClear(level, 0, 0, 0, 800, 0));
    EXPECT_FALSE(isGroundLineClear(level, 800, 0, 0, 0, 0));
    // Target just short of where the ray stops, and just past it.
    EXPECT_TRUE(isGroundLineClear(level, 0, 0, 0, 498, 0));
    EXPECT_FALSE(isGroundLineClear(level, 0, 0, 0, 499.5f, 0));
    // A point is never clear of itself: the ray goes nowhere.
    EXPECT_FALSE(isGroundLineClear(level, 10, 0, 10, 10, 10));
}

// ---- slots ----------------------------------------------------------------------

using venuetest::who;

// The lowest slot without an occupant, or -1.
template <class Venue>
int lowestFree(const Venue& v) {
    for (int i = 0; i < int(sizeof v.slots / sizeof v.slots[0]); ++i)
        if (!v.slots[i].occupant) return i;
    return -1;
}

template <class Venue, class Slot>
int indexOf(const Venue& v, const Slot* slot) {
    return slot ? int(slot - v.slots) : -1;
}

TEST(SpotGroupSlots, HandsOutTheLowestFreeSlotAndNullWhenFull) {
    SpotGroup group;
    EXPECT_EQ(indexOf(group, group.reserveSlot(who(0))), 0);
    EXPECT_EQ(indexOf(group, group.reserveSlot(who(1))), 1);
    EXPECT_EQ(indexOf(group, group.reserveSlot(who(2))), 2);
    EXPECT_EQ(group.nextFreeSlot, -1);
    group.releaseSlot(who(1));
    EXPECT_EQ(group.slots[1].occupant, nullptr);
    EXPECT_EQ(group.nextFreeSlot, 1);
    EXPECT_EQ(indexOf(group, group.reserveSlot(who(3))), 1);
    EXPECT_EQ(group.slots[1].occupant, who(3));
    EXPECT_EQ(group.reserveSlot(who(4)), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_NE(group.slots[i].occupant, who(4));
    EXPECT_EQ(group.nextFreeSlot, -1);

    // Somebody who holds nothing gives nothing back.
    group.releaseSlot(who(4));
    group.releaseSlot(nullptr);
    EXPECT_EQ(group.slots[0].occupant, who(0));
    EXPECT_EQ(group.slots[1].occupant, who(3));
    EXPECT_EQ(group.slots[2].occupant, who(2));
    EXPECT_EQ(group.nextFreeSlot, -1);
}

// A release while a free slot is known keeps that index; the next reservation
// takes it and the index moves to the lowest slot still free.
template <class Venue>
void checkNextFreeIsLowestAfterEveryReservation(Venue& v, int slots) {
    pf::srand(7);
    std::vector<int> held(size_t(slots + 5), -1);
    for (int step = 0; step < 400; ++step) {
        const int h = pf::rand() % int(held.size());
        if (held[size_t(h)] >= 0) {
            v.releaseSlot(who(h));
            EXPECT_EQ(v.slots[held[size_t(h)]].occupant, nullptr);
            held[size_t(h)] = -1;
            continue;
        }
        const int before = lowestFree(v);
        const int known = v.nextFreeSlot;
        const int got = indexOf(v, v.reserveSlot(who(h)));
        if (before < 0) {
            EXPECT_EQ(got, -1);
            continue;
        }
        EXPECT_EQ(got, known >= 0 ? known : before) << "step " << step;
        held[size_t(h)] = got;
        EXPECT_EQ(v.slots[got].occupant, who(h));
        EXPECT_EQ(v.nextFreeSlot, lowestFree(v)) << "step " << step;
    }
}

TEST(SpotGroupSlots, NextFreeIsTheLowestFreeAfterEveryReservation) {
    SpotGroup group;
    checkNextFreeIsLowestAfterEveryReservation(group, gSpotGroupSlots);
    IndoorSpots hall;
    checkNextFreeIsLowestAfterEveryReservation(hall, gIndoorSpotSlots);
}

TEST(IndoorSpotSlots, TwentyPlacesThenNull) {
    IndoorSpots hall;
    for (int i = 0; i < gIndoorSpotSlots; ++i) EXPECT_EQ(indexOf(hall, hall.reserveSlot(who(i))), i);
    EXPECT_EQ(hall.reserveSlot(who(30)), nullptr);
    hall.releaseSlot(who(12));
    EXPECT_EQ(hall.nextFreeSlot, 12);
    EXPECT_EQ(indexOf(hall, hall.reserveSlot(who(30))), 12);
}

}  // namespace
