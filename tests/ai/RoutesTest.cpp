#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "ai/AIHuman.h"
#include "ai/Routes.h"
#include "game/ProgramState.h"
#include "platform/Random.h"
#include "tests/gamekit/GameTest.h"
#include "tests/gamekit/Town.h"
#include "town/TownGraph.h"

namespace {

float cost(const Place* a, const Place* b) { return AIHuman::placeDistanceSquared(a, b); }

// The search as first written: every record stays, only the first open and
// the first closed record of a place can veto, and nothing bounds it. Capped
// here; an empty result with finished false means the cap was hit.
struct Literal {
    bool finished = false;
    std::vector<Place*> route;
};

Literal literalRoute(Place* from, Place* goal, int cap) {
    Literal out;
    std::deque<PathNode> store;
    std::vector<PathNode> open = {{nullptr, from, 0.0f, 0.0f, cost(from, goal)}}, closed;
    const PathNode* last = nullptr;
    for (int taken = 0; !open.empty(); ++taken) {
        if (taken == cap) return out;
        const int i = AIHuman::cheapestNode(open);
        store.push_back(open[size_t(i)]);
        const PathNode* node = &store.back();
        open.erase(open.begin() + i);
        last = node;
        if (node->place == goal) break;
        for (const PlaceLink* l = node->place->links.first; l; l = l->next) {
            Place* n = l->place;
            const float g = cost(n, node->place) + node->g, h = cost(n, goal), f = g + h;
            const int o = AIHuman::findNodeByPlace(open, n);
            if (o >= 0 && f > open[size_t(o)].f) continue;
            const int c = AIHuman::findNodeByPlace(closed, n);
            if (c >= 0 && f > closed[size_t(c)].f) continue;
            open.push_back({node, n, f, g, h});
        }
        closed.push_back(*node);
    }
    for (const PathNode* n = last; n && n->parent; n = n->parent) out.route.insert(out.route.begin(), n->place);
    out.finished = true;
    return out;
}

std::vector<Place*> allPlaces() {
    std::vector<Place*> out;
    for (Place* p = gPlaceList.first; p; p = p->next) out.push_back(p);
    return out;
}

bool linked(const Place* a, const Place* b) {
    for (const PlaceLink* l = a->links.first; l; l = l->next)
        if (l->place == b) return true;
    return false;
}

class Routes : public gamekit::GameTest {};

TEST_F(Routes, EndsAndEmptyRoutes) {
    Place* a = gamekit::cellPlace(0, 4, 4, kPlaceCrossingEast);
    ASSERT_NE(a, nullptr);
    PlaceRoute route = {a, a};
    RouteSearch search;
    EXPECT_TRUE(planRoute(a, a, route, &search));
    EXPECT_TRUE(route.empty());  // the start is taken first
    EXPECT_EQ(search.taken, 1);

    route = {a};
    EXPECT_FALSE(planRoute(nullptr, a, route));
    EXPECT_TRUE(route.empty());
    route = {a};
    EXPECT_FALSE(planRoute(a, nullptr, route));
    EXPECT_TRUE(route.empty());
}

// A place with no way in: the search runs dry, says so, and the route leads to the last place taken.
TEST_F(Routes, UnreachableGoalIsReported) {
    Place* a = gamekit::cellPlace(1, 2, 2, kPlaceCrossingEast);
    Place* island = newPlace(a->x + 5000, 0, a->z, 0, 0, 50);
    PlaceRoute route;
    RouteSearch search;
    EXPECT_FALSE(planRoute(a, island, route, &search));
    EXPECT_FALSE(search.reached);
    ASSERT_FALSE(route.empty());
    EXPECT_NE(route.back(), island);
    EXPECT_LE(search.taken, kRouteTakesPerPlace * gPlaceCount);
}

// Two ways of equal cost: the one linked first wins, whichever that is.
TEST_F(Routes, EqualCostsFollowLinkOrder) {
    for (bool northFirst : {true, false}) {
        Place* s = newPlace(0, 0, 0, 0, 0, 50);
        Place* north = newPlace(100, 0, -100, 0, 0, 50);
        Place* south = newPlace(100, 0, 100, 0, 0, 50);
        Place* g = newPlace(200, 0, 0, 0, 0, 50);
        linkPlace(s, northFirst ? north : south);
        linkPlace(s, northFirst ? south : north);
        linkPlace(north, g);
        linkPlace(south, g);
        PlaceRoute route;
        ASSERT_TRUE(planRoute(s, g, route));
        EXPECT_EQ(route, (PlaceRoute{northFirst ? north : south, g}));
    }
}

// Where the first form finishes, the bounded search finds the same route.
TEST_F(Routes, AgreesWithTheFirstFormWhereThatFinishes) {
    const std::vector<Place*> places = allPlaces();
    const size_t n = places.size();
    int compared = 0;
    for (size_t i = 0; i < 400; ++i) {
        Place* from = places[(i * 7919) % n];
        Place* goal = places[(i * 104729 + 13) % n];
        const Literal literal = literalRoute(from, goal, 300);
        if (!literal.finished) continue;
        ++compared;
        PlaceRoute route;
        const bool reached = planRoute(from, goal, route);
        EXPECT_EQ(std::vector<Place*>(route.begin(), route.end()), literal.route) << "pair " << i;
        EXPECT_EQ(reached, literal.route.empty() ? from == goal : literal.route.back() == goal) << "pair " << i;
    }
    EXPECT_GT(compared, 200);
}

// The pair on which the first form ran away: found, within bound, and walkable.
TEST_F(Routes, TheRunawayPairFinishesInBound) {
    Place* from = gamekit::cellPlace(3, 3, 6, kPlaceCrossingNorth);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(gGates30[0], nullptr);
    PlaceRoute route;
    RouteSearch search;
    ASSERT_TRUE(planRoute(from, gGates30[0], route, &search));
    EXPECT_LT(search.records, 2000);
    ASSERT_FALSE(route.empty());
    EXPECT_EQ(route.back(), gGates30[0]);
    const Place* at = from;
    for (const Place* p : route) {
        EXPECT_TRUE(linked(at, p));
        at = p;
    }
}

// ---- flight ----------------------------------------------------------------

class Flight : public gamekit::GameTest {
protected:
    // A runner standing on the start place, the threat offset from it.
    std::unique_ptr<gamekit::RecordingHuman> runner(Place* start, float threatDx, float threatDz) {
        auto h = std::make_unique<gamekit::RecordingHuman>(journal, "Runner", lists.all, start->x, start->z);
        h->district = 0;
        h->previousPlace = h->currentPlace = start;
        h->fleeFromPosition.set(start->x + threatDx, 30, start->z + threatDz);
        return h;
    }
};

// The cell that a flight with every roll 0 picks, for a start place of this cell.
TEST_F(Flight, TieOnTheAxesFleesAlongZ) {
    // Threat straight south on the same x: z rules, so rows go 3 lower and columns 1 higher.
    Place* start = gamekit::cellPlace(0, 4, 8, kPlaceCrossingEast);
    ASSERT_NE(start, nullptr);
    auto h = runner(start, 0, 400);
    pf::scriptRandom({0, 0, 3});  // column, row, the cell's crossing toward the east
    h->planFleeRoute(0.01f, start);
    ASSERT_FALSE(h->route.empty());
    EXPECT_EQ(h->route.back()->kind, kPlaceCrossingEast);
    EXPECT_EQ(h->route.back()->column, 5);
    EXPECT_EQ(h->route.back()->row, 5);
    EXPECT_EQ(h->currentPlace, start);
    EXPECT_EQ(h->needsWaypoint, 0);
}

TEST_F(Flight, ABuildingStartHidesWhereItIs) {
    Place* building = gamekit::cellPlace(0, 2, 1, kPlaceBuilding);
    ASSERT_NE(building, nullptr);
    auto h = runner(building, 300, 0);
    h->moveTo(building->x - 50, building->z);
    h->planFleeRoute(0.01f, nullptr);
    EXPECT_TRUE(h->route.empty());
    EXPECT_EQ(h->hideAtFleeEnd, 1);
    EXPECT_EQ(h->currentPlace, building);
    EXPECT_FLOAT_EQ(h->waypoint.x, building->x);
    EXPECT_NEAR(h->heading.x, 1.0f, 1e-6);
    EXPECT_NEAR(h->velocity.x, 200.0f * 0.01f, 1e-4);
}

// From column 0 with the threat east any column up to the axis' reach may come.
TEST_F(Flight, FromTheWestEdgeAnyColumnWithinReach) {
    Place* start = gamekit::cellPlace(0, 0, 4, kPlaceCrossingNorth);
    ASSERT_NE(start, nullptr);
    struct Case {
        float dx, dz;
        int roll, rowRoll, column;
    } cases[] = {
        {500, 0, 6, 0, 6},   {500, 0, 13, 0, 6},  {500, 0, 7, 0, 0},  // x rules: 0..6, row 5
        {100, 500, 3, 1, 3}, {100, 500, 7, 1, 3},                     // z rules: 0..3, row 0
    };
    for (const Case& c : cases) {
        auto h = runner(start, c.dx, c.dz);
        pf::scriptRandom({c.roll, c.rowRoll, 3});
        h->planFleeRoute(0.01f, start);
        ASSERT_FALSE(h->route.empty()) << c.roll;
        EXPECT_EQ(h->route.back()->column, c.column) << c.dx << " " << c.roll;
    }
}

// Of the two places, the one away from the threat along its axis.
TEST_F(Flight, StartsFromThePlaceAwayFromTheThreat) {
    Place* west = gamekit::cellPlace(0, 4, 4, kPlaceCrossingWest);
    Place* east = gamekit::cellPlace(0, 4, 4, kPlaceCrossingEast);
    for (bool threatEast : {true, false}) {
        auto h = runner(west, threatEast ? 900 : -900, 10);
        h->moveTo((west->x + east->x) / 2, west->z);
        h->previousPlace = west;
        h->currentPlace = east;
        pf::scriptRandom(std::vector<int>(40, 0));
        h->planFleeRoute(0.01f, nullptr);
        EXPECT_EQ(h->currentPlace, threatEast ? west : east);
        EXPECT_EQ(h->previousPlace, east);
    }
}

// A runner put exactly on its place keeps its heading, and its body faces it.
TEST_F(Flight, OnTheStartPlaceTheHeadingStays) {
    Place* start = gamekit::cellPlace(0, 4, 8, kPlaceCrossingEast);
    std::unique_ptr<GLBot> body = gamekit::bareBody();
    auto h = runner(start, 0, 400);
    h->body = body.get();
    h->turnTowards(M3tVectorf(start->x, 30, start->z + 100));
    h->planFleeRoute(0.01f, start);
    EXPECT_NEAR(h->heading.z, 1.0f, 1e-6);
    EXPECT_NEAR(body->m[0], h->heading.x, 1e-6);
    EXPECT_NEAR(body->m[2], h->heading.z, 1e-6);
}

}  // namespace
