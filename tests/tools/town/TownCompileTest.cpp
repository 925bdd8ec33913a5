#include <gtest/gtest.h>

#include "tests/tools/town/TownFixture.h"
#include "tools/town/TownLevel.h"

namespace {

// The program that wrote the build's level used as many threads as the
// machine has; a compile on two gives the same bytes.
TEST(TownCompile, CompilingAgainGivesTheSameBytes) {
    std::vector<uint8_t> bytes;
    std::string error;
    town::TownLevelOptions options;
    options.threads = 2;
    ASSERT_TRUE(town::compileTown(bytes, error, options)) << error;
    const std::vector<uint8_t>& written = towntest::townData().bytes;
    ASSERT_EQ(bytes.size(), written.size());
    EXPECT_TRUE(bytes == written);
}

}  // namespace
