// The squares on the stand-in town level: the level leaves every line from a
// slot to its neighbouring street places clear, so each one is linked.
#include <gtest/gtest.h>

#include <vector>

#include "tests/tools/town/TownFixture.h"
#include "tests/town/VenueTestSupport.h"
#include "town/SpotGroup.h"
#include "town/VenueLayout.h"

namespace {

using venuetest::linksOf;

using SquaresOnTheTown = venuetest::FreshTownGraph<towntest::TownTest>;

TEST_F(SquaresOnTheTown, EverySlotIsLinkedWithEveryNeighbour) {
    int links = 0;
    for (const VenueSite& s : kSpotGroupSites) {
        SCOPED_TRACE(testing::Message() << "square " << s.district << " (" << s.column << ", " << s.row << ")");
        const std::vector<const Place*> neighbours = venuetest::squareNeighbours(s.district, s.column, s.row);
        SpotGroup group(&level(), s.district, s.column, s.row);
        for (const SpotSlot& slot : group.slots) {
            ASSERT_NE(slot.place, nullptr);
            EXPECT_EQ(linksOf(slot.place), neighbours);
            links += int(linksOf(slot.place).size());
        }
    }
    EXPECT_GT(links, 90);
}

}  // namespace
