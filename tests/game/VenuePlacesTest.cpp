// The places the venues add to the town graph, and their links.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/town/VenueTestSupport.h"
#include "tests/world/BspFixture.h"
#include "town/IndoorSpots.h"
#include "town/PubRecord.h"
#include "town/SpotGroup.h"

namespace {

using venuetest::cellPlace;
using venuetest::linksOf;

// A square or test position; it may lie outside the grid, since some tests ask for exactly that.
struct Cell {
    int district, column, row;
};

// The squares, as the scene makes them.
const Cell kSquares[] = {{3, 5, 10}, {3, 4, 5}, {3, 0, 6}, {3, 1, 1}, {1, 2, 9},
                         {1, 5, 9},  {1, 6, 2}, {2, 6, 8}, {2, 9, 6}, {2, 8, 9}};

std::vector<const Place*> squareNeighbours(const Cell& s) {
    return venuetest::squareNeighbours(s.district, s.column, s.row);
}

// Counts repeats instead of only looking for a link, so that a link added twice is noticed.
int timesLinked(const Place* from, const Place* to) {
    const std::vector<const Place*> links = linksOf(from);
    return int(std::count(links.begin(), links.end(), to));
}

using VenuePlaces = venuetest::FreshTownGraph<::testing::Test>;

// Links must run both ways: each slot lists the neighbours, and each neighbour lists the slot
// once. The lists are compared as vectors, so the order of a slot's links counts too.
TEST_F(VenuePlaces, SquareSlotsStandByTheNorthCrossingLinkedWithEachNeighbour) {
    // Offsets from the north crossing in x and z. The three slots form a triangle whose occupants
    // face inwards: from (0, 0) along (1, 1) and from (70, 0) along (-1, 1) both lines meet at
    // (35, 35), where the third looks back along -z.
    const float offsets[3][2] = {{0, 0}, {70, 0}, {35, 35}};
    const float facings[3][3] = {{1, 0, 1}, {-1, 0, 1}, {0, 0, -1}};
    for (const Cell& s : kSquares) {
        SCOPED_TRACE(testing::Message() << "square " << s.district << " (" << s.column << ", " << s.row << ")");
        const Place* anchor = cellPlace(s.district, s.column, s.row, kPlaceCrossingNorth);
        ASSERT_NE(anchor, nullptr);
        // Read before the group is built, so the expected list comes from the graph without this
        // square's own slots.
        const std::vector<const Place*> neighbours = squareNeighbours(s);
        EXPECT_GE(neighbours.size(), 3u);
        // With no level passed there are no walls to test, so the slots are expected to link with
        // the full list of neighbours.
        SpotGroup group(nullptr, s.district, s.column, s.row);
        EXPECT_EQ(group.district, s.district);
        EXPECT_EQ(group.nextFreeSlot, 0);
        for (int i = 0; i < 3; ++i) {
            const SpotSlot& slot = group.slots[i];
            ASSERT_NE(slot.place, nullptr);
            EXPECT_EQ(slot.place->x, anchor->x + offsets[i][0]);
            EXPECT_EQ(slot.place->z, anchor->z + offsets[i][1]);
            EXPECT_EQ(slot.place->y, 0.f);
            // The three slots take the kinds 6, 7 and 8, which keeps them apart within one cell.
            EXPECT_EQ(slot.place->kind, 6 + i);
            EXPECT_EQ(slot.place->column, s.column);
            EXPECT_EQ(slot.place->row, s.row);
            EXPECT_EQ(slot.occupant, nullptr);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(slot.facing[k], facings[i][k]);
            EXPECT_EQ(linksOf(slot.place), neighbours);
            for (const Place* n : neighbours) EXPECT_EQ(timesLinked(n, slot.place), 1);
        }
    }
}

TEST_F(VenuePlaces, ASquareOnTheGridsEdgeAndOneWithoutItsCrossing) {
    // Row 11 stands for row 10.
    SpotGroup edge(nullptr, 3, 5, 11);
    // The group was asked for row 11, but its slots must carry row 10 and stand at that row's
    // crossing, with that row's links.
    const Place* anchor = cellPlace(3, 5, 10, kPlaceCrossingNorth);
    ASSERT_NE(edge.slots[0].place, nullptr);
    EXPECT_EQ(edge.slots[0].place->x, anchor->x);
    EXPECT_EQ(edge.slots[0].place->z, anchor->z);
    EXPECT_EQ(edge.slots[0].place->row, 10);
    EXPECT_EQ(linksOf(edge.slots[0].place), squareNeighbours({3, 5, 10}));

    // Outside the grid, or a cell without a north crossing: no places, and
    // the slots are still handed out.
    const int before = venuetest::placeCount();
    // One case for each way to miss: a column below the grid, a row beyond it, a district too high
    // and a district below zero.
    for (const Cell& c : {Cell{3, -1, 4}, Cell{3, 4, 12}, Cell{7, 4, 5}, Cell{-1, 4, 5}}) {
        SpotGroup none(nullptr, c.district, c.column, c.row);
        for (const SpotSlot& slot : none.slots) EXPECT_EQ(slot.place, nullptr);
        // A slot is handed out even though its place is null, so code that reserves one must not
        // assume it has somewhere to walk to.
        EXPECT_NE(none.reserveSlot(venuetest::who(0)), nullptr);
    }
    EXPECT_EQ(venuetest::placeCount(), before);
}

// The twenty places form two rows of ten at x + 700 and x + 500, with the same z offsets and kinds
// in both. Slot 13, for example, is in the second row at offset 3: x + 500, z + 250, kind 7.
TEST_F(VenuePlaces, TheHallsTwentyPlacesEachLinkedWithTheAccessPlace) {
    const Place* access = cellPlace(1, 6, 3, kPlaceAccess);
    ASSERT_NE(access, nullptr);
    IndoorSpots hall(1, 6, 3);
    EXPECT_EQ(hall.district, 1);
    EXPECT_EQ(hall.nextFreeSlot, 0);
    // The offsets are not a full mirror: -150 is paired with 100 and -100 with 50, so they can't
    // be worked out from one side.
    const float z[10] = {-300, 300, -250, 250, -200, 200, -150, 100, -100, 50};
    const int kinds[10] = {6, 7, 8, 7, 8, 7, 8, 7, 8, 7};
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const Place* p = hall.slots[i].place;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, access->x + (i < 10 ? 700 : 500));
        EXPECT_EQ(p->z, access->z + z[i % 10]);
        EXPECT_EQ(p->y, 0.f);
        EXPECT_EQ(p->kind, kinds[i % 10]);
        EXPECT_EQ(p->column, 6);
        EXPECT_EQ(p->row, 3);
        // A place in the hall has no link but the access place, so a way from one spot to another
        // leads back through it.
        EXPECT_EQ(linksOf(p), std::vector<const Place*>{access});
        EXPECT_EQ(timesLinked(access, p), 1);
    }
    // Unlike a square, the hall doesn't take row 11 for row 10: it simply gets no places.
    IndoorSpots none(1, 6, 11);
    for (const IndoorSlot& slot : none.slots) EXPECT_EQ(slot.place, nullptr);
}

// ---- pubs -------------------------------------------------------------------------

struct PubSite {
    // The shift moves the whole pub along x; it is added to the access place's x together with a
    // fixed 255.
    int column, row, shift;
};
const PubSite kPubs[4][3] = {
    {{0, 8, -7}, {5, 3, 14}, {6, 10, 17}},
    {{1, 3, 13}, {6, 6, 33}, {6, 8, 33}},
    {{8, 7, -7}, {5, 5, -20}, {5, 2, -19}},
    {{5, 10, 5}, {1, 6, -10}, {6, 5, 9}},
};

// Offsets from the pub's own origin, which is the access place moved by 255 + shift in x and not
// at all in z.
struct Spot {
    float dx, dz;
    int kind;
    float facing[3];
};
const Spot kSeats[8] = {
    {0, -200, 6, {1, 0, 0}}, {0, -160, 7, {1, 0, 0}},   {0, -120, 8, {1, 0, 0}},    {0, -80, 9, {1, 0, 0}},
    {0, -40, 10, {1, 0, 0}}, {100, 100, 11, {1, 0, 1}}, {150, 125, 12, {-1, 0, 0}}, {100, 150, 13, {1, 0, -1}},
};
// The first five stand 50 further in x than the seats of the same number and face back at them.
// The last three share one position and differ by kind, the middle one also by facing.
const Spot kBar[8] = {
    {50, -200, 20, {-1, 0, 0}}, {50, -160, 21, {-1, 0, 0}}, {50, -120, 22, {-1, 0, 0}},   {50, -80, 23, {-1, 0, 0}},
    {50, -40, 24, {-1, 0, 0}},  {125, 100, 25, {-1, 0, 1}}, {125, 100, 26, {0.5f, 0, 1}}, {125, 100, 27, {-1, 0, 1}},
};

// The sums are made in double and rounded to float once, then compared exactly. The fatal check on
// null only leaves this helper; the calling test goes on.
void expectPlace(const Place* p, double x, double z, int kind, int column, int row) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, float(x));
    EXPECT_EQ(p->z, float(z));
    EXPECT_EQ(p->y, 0.f);
    EXPECT_EQ(p->kind, kind);
    EXPECT_EQ(p->column, column);
    EXPECT_EQ(p->row, row);
}

TEST_F(VenuePlaces, EveryPubsSeatsAndBarLine) {
    // Taken before the first pub is built, so the count at the end covers only what the records
    // add.
    const int before = venuetest::placeCount();
    for (int d = 0; d < 4; ++d)
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "district " << d << " pub " << k);
            const PubSite& site = kPubs[d][k];
            EXPECT_EQ(gPubCells[d][k].column, site.column);
            EXPECT_EQ(gPubCells[d][k].row, site.row);
            const Place* a = cellPlace(d, site.column, site.row, kPlaceAccess);
            ASSERT_NE(a, nullptr);
            PubRecord pub(d, k, 0, site.column, site.row, site.shift);
            EXPECT_EQ(pub.building, cellPlace(d, site.column, site.row, kPlaceBuilding));
            // The origin for the offsets in both tables, and for the door, the corner and the
            // counter.
            const double x = a->x + 255 + site.shift, z = a->z;

            std::vector<const Place*> seatsOfA;
            for (int i = 0; i < 8; ++i) {
                const PubSeat& seat = pub.seats[i];
                expectPlace(seat.place, x + kSeats[i].dx, z + kSeats[i].dz, kSeats[i].kind, site.column, site.row);
                for (int c = 0; c < 3; ++c) EXPECT_EQ(seat.facing[c], kSeats[i].facing[c]);
                // A seat is linked with the access place alone, in both directions, and not with
                // the seats beside it.
                EXPECT_EQ(linksOf(seat.place), std::vector<const Place*>{a});
                EXPECT_EQ(timesLinked(a, seat.place), 1);
                EXPECT_EQ(seat.occupant, nullptr);
                EXPECT_FALSE(seat.occupied);
            }
            for (int i = 0; i < 8; ++i) {
                expectPlace(pub.barPlaces[i], x + kBar[i].dx, z + kBar[i].dz, kBar[i].kind, site.column, site.row);
                for (int c = 0; c < 3; ++c) EXPECT_EQ(pub.barFacings[i][c], kBar[i].facing[c]);
            }
            // The second pub of district 0 is the one exception, its door 230 instead of 250 from
            // the origin in z.
            expectPlace(pub.doorPlace, x + 25, z + (d == 0 && k == 1 ? -230 : -250), 28, site.column, site.row);
            expectPlace(pub.cornerPlace, x - 75, z - 180, 29, site.column, site.row);
            expectPlace(pub.counterPlace, x + 175, z - 80, 30, site.column, site.row);

            // The bar line, each place with the next and nothing else.
            std::vector<const Place*> line = {pub.cornerPlace, pub.doorPlace};
            // The order here is the order of the chain: corner, door, the eight bar places,
            // counter. Each middle place must list the one before it first and then the one after,
            // and the two ends have a single link.
            line.insert(line.end(), pub.barPlaces, pub.barPlaces + 8);
            line.push_back(pub.counterPlace);
            for (size_t i = 0; i < line.size(); ++i) {
                std::vector<const Place*> expected;
                if (i > 0) expected.push_back(line[i - 1]);
                if (i + 1 < line.size()) expected.push_back(line[i + 1]);
                EXPECT_EQ(linksOf(line[i]), expected) << "bar line place " << i;
                // The bar line is not joined to the access place, so it can't be reached from the
                // seats by links.
                EXPECT_EQ(timesLinked(a, line[i]), 0);
            }
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(pub.sectionBounds[b], int(2 * z + kSeats[b].dz + kSeats[b + 1].dz) / 2) << b;
        }
    // Each pub adds 8 seats, 8 bar places, a door, a corner and a counter, 19 in all, so twelve
    // add 228. The records are gone by now, yet their places still count: they stay in the graph.
    EXPECT_EQ(venuetest::placeCount() - before, 12 * 19);
}

// The same rules with plain numbers. The origin's x is 234 + 255 - 7 = 482, so the counter is at
// 482 + 175 = 657 and the door at 482 + 25 = 507; in z the door is at -1969 - 250 = -2219.
TEST_F(VenuePlaces, TheFirstPubOfTheHomeDistrict) {
    const Place* a = cellPlace(0, 0, 8, kPlaceAccess);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, 234.f);
    EXPECT_EQ(a->z, -1969.f);
    PubRecord pub(0, 0, 1, 0, 8, -7);
    EXPECT_EQ(pub.counterPlace->x, 657.f);
    EXPECT_EQ(pub.counterPlace->z, -2049.f);
    EXPECT_EQ(pub.doorPlace->x, 507.f);
    EXPECT_EQ(pub.doorPlace->z, -2219.f);
    // The first bound is (2 * -1969 - 200 - 160) / 2 = -2149; the next ones follow 40 apart, like
    // the seats.
    const int bounds[4] = {-2149, -2109, -2069, -2029};
    for (int b = 0; b < 4; ++b) EXPECT_EQ(pub.sectionBounds[b], bounds[b]);
    // Its second pub's door stands nearer.
    const Place* a1 = cellPlace(0, 5, 3, kPlaceAccess);
    PubRecord second(0, 1, 0, 5, 3, 14);
    EXPECT_EQ(second.doorPlace->z, a1->z - 230);
}

TEST_F(VenuePlaces, APubWithoutAnAccessPlaceHasNoPlacesButServesSeats) {
    const int before = venuetest::placeCount();
    // Column 11 has no access place to measure from, so the record must add nothing to the graph.
    PubRecord pub(0, 0, 0, 11, 4, 0);
    EXPECT_EQ(venuetest::placeCount(), before);
    EXPECT_EQ(pub.doorPlace, nullptr);
    EXPECT_EQ(pub.seats[0].place, nullptr);
    pub.barmanBack();
    // The first seat is still handed out although its place is null, so whoever takes it has to
    // check the place before using it.
    EXPECT_EQ(pub.reserveSeat(venuetest::who(0)), &pub.seats[0]);
}

// A square on a generated level: a wall between the slots and the west
// neighbour's crossing keeps that one link out, and only that one.
using SquareWall = venuetest::FreshTownGraph<test::BspTest>;

// Builds a room around the square with one wall across it, so that a link's absence can only come
// from the level passed to the group.
TEST_F(SquareWall, NoLinkThroughAWall) {
    const Cell square = {3, 4, 5};
    const std::vector<const Place*> neighbours = squareNeighbours(square);
    const Place* west = cellPlace(3, 3, 5, kPlaceCrossingEast);
    const Place* anchor = cellPlace(3, 4, 5, kPlaceCrossingNorth);
    ASSERT_NE(west, nullptr);
    // At least four, so that three or more links remain to be checked once the west one is taken
    // out.
    ASSERT_GE(neighbours.size(), 4u);

    // Starts with the area the three slots cover, 70 in x and 35 in z, and widens it to take in
    // the neighbours. The room then leaves 300 more on each side, so its outer walls stay clear of
    // the lines being tested.
    double x0 = anchor->x, x1 = anchor->x + 70, z0 = anchor->z, z1 = anchor->z + 35;
    for (const Place* n : neighbours) {
        x0 = std::min<double>(x0, n->x), x1 = std::max<double>(x1, n->x);
        z0 = std::min<double>(z0, n->z), z1 = std::max<double>(z1, n->z);
    }
    level::LevelBuilder b;
    test::addRoom(b, {x0 - 300, 0, z0 - 300}, {x1 + 300, 200, z1 + 300});
    const double wallX = (west->x + anchor->x) / 2;
    // The wall is 10 thick to each side of its middle. Asking for 20 keeps both crossings out of
    // the solid part, with room to spare.
    ASSERT_LT(west->x + 20, wallX);
    ASSERT_GT(anchor->x - 20, wallX);
    // Runs the room's full depth and height, so no line from the west crossing to a slot can pass
    // round or over it.
    b.addBox({wallX - 10, 0, z0 - 300}, {wallX + 10, 200, z1 + 300}, {});
    test::BspPtr bsp = load(build(b), "maps/square.bsp");
    ASSERT_TRUE(bsp) << failure;

    SpotGroup group(bsp.get(), square.district, square.column, square.row);
    std::vector<const Place*> open = neighbours;
    // The west crossing must be among the neighbours, since erase needs an iterator to a real
    // element. The order of the others is kept, as the comparison below depends on it.
    open.erase(std::find(open.begin(), open.end(), west));
    for (const SpotSlot& slot : group.slots) {
        ASSERT_NE(slot.place, nullptr);
        EXPECT_EQ(linksOf(slot.place), open);
        // Checked from the other end too: the crossing must not keep a one-way link to a slot
        // behind the wall.
        EXPECT_EQ(timesLinked(west, slot.place), 0);
    }
}

}  // namespace
