/*
 * Describes small levels to a LevelBuilder, writes each one in both file layouts, reads both back
 * and checks what came out. The table kLevels holds the cases as pairs of functions, one that
 * fills the builder and one that examines a parsed level. A single parameterised test runs them:
 * it validates the indices first, then the general geometry rules of expectSound, then the case's
 * own check, and compares the two layouts last. The helpers in between rebuild corners, outlines
 * and areas from the parsed data alone, so they do not lean on the builder's own geometry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "tests/tools/LevelReader.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"

using namespace level;
using testlevel::V3;
using testlevel::v3;

namespace {

// The gap a trace is expected to leave before a surface: a ray towards the wall at x = 256 ends at
// 255.96875.
constexpr float kEps = 0.03125f;
// Half sizes, measured from the box centre. A box resting on a floor at y = 0 therefore has its
// centre at 28 + kEps.
const V3 kPlayer = v3(14, 28, 14);

Material named(const char* texture) {
    Material m;
    m.texture = texture;
    return m;
}

// A closed room of inner size (x0..x1, 0..height, z0..z1) with 16-unit walls.
void addRoom(LevelBuilder& b, double x0, double x1, double z0, double z1, double height) {
    const double t = 16;
    const Material floor = named("textures/base/floor"), wall;
    // The six boxes touch but do not overlap. Floor and ceiling reach the outer edge, the x walls
    // stand between them over the full depth, and the z walls fit between the x walls. The face
    // count expected of the Room case depends on this arrangement.
    b.addBox({x0 - t, -t, z0 - t}, {x1 + t, 0, z1 + t}, floor);
    b.addBox({x0 - t, height, z0 - t}, {x1 + t, height + t, z1 + t}, wall);
    b.addBox({x0 - t, 0, z0 - t}, {x0, height, z1 + t}, wall);
    b.addBox({x1, 0, z0 - t}, {x1 + t, height, z1 + t}, wall);
    b.addBox({x0, 0, z0 - t}, {x1, height, z0}, wall);
    b.addBox({x0, 0, z1}, {x1, height, z1 + t}, wall);
}

// Doubles keep the rounding of these helpers small beside tolerances such as 0.01; fv goes back to
// float for the reader's queries.
struct Dv {
    double x, y, z;
};
Dv sub(Dv a, Dv b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Dv cross(Dv a, Dv b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Dv a, Dv b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Dv dv(const V3& v) { return {v.x, v.y, v.z}; }
V3 fv(Dv d) { return v3(d.x, d.y, d.z); }

// The corners of a brush: points where three side planes meet, inside all.
std::vector<Dv> brushCorners(const testlevel::Level& l, int brush) {
    const testlevel::Brush& b = l.brushes[size_t(brush)];
    std::vector<testlevel::Plane> p;
    // A side names its plane through sidePlanes, so the lookup takes two steps.
    for (int s = 0; s < b.sideCount; ++s) p.push_back(l.planes[size_t(l.sidePlanes[size_t(b.firstSide + s)])]);
    std::vector<Dv> corners;
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
            for (size_t k = j + 1; k < p.size(); ++k) {
                const Dv a = dv(p[i].normal), bb = dv(p[j].normal), c = dv(p[k].normal);
                const double det = dot(a, cross(bb, c));
                // Three planes with a parallel pair share no single point, and dividing by their
                // determinant would fail. For a six-sided box, 12 of the 20 triples hold an
                // opposite pair and drop out here, which leaves the 8 corners.
                if (std::fabs(det) < 1e-6) continue;
                const Dv t1 = cross(bb, c), t2 = cross(c, a), t3 = cross(a, bb);
                // Cramer's rule for the point x with dot(normal, x) = dist on the three planes at
                // once.
                const Dv x = {(p[i].dist * t1.x + p[j].dist * t2.x + p[k].dist * t3.x) / det,
                              (p[i].dist * t1.y + p[j].dist * t2.y + p[k].dist * t3.y) / det,
                              (p[i].dist * t1.z + p[j].dist * t2.z + p[k].dist * t3.z) / det};
                bool inside = true;
                // Side normals point outwards, so a positive distance is outside. The 0.01 lets a
                // corner pass the planes it lies on despite rounding. Where more than three planes
                // meet, the same corner is added once for each triple that gives it.
                for (const testlevel::Plane& q : p) inside &= dot(dv(q.normal), x) - q.dist <= 0.01;
                if (inside) corners.push_back(x);
            }
    return corners;
}

// Scans the leaf's own run of leafFaces, which starts at firstFace; an empty run gives false.
bool leafListsFace(const testlevel::Level& l, int leaf, int face) {
    const testlevel::Leaf& lf = l.leaves[size_t(leaf)];
    for (int k = 0; k < lf.faceCount; ++k)
        if (l.leafFaces[size_t(lf.firstFace + k)] == face) return true;
    return false;
}

bool leafListsBrush(const testlevel::Level& l, int leaf, int brush) {
    const testlevel::Leaf& lf = l.leaves[size_t(leaf)];
    for (int k = 0; k < lf.brushCount; ++k)
        if (l.leafBrushes[size_t(lf.firstBrush + k)] == brush) return true;
    return false;
}

// Takes the vertices in stored order and ignores the indices, so the result is an outline only for
// polygon faces, whose vertices run around the edge.
std::vector<Dv> facePolygon(const testlevel::Level& l, const testlevel::Face& f) {
    std::vector<Dv> poly;
    for (int k = 0; k < f.vertexCount; ++k) poly.push_back(dv(l.vertices[size_t(f.firstVertex + k)].position));
    return poly;
}

// Unit normal on the side from which the outline runs clockwise, hence the minus signs: (0,0,0),
// (1,0,0), (1,0,1) has the cross product (0,-1,0) and so faces up. The first three points must not
// lie on one line, or the length is zero.
Dv polygonNormal(const std::vector<Dv>& p) {
    const Dv n = cross(sub(p[1], p[0]), sub(p[2], p[0]));
    const double len = std::sqrt(dot(n, n));
    return {-n.x / len, -n.y / len, -n.z / len};
}

// Area of the part of polygon a inside convex polygon b (same plane).
double overlapArea(std::vector<Dv> a, const std::vector<Dv>& b) {
    const Dv n = polygonNormal(b);
    // Cuts a by one edge of b after another, keeping the part on the inner side each time. What is
    // left at the end is the common area, and the loop stops early once nothing remains.
    for (size_t i = 0; i < b.size() && !a.empty(); ++i) {
        const Dv m = cross(sub(b[(i + 1) % b.size()], b[i]), n);  // points into b, which runs clockwise
        std::vector<Dv> kept;
        for (size_t j = 0; j < a.size(); ++j) {
            const Dv &p = a[j], &q = a[(j + 1) % a.size()];
            const double dp = dot(m, sub(p, b[i])), dq = dot(m, sub(q, b[i]));
            // A point exactly on the edge counts as inside, so polygons that merely share an edge
            // may leave a sliver of zero area instead of nothing.
            if (dp >= 0) kept.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                // The edge from p to q crosses the clip line at this fraction. With dp = 3 and dq
                // = -1 it is 0.75, three quarters of the way to q. The signs differ, so the
                // divisor cannot be zero, and m needs no unit length because its scale cancels.
                const double t = dp / (dp - dq);
                kept.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t});
            }
        }
        a = kept;
    }
    // Sums the cross products of a triangle fan from a[0]; half the length of the sum is the area.
    // Fewer than three points add nothing and give 0.
    Dv total{0, 0, 0};
    for (size_t i = 2; i < a.size(); ++i) {
        const Dv c = cross(sub(a[i - 1], a[0]), sub(a[i], a[0]));
        total = {total.x + c.x, total.y + c.y, total.z + c.z};
    }
    return std::sqrt(dot(total, total)) / 2;
}

// Counts the polygons that lie in the plane through the point, face along `normal` and cover the
// point. The normal must have unit length for the 0.999 limit to mean nearly parallel. A point on
// a shared edge counts for both neighbours, so callers should pick points away from edges.
int facesCovering(const testlevel::Level& l, Dv point, Dv normal) {
    int n = 0;
    for (const testlevel::Face& f : l.faces) {
        if (f.type != kFacePolygon) continue;
        const std::vector<Dv> poly = facePolygon(l, f);
        const Dv fn = polygonNormal(poly);
        if (dot(fn, normal) < 0.999 || std::fabs(dot(fn, sub(point, poly[0]))) > 0.01) continue;
        bool inside = true;
        for (size_t i = 0; i < poly.size(); ++i)
            inside &= dot(cross(sub(poly[(i + 1) % poly.size()], poly[i]), fn), sub(point, poly[i])) >= 0;
        n += inside;
    }
    return n;
}

// Gives -1 for a point in solid, and the index of its visibility cluster in open space.
int clusterAt(const testlevel::Level& l, V3 p) { return l.leaves[size_t(testlevel::findLeaf(l, p))].cluster; }

// What every written level must satisfy beyond index ranges.
void expectSound(const testlevel::Level& l) {
    // A brush's inside ends in a leaf that lists it, solid when it is opaque;
    // every leaf that lists a brush touches it.
    for (int b = 0; b < int(l.brushes.size()); ++b) {
        const std::vector<Dv> corners = brushCorners(l, b);
        // No bounded solid has fewer than four corners, and the average below would divide by zero
        // without any. A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_GE(corners.size(), 4u) << "brush " << b;
        Dv c{0, 0, 0};
        for (const Dv& p : corners) c = {c.x + p.x, c.y + p.y, c.z + p.z};
        // The mean of a convex brush's corners lies inside the brush, even when some corners were
        // counted more than once.
        c = {c.x / double(corners.size()), c.y / double(corners.size()), c.z / double(corners.size())};
        const int leaf = testlevel::findLeaf(l, fv(c));
        EXPECT_TRUE(leafListsBrush(l, leaf, b)) << "brush " << b;
        // Water, clip and other brushes without the solid bit may lie in open leaves, so the
        // cluster is checked for solid ones only.
        if (l.textures[size_t(l.brushes[size_t(b)].texture)].contents & kContentsSolid) {
            EXPECT_EQ(l.leaves[size_t(leaf)].cluster, -1) << "brush " << b;
        }
    }
    for (const testlevel::Leaf& leaf : l.leaves) {
        // Leaf bounds are in file axes: world y is file z, and world z is minus file y. The minus
        // sign swaps the ends, so file y from 0 to 256 becomes world z from -256 to 0.
        const float lo[3] = {float(leaf.mins[0]), float(leaf.mins[2]), float(-leaf.maxs[1])};
        const float hi[3] = {float(leaf.maxs[0]), float(leaf.maxs[2]), float(-leaf.mins[1])};
        for (int k = 0; k < leaf.brushCount; ++k) {
            const testlevel::Brush& br = l.brushes[size_t(l.leafBrushes[size_t(leaf.firstBrush + k)])];
            for (int s = 0; s < br.sideCount; ++s) {
                const testlevel::Plane& p = l.planes[size_t(l.sidePlanes[size_t(br.firstSide + s)])];
                // Picks the corner of the leaf box that lies furthest against the normal. If even
                // that corner is in front of an outward side plane, the whole box is outside the
                // brush: for the plane x = 100 and a leaf that starts at x = 120 the result is 20,
                // which fails.
                const float nearest = p.normal.x * (p.normal.x > 0 ? lo[0] : hi[0]) +
                                      p.normal.y * (p.normal.y > 0 ? lo[1] : hi[1]) +
                                      p.normal.z * (p.normal.z > 0 ? lo[2] : hi[2]) - p.dist;
                EXPECT_LE(nearest, 0.1f) << "a leaf lists a brush it does not touch";
            }
        }
    }
    // Polygons run clockwise seen from the open side they are drawn for, and
    // a leaf on that side lists them; behind an opaque one lies solid.
    for (int f = 0; f < int(l.faces.size()); ++f) {
        const testlevel::Face& face = l.faces[size_t(f)];
        // Patches, meshes and billboards have no single plane to test against, so it is enough
        // that some leaf lists them.
        if (face.type != kFacePolygon) {
            bool listed = false;
            for (int leaf = 0; leaf < int(l.leaves.size()); ++leaf) listed |= leafListsFace(l, leaf, f);
            EXPECT_TRUE(listed) << "face " << f;
            continue;
        }
        auto vertex = [&](int k) {
            // Indices count from the face's first vertex, not from the start of the vertex array.
            return dv(l.vertices[size_t(face.firstVertex + l.indices[size_t(face.firstIndex + k)])].position);
        };
        const Dv n0 = cross(sub(vertex(1), vertex(0)), sub(vertex(2), vertex(0)));
        const double len = std::sqrt(dot(n0, n0));
        ASSERT_GT(len, 0) << "face " << f;
        // The first triangle sets the front for the whole face, again with the sign turned for
        // clockwise order. The other triangles are then held to it, and one that is reversed or
        // has no area fails the strict comparison.
        const Dv front = {-n0.x / len, -n0.y / len, -n0.z / len};
        for (int t = 0; t < face.indexCount; t += 3)
            EXPECT_LT(dot(cross(sub(vertex(t + 1), vertex(t)), sub(vertex(t + 2), vertex(t))), front), 0)
                << "face " << f << " triangle " << t / 3;
        Dv centre{0, 0, 0};
        for (int k = 0; k < face.vertexCount; ++k) {
            const Dv p = dv(l.vertices[size_t(face.firstVertex + k)].position);
            centre = {centre.x + p.x / face.vertexCount, centre.y + p.y / face.vertexCount,
                      centre.z + p.z / face.vertexCount};
        }
        std::vector<Dv> probes = {centre};
        for (int k = 0; k < face.vertexCount; ++k) {
            const Dv p = dv(l.vertices[size_t(face.firstVertex + k)].position);
            // Nine tenths of the way from the centre to the corner, which stays inside a convex
            // polygon. With a corner at (0, 0, 0) and the centre at (128, 0, -128) the probe is
            // (12.8, 0, -12.8).
            probes.push_back({p.x * 0.9 + centre.x * 0.1, p.y * 0.9 + centre.y * 0.1, p.z * 0.9 + centre.z * 0.1});
        }
        // One open probe is enough. Part of a face may be covered, as where a wall stands on the
        // middle of a floor, so the centre alone would reject good faces.
        bool seen = false;
        for (const Dv& p : probes) {
            // One unit off the surface, so that the point does not fall on the face's own plane,
            // where the choice of leaf would be arbitrary.
            const int leaf = testlevel::findLeaf(l, v3(p.x + front.x, p.y + front.y, p.z + front.z));
            seen |= l.leaves[size_t(leaf)].cluster >= 0 && leafListsFace(l, leaf, f);
        }
        EXPECT_TRUE(seen) << "face " << f << " is not seen from an open leaf that lists it";
        if (l.textures[size_t(face.texture)].contents & kContentsSolid) {
            EXPECT_EQ(clusterAt(l, v3(centre.x - front.x, centre.y - front.y, centre.z - front.z)), -1) << "face " << f;
        }
    }
    // No two polygons in one plane facing one way cover the same surface.
    for (size_t i = 0; i < l.faces.size(); ++i)
        for (size_t j = i + 1; j < l.faces.size(); ++j) {
            if (l.faces[i].type != kFacePolygon || l.faces[j].type != kFacePolygon) continue;
            const std::vector<Dv> a = facePolygon(l, l.faces[i]), b = facePolygon(l, l.faces[j]);
            const Dv na = polygonNormal(a), nb = polygonNormal(b);
            // Only pairs in one plane that face the same way can overlap. Two faces back to back
            // have opposite normals and are skipped.
            if (dot(na, nb) < 0.999 || std::fabs(dot(na, sub(b[0], a[0]))) > 0.01) continue;
            // Neighbours that share an edge have a common area of about zero; the limit leaves
            // room for rounding.
            EXPECT_LT(overlapArea(a, b), 0.01) << "faces " << i << " and " << j << " overlap";
        }
}

// The two layouts read back to the same level.
void expectSameLevel(const testlevel::Level& a, const testlevel::Level& b) {
    // Sizes are checked with ASSERT before the loops, because the loops index both levels by the
    // length of the first. The entity text and the lightmap bytes are left out, as only the lump
    // layout carries them.
    ASSERT_EQ(a.lists.size(), b.lists.size());
    for (size_t k = 0; k < a.lists.size(); ++k) {
        ASSERT_EQ(a.lists[k].size(), b.lists[k].size()) << "entity list " << k;
        for (size_t i = 0; i < a.lists[k].size(); ++i) {
            EXPECT_EQ(a.lists[k][i].x, b.lists[k][i].x);
            EXPECT_EQ(a.lists[k][i].y, b.lists[k][i].y);
            EXPECT_EQ(a.lists[k][i].z, b.lists[k][i].z);
        }
    }
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        const testlevel::Vertex &p = a.vertices[i], &q = b.vertices[i];
        // Exact comparison is right here: both layouts are written from the same LevelFile, so no
        // arithmetic should set them apart.
        EXPECT_TRUE(p.position.x == q.position.x && p.position.y == q.position.y && p.position.z == q.position.z &&
                    p.s == q.s && p.t == q.t && p.lightmapS == q.lightmapS && p.lightmapT == q.lightmapT)
            << "vertex " << i;
    }
    EXPECT_EQ(a.indices, b.indices);
    ASSERT_EQ(a.faces.size(), b.faces.size());
    // A Face is made of ints alone, with no padding between them, so equal bytes mean equal
    // fields. A field with padding or a pointer would break this comparison.
    for (size_t i = 0; i < a.faces.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.faces[i], &b.faces[i], sizeof a.faces[i]), 0) << "face " << i;
    ASSERT_EQ(a.textures.size(), b.textures.size());
    for (size_t i = 0; i < a.textures.size(); ++i) {
        EXPECT_EQ(a.textures[i].name, b.textures[i].name);
        EXPECT_EQ(a.textures[i].contents, b.textures[i].contents);
    }
    EXPECT_EQ(a.lightmapCount, b.lightmapCount);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (size_t i = 0; i < a.nodes.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.nodes[i], &b.nodes[i], sizeof a.nodes[i]), 0) << "node " << i;
    ASSERT_EQ(a.leaves.size(), b.leaves.size());
    for (size_t i = 0; i < a.leaves.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.leaves[i], &b.leaves[i], sizeof a.leaves[i]), 0) << "leaf " << i;
    EXPECT_EQ(a.leafFaces, b.leafFaces);
    EXPECT_EQ(a.leafBrushes, b.leafBrushes);
    ASSERT_EQ(a.brushes.size(), b.brushes.size());
    for (size_t i = 0; i < a.brushes.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.brushes[i], &b.brushes[i], sizeof a.brushes[i]), 0) << "brush " << i;
    EXPECT_EQ(a.sidePlanes, b.sidePlanes);
    ASSERT_EQ(a.planes.size(), b.planes.size());
    // Comparing bytes is stricter than comparing floats: 0 and -0 count as different, so both
    // layouts must give the same sign of zero.
    for (size_t i = 0; i < a.planes.size(); ++i)
        EXPECT_EQ(std::memcmp(&a.planes[i], &b.planes[i], sizeof a.planes[i]), 0) << "plane " << i;
    EXPECT_EQ(std::memcmp(a.gridMins, b.gridMins, sizeof a.gridMins), 0);
    EXPECT_EQ(std::memcmp(a.gridMaxs, b.gridMaxs, sizeof a.gridMaxs), 0);
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.hasVis, b.hasVis);
    EXPECT_EQ(a.visCount, b.visCount);
    EXPECT_EQ(a.visBytes, b.visBytes);
    EXPECT_EQ(a.visBits, b.visBits);
}

// The default tolerance is far below kEps, so a trace that ends on the surface instead of just
// before it fails.
void expectNear(const V3& a, const V3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

int countType(const testlevel::Level& l, int type) {
    int n = 0;
    for (const testlevel::Face& f : l.faces) n += f.type == type;
    return n;
}

// One case of the table. The test calls describe once and check twice, once for each layout, so
// check must hold for both and has to guard anything that only one layout stores.
struct DescribedLevel {
    const char* name;
    std::function<void(LevelBuilder&)> describe;
    std::function<void(const testlevel::Level&)> check;
};
// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const DescribedLevel& level, std::ostream* os) { *os << level.name; }

const DescribedLevel kLevels[] = {
    {"Room", [](LevelBuilder& b) { addRoom(b, 0, 256, -256, 0, 128); },
     [](const testlevel::Level& l) {
         EXPECT_GE(clusterAt(l, v3(128, 64, -128)), 0);
         // Eight units into the 16-unit wall at x = 0.
         EXPECT_EQ(clusterAt(l, v3(-8, 64, -128)), -1);
         // Floor and ceiling show all six sides, the long walls four, the short two.
         EXPECT_EQ(countType(l, kFacePolygon), 24);
         testlevel::Trace t = testlevel::traceRay(l, v3(128, 64, -128), v3(600, 64, -128));
         expectNear(t.end, v3(256 - kEps, 64, -128));
         expectNear(t.normal, v3(-1, 0, 0));
         // At y = 29 the underside of the box is one unit above the floor, so only the wall can
         // stop it. Its centre ends at 256 - 14 - 0.03125 = 241.96875.
         t = testlevel::traceBox(l, v3(128, 29, -128), v3(600, 29, -128), kPlayer);
         expectNear(t.end, v3(256 - 14 - kEps, 29, -128));
         t = testlevel::traceBox(l, v3(128, 100, -128), v3(128, -100, -128), kPlayer);
         expectNear(t.end, v3(128, 28 + kEps, -128));
         expectNear(t.normal, v3(0, 1, 0));
         // Start and end both lie inside the wall between x = -16 and 0.
         t = testlevel::traceRay(l, v3(-8, 64, -128), v3(-8, 64, -200));
         EXPECT_TRUE(t.allSolid);
     }},
    {"Stairs",
     [](LevelBuilder& b) {
         b.addBox({-256, -16, -256}, {512, 0, 256}, named("textures/base/floor"));
         // The two steps lie in separate lanes along z. A box with half width 14 centred on z = 0
         // or z = 128 meets just one of them.
         b.addBox({64, 0, -32}, {96, 10, 32}, named("textures/base/step"));
         b.addBox({64, 0, 96}, {96, 20, 160}, named("textures/base/step"));
     },
     [](const testlevel::Level& l) {
         struct Step {
             float z, top;
         };
         for (Step s : {Step{0, 10}, Step{128, 20}}) {
             SCOPED_TRACE(s.top);
             // Standing on the floor the box meets the riser; above the top it passes.
             testlevel::Trace t = testlevel::traceBox(l, v3(0, 28 + kEps, s.z), v3(200, 28 + kEps, s.z), kPlayer);
             // The riser is at x = 64, so the centre stops at 49.96875.
             expectNear(t.end, v3(64 - 14 - kEps, 28 + kEps, s.z));
             expectNear(t.normal, v3(-1, 0, 0));
             t = testlevel::traceBox(l, v3(0, s.top + 29, s.z), v3(200, s.top + 29, s.z), kPlayer);
             EXPECT_EQ(t.fraction, 1.0f);
             // The top is walkable ground.
             t = testlevel::traceBox(l, v3(80, 80, s.z), v3(80, 0, s.z), kPlayer);
             expectNear(t.end, v3(80, s.top + 28 + kEps, s.z));
             EXPECT_GE(t.normal.y, 0.7f);
         }
     }},
    {"Wall45",
     [](LevelBuilder& b) {
         b.addBox({-128, -16, -128}, {384, 0, 384}, named("textures/base/floor"));
         // A prism: x and z from 0 to 128 with x + z <= 128, so the box's +x and
         // +z sides shrink to edges.
         b.addCutBox({0, 0, 0}, {128, 128, 128}, Plane::through({128, 0, 0}, {1, 0, 1}), Material());
     },
     [](const testlevel::Level& l) {
         const float h = std::sqrt(0.5f);
         // The ray meets the sloping face at right angles at (64, 64, 64). The gap of kEps runs
         // along the normal, so x and z each take kEps * h of it, about 0.022.
         testlevel::Trace t = testlevel::traceRay(l, v3(128, 64, 128), v3(0, 64, 0));
         expectNear(t.normal, v3(h, 0, h));
         expectNear(t.end, v3(64 + kEps * h, 64, 64 + kEps * h));
         // A box beside the sharp edge at (128, 0) passes it; closer it is stopped.
         t = testlevel::traceBox(l, v3(145, 64, 60), v3(145, 64, -60), v3(14, 14, 14));
         EXPECT_EQ(t.fraction, 1.0f);
         // Here the box spans x from 121 to 149 and so reaches 7 units over the prism.
         t = testlevel::traceBox(l, v3(135, 64, 60), v3(135, 64, -60), v3(14, 14, 14));
         EXPECT_LT(t.fraction, 1.0f);
         expectNear(t.normal, v3(h, 0, h));
     }},
    {"Ramp",
     [](LevelBuilder& b) {
         b.addBox({-128, -16, -256}, {384, 0, 256}, named("textures/base/floor"));
         // The height of the cut is 32 + 0.3 * (x - 128) - 0.2 * z. It reaches exactly 96 at x =
         // 256, z = -128 and falls below the floor at the opposite corner, so the ramp runs out to
         // nothing there.
         b.addCutBox({0, 0, -128}, {256, 96, 128}, Plane::through({128, 32, 0}, {-0.3, 1, 0.2}), Material());
     },
     [](const testlevel::Level& l) {
         // The plane was given with a normal of squared length 0.09 + 1 + 0.04 = 1.13; the written
         // plane should hold the unit normal.
         const Dv n = {-0.3 / std::sqrt(1.13), 1 / std::sqrt(1.13), 0.2 / std::sqrt(1.13)};
         testlevel::Trace t = testlevel::traceRay(l, v3(100, 200, 10), v3(100, 0, 10));
         expectNear(t.normal, fv(n));
         // The plane passes (128, 32, 0): height there plus the run along x and z.
         const double surface = 32 + (0.3 * (100 - 128) - 0.2 * 10);
         // The surface is at 32 - 8.4 - 2 = 21.6. The gap is measured along the normal, so
         // straight up it grows to kEps / n.y, about 0.0332.
         EXPECT_NEAR(t.end.y, surface + kEps / n.y, 1e-3);
         t = testlevel::traceBox(l, v3(100, 200, 10), v3(100, 0, 10), kPlayer);
         EXPECT_GE(t.normal.y, 0.7f);
         // An upright box touches a slope with one lower corner, so its centre stays higher than
         // on flat ground, here by another 14 * 0.3 + 14 * 0.2 = 7 units.
         EXPECT_GT(t.end.y, surface + 28);
     }},
    {"Corner",
     [](LevelBuilder& b) {
         b.addBox({-64, -16, -320}, {320, 0, 64}, named("textures/base/floor"));
         b.addBox({0, 0, -256}, {16, 128, 0}, Material());
         b.addBox({16, 0, -16}, {256, 128, 0}, Material());
     },
     [](const testlevel::Level& l) {
         // The floor shows six sides; the walls stand on it, and the short
         // wall's end against the long one is hidden.
         EXPECT_EQ(countType(l, kFacePolygon), 6 + 5 + 4);
         // Heads diagonally into the inner corner. Both limits must hold at the end, so the box
         // may not slip into one wall while the other stops it.
         testlevel::Trace t = testlevel::traceBox(l, v3(128, 29, -128), v3(0, 29, 0), kPlayer);
         EXPECT_LT(t.fraction, 1.0f);
         EXPECT_GE(t.end.x, 16 + 14 - 0.01f);
         EXPECT_LE(t.end.z, -16 - 14 + 0.01f);
     }},
    {"TwoClusters",
     [](LevelBuilder& b) {
         addRoom(b, 0, 256, -256, 0, 128);
         addRoom(b, 288, 544, -256, 0, 128);
         const int a = b.addCluster({0, 0, -256}, {256, 128, 0});
         const int c = b.addCluster({288, 0, -256}, {544, 128, 0});
         // Hides c from a in this direction only. The checks expect the pair (1, 0) to stay
         // visible.
         b.setVisible(a, c, false);
     },
     [](const testlevel::Level& l) {
         ASSERT_TRUE(l.hasVis);
         EXPECT_EQ(clusterAt(l, v3(128, 64, -128)), 0);
         EXPECT_EQ(clusterAt(l, v3(400, 64, -128)), 1);
         // Above both rooms and in neither cluster box. Such open space gets a cluster of its own
         // after the two that were added, which makes the count 3.
         const int outside = clusterAt(l, v3(128, 300, -128));
         EXPECT_EQ(outside, 2);
         EXPECT_EQ(l.visCount, 3);
         EXPECT_FALSE(l.sees(0, 1));
         for (auto pair : {std::make_pair(0, 0), {1, 0}, {1, 1}, {0, 2}, {2, 0}, {2, 1}, {1, 2}})
             EXPECT_TRUE(l.sees(pair.first, pair.second)) << pair.first << " " << pair.second;
         // Room A's leaves list only room A's faces.
         for (const testlevel::Leaf& leaf : l.leaves) {
             if (leaf.cluster != 0) continue;
             for (int k = 0; k < leaf.faceCount; ++k) {
                 const testlevel::Face& f = l.faces[size_t(l.leafFaces[size_t(leaf.firstFace + k)])];
                 for (int v = 0; v < f.vertexCount; ++v)
                     EXPECT_LE(l.vertices[size_t(f.firstVertex + v)].position.x, 272);
             }
         }
     }},
    {"Patch",
     [](LevelBuilder& b) {
         addRoom(b, 0, 256, -256, 0, 128);
         std::vector<FaceVertex> controls;
         for (int r = 0; r < 3; ++r)
             for (int c = 0; c < 5; ++c) {
                 FaceVertex v;
                 // Rows run along z and columns along x, with odd columns raised to 48, so a
                 // mix-up of rows and columns changes the positions.
                 v.position.set(32 + 32 * c, c % 2 ? 48 : 8, -200 + 64 * r);
                 v.s = float(c), v.t = float(r);
                 controls.push_back(v);
             }
         ASSERT_TRUE(b.addPatch(5, 3, controls, named("textures/base/curve")));
     },
     [](const testlevel::Level& l) {
         ASSERT_EQ(countType(l, kFacePatch), 1);
         const testlevel::Face& f = l.faces.back();
         EXPECT_EQ(f.type, kFacePatch);
         EXPECT_EQ(f.patchWidth, 5);
         EXPECT_EQ(f.patchHeight, 3);
         // Controls are stored row by row, five to a row, so 5 + 3 is row 1, column 3: x = 32 +
         // 96, y = 48, z = -200 + 64.
         const testlevel::Vertex& v = l.vertices[size_t(f.firstVertex + 5 + 3)];
         expectNear(v.position, v3(128, 48, -136));
         EXPECT_EQ(v.s, 3.0f);
         EXPECT_EQ(v.t, 1.0f);
         EXPECT_EQ(f.lightmap, -1);
     }},
    {"Mesh",
     [](LevelBuilder& b) {
         // With a lightmap in the level the mesh should refer to index 0; the patch case adds none
         // and expects -1.
         b.addLightmap(100, 100, 100);
         addRoom(b, 0, 256, -256, 0, 128);
         std::vector<FaceVertex> v(4);
         v[0].position.set(100, 0, -100);
         v[1].position.set(120, 40, -110);
         v[2].position.set(140, 0, -100);
         v[3].position.set(120, 0, -130);
         ASSERT_TRUE(b.addMesh(v, {0, 1, 2, 2, 1, 3, 3, 1, 0}, named("textures/base/rock")));
     },
     [](const testlevel::Level& l) {
         ASSERT_EQ(countType(l, kFaceMesh), 1);
         const testlevel::Face& f = l.faces.back();
         EXPECT_EQ(f.vertexCount, 4);
         EXPECT_EQ(f.lightmap, 0);
         const std::vector<int> want = {0, 1, 2, 2, 1, 3, 3, 1, 0};
         // The triangles must come back in the given order and winding, still counted from the
         // mesh's own first vertex.
         EXPECT_EQ(std::vector<int>(l.indices.begin() + f.firstIndex, l.indices.begin() + f.firstIndex + f.indexCount),
                   want);
         expectNear(l.vertices[size_t(f.firstVertex + 1)].position, v3(120, 40, -110));
         // The point lies under the peak at (120, 40, -110), within the mesh's bounds, so the leaf
         // there must list it. The mesh is the last face, as faces.back() assumes too.
         EXPECT_TRUE(leafListsFace(l, testlevel::findLeaf(l, v3(120, 10, -110)), int(l.faces.size()) - 1));
     }},
    {"Billboard",
     [](LevelBuilder& b) {
         b.addLightmap(100, 100, 100);
         addRoom(b, 0, 256, -256, 0, 128);
         Material flare = named("textures/base/flare");
         flare.contents = 0;
         ASSERT_TRUE(b.addBillboard({64, 100, -64}, flare));
     },
     [](const testlevel::Level& l) {
         const testlevel::Face& f = l.faces.back();
         EXPECT_EQ(f.type, kFaceBillboard);
         EXPECT_EQ(f.vertexCount, 1);
         // Billboards stay without a lightmap even though the level has one.
         EXPECT_EQ(f.lightmap, -1);
         EXPECT_EQ(l.textures[size_t(f.texture)].contents, 0);
         expectNear(l.vertices[size_t(f.firstVertex)].position, v3(64, 100, -64));
     }},
    {"Entities",
     [](LevelBuilder& b) {
         addRoom(b, 0, 256, -256, 0, 128);
         ASSERT_TRUE(b.addEntity("info_player_start", {10, 20, 30}, {{"angle", "90"}}));
         ASSERT_TRUE(b.addEntity("item_health", {100.4, 16, -50.6}));
         ASSERT_TRUE(b.addEntity("light", {1, 2, 3}, {{"light", "300"}}));
         ASSERT_TRUE(b.addEntity("weapon_machinegun", {-5, 0, 7}));
         // A value naming a class that is tested first wins, in both layouts.
         ASSERT_TRUE(b.addEntity("ammo_bullets", {8, 8, 8}, {{"target", "item_health"}}));
     },
     [](const testlevel::Level& l) {
         ASSERT_EQ(l.lists.size(), 7u);
         ASSERT_EQ(l.lists[0].size(), 1u);
         expectNear(l.lists[0][0], v3(10, 20, 30));
         ASSERT_EQ(l.lists[1].size(), 2u);
         // Entity positions are rounded to whole units: 100.4 becomes 100 and -50.6 becomes -51.
         expectNear(l.lists[1][0], v3(100, 16, -51));
         expectNear(l.lists[1][1], v3(8, 8, 8));
         EXPECT_TRUE(l.lists[4].empty());
         ASSERT_EQ(l.lists[6].size(), 1u);
         expectNear(l.lists[6][0], v3(-5, 0, 7));
         // Only the lump layout keeps the entity text, so for the other layout the block is
         // skipped.
         if (!l.entities.empty()) {
             EXPECT_EQ(l.entities.find("{\n\"classname\" \"worldspawn\"\n}\n"), 0u);
             // World (10, 20, 30) is written as x, -z, y. The origin comes before the keys given
             // by the caller.
             EXPECT_NE(l.entities.find("\"origin\" \"10 -30 20\"\n\"angle\" \"90\""), std::string::npos);
         }
     }},
    {"WaterAndClip",
     [](LevelBuilder& b) {
         addRoom(b, 0, 256, -256, 0, 128);
         Material water = named("textures/base/water");
         water.contents = kContentsWater;
         b.addBox({0, 0, -256}, {128, 32, 0}, water);
         Material clip = named("textures/base/clip");
         clip.contents = kContentsPlayerClip;
         clip.surfaceFlags = kSurfaceNoDraw;
         b.addBox({192, 0, -256}, {256, 128, 0}, clip);
     },
     [](const testlevel::Level& l) {
         // Water is passed through and seen into; the clip stops traces but is
         // neither drawn nor solid for visibility.
         EXPECT_GE(clusterAt(l, v3(64, 16, -128)), 0);
         // The ray starts above the water, whose top is at 32, and ends one unit above the floor,
         // so nothing but water lies in its way.
         EXPECT_EQ(testlevel::traceRay(l, v3(64, 64, -128), v3(64, 1, -128)).fraction, 1.0f);
         EXPECT_GE(clusterAt(l, v3(224, 64, -128)), 0);
         testlevel::Trace t = testlevel::traceRay(l, v3(150, 64, -128), v3(250, 64, -128));
         expectNear(t.end, v3(192 - kEps, 64, -128));
         int waterFaces = 0;
         for (const testlevel::Face& f : l.faces) {
             // The no-draw flag must keep the clip brush out of the faces altogether, not just out
             // of sight.
             EXPECT_NE(l.textures[size_t(f.texture)].name, "textures/base/clip");
             waterFaces += l.textures[size_t(f.texture)].name == "textures/base/water";
         }
         // The top and the side facing the room; the rest lie against solid.
         EXPECT_EQ(waterFaces, 2);
     }},
    {"Overlap",
     [](LevelBuilder& b) {
         b.addBox({0, -16, -256}, {256, 0, 0}, Material());
         b.addBox({128, -8, -128}, {384, 0, 128}, named("textures/base/road"));
     },
     [](const testlevel::Level& l) {
         // The shared top is drawn once everywhere, by the later brush where they overlap.
         for (Dv p : {Dv{200, 0, -64}, Dv{64, 0, -200}, Dv{300, 0, 64}})
             EXPECT_EQ(facesCovering(l, p, {0, 1, 0}), 1) << p.x << " " << p.z;
         for (const testlevel::Face& f : l.faces) {
             const std::vector<Dv> poly = facePolygon(l, f);
             if (polygonNormal(poly).y < 0.999) continue;
             bool overlapPart = true;
             // Picks the upward polygons that lie wholly within the shared rectangle, x from 128
             // to 256 and z from -128 to 0.
             for (const Dv& p : poly) overlapPart &= p.x >= 128 && p.z >= -128 && p.x <= 256 && p.z <= 0;
             if (overlapPart) {
                 EXPECT_EQ(l.textures[size_t(f.texture)].name, "textures/base/road");
             }
         }
     }},
    {"ClusterBoxesCutTheTree",
     [](LevelBuilder& b) {
         b.addBox({-64, -16, -576}, {576, 0, 64}, named("textures/base/floor"));
         b.addBox({100, 0, -500}, {420, 100, -380}, Material());  // across four boxes
         // Adds the boxes with z varying fastest, so indices 0 and 1 have x below 256, and 2 and 3
         // lie beyond it. The table in the check follows the same order.
         for (int i = 0; i < 2; ++i)
             for (int j = 0; j < 2; ++j)
                 b.addCluster({256.0 * i, 0, -256.0 * (j + 1)}, {256.0 * (i + 1), 128, -256.0 * j});
         b.addCluster({200, 0, -300}, {300, 100, -200});  // inside the first four, taken first where it holds a leaf
     },
     [](const testlevel::Level& l) {
         // Each leaf lies wholly in or out of each box (its bounds are whole numbers).
         const float boxes[5][6] = {{0, 0, -256, 256, 128, 0},
                                    {0, 0, -512, 256, 128, -256},
                                    {256, 0, -256, 512, 128, 0},
                                    {256, 0, -512, 512, 128, -256},
                                    {200, 0, -300, 300, 100, -200}};
         for (const testlevel::Leaf& leaf : l.leaves) {
             const float lo[3] = {float(leaf.mins[0]), float(leaf.mins[2]), float(-leaf.maxs[1])};
             const float hi[3] = {float(leaf.maxs[0]), float(leaf.maxs[2]), float(-leaf.mins[1])};
             for (const auto& box : boxes) {
                 bool meets = true, inside = true;
                 for (int a = 0; a < 3; ++a) {
                     // Strict comparisons, so a leaf that only touches a box does not meet it: one
                     // that starts at x = 256 has 256 < 256 false against the first box.
                     meets &= lo[a] < box[a + 3] && hi[a] > box[a];
                     inside &= lo[a] >= box[a] && hi[a] <= box[a + 3];
                 }
                 EXPECT_TRUE(!meets || inside) << "a leaf straddles a box at " << lo[0] << " " << lo[1] << " " << lo[2];
             }
         }
         EXPECT_EQ(clusterAt(l, v3(250, 50, -250)), 0);  // the first box that holds it
         EXPECT_EQ(clusterAt(l, v3(400, 50, -100)), 2);
         EXPECT_EQ(clusterAt(l, v3(400, 50, -300)), 3);
     }},
    {"Empty",
     [](LevelBuilder& b) {
         ASSERT_TRUE(b.addEntity("info_player_start", {0, 0, 0}));
     },
     [](const testlevel::Level& l) {
         // Without brushes there is still a tree to walk, and the point must end in an open leaf.
         EXPECT_EQ(l.leaves.size(), 2u);
         EXPECT_GE(clusterAt(l, v3(0, 0, 0)), 0);
     }},
};

class DescribedLevelTest : public ::testing::TestWithParam<DescribedLevel> {};

TEST_P(DescribedLevelTest, BothLayoutsReadBackSoundAndAlike) {
    LevelBuilder builder;
    GetParam().describe(builder);
    LevelFile file;
    ASSERT_TRUE(builder.build(file)) << builder.error();
    testlevel::Level bsp, bsx;
    // The readers return an empty string on success, so a failure prints their message.
    ASSERT_EQ(testlevel::readBsp(writeBsp(file), bsp), "");
    ASSERT_EQ(testlevel::readBsx(writeBsx(file), bsx), "");
    for (const testlevel::Level* l : {&bsp, &bsx}) {
        SCOPED_TRACE(l == &bsp ? "bsp" : "bsx");
        // Has to come first: the checks after it index the arrays with values from the file and do
        // no range tests of their own. ASSERT ends the test here when an index is bad.
        ASSERT_EQ(testlevel::validate(*l), "");
        expectSound(*l);
        GetParam().check(*l);
    }
    // Runs after each layout has passed alone, so a difference here points to the layouts
    // themselves and not to a broken level.
    expectSameLevel(bsp, bsx);
}

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Levels, DescribedLevelTest, ::testing::ValuesIn(kLevels),
                         [](const ::testing::TestParamInfo<DescribedLevel>& info) { return info.param.name; });

}  // namespace
