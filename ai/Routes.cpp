/*
 * Searches the town graph best first, adding squared link lengths to the squared distance left to
 * the goal. Taken records point to their parents, and the route is read back from the last one.
 * Squaring favours short hops: two of 5 cost 50, one of 10 costs 100.
 */
#include "ai/Routes.h"

#include <cmath>
#include <cstdint>
#include <queue>
#include <vector>

#include "town/TownGraph.h"

namespace {

float distanceSquared(const Place* a, const Place* b) {
    const float dx = b->x - a->x, dz = b->z - a->z;
    return dx * dx + dz * dz;
}

struct OpenRecord {
    float f, g;
    uint32_t order;  // creation order: the first made wins a tie
    int parent;      // index among the records taken, -1 for the start
    Place* place;
};

// priority_queue puts the greatest element on top, so the comparison is reversed to bring up the
// lowest f.
struct Later {
    bool operator()(const OpenRecord& a, const OpenRecord& b) const {
        return a.f > b.f || (a.f == b.f && a.order > b.order);
    }
};

struct Taken {
    int parent;
    Place* place;
};

bool known(const Place* p) { return p->index >= 0 && p->index < gPlaceCount; }

}  // namespace

bool planRoute(Place* from, Place* goal, PlaceRoute& route, RouteSearch* search) {
    route.clear();
    RouteSearch result;
    if (!from || !goal || !known(from) || !known(goal)) {
        if (search) *search = result;
        return false;
    }
    // The lowest f of any record of each place: a new record must beat it.
    std::vector<float> lowest(size_t(gPlaceCount), INFINITY);
    // Only appended to, so the parent indexes stay valid.
    std::vector<Taken> taken;
    taken.reserve(64);
    std::priority_queue<OpenRecord, std::vector<OpenRecord>, Later> open;
    uint32_t made = 0;
    open.push({0.0f, 0.0f, made++, -1, from});
    lowest[size_t(from->index)] = 0.0f;
    // A place can be taken again through a better record, hence a limit on the total.
    const int bound = kRouteTakesPerPlace * gPlaceCount;

    while (!open.empty() && int(taken.size()) < bound) {
        const OpenRecord r = open.top();
        open.pop();
        // Beaten by a later record of its place: it could lead nowhere new.
        if (r.f > lowest[size_t(r.place->index)]) continue;
        const int node = int(taken.size());
        taken.push_back({r.parent, r.place});
        if (r.place == goal) {
            result.reached = true;
            break;
        }
        for (const PlaceLink* link = r.place->links.first; link; link = link->next) {
            Place* n = link->place;
            if (!n || !known(n)) continue;
            const float g = distanceSquared(n, r.place) + r.g;
            const float f = g + distanceSquared(n, goal);
            float& best = lowest[size_t(n->index)];
            if (f >= best) continue;
            best = f;
            open.push({f, g, made++, node, n});
        }
    }

    if (!taken.empty()) {
        // The start, with parent -1, is left out: from equal to goal gives an empty route and
        // true. If the goal isn't reached, the route leads to the last place taken and the result
        // is false.
        for (int i = int(taken.size()) - 1; taken[size_t(i)].parent >= 0; i = taken[size_t(i)].parent)
            route.push_front(taken[size_t(i)].place);
    }
    result.taken = int(taken.size());
    result.records = int(made);
    if (search) *search = result;
    return result.reached;
}
