// Routes over the town graph: the places still to walk to, and the bounded
// search that finds them.
#pragma once

#include <deque>

struct Place;

// The places still to walk to, the next one first; the places are the town graph's.
using PlaceRoute = std::deque<Place*>;

// One record of a search: the place, the record it was reached from, and the
// costs (squared ground distances, no roots anywhere).
struct PathNode {
    const PathNode* parent;
    Place* place;
    float f, g, h;
};

// What one search did, for callers that want to know more than the route.
struct RouteSearch {
    bool reached = false;  // the goal was taken: the route leads there
    int taken = 0;         // records taken out of the open set
    int records = 0;       // records made, the start included
};

// The search never takes more than this many records for each place of the
// graph (gPlaceCount); places are made by newPlace, which numbers them.
inline constexpr int kRouteTakesPerPlace = 4;

// Empties route and fills it from the first place after from to goal. Among
// records of equal cost the one made first is taken first, and a place gets a
// new record only when it is cheaper than every record it has. Without a way
// to the goal (or past the bound) the route leads to the last place taken and
// the result is false; a null end gives an empty route and false.
bool planRoute(Place* from, Place* goal, PlaceRoute& route, RouteSearch* search = nullptr);
