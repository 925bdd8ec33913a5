#include <gtest/gtest.h>

#include "tests/tools/town/TownFixture.h"
#include "tools/town/TownLevel.h"

using namespace towntest;

namespace {

// The program that wrote the build's level used as many threads as the
// machine has; a compile on two gives the same bytes.
TEST_F(TownTest, CompilingAgainGivesTheSameBytes) {
    std::vector<uint8_t> bytes;
    std::string error;
    town::TownLevelOptions options;
    options.threads = 2;
    ASSERT_TRUE(town::compileTown(bytes, error, options)) << error;
    ASSERT_EQ(bytes.size(), theTown().bytes.size());
    EXPECT_TRUE(bytes == theTown().bytes);
}

}  // namespace
