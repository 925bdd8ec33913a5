/*
 * Checks the constant tables of rooms, areas and points against each other and against placeAt, so
 * that a coordinate changed in one table but not in its counterpart shows up. Rooms and areas are
 * compared edge by edge, while single points are looked up and must fall in the district they are
 * meant for. No graph is built here, because only the district part of the lookup's answer is
 * used.
 */
#include <gtest/gtest.h>

#include "town/TownGeometry.h"
#include "town/TownGraph.h"

namespace {

// The found flag and the place are ignored. The -1 survives only if the lookup sets no district,
// and then matches none of the expected values.
int districtOf(float x, float z) {
    Place* place = nullptr;
    int district = -1;
    placeAt(int(x), int(z), place, district);
    return district;
}

// The rooms of the rules (strict bounds) and the areas of the place lookup
// (half-open) are two forms of the same level rooms: on whole numbers they agree.
void expectSameWholePoints(const TownRect& room, const TownRect& area) {
    // Strict bounds 0 and 10 admit the whole numbers 1 to 9, and so does a half-open area from 1
    // to 10. Hence the lower edges differ by one and the upper edges are equal.
    EXPECT_EQ(room.xFrom + 1, area.xFrom);
    EXPECT_EQ(room.xTo, area.xTo);
    EXPECT_EQ(room.zFrom + 1, area.zFrom);
    EXPECT_EQ(room.zTo, area.zTo);
    EXPECT_TRUE(room.strictlyInside(float(area.xFrom), float(area.zFrom)));
    EXPECT_FALSE(room.strictlyInside(float(room.xFrom), float(area.zFrom)));
    EXPECT_TRUE(area.halfOpenInside(area.xTo - 1, area.zTo - 1));
    EXPECT_FALSE(area.halfOpenInside(area.xTo, area.zTo - 1));
}

TEST(TownGeometry, RoomsAndLookupAreasAgree) {
    expectSameWholePoints(kHomeRoom, kHomeArea);
    for (int d = 0; d < kDistrictCount; ++d)
        for (int p = 0; p < kPubsPerDistrict; ++p) {
            SCOPED_TRACE(testing::Message() << "district " << d << " pub " << p);
            const PubArea& area = kPubAreas[d][p];
            expectSameWholePoints(kPubRooms[d][p], area.area);
            // Both dividing lines fall strictly inside the area, so neither strip is empty and
            // neither fills the room.
            EXPECT_GT(area.farZ, area.area.zFrom);
            EXPECT_LT(area.farZ, area.area.zTo);
            EXPECT_GT(area.nearX, area.area.xFrom);
            EXPECT_LT(area.nearX, area.area.xTo);
            // The bar strip lies inside the pub's room.
            const TownRect& bar = kBarStrips[d][p];
            const TownRect& room = kPubRooms[d][p];
            EXPECT_TRUE(bar.xFrom > room.xFrom && bar.xTo < room.xTo && bar.zFrom > room.zFrom && bar.zTo < room.zTo);
            // The bounds are strict, so the outermost whole points lie one in from each edge.
            EXPECT_EQ(districtOf(float(room.xFrom + 1), float(room.zFrom + 1)), d);
            EXPECT_EQ(districtOf(float(room.xTo - 1), float(room.zTo - 1)), d);
        }
}

TEST(TownGeometry, PointsLieInTheirDistricts) {
    for (int d = 0; d < kDistrictCount; ++d) {
        EXPECT_EQ(districtOf(kArrivalPoints[d].x, kArrivalPoints[d].z), d);
        // Every cell centre of the district's grid.
        const DistrictFrame& f = kDistrictFrames[d];
        // The four corner centres stand for the whole grid, as the other centres lie between them.
        const int last = kCellPitch * (kCellsPerSide - 1);
        for (auto [dx, dz] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(districtOf(float(f.x0 + dx), float(f.z0 + dz)), d) << "district " << d;
    }
    EXPECT_EQ(districtOf(kArrestDropDistrict1.x, kArrestDropDistrict1.z), 1);
    EXPECT_EQ(districtOf(kArrestDropDistrict2.x, kArrestDropDistrict2.z), 2);
    EXPECT_EQ(districtOf(kArrestDropOther.x, kArrestDropOther.z), 0);
    for (const TownPoint3& p : {kShowdownPlayerA, kShowdownAntagonistA, kShowdownPlayerB, kShowdownAntagonistB})
        EXPECT_EQ(districtOf(p.x, p.z), 2);
    EXPECT_TRUE(kHomeRoom.strictlyInside(kHomePosition.x, kHomePosition.z));
    for (const TownRect& r : {kShootingClubRoom, kGymRoom, kWorkplaceRoom})
        EXPECT_EQ(districtOf(float(r.xFrom + 1), float(r.zFrom + 1)), 0);
}

}  // namespace
