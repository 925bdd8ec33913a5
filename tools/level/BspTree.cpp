/*
 * Cuts a box into convex cells by recursive splitting and answers which cells a point, a face or a
 * box reaches. The build carries a cell and the brush pieces inside it downwards: region faces cut
 * first, then brush sides, until no piece has a side left or an opaque brush fills the cell. Plane
 * ids come in pairs, id and id ^ 1 being the same plane facing opposite ways, and nodes store the
 * even one. Child links share one coding throughout: zero and up is a node, negative c is leaf -(c
 * + 1). The queries start at node 0, so they need a tree that build has finished.
 */
#include "tools/level/BspTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace level {
namespace {

// Above this many pieces only a sample of slanted candidates is scored.
constexpr size_t kSlantedCandidateLimit = 64;
// One cut piece weighs as much as an imbalance of five. A plane with 8 pieces in front, 1 behind
// and none cut scores 7 and beats an even 3 to 3 with 2 cut, which scores 10.
constexpr int kSplitCost = 5;

double component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// The part of one brush inside the cell being cut, with the brush sides
// that no node on the way down has used yet.
struct Fragment {
    int brush;
    ConvexPoly poly;
    // Once this is empty the cell lies wholly inside the brush, which is what isLeaf and makeLeaf
    // test.
    std::vector<int> unused;
    // Bounds of poly, to be renewed whenever poly is cut, since chooseSplit scores axial planes
    // from them alone.
    Vec3 mins, maxs;
};

class TreeBuilder {
public:
    TreeBuilder(PlaneSet& planes, const std::vector<BspInputBrush>& brushes, const std::vector<BspRegion>& regions,
                BspTree& tree)
        : planes_(planes), brushes_(brushes), regions_(regions), tree_(tree) {}

    // `regions` lists the regions that meet the cell's inside.
    int buildNode(std::vector<Fragment>& frags, ConvexPoly& cell, std::vector<int> regions);

private:
    // +1 when the brush lies in front of plane `even` by one of its own sides,
    // -1 when behind, 0 when it has no side on that plane.
    int ownSide(int brush, int even) const {
        // The binary search relies on sides being sorted. Sides face outwards, so a brush owning
        // the even id lies behind that plane, and one owning the flipped id lies in front.
        const std::vector<int>& s = brushes_[size_t(brush)].sides;
        if (std::binary_search(s.begin(), s.end(), even)) return -1;
        if (std::binary_search(s.begin(), s.end(), even ^ 1)) return 1;
        return 0;
    }
    bool isLeaf(const std::vector<Fragment>& frags) const;
    int makeLeaf(const std::vector<Fragment>& frags, const ConvexPoly& cell);
    int chooseSplit(const std::vector<Fragment>& frags) const;
    int chooseRegionSplit(const std::vector<int>& regions, const Vec3& mins, const Vec3& maxs) const;
    std::vector<int> regionsIn(const std::vector<int>& regions, const ConvexPoly& cell) const;
    void partition(std::vector<Fragment>& frags, int even, std::vector<Fragment>& front,
                   std::vector<Fragment>& back) const;

    PlaneSet& planes_;
    const std::vector<BspInputBrush>& brushes_;
    const std::vector<BspRegion>& regions_;
    BspTree& tree_;
};

// The face of a listed region that cuts the cell nearest its middle, as an
// even plane id; -1 when no face cuts it.
int TreeBuilder::chooseRegionSplit(const std::vector<int>& regions, const Vec3& mins, const Vec3& maxs) const {
    int bestAxis = -1;
    double bestValue = 0, bestScore = 0;
    for (int r : regions) {
        const BspRegion& region = regions_[size_t(r)];
        for (int a = 0; a < 3; ++a)
            for (double v : {component(region.mins, a), component(region.maxs, a)}) {
                const double lo = component(mins, a), hi = component(maxs, a);
                // A face on the cell's border does not count. This also ends the region cuts: a
                // face once used is a border of both children and cannot be chosen there again.
                if (v <= lo + kOnEpsilon || v >= hi - kOnEpsilon) continue;
                // Dividing by the extent makes the axes comparable: in a cell from 0 to 100 a face
                // at 30 scores 0.2, one in the middle 0.
                const double score = std::fabs(v - (lo + hi) * 0.5) / (hi - lo);
                if (bestAxis < 0 || score < bestScore) bestAxis = a, bestValue = v, bestScore = score;
            }
    }
    if (bestAxis < 0) return -1;
    Vec3 n;
    (bestAxis == 0 ? n.x : bestAxis == 1 ? n.y : n.z) = 1;
    return planes_.find(Plane(n, bestValue)) & ~1;
}

// Bounds are enough here, because while regions are left the cell has been cut by axial planes
// alone and is still a box. A region that merely touches the cell is dropped.
std::vector<int> TreeBuilder::regionsIn(const std::vector<int>& regions, const ConvexPoly& cell) const {
    Vec3 mins, maxs;
    cell.bounds(mins, maxs);
    std::vector<int> out;
    for (int r : regions) {
        const BspRegion& g = regions_[size_t(r)];
        bool meets = true;
        for (int a = 0; a < 3; ++a)
            meets &= component(g.mins, a) < component(maxs, a) - kOnEpsilon &&
                     component(g.maxs, a) > component(mins, a) + kOnEpsilon;
        if (meets) out.push_back(r);
    }
    return out;
}

// A cell with no pieces at all is a leaf as well, an empty one.
bool TreeBuilder::isLeaf(const std::vector<Fragment>& frags) const {
    bool allUsed = true;
    for (const Fragment& f : frags) {
        // A cell inside an opaque brush needs no further cuts.
        if (f.unused.empty() && brushes_[size_t(f.brush)].opaque) return true;
        allUsed &= f.unused.empty();
    }
    return allUsed;
}

int TreeBuilder::makeLeaf(const std::vector<Fragment>& frags, const ConvexPoly& cell) {
    BspLeaf leaf;
    for (const Fragment& f : frags) {
        leaf.opaque |= f.unused.empty() && brushes_[size_t(f.brush)].opaque;
        // Pieces with unused sides are listed too when an opaque brush ended the cutting early, as
        // their insides still meet the cell.
        leaf.brushes.push_back(f.brush);
    }
    std::sort(leaf.brushes.begin(), leaf.brushes.end());
    leaf.brushes.erase(std::unique(leaf.brushes.begin(), leaf.brushes.end()), leaf.brushes.end());
    cell.bounds(leaf.mins, leaf.maxs);
    leaf.centre = cell.centre();
    tree_.leaves.push_back(std::move(leaf));
    // Taken after the push, so leaf 0 gives -1 and leaf 2 gives -3, the coding that child links
    // use.
    return -int(tree_.leaves.size());
}

// Needs pieces for which isLeaf is false: then some side is unused and there is a candidate to
// return. If any candidate is axial, slanted ones are not scored at all.
int TreeBuilder::chooseSplit(const std::vector<Fragment>& frags) const {
    std::vector<int> candidates;
    for (const Fragment& f : frags)
        for (int id : f.unused) candidates.push_back(id & ~1);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    // Axial planes first: scored exactly from the pieces' bounds, sorted per axis.
    std::vector<int> axial;
    for (int id : candidates)
        if (planes_[id].axis() >= 0) axial.push_back(id);
    const long n = long(frags.size());
    long bestScore = -1;
    int best = -1;
    auto consider = [&](int id, long front, long back, long split) {
        const long score = kSplitCost * split + std::labs(front - back);
        // A tie keeps the earlier candidate, and candidates come in ascending order, so the lowest
        // id wins and the choice does not depend on the order of the pieces.
        if (best < 0 || score < bestScore) best = id, bestScore = score;
    };
    if (!axial.empty()) {
        std::vector<double> lows[3], highs[3];
        for (const Fragment& f : frags)
            for (int a = 0; a < 3; ++a) {
                lows[a].push_back(component(f.mins, a));
                highs[a].push_back(component(f.maxs, a));
            }
        for (int a = 0; a < 3; ++a) {
            std::sort(lows[a].begin(), lows[a].end());
            std::sort(highs[a].begin(), highs[a].end());
        }
        for (int id : axial) {
            const Plane& p = planes_[id];
            const int a = p.axis();
            const double v = p.dist;  // even axial planes face +axis
            // Front pieces are those whose low end is at or past the plane, back pieces those
            // whose high end is at or before it. For spans 0-4, 4-8 and 2-6 with the plane at 4
            // that is 1 front, 1 back and 1 split, a score of 5.
            const long front =
                n - long(std::lower_bound(lows[a].begin(), lows[a].end(), v - kOnEpsilon) - lows[a].begin());
            const long back =
                long(std::upper_bound(highs[a].begin(), highs[a].end(), v + kOnEpsilon) - highs[a].begin());
            // A piece thinner than the tolerance can count on both sides, which would make the
            // difference negative.
            consider(id, front, back, std::max(0L, n - front - back));
        }
        return best;
    }
    const size_t limit = std::min(candidates.size(), kSlantedCandidateLimit);
    for (size_t c = 0; c < limit; ++c) {
        const int id = candidates[c];
        long front = 0, back = 0, split = 0;
        for (const Fragment& f : frags) {
            // Ids settle the side for a brush's own planes, so rounding in its polygon can never
            // make it look cut by its own face.
            int side = ownSide(f.brush, id);
            if (side == 0) {
                const WindingSide w = f.poly.classify(planes_[id]);
                side = w == kSideCross ? 0 : w == kSideBack ? -1 : 1;
            }
            (side > 0 ? front : side < 0 ? back : split)++;
        }
        consider(id, front, back, split);
    }
    return best;
}

void TreeBuilder::partition(std::vector<Fragment>& frags, int even, std::vector<Fragment>& front,
                            std::vector<Fragment>& back) const {
    for (Fragment& f : frags) {
        const int side = ownSide(f.brush, even);
        if (side != 0) {
            // Takes the plane off the list whichever way the side faces. This shrinking of the
            // lists is what brings the brush cuts to an end.
            f.unused.erase(std::remove_if(f.unused.begin(), f.unused.end(), [&](int id) { return (id & ~1) == even; }),
                           f.unused.end());
            (side > 0 ? front : back).push_back(std::move(f));
            continue;
        }
        // The plane is not a side of this brush, so both halves keep the full list of unused
        // sides. The copy has to be made before f is moved from.
        Fragment f2{f.brush, {}, f.unused, {}, {}};
        ConvexPoly pf, pb;
        f.poly.split(planes_, even, pf, pb);
        // A piece that the split leaves on one side keeps its uncut polygon and bounds; the split
        // result is thrown away.
        if (!pf.empty() && !pb.empty()) {
            f.poly = std::move(pf);
            f2.poly = std::move(pb);
            f.poly.bounds(f.mins, f.maxs);
            f2.poly.bounds(f2.mins, f2.maxs);
            front.push_back(std::move(f));
            back.push_back(std::move(f2));
        } else {
            (pb.empty() ? front : back).push_back(std::move(f));
        }
    }
    frags.clear();
}

// Returns a node index or a negative leaf code. It consumes its arguments: frags and cell are
// emptied or moved from on the way, so the caller must not use them afterwards.
int TreeBuilder::buildNode(std::vector<Fragment>& frags, ConvexPoly& cell, std::vector<int> regions) {
    for (;;) {
        int even = -1;
        if (!regions.empty()) {
            Vec3 mins, maxs;
            cell.bounds(mins, maxs);
            even = chooseRegionSplit(regions, mins, maxs);
            // A cell no region face cuts lies inside or outside each: its pieces too.
            if (even < 0) regions.clear();
        }
        if (even < 0) {
            if (isLeaf(frags)) return makeLeaf(frags, cell);
            even = chooseSplit(frags);
        }
        std::vector<Fragment> front, back;
        ConvexPoly cellFront, cellBack;
        cell.split(planes_, even, cellFront, cellBack);
        partition(frags, even, front, back);
        if (cellFront.empty() || cellBack.empty()) {
            // The plane misses the cell: the sides are used up, no node is made.
            frags = std::move(cellBack.empty() ? front : back);
            continue;
        }
        const int index = int(tree_.nodes.size());
        BspNode node{even, {0, 0}, {}, {}};
        cell.bounds(node.mins, node.maxs);
        // Pushed before its children, so the first node made is node 0, the root. The recursion
        // may reallocate the vector, so the children are stored through the index and not through
        // a kept reference.
        tree_.nodes.push_back(node);
        // Frees the parent's polygon before going deeper, so a deep tree does not hold every cell
        // above it. The bounds had to be read first.
        cell.faces.clear();
        std::vector<int> regionsFront = regionsIn(regions, cellFront), regionsBack = regionsIn(regions, cellBack);
        regions.clear();
        const int f = buildNode(front, cellFront, std::move(regionsFront));
        tree_.nodes[size_t(index)].children[0] = f;
        const int b = buildNode(back, cellBack, std::move(regionsBack));
        tree_.nodes[size_t(index)].children[1] = b;
        return index;
    }
}

}  // namespace

BspTree BspTree::build(PlaneSet& planes, const std::vector<BspInputBrush>& brushes, const Vec3& mins, const Vec3& maxs,
                       const std::vector<BspRegion>& regions) {
    BspTree tree;
    std::vector<Fragment> frags;
    for (size_t i = 0; i < brushes.size(); ++i) {
        Fragment f{int(i), brushes[i].poly, brushes[i].sides, {}, {}};
        f.poly.bounds(f.mins, f.maxs);
        frags.push_back(std::move(f));
    }
    ConvexPoly cell = ConvexPoly::box(planes, mins, maxs);
    TreeBuilder builder(planes, brushes, regions, tree);
    std::vector<int> all(regions.size());
    for (size_t i = 0; i < regions.size(); ++i) all[i] = int(i);
    const int root = builder.buildNode(frags, cell, all);
    // A negative root means that no cut was made and leaf 0 is the whole box.
    if (root < 0) {
        // findLeaf starts at node 0: give a tree of one cell a node.
        const int even = planes.find(Plane(Vec3(1, 0, 0), std::floor((mins.x + maxs.x) * 0.5))) & ~1;
        ConvexPoly whole = ConvexPoly::box(planes, mins, maxs), front, back;
        whole.split(planes, even, front, back);
        // Both halves keep the same brushes and opaque flag; just bounds and centre differ. The
        // links -1 and -2 are leaves 0 and 1.
        BspLeaf second = tree.leaves[0];
        front.bounds(tree.leaves[0].mins, tree.leaves[0].maxs);
        tree.leaves[0].centre = front.centre();
        back.bounds(second.mins, second.maxs);
        second.centre = back.centre();
        tree.leaves.push_back(std::move(second));
        tree.nodes.push_back({even, {-1, -2}, mins, maxs});
    }
    return tree;
}

int BspTree::findLeaf(const PlaneSet& planes, const Vec3& p) const {
    int node = 0;
    while (node >= 0) {
        const BspNode& n = nodes[size_t(node)];
        // A point exactly on the plane goes to the front child.
        node = n.children[planes[n.plane].distanceTo(p) >= 0 ? 0 : 1];
    }
    return -(node + 1);
}

void BspTree::filterWinding(const PlaneSet& planes, const Winding& w, int plane, std::vector<int>& out) const {
    filterWindingFrom(0, planes, w, plane, out);
}

// Appends to out without clearing it. Each node is visited at most once, so one call adds no leaf
// twice. The winding is taken by value because the loop replaces it with its back part.
void BspTree::filterWindingFrom(int node, const PlaneSet& planes, Winding w, int plane, std::vector<int>& out) const {
    if (w.empty()) return;
    while (node >= 0) {
        const BspNode& n = nodes[size_t(node)];
        const Plane& split = planes[n.plane];
        // Compares ids instead of distances. Node planes are even: for node plane 6, a face on
        // plane 6 goes to the front child and one on 7 to the back child.
        if ((n.plane & ~1) == (plane & ~1)) {
            node = n.children[n.plane == plane ? 0 : 1];
            continue;
        }
        const WindingSide side = classifyWinding(w, split);
        // The face lies within tolerance of a plane with another id, so the direction of the
        // normals decides the side it faces.
        if (side == kSideOn) {
            node = n.children[planes[plane].normal.dot(split.normal) > 0 ? 0 : 1];
        } else if (side != kSideCross) {
            node = n.children[side == kSideFront ? 0 : 1];
        } else {
            Winding front, back;
            splitWinding(w, split, front, back);
            filterWindingFrom(n.children[0], planes, std::move(front), plane, out);
            w = std::move(back);
            if (w.empty()) return;
            node = n.children[1];
        }
    }
    out.push_back(-(node + 1));
}

void BspTree::filterBox(const PlaneSet& planes, const Vec3& mins, const Vec3& maxs, std::vector<int>& out) const {
    filterBoxFrom(0, planes, (mins + maxs) * 0.5, (maxs - mins) * 0.5, out);
}

void BspTree::filterBoxFrom(int node, const PlaneSet& planes, const Vec3& centre, const Vec3& half,
                            std::vector<int>& out) const {
    while (node >= 0) {
        const BspNode& n = nodes[size_t(node)];
        const Plane& p = planes[n.plane];
        const double d = p.distanceTo(centre);
        // How far the box reaches from its centre along the normal. Half sizes (2, 2, 1) and
        // normal (0.6, 0.8, 0) give 2.8, so a centre at distance 2 leaves the box on both sides.
        const double r =
            std::fabs(p.normal.x) * half.x + std::fabs(p.normal.y) * half.y + std::fabs(p.normal.z) * half.z;
        const bool front = d + r >= -kOnEpsilon, back = d - r <= kOnEpsilon;
        if (front && back) filterBoxFrom(n.children[0], planes, centre, half, out);
        // When both sides are touched the front has been done by the recursion and the loop goes
        // on with the back.
        node = n.children[front && !back ? 0 : 1];
    }
    out.push_back(-(node + 1));
}

}  // namespace level
