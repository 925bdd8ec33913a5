// Shared by the venue tests: stand-in occupants and reading a place's links.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "game/ProgramState.h"
#include "platform/Random.h"
#include "town/GameState.h"
#include "town/TownGraph.h"

class AIHuman;

namespace venuetest {

// Distinct occupants that are never dereferenced.
inline AIHuman* who(int i) {
    static char people[64];
    return reinterpret_cast<AIHuman*>(&people[i]);
}

inline std::vector<const Place*> linksOf(const Place* p) {
    std::vector<const Place*> out;
    for (const PlaceLink* l = p ? p->links.first : nullptr; l; l = l->next) out.push_back(l->place);
    return out;
}

inline Place* cellPlace(int district, int column, int row, int kind) {
    if (column < 0 || column >= kCellsPerSide || row < 0 || row >= kCellsPerSide) return nullptr;
    return gCellGrid[district][row][column][kind];
}

// The places a square's slots are linked with, where they exist, in link order.
inline std::vector<const Place*> squareNeighbours(int district, int column, int row) {
    const Place* all[] = {
        cellPlace(district, column, row - 1, kPlaceCrossingSouth),
        cellPlace(district, column, row + 1, kPlaceCrossingNorth),
        cellPlace(district, column - 1, row, kPlaceCrossingEast),
        cellPlace(district, column + 1, row, kPlaceCrossingWest),
        cellPlace(district, column, row, kPlaceAccess),
    };
    std::vector<const Place*> out;
    for (const Place* p : all)
        if (p) out.push_back(p);
    return out;
}

// Each test lays its venues out on a fresh graph; the suite leaves a clean one
// behind for the next.
template <class Base>
class FreshTownGraph : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        buildTownGraph();
    }
    static void TearDownTestSuite() { buildTownGraph(); }
};

// The town graph built for the suite; each test starts from a fresh program
// state at 14:00 on day 5, normal difficulty, clips of 10 and 5.
class PubDay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildTownGraph(); }
    static void TearDownTestSuite() { buildTownGraph(); }

    void SetUp() override {
        resetProgramState();
        pf::scriptRandom({});
        gPistolClipSize = 10;
        gRifleClipSize = 5;
        gDifficulty = 1;
        gDay = 5;
        gHour = 14;
    }
    void TearDown() override { pf::scriptRandom({}); }
};

inline int placeCount() {
    int n = 0;
    for (const Place* p = gPlaceList.first; p; p = p->next) ++n;
    return n;
}

}  // namespace venuetest
