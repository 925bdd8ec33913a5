/*
 * Does the polygon arithmetic that the solids, the tree and the faces rest on. Splitting is the
 * core: it measures the signed distance of each point, sorts the points into front, back or on the
 * plane, and cuts the edges that cross. Clipping keeps the back half of a split, and subtraction
 * splits by one edge plane of the hole after another. Point order carries the facing, so code that
 * builds a winding must keep it clockwise.
 */
#include "tools/level/Geometry.h"

#include <algorithm>
#include <cmath>

namespace level {

Plane Plane::through(const Vec3& point, const Vec3& normal) {
    Vec3 n = normal.normalized();
    return Plane(n, n.dot(point));
}

int Plane::axis() const {
    // Exact comparison with zero: a normal that is only nearly axial gives -1.
    if (normal.y == 0 && normal.z == 0 && normal.x != 0) return 0;
    if (normal.x == 0 && normal.z == 0 && normal.y != 0) return 1;
    if (normal.x == 0 && normal.y == 0 && normal.z != 0) return 2;
    return -1;
}

namespace {

double component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
void setComponent(Vec3& v, int i, double value) { (i == 0 ? v.x : i == 1 ? v.y : v.z) = value; }

// The point where the edge a-b meets the plane; exact on axial planes.
Vec3 edgeCut(const Vec3& a, const Vec3& b, double da, double db, const Plane& plane) {
    // With da = 3 and db = -1 the cut lies 3 / 4 of the way from a to b. The caller passes
    // distances of opposite sign, so the divisor is not zero.
    Vec3 mid = a + (b - a) * (da / (da - db));
    const int axis = plane.axis();
    // Overwrites the rounded coordinate: normal (0, -1, 0) with dist -64 gives y = 64 exactly.
    if (axis >= 0) setComponent(mid, axis, plane.dist / component(plane.normal, axis));
    return mid;
}

}  // namespace

Winding baseWinding(const Plane& plane) {
    const Vec3& n = plane.normal;
    // An up vector not parallel to the normal.
    Vec3 up = (std::fabs(n.y) > std::fabs(n.x) && std::fabs(n.y) > std::fabs(n.z)) ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // Removes the part of up along the normal, so that the square lies in the plane.
    up = (up - n * up.dot(n)).normalized();
    Vec3 right = up.cross(n);
    const Vec3 origin = n * plane.dist;
    up = up * kWorldExtent;
    right = right * kWorldExtent;
    // right x up = n, so this order runs clockwise seen from the front.
    Winding w = {origin - right + up, origin + right + up, origin + right - up, origin - right - up};
    if (windingNormal(w).dot(n) < 0) reverseWinding(w);
    return w;
}

WindingSide classifyWinding(const Winding& w, const Plane& plane, double epsilon) {
    int sides = 0;
    for (const Vec3& p : w) {
        const double d = plane.distanceTo(p);
        if (d > epsilon) sides |= kSideFront;
        if (d < -epsilon) sides |= kSideBack;
    }
    return WindingSide(sides);
}

void splitWinding(const Winding& w, const Plane& plane, Winding& front, Winding& back, double epsilon) {
    front.clear();
    back.clear();
    const size_t n = w.size();
    std::vector<double> dist(n);
    std::vector<int> side(n);
    bool anyFront = false, anyBack = false;
    for (size_t i = 0; i < n; ++i) {
        dist[i] = plane.distanceTo(w[i]);
        side[i] = dist[i] > epsilon ? kSideFront : dist[i] < -epsilon ? kSideBack : kSideOn;
        anyFront |= side[i] == kSideFront;
        anyBack |= side[i] == kSideBack;
    }
    // A winding lying wholly on the plane also ends here and goes to the front, so clipWinding
    // empties it.
    if (!anyBack) {
        front = w;
        return;
    }
    if (!anyFront) {
        back = w;
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        // A point on the plane belongs to both halves and needs no extra cut point.
        if (side[i] == kSideOn) {
            front.push_back(w[i]);
            back.push_back(w[i]);
            continue;
        }
        (side[i] == kSideFront ? front : back).push_back(w[i]);
        // Only an edge from strictly front to strictly back, or the reverse, is cut.
        if (side[j] == kSideOn || side[j] == side[i]) continue;
        const Vec3 mid = edgeCut(w[i], w[j], dist[i], dist[j], plane);
        front.push_back(mid);
        back.push_back(mid);
    }
    if (front.size() < 3) front.clear();
    if (back.size() < 3) back.clear();
}

void clipWinding(Winding& w, const Plane& plane, double epsilon) {
    Winding front, back;
    splitWinding(w, plane, front, back, epsilon);
    w.swap(back);
}

Vec3 windingNormal(const Winding& w) {
    // Newell's sum gives the counter-clockwise normal; ours run the other way.
    Vec3 sum;
    for (size_t i = 0; i < w.size(); ++i) {
        const Vec3& a = w[i];
        const Vec3& b = w[(i + 1) % w.size()];
        sum += Vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    return (sum * -1.0).normalized();
}

double windingArea(const Winding& w) {
    Vec3 total;
    for (size_t i = 2; i < w.size(); ++i) total += (w[i - 1] - w[0]).cross(w[i] - w[0]);
    return total.length() * 0.5;
}

// The mean of the corners, not the centre of area; zero for an empty winding.
Vec3 windingCentre(const Winding& w) {
    Vec3 sum;
    for (const Vec3& p : w) sum += p;
    return w.empty() ? sum : sum * (1.0 / double(w.size()));
}

void reverseWinding(Winding& w) { std::reverse(w.begin(), w.end()); }

bool subtractWinding(const Winding& w, const Winding& hole, std::vector<Winding>& outside) {
    const Vec3 normal = windingNormal(hole);
    const Vec3 centre = windingCentre(hole);
    std::vector<Winding> pieces;
    Winding rest = w;
    for (size_t i = 0; i < hole.size() && !rest.empty(); ++i) {
        const Vec3& a = hole[i];
        const Vec3 edge = hole[(i + 1) % hole.size()] - a;
        Plane side(edge.cross(normal).normalized(), 0);
        side.dist = side.normal.dot(a);
        // Turns the edge plane so that the hole lies behind it, whichever way the hole's points
        // run.
        if (side.distanceTo(centre) > 0) side = side.flipped();
        Winding front, back;
        splitWinding(rest, side, front, back);
        if (!front.empty()) pieces.push_back(std::move(front));
        // What stays behind all edges is the overlap. A 4 x 4 square with a 2 x 2 hole in its
        // middle yields four pieces of area 12 together and leaves a rest of 4.
        rest = std::move(back);
    }
    // Pieces are handed over only after this test, so a miss leaves the caller's list as it was. A
    // hole that covers w returns true and adds nothing.
    if (rest.empty() || windingArea(rest) < 1e-6) return false;
    for (Winding& p : pieces) outside.push_back(std::move(p));
    return true;
}

}  // namespace level
