// The town level as the build wrote it, read once per test program, with the
// plan it was made from.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/LevelReader.h"
#include "tools/town/TownPlan.h"

namespace towntest {

struct Town {
    std::vector<uint8_t> bytes;
    testlevel::Level level;
    std::string readError;
    town::TownPlan plan;
    std::string planError;
};

inline const Town& theTown() {
    static const Town* loaded = [] {
        Town* t = new Town;
        std::ifstream in(SALLOWMERE_TOWN_MAP, std::ios::binary);
        t->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        t->readError = t->bytes.empty() ? "no level file" : testlevel::readBsp(t->bytes, t->level);
        if (!town::planTown(t->plan, t->planError) && t->planError.empty()) t->planError = "no plan";
        return t;
    }();
    return *loaded;
}

class TownTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(theTown().readError, "");
        ASSERT_EQ(theTown().planError, "");
    }
    const testlevel::Level& level() const { return theTown().level; }
    const town::TownPlan& plan() const { return theTown().plan; }
};

inline testlevel::V3 at(double x, double y, double z) { return testlevel::v3(x, y, z); }

// Where a ray straight down from (x, y, z) meets the level.
inline float groundBelow(const testlevel::Level& l, double x, double y, double z) {
    return testlevel::traceRay(l, at(x, y, z), at(x, y - 1000, z)).end.y;
}

}  // namespace towntest
