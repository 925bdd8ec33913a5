// A BSP tree cut along the planes of convex brushes until every leaf is a
// convex cell that lies wholly inside or wholly outside each brush.
#pragma once
#include <vector>

#include "tools/level/ConvexPoly.h"

namespace level {

struct BspInputBrush {
    ConvexPoly poly;         // the brush's real faces
    std::vector<int> sides;  // their plane ids, sorted
    bool opaque = false;     // a cell inside it is solid: no cluster, hides faces
};

// A box the tree is cut along before any brush, so that no leaf straddles it.
struct BspRegion {
    Vec3 mins, maxs;
};

struct BspNode {
    int plane;        // an even plane id: the front child holds normal . p - dist >= 0
    int children[2];  // a negative child c is leaf -(c + 1)
    Vec3 mins, maxs;  // the node's cell
};

struct BspLeaf {
    bool opaque = false;
    std::vector<int> brushes;  // every brush whose inside meets the cell, ascending
    Vec3 mins, maxs;           // the cell
    Vec3 centre;               // a point inside the cell
};

class BspTree {
public:
    std::vector<BspNode> nodes;
    std::vector<BspLeaf> leaves;

    // The tree of the brushes inside the box (which holds all of them). Node 0
    // always exists: an empty level gets one split through the box's middle.
    // The faces of the regions cut the box first: each leaf then lies wholly
    // inside or wholly outside each region.
    static BspTree build(PlaneSet& planes, const std::vector<BspInputBrush>& brushes, const Vec3& mins,
                         const Vec3& maxs, const std::vector<BspRegion>& regions = {});

    // Leaves that a face lying on plane `plane` and facing along it reaches;
    // where the face lies on a node's plane it goes to the side it faces.
    void filterWinding(const PlaneSet& planes, const Winding& w, int plane, std::vector<int>& out) const;
    // Leaves that a box touches.
    void filterBox(const PlaneSet& planes, const Vec3& mins, const Vec3& maxs, std::vector<int>& out) const;
    int findLeaf(const PlaneSet& planes, const Vec3& p) const;

private:
    void filterWindingFrom(int node, const PlaneSet& planes, Winding w, int plane, std::vector<int>& out) const;
    void filterBoxFrom(int node, const PlaneSet& planes, const Vec3& centre, const Vec3& half,
                       std::vector<int>& out) const;
};

}  // namespace level
