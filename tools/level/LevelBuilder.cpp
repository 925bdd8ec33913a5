/*
 * Collects the brushes, loose faces, entities, lightmaps, light settings and clusters of a level
 * and turns them into a LevelFile. The add methods that can fail leave a message in error_;
 * references between the lists are checked only when the build starts. The build works on a local
 * Assembly: it cuts space into a tree, hangs faces on the leaves they reach, computes lightmaps,
 * lays out the tree, and then fills the light grid and the visibility bits. The order matters,
 * because later steps read lists and indices that earlier ones made. World axes have y up and file
 * axes z up, so positions are converted on the way out.
 */
#include "tools/level/LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "core/M3tMath.h"
#include "tools/level/BspTree.h"
#include "tools/level/LightmapAtlas.h"
#include "tools/level/Parallel.h"
#include "tools/level/RayCaster.h"

namespace level {
namespace {

// Room left around everything the level holds.
constexpr double kBoundsMargin = 16;
// The light grid's cells: 64 units across, 128 units up.
constexpr double kGridStep = 64;
constexpr double kGridStepUp = 128;
// How far, in world units, a polygon's points may stray from the plane through its first point;
// the convexity test borrows the same number.
constexpr double kPlanarTolerance = 0.1;
constexpr double kBevelTolerance = 0.1;
// 0.02 units. In a thinner brush every point could lie within kOnEpsilon of a plane through its
// middle, and the brush could not be classified against it.
constexpr double kMinBrushThickness = 2 * kOnEpsilon;
// Pieces of faces smaller than this are slivers of cutting, not surface.
constexpr double kMinPieceArea = 1e-3;
// A lit face spans at most this many texels each way (a page holds 128 with
// the border ring of each face).
constexpr double kMaxLitSpan = 120;
// Fills the texels of computed pages that no face or border ring covers.
constexpr uint8_t kUnusedTexel = 128;
// Lit faces whose centres share a square this wide (x by z) share lightmap rows.
constexpr double kLightmapGroupSide = 2048;

double component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
double& component(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// World (x, y, z) with y up is file (x, -z, y) with z up.
void toFile(const Vec3& w, float out[3]) {
    out[0] = float(w.x);
    out[1] = float(-w.z);
    out[2] = float(w.y);
}

void toFileBounds(const Vec3& mins, const Vec3& maxs, int32_t fileMins[3], int32_t fileMaxs[3]) {
    // Rounds outward, so the whole-number box still holds the real one. Negating z swaps its ends:
    // z from 10 to 20 becomes file y from -20 to -10.
    fileMins[0] = int32_t(std::floor(mins.x));
    fileMins[1] = int32_t(std::floor(-maxs.z));
    fileMins[2] = int32_t(std::floor(mins.y));
    fileMaxs[0] = int32_t(std::ceil(maxs.x));
    fileMaxs[1] = int32_t(std::ceil(-mins.z));
    fileMaxs[2] = int32_t(std::ceil(maxs.y));
}

// The two world axes a planar face's coordinates run along, by the normal's
// largest component: floors take x and -z, walls the horizontal axis and y.
void projectionAxes(const Vec3& n, Vec3& u, Vec3& v) {
    // Ties go to the floor case first, then to the x wall. In each case u x v is the positive axis
    // of the largest component, which addPlanarFace relies on for the axis it solves from the
    // plane.
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ay >= ax && ay >= az)
        u.set(1, 0, 0), v.set(0, 0, -1);
    else if (ax >= az)
        u.set(0, 0, -1), v.set(0, 1, 0);
    else
        u.set(1, 0, 0), v.set(0, 1, 0);
}

// Texture coordinates repeat every unitsPerRepeat; the lightmap spans the face.
std::vector<FaceVertex> planarVertices(const Winding& w, const Vec3& normal, const Material& m) {
    Vec3 u, v;
    projectionAxes(normal, u, v);
    // The first pass finds the face's extent along both axes; the second needs it to place each
    // point between the ends.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const Vec3& p : w) {
        const double a[2] = {p.dot(u), p.dot(v)};
        for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], a[i]), hi[i] = std::max(hi[i], a[i]);
    }
    // A repeat of zero or less falls back to 64 units.
    const double scale = m.unitsPerRepeat > 0 ? 1.0 / m.unitsPerRepeat : 1.0 / 64;
    std::vector<FaceVertex> out;
    for (const Vec3& p : w) {
        FaceVertex fv;
        fv.position = p;
        fv.s = float(p.dot(u) * scale);
        fv.t = float(p.dot(v) * scale);
        float* lm[2] = {&fv.lightmapS, &fv.lightmapT};
        const double a[2] = {p.dot(u), p.dot(v)};
        for (int i = 0; i < 2; ++i) {
            // 0 at the low end and 1 at the high end. An axis without extent uses the middle,
            // which avoids a division by zero.
            const double f = hi[i] > lo[i] ? (a[i] - lo[i]) / (hi[i] - lo[i]) : 0.5;
            // Texel centres only, so neither clamping nor wrapping shows.
            *lm[i] = float((0.5 + f * (kLightmapSide - 1)) / kLightmapSide);
        }
        out.push_back(fv);
    }
    return out;
}

std::vector<int32_t> fanIndices(size_t count) {
    std::vector<int32_t> out;
    // Triangles share corner 0: four points give 0 1 2 and 0 2 3. Fewer than three points give no
    // indices. This is valid only for convex outlines.
    for (size_t i = 2; i < count; ++i) out.insert(out.end(), {0, int32_t(i - 1), int32_t(i)});
    return out;
}

// The point of the convex winding nearest to p (p itself when inside).
Vec3 nearestInWinding(const Winding& w, const Vec3& normal, const Vec3& p) {
    bool below = false, above = false;
    for (size_t i = 0; i < w.size(); ++i) {
        // The sign tells on which side of the edge p lies. p is expected to lie in the winding's
        // plane.
        const double c = (w[(i + 1) % w.size()] - w[i]).cross(p - w[i]).dot(normal);
        below |= c < -1e-9;
        above |= c > 1e-9;
    }
    // Inside a convex winding the signs agree, whichever way it runs, so only a mix of signs means
    // that p is outside. Points on an edge fall within the small tolerance and are returned
    // unchanged.
    if (!(below && above)) return p;
    Vec3 best = w[0];
    double bestDistance = 1e300;
    for (size_t i = 0; i < w.size(); ++i) {
        const Vec3& a = w[i];
        const Vec3 edge = w[(i + 1) % w.size()] - a;
        const double len2 = edge.dot(edge);
        // Clamped to the edge's ends; an edge of zero length stands for its first point.
        const double t = len2 > 0 ? std::max(0.0, std::min(1.0, (p - a).dot(edge) / len2)) : 0;
        const Vec3 q = a + edge * t;
        const double d = (q - p).dot(q - p);
        if (d < bestDistance) bestDistance = d, best = q;
    }
    return best;
}

// These characters delimit the entity text that addEntity writes, so a value holding one would
// break up the block.
bool plainText(const std::string& s) { return s.find_first_of("\"{}\r\n") == std::string::npos; }

// Index into the engine's unit-normal table: entry (i, j) is
// (cos b sin a, sin b sin a, cos a) with a = i 2 pi / 255, b = j 2 pi / 255.
void encodeDirection(const Vec3& world, uint8_t out[2]) {
    Vec3 d(world.x, -world.z, world.y);
    d.normalize();
    // A zero vector has no direction, so it is written as straight up.
    if (d.x == 0 && d.y == 0 && d.z == 0) d.z = 1;
    // Rounding can push a normalized component slightly past 1, where acos gives no number.
    const double a = std::acos(std::max(-1.0, std::min(1.0, d.z)));
    double b = std::atan2(d.y, d.x);
    // atan2 returns -pi to pi, while the table counts from 0 to 2 pi.
    if (b < 0) b += 2 * M3tPi<double>;
    out[0] = uint8_t(std::lround(a * 255 / (2 * M3tPi<double>)));
    // An angle just short of a full turn rounds to 255, which the remainder brings back to 0, the
    // same direction.
    out[1] = uint8_t(std::lround(b * 255 / (2 * M3tPi<double>)) % 255);
}

// Grows (lo, hi) to hold p.
void include(Vec3& lo, Vec3& hi, const Vec3& p) {
    for (int i = 0; i < 3; ++i) {
        component(lo, i) = std::min(component(lo, i), component(p, i));
        component(hi, i) = std::max(component(hi, i), component(p, i));
    }
}

}  // namespace

// Installs a function that returns a default cell, so that addLightGrid has something to call when
// the caller sets no grid.
LevelBuilder::LevelBuilder() { setLightGrid(LightCell()); }

bool LevelBuilder::fail(const std::string& message) {
    error_ = message;
    return false;
}

// The counterpart of fail for methods that return an index, where -1 means failure.
int LevelBuilder::failed(const std::string& message) {
    error_ = message;
    return -1;
}

bool LevelBuilder::checkMaterial(const Material& m) {
    // textureOf later copies the name by its own length, so the upper limit must hold before a
    // material is stored.
    if (m.texture.empty() || m.texture.size() > 63) return fail("texture name must have 1 to 63 characters");
    // Only the lower bound is tested here. The number may name a lightmap that is added later, so
    // checkReferences tests the upper bound at build time.
    if (m.lightmap < kAutoLightmap) return fail("bad lightmap number");
    return true;
}

int LevelBuilder::addBrush(const std::vector<Plane>& given, const Material& material) {
    if (!checkMaterial(material)) return -1;
    std::vector<int> ids;
    for (const Plane& p : given) {
        const int id = planes_.find(p);
        if (id < 0) return failed("brush plane without a normal");
        // Planes that resolve to the same id are kept once; otherwise fromPlanes would make the
        // same face twice.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    Brush brush;
    brush.material = material;
    brush.poly = ConvexPoly::fromPlanes(planes_, ids);
    if (brush.poly.empty()) return failed("brush planes enclose no volume");
    brush.poly.bounds(brush.mins, brush.maxs);
    // Planes that leave a side open still give a closed winding, because each starts as a square
    // reaching kWorldExtent. Its corners then lie far out, and the limit of half that extent
    // catches them.
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(component(brush.mins, i)) > kWorldExtent / 2 ||
            std::fabs(component(brush.maxs, i)) > kWorldExtent / 2)
            return failed("brush planes do not enclose a finite volume");
        if (component(brush.maxs, i) - component(brush.mins, i) < kMinBrushThickness) return failed("brush is flat");
    }
    addBevels(brush);
    // Stored only after the checks pass, so a refused brush takes no index. The index is also the
    // brush's number in the file, since build writes brushes in this order.
    brushes_.push_back(std::move(brush));
    return int(brushes_.size()) - 1;
}

void LevelBuilder::addBevels(Brush& brush) {
    // Bevels are extra planes that touch the brush without cutting anything off. A collision test
    // that pushes the planes outward by the size of a moving box needs them, or the box would stop
    // short of sharp edges. The list starts with the real faces so that no plane is added twice.
    std::vector<int> all;
    for (const PolyFace& f : brush.poly.faces) all.push_back(f.plane);
    auto tryAdd = [&](const Plane& p) {
        const int id = planes_.find(p);
        if (id >= 0 && std::find(all.begin(), all.end(), id) == all.end()) {
            all.push_back(id);
            brush.bevels.push_back(id);
        }
    };
    // Axial planes of the bounds, where no side lies on them.
    for (int axis = 0; axis < 3; ++axis)
        for (int dir = -1; dir <= 1; dir += 2) {
            Vec3 n;
            component(n, axis) = dir;
            bool present = false;
            for (const PolyFace& f : brush.poly.faces) {
                const Vec3& fn = planes_[f.plane].normal;
                present |= fn.x == n.x && fn.y == n.y && fn.z == n.z;
            }
            // The distance is measured along the outward normal: with mins.x = -8 the plane facing
            // -x gets distance 8.
            if (!present) tryAdd(Plane(n, dir > 0 ? component(brush.maxs, axis) : -component(brush.mins, axis)));
        }
    // Planes through a slanted edge and an axis that touch the brush only there.
    for (const PolyFace& f : brush.poly.faces) {
        // Two axial faces can only meet in an axial edge, so each slanted edge is also found on a
        // slanted face.
        if (planes_[f.plane].axis() >= 0) continue;
        const Winding& w = f.winding;
        for (size_t i = 0; i < w.size(); ++i) {
            Vec3 edge = w[(i + 1) % w.size()] - w[i];
            // Very short edges give unreliable directions.
            if (edge.length() < 0.5) continue;
            edge.normalize();
            int zeros = 0;
            for (int k = 0; k < 3; ++k) {
                // Snaps tiny components to zero, so that the cross product gives clean normals;
                // the count tells how many axes the edge does not run along.
                if (std::fabs(component(edge, k)) < 1e-6) component(edge, k) = 0, ++zeros;
            }
            // An edge along an axis would only give axial planes, which the first loop has
            // covered.
            if (zeros == 2) continue;
            for (int axis = 0; axis < 3; ++axis)
                for (int dir = -1; dir <= 1; dir += 2) {
                    // Both directions are tried because only one of the two normals can face away
                    // from the brush.
                    Vec3 a;
                    component(a, axis) = dir;
                    Vec3 n = edge.cross(a);
                    // The length is the sine of the angle between edge and axis, so pairs closer
                    // than 30 degrees are passed over.
                    if (n.length() < 0.5) continue;
                    n.normalize();
                    const double d = n.dot(w[i]);
                    // Each corner of the brush must lie behind the plane or within the tolerance;
                    // a plane that would cut into the solid is dropped.
                    bool outside = true;
                    for (const PolyFace& g : brush.poly.faces)
                        for (const Vec3& p : g.winding) outside &= n.dot(p) - d <= kBevelTolerance;
                    if (outside) tryAdd(Plane(n, d));
                }
        }
    }
}

int LevelBuilder::addBox(const Vec3& mins, const Vec3& maxs, const Material& material) {
    // Distances run along the outward normals, hence the negated mins for the three negative
    // sides.
    return addBrush({Plane(Vec3(1, 0, 0), maxs.x), Plane(Vec3(-1, 0, 0), -mins.x), Plane(Vec3(0, 1, 0), maxs.y),
                     Plane(Vec3(0, -1, 0), -mins.y), Plane(Vec3(0, 0, 1), maxs.z), Plane(Vec3(0, 0, -1), -mins.z)},
                    material);
}

int LevelBuilder::addCutBox(const Vec3& mins, const Vec3& maxs, const Plane& cut, const Material& material) {
    // The cut faces outward like the other planes: what lies in front of it is removed. A cut that
    // misses the box leaves a plain box, because a plane without a face is dropped; one that
    // removes everything makes addBrush fail.
    return addBrush({Plane(Vec3(1, 0, 0), maxs.x), Plane(Vec3(-1, 0, 0), -mins.x), Plane(Vec3(0, 1, 0), maxs.y),
                     Plane(Vec3(0, -1, 0), -mins.y), Plane(Vec3(0, 0, 1), maxs.z), Plane(Vec3(0, 0, -1), -mins.z), cut},
                    material);
}

bool LevelBuilder::addPolygon(const std::vector<Vec3>& points, const Material& material) {
    if (!checkMaterial(material)) return false;
    if (points.size() < 3) return fail("polygon needs 3 points or more");
    // The order of the points decides which way the polygon faces: clockwise as seen from its
    // front.
    const Vec3 normal = windingNormal(points);
    if (normal.length() == 0) return fail("polygon has no area");
    const double d = normal.dot(points[0]);
    for (size_t i = 0; i < points.size(); ++i) {
        if (std::fabs(normal.dot(points[i]) - d) > kPlanarTolerance) return fail("polygon is not planar");
        const Vec3& a = points[i];
        const Vec3& b = points[(i + 1) % points.size()];
        const Vec3& c = points[(i + 2) % points.size()];
        // Clockwise about the normal: every turn goes the same way.
        if ((b - a).cross(c - b).dot(normal) > kPlanarTolerance) return fail("polygon is not convex");
    }
    ExtraFace face;
    face.type = kFacePolygon;
    face.material = material;
    // Texture coordinates come from world position, so neighbouring polygons in one plane with one
    // material line up.
    face.vertices = planarVertices(points, normal, material);
    face.indices = fanIndices(points.size());
    face.normal = normal;
    faces_.push_back(std::move(face));
    return true;
}

bool LevelBuilder::addMesh(const std::vector<FaceVertex>& vertices, const std::vector<uint32_t>& indices,
                           const Material& material) {
    if (!checkMaterial(material)) return false;
    if (vertices.empty() || indices.empty() || indices.size() % 3)
        return fail("mesh needs vertices and whole triangles");
    ExtraFace face;
    // Checked one by one, since the indices go into the file unchanged. A bad one returns before
    // anything is stored.
    for (uint32_t i : indices) {
        if (i >= vertices.size()) return fail("mesh index out of range");
        face.indices.push_back(int32_t(i));
    }
    face.type = kFaceMesh;
    face.material = material;
    face.vertices = vertices;
    faces_.push_back(std::move(face));
    return true;
}

bool LevelBuilder::addPatch(int width, int height, const std::vector<FaceVertex>& controls, const Material& material) {
    if (!checkMaterial(material)) return false;
    // Neighbouring 3 x 3 pieces of a patch share a row of controls, so a side of n pieces has 2n +
    // 1 controls: 5 for two pieces.
    if (width < 3 || height < 3 || width % 2 == 0 || height % 2 == 0 || width > 65 || height > 65)
        return fail("patch sides must be odd, 3 to 65");
    if (controls.size() != size_t(width) * size_t(height)) return fail("patch needs width x height controls");
    ExtraFace face;
    face.type = kFacePatch;
    face.material = material;
    face.vertices = controls;
    face.width = width;
    face.height = height;
    faces_.push_back(std::move(face));
    return true;
}

bool LevelBuilder::addBillboard(const Vec3& position, const Material& material) {
    if (!checkMaterial(material)) return false;
    ExtraFace face;
    face.type = kFaceBillboard;
    face.material = material;
    // Overrides whatever lightmap the caller's material names. The face consists of a single point
    // and has no indices.
    face.material.lightmap = kNoLightmap;
    FaceVertex v;
    v.position = position;
    face.vertices.push_back(v);
    faces_.push_back(std::move(face));
    return true;
}

bool LevelBuilder::addEntity(const std::string& className, const Vec3& origin, const KeyValues& keys) {
    if (className.empty() || !plainText(className)) return fail("bad entity class name");
    // Origins are written as whole numbers in file axes: (10.4, 20, 30) becomes "10 -30 20".
    const long x = std::lround(origin.x), y = std::lround(origin.y), z = std::lround(origin.z);
    std::string text = "{\n\"classname\" \"" + className + "\"\n\"origin\" \"" + std::to_string(x) + " " +
                       std::to_string(-z) + " " + std::to_string(y) + "\"\n";
    for (const auto& kv : keys) {
        if (kv.first.empty() || !plainText(kv.first) || !plainText(kv.second))
            return fail("entity keys and values hold no quotes, braces or line breaks");
        // Both were written above, so accepting them again would give the entity the same key
        // twice.
        if (kv.first == "classname" || kv.first == "origin") return fail("class name and origin are given apart");
        text += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
    }
    // Keeps the rounded origin, so that levelBounds encloses the position the file really holds.
    // The entity is added only once all its keys have passed.
    entities_.push_back({text + "}\n", Vec3(double(x), double(y), double(z))});
    return true;
}

int LevelBuilder::addLightmap(const std::vector<uint8_t>& rgb) {
    if (rgb.size() != size_t(kLightmapBytes)) return failed("lightmap must be 128 x 128 RGB");
    LightmapRecord lm;
    std::copy(rgb.begin(), rgb.end(), lm.begin());
    lightmaps_.push_back(lm);
    // The returned index is what a material's lightmap number refers to; computed pages are
    // appended later and do not shift it.
    return int(lightmaps_.size()) - 1;
}

int LevelBuilder::addLightmap(uint8_t r, uint8_t g, uint8_t b) {
    LightmapRecord lm;
    for (size_t i = 0; i < lm.size(); i += 3) lm[i] = r, lm[i + 1] = g, lm[i + 2] = b;
    lightmaps_.push_back(lm);
    return int(lightmaps_.size()) - 1;
}

void LevelBuilder::setLightGrid(const LightCell& cell) {
    // The cell is captured by value, so the function does not depend on the caller's object
    // staying alive.
    setLightGrid([cell](const Vec3&) { return cell; });
}

void LevelBuilder::setLightGrid(std::function<LightCell(const Vec3&)> cellAt) { lightGrid_ = std::move(cellAt); }

void LevelBuilder::setLighting(const Lighting& lighting) {
    lighting_ = lighting;
    // Written as a negation so that a NaN is replaced too, not only zero and negative sizes.
    if (!(lighting_.texelSize > 0)) lighting_.texelSize = 16;
    hasLighting_ = true;
}

int LevelBuilder::addCluster(const Vec3& mins, const Vec3& maxs) {
    clusters_.push_back({mins, maxs});
    // The index is the cluster number in the file. Where regions overlap, the one added first
    // wins, because addTree takes the first that holds a leaf's centre.
    return int(clusters_.size()) - 1;
}

void LevelBuilder::setVisible(int viewer, int seen, bool visible) {
    if (viewer < 0 || seen < 0) {
        // Nothing can be returned from here, so a negative number is remembered and
        // checkReferences fails on it. Asking for visibility with a negative number does no harm
        // and is ignored.
        badVisibility_ |= !visible;  // the build reports it
        return;
    }
    if (size_t(viewer) >= hidden_.size()) {
        // The table stores only what is hidden, and a missing entry means visible, so it grows
        // only when something is hidden.
        if (visible) return;
        hidden_.resize(size_t(viewer) + 1);
    }
    std::vector<bool>& row = hidden_[size_t(viewer)];
    if (size_t(seen) >= row.size()) {
        if (visible) return;
        row.resize(size_t(seen) + 1, false);
    }
    // One direction only: hiding 2 from 1 leaves 1 visible from 2. A later call for the same pair
    // replaces the earlier one.
    row[size_t(seen)] = !visible;
}

// What one build puts together: the file so far, the tree it is cut by and
// the lists that are gathered before they are laid out.
// A face whose lightmap texels are computed: texel (i, j) samples the point
// of the face's plane at u0 + i texel along u and v0 + j texel along v.
struct LevelBuilder::LitFace {
    // Index into the file's faces.
    int32_t face = 0;
    Winding winding;
    Vec3 normal, u, v, w;  // w: the axis solved from the plane
    double dist = 0;
    // Plane coordinates of the centre of texel (0, 0), which may lie slightly outside the face.
    double u0 = 0, v0 = 0;
    int width = 1, height = 1;

    Vec3 texelPoint(int i, int j, double texel) const {
        const double a = u0 + i * texel, b = v0 + j * texel;
        const Vec3 inPlane = u * a + v * b;
        // Moves along w until the point meets the plane. With normal (0.6, 0.8, 0), dist 8 and w
        // along y, the start (5, 0, 0) needs (8 - 3) / 0.8 = 6.25 and gives (5, 6.25, 0). The
        // divisor is the normal's largest component, so it stays well away from zero.
        return inPlane + w * ((dist - normal.dot(inPlane)) / normal.dot(w));
    }
};

struct LevelBuilder::Assembly {
    LevelFile file;
    PlaneSet planes;
    BspTree tree;
    int lightmapCount = 0;
    int clusterCount = 0;
    // One list of face indices per leaf. It must be sized after the tree is built and before
    // addFace runs.
    std::vector<std::vector<int32_t>> leafFaces;
    std::map<std::tuple<std::string, int32_t, int32_t>, int> textureIndex;
    std::vector<LitFace> lit;
    std::vector<int32_t> flatFaces;  // meshes and patches lit by the sky alone
    // With computed light: shadow rays through the opaque brushes.
    std::unique_ptr<RayCaster> caster;
    // Built on *caster, and declared after it so that it is destroyed first.
    std::unique_ptr<LightModel> light;

    int lightmapOf(const Material& m) const {
        // An automatic lightmap means the first given one, or -1 when none was added; other
        // numbers pass through.
        return m.lightmap == kAutoLightmap ? (lightmapCount ? 0 : -1) : m.lightmap;
    }

    int textureOf(const Material& m) {
        // Flags and contents are part of the key, so one picture used with two sets of flags gets
        // two records.
        const auto key = std::make_tuple(m.texture, m.surfaceFlags, m.contents);
        auto found = textureIndex.find(key);
        if (found != textureIndex.end()) return found->second;
        TextureRecord t;
        std::memcpy(t.name, m.texture.c_str(), m.texture.size());
        t.surfaceFlags = m.surfaceFlags;
        t.contents = m.contents;
        file.textures.push_back(t);
        textureIndex.emplace(key, int(file.textures.size()) - 1);
        return int(file.textures.size()) - 1;
    }

    std::vector<int> openLeaves(const std::vector<int>& reached) const {
        std::vector<int> open;
        for (int leaf : reached)
            if (!tree.leaves[size_t(leaf)].opaque) open.push_back(leaf);
        return open;
    }

    void addFace(FaceRecord face, const std::vector<FaceVertex>& vertices, const std::vector<int32_t>& indices,
                 const Vec3& normal, const std::vector<int>& leaves) {
        face.firstVertex = int32_t(file.vertices.size());
        face.vertexCount = int32_t(vertices.size());
        // The indices themselves count from the face's first vertex, so they are copied without an
        // offset.
        face.firstIndex = int32_t(file.indices.size());
        face.indexCount = int32_t(indices.size());
        toFile(normal, face.normal);
        for (const FaceVertex& fv : vertices) {
            VertexRecord v;
            toFile(fv.position, v.position);
            v.texCoord[0] = fv.s;
            // The file's t runs opposite to the one used here.
            v.texCoord[1] = -fv.t;
            v.lightmapCoord[0] = fv.lightmapS;
            v.lightmapCoord[1] = fv.lightmapT;
            toFile(normal, v.normal);
            file.vertices.push_back(v);
        }
        file.indices.insert(file.indices.end(), indices.begin(), indices.end());
        const int32_t index = int32_t(file.faces.size());
        file.faces.push_back(face);
        // A leaf may be named more than once; addTree removes the repeats.
        for (int leaf : leaves) leafFaces[size_t(leaf)].push_back(index);
    }
};

bool LevelBuilder::checkReferences() {
    const int lightmapCount = int(lightmaps_.size());
    // Negative numbers pass: they are the special values that checkMaterial let through.
    auto bad = [&](const Material& m) { return m.lightmap >= lightmapCount; };
    for (const Brush& b : brushes_)
        if (bad(b.material)) return fail("brush names a lightmap that was not added");
    for (const ExtraFace& f : faces_)
        if (bad(f.material)) return fail("face names a lightmap that was not added");
    if (badVisibility_) return fail("visibility names a cluster that was not added");
    for (size_t v = 0; v < hidden_.size(); ++v)
        for (size_t c = 0; c < hidden_[v].size(); ++c)
            if (hidden_[v][c] && (v >= clusters_.size() || c >= clusters_.size()))
                return fail("visibility names a cluster that was not added");
    return true;
}

// The box the tree cuts, snapped outward to the light grid's steps in file
// axes so that the grid has whole cells and at least one along each axis.
void LevelBuilder::levelBounds(Vec3& lo, Vec3& hi) const {
    lo.set(1e300, 1e300, 1e300);
    hi.set(-1e300, -1e300, -1e300);
    for (const Brush& b : brushes_) include(lo, hi, b.mins), include(lo, hi, b.maxs);
    for (const ExtraFace& f : faces_)
        for (const FaceVertex& v : f.vertices) include(lo, hi, v.position);
    for (const Entity& e : entities_) include(lo, hi, e.origin);
    // Still inverted means that nothing was included; the level is then a box around the origin.
    if (lo.x > hi.x) lo.set(0, 0, 0), hi.set(0, 0, 0);
    const double steps[3] = {kGridStep, kGridStepUp, kGridStep};
    for (int i = 0; i < 3; ++i) {
        // With a step of 64, a low end of 10 becomes floor(-6 / 64) * 64 = -64 and a high end of
        // 100 becomes ceil(116 / 64) * 64 = 128. Multiples of the step stay multiples when z is
        // negated for the file.
        component(lo, i) = std::floor((component(lo, i) - kBoundsMargin) / steps[i]) * steps[i];
        component(hi, i) = std::ceil((component(hi, i) + kBoundsMargin) / steps[i]) * steps[i];
    }
}

// Brush faces: every side that some empty cell touches. Where opaque brushes
// overlap with sides in one plane facing one way, the later brush's side
// alone is drawn there, so that no two faces fight for the same pixels.
void LevelBuilder::addBrushFaces(Assembly& a) const {
    struct Side {
        size_t brush;
        const PolyFace* face;
        std::vector<int> open;
        Vec3 lo, hi;
    };
    std::vector<Side> sides;
    std::vector<int> reached;
    for (size_t bi = 0; bi < brushes_.size(); ++bi) {
        // Such a brush draws nothing, and since it gets no side here it does not cut the sides of
        // others either.
        if (brushes_[bi].material.surfaceFlags & kSurfaceNoDraw) continue;
        for (const PolyFace& f : brushes_[bi].poly.faces) {
            reached.clear();
            a.tree.filterWinding(a.planes, f.winding, f.plane, reached);
            Side side{bi, &f, a.openLeaves(reached), {}, {}};
            // A side that reaches only opaque leaves is buried and is left out, both for drawing
            // and for cutting.
            if (side.open.empty()) continue;
            side.lo.set(1e300, 1e300, 1e300);
            side.hi.set(-1e300, -1e300, -1e300);
            for (const Vec3& p : f.winding) include(side.lo, side.hi, p);
            sides.push_back(std::move(side));
        }
    }

    // Visible opaque sides by plane, sorted along an axis that lies in the plane.
    struct Group {
        int axis;
        double longest = 0;
        std::vector<size_t> sides;
    };
    std::map<int, Group> groups;
    for (size_t i = 0; i < sides.size(); ++i) {
        // Only solid brushes compete for a plane; the sides of other brushes are drawn whole.
        if (!(brushes_[sides[i].brush].material.contents & kContentsSolid)) continue;
        const int plane = sides[i].face->plane;
        Group& g = groups[plane];
        g.axis = std::fabs(a.planes[plane].normal.x) > 0.5 ? 2 : 0;
        // The longest side limits how far back the search below must start.
        g.longest = std::max(g.longest, component(sides[i].hi, g.axis) - component(sides[i].lo, g.axis));
        g.sides.push_back(i);
    }
    for (auto& entry : groups) {
        Group& g = entry.second;
        std::stable_sort(g.sides.begin(), g.sides.end(), [&](size_t x, size_t y) {
            return component(sides[x].lo, g.axis) < component(sides[y].lo, g.axis);
        });
    }
    auto overlaps = [](const Side& p, const Side& q) {
        // Bounds that only touch do not overlap; an axis both are flat along says nothing.
        for (int i = 0; i < 3; ++i) {
            // A side has no thickness across an axial plane, and without this exception its bounds
            // would seem to touch only.
            const bool flat = component(p.hi, i) - component(p.lo, i) < kOnEpsilon &&
                              component(q.hi, i) - component(q.lo, i) < kOnEpsilon;
            if (!flat && (component(p.lo, i) >= component(q.hi, i) - kOnEpsilon ||
                          component(p.hi, i) <= component(q.lo, i) + kOnEpsilon))
                return false;
        }
        return true;
    };

    for (const Side& side : sides) {
        const Brush& b = brushes_[side.brush];
        const PolyFace& f = *side.face;
        std::vector<Winding> pieces = {f.winding};
        bool cut = false;
        auto group = groups.find(f.plane);
        if (group != groups.end() && (b.material.contents & kContentsSolid)) {
            const Group& g = group->second;
            // A side that starts earlier than this ends before the current one begins: with a
            // start of 100 and a longest side of 64, one starting at 30 ends by 94.
            const double from = component(side.lo, g.axis) - g.longest;
            auto k = std::lower_bound(g.sides.begin(), g.sides.end(), from,
                                      [&](size_t x, double v) { return component(sides[x].lo, g.axis) < v; });
            for (; k != g.sides.end() && component(sides[*k].lo, g.axis) < component(side.hi, g.axis); ++k) {
                const Side& other = sides[*k];
                // Only later brushes cut, so of two sides that cover each other exactly the later
                // one survives. The bounds test spares most of the costly subtractions.
                if (other.brush <= side.brush || !overlaps(side, other)) continue;
                std::vector<Winding> left;
                for (const Winding& piece : pieces) {
                    std::vector<Winding> outside;
                    // No real overlap: the piece stays whole instead of being split along the
                    // other side's edges.
                    if (!subtractWinding(piece, other.face->winding, outside)) {
                        left.push_back(piece);
                        continue;
                    }
                    cut = true;
                    for (Winding& w : outside)
                        if (windingArea(w) > kMinPieceArea) left.push_back(std::move(w));
                }
                // May end up empty when later sides cover this one completely; the loop below then
                // adds no face.
                pieces = std::move(left);
            }
        }
        const Vec3& normal = a.planes[f.plane].normal;
        FaceRecord face;
        face.type = kFacePolygon;
        face.texture = a.textureOf(b.material);
        face.lightmap = a.lightmapOf(b.material);
        auto leavesOf = [&](const Winding& w) {
            reached.clear();
            a.tree.filterWinding(a.planes, w, f.plane, reached);
            return a.openLeaves(reached);
        };
        for (const Winding& piece : pieces) {
            // A piece can reach fewer leaves than the whole side, so after a cut the leaves are
            // looked up again.
            std::vector<int> open = cut ? leavesOf(piece) : side.open;
            if (open.empty()) continue;
            addPlanarFace(a, face, piece, normal, b.material, open, leavesOf);
        }
    }
}

void LevelBuilder::addExtraFaces(Assembly& a) const {
    std::vector<int> reached;
    auto leavesOfBox = [&](const Vec3& lo, const Vec3& hi) {
        reached.clear();
        // Tests the bounding box instead of the surface. The result may name leaves the face does
        // not enter, but it works for curved and single-point faces too.
        a.tree.filterBox(a.planes, lo, hi, reached);
        return a.openLeaves(reached);
    };
    auto leavesOf = [&](const Winding& w) {
        Vec3 lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
        for (const Vec3& p : w) include(lo, hi, p);
        return leavesOfBox(lo, hi);
    };
    for (const ExtraFace& f : faces_) {
        Vec3 lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
        for (const FaceVertex& v : f.vertices) include(lo, hi, v.position);
        FaceRecord face;
        face.type = f.type;
        face.texture = a.textureOf(f.material);
        face.lightmap = a.lightmapOf(f.material);
        face.patchSize[0] = f.width;
        face.patchSize[1] = f.height;
        // Lit polygons take the same path as brush faces, since they may have to be cut to fit on
        // a page.
        if (f.type == kFacePolygon && lit(f.material)) {
            Winding w;
            for (const FaceVertex& v : f.vertices) w.push_back(v.position);
            addPlanarFace(a, face, w, f.normal, f.material, leavesOfBox(lo, hi), leavesOf);
            continue;
        }
        // Noted before addFace appends the face, so the current count is its index.
        if (lit(f.material)) a.flatFaces.push_back(int32_t(a.file.faces.size()));
        a.addFace(face, f.vertices, f.indices, f.normal, leavesOfBox(lo, hi));
    }
}

void LevelBuilder::addPlanarFace(Assembly& a, FaceRecord face, const Winding& w, const Vec3& normal, const Material& m,
                                 const std::vector<int>& leaves,
                                 const std::function<std::vector<int>(const Winding&)>& leavesOf) const {
    // Without computed light the face stays in one piece and keeps the lightmap number its caller
    // set.
    if (!lit(m)) {
        a.addFace(face, planarVertices(w, normal, m), fanIndices(w.size()), normal, leaves);
        return;
    }
    const double texel = lighting_.texelSize;
    Vec3 axes[2];
    projectionAxes(normal, axes[0], axes[1]);
    auto extent = [&](const Winding& piece, double lo[2], double hi[2]) {
        lo[0] = lo[1] = 1e300, hi[0] = hi[1] = -1e300;
        for (const Vec3& p : piece)
            for (int i = 0; i < 2; ++i)
                lo[i] = std::min(lo[i], p.dot(axes[i])), hi[i] = std::max(hi[i], p.dot(axes[i]));
    };
    double lo[2], hi[2];
    extent(w, lo, hi);
    // Cut the face into equal pieces that each fit on a page.
    std::vector<Winding> pieces = {w};
    for (int i = 0; i < 2; ++i) {
        // With 16 units per texel a piece may span 120 * 16 = 1920 units, so a face 4000 units
        // long is cut into three. A face without extent still counts as one piece.
        const int n = std::max(1, int(std::ceil((hi[i] - lo[i]) / (kMaxLitSpan * texel))));
        for (int k = 1; k < n; ++k) {
            const Plane cut(axes[i], lo[i] + (hi[i] - lo[i]) * k / n);
            std::vector<Winding> next;
            for (const Winding& piece : pieces) {
                Winding front, back;
                splitWinding(piece, cut, front, back);
                // Slivers left by the cut are dropped, as in addBrushFaces.
                for (Winding* part : {&back, &front})
                    if (part->size() >= 3 && windingArea(*part) > kMinPieceArea) next.push_back(std::move(*part));
            }
            pieces = std::move(next);
        }
    }
    for (const Winding& piece : pieces) {
        // An uncut face can reuse the caller's leaves; pieces need their own lookup.
        const std::vector<int> open = pieces.size() == 1 ? leaves : leavesOf(piece);
        if (open.empty()) continue;
        LitFace lf;
        lf.winding = piece;
        lf.normal = normal;
        lf.dist = normal.dot(piece[0]);
        lf.u = axes[0], lf.v = axes[1], lf.w = axes[0].cross(axes[1]);
        double plo[2], phi[2];
        extent(piece, plo, phi);
        int* counts[2] = {&lf.width, &lf.height};
        double* origins[2] = {&lf.u0, &lf.v0};
        // Sets count and origin for each axis. A piece 100 units wide with 16-unit texels gets
        // ceil(6.25) + 1 = 8 texels, which span 112 units and start 6 units before its edge. The
        // small subtraction keeps an exact multiple from gaining a texel through rounding. A piece
        // at the limit has 121 texels, or 123 with its ring.
        for (int i = 0; i < 2; ++i) {
            *counts[i] = std::max(1, int(std::ceil((phi[i] - plo[i]) / texel - 1e-6)) + 1);
            // The texels' reach is centred on the face.
            *origins[i] = (plo[i] + phi[i]) * 0.5 - (*counts[i] - 1) * texel * 0.5;
        }
        // Taken before addFace, which puts the face at this index.
        lf.face = int32_t(a.file.faces.size());
        // Stays at -1 until bakeLightmaps has chosen a page.
        face.lightmap = -1;
        a.addFace(face, planarVertices(piece, normal, m), fanIndices(piece.size()), normal, open);
        a.lit.push_back(std::move(lf));
    }
}

// Places every lit face's texels on pages after the given lightmaps and
// computes them; the faces' lightmap numbers and coordinates follow.
void LevelBuilder::bakeLightmaps(Assembly& a) const {
    // Needs the faces of both earlier passes in place, because it changes their records and
    // vertices.
    if (!a.light || (a.lit.empty() && a.flatFaces.empty())) return;
    const LightModel& model = *a.light;
    const double texel = lighting_.texelSize;

    // Each picture on pages of its own, and faces near each other in the same
    // rows: a view then needs few pairs of picture and lightmap.
    std::vector<AtlasSize> sizes;
    for (const LitFace& lf : a.lit) {
        Vec3 centre(0, 0, 0);
        for (const Vec3& p : lf.winding) centre = centre + p;
        centre = centre * (1.0 / double(std::max<size_t>(lf.winding.size(), 1)));
        // Numbers the square in one value: a centre at x = 3000, z = -100 lies in squares 1 and
        // -1, giving 65536 - 1 = 65535. The factor far exceeds the number of squares along z, so
        // different squares do not collide.
        const int group =
            int(std::floor(centre.x / kLightmapGroupSide)) * 65536 + int(std::floor(centre.z / kLightmapGroupSide));
        // Two extra texels each way make room for the ring.
        sizes.push_back({lf.width + 2, lf.height + 2, a.file.faces[size_t(lf.face)].texture, group});
    }
    int pages = 0;
    const std::vector<AtlasSpot> spots = packLightmaps(sizes, pages);
    const int first = int(a.file.lightmaps.size());
    LightmapRecord unused;
    unused.fill(kUnusedTexel);
    // All pages are created before the parallel loop, because the threads hold references into
    // this vector and growing it would invalidate them.
    a.file.lightmaps.resize(size_t(first + pages), unused);

    parallelFor(int(a.lit.size()), lighting_.threads, [&](int i) {
        // Working memory that each thread keeps and reuses from face to face.
        thread_local RayCaster::Scratch scratch;
        const LitFace& lf = a.lit[size_t(i)];
        const AtlasSpot& spot = spots[size_t(i)];
        // Several threads may write to one page at a time. This relies on the packed spots not
        // overlapping.
        LightmapRecord& page = a.file.lightmaps[size_t(first + spot.page)];
        auto texelAt = [&](int x, int y) {
            // Rows of three-byte texels, offset by the face's spot; (0, 0) is the corner of the
            // ring.
            return &page[(size_t(spot.y + y) * kLightmapSide + size_t(spot.x + x)) * 3];
        };
        for (int j = 0; j < lf.height; ++j)
            for (int k = 0; k < lf.width; ++k) {
                // Texels at the rim can have their centre outside the face. Moving the sample to
                // the nearest point of the face avoids lighting a spot that may lie inside a
                // neighbouring wall.
                const Vec3 p = nearestInWinding(lf.winding, lf.normal, lf.texelPoint(k, j, texel));
                double light[3];
                model.atSurface(p, lf.normal, scratch, light);
                uint8_t* out = texelAt(k + 1, j + 1);
                // Clamped before the cast, since a value above 255 would wrap around to a dark
                // one.
                for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::lround(std::max(0.0, std::min(255.0, light[c]))));
            }
        // The ring around the face repeats its edge, so that filtering never
        // reaches a neighbour's texels.
        const int w = lf.width + 2, h = lf.height + 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x > 0 && y > 0 && x < w - 1 && y < h - 1) continue;
                // Clamps ring positions to the nearest inner texel, so the corner (0, 0) copies
                // (1, 1).
                const uint8_t* from = texelAt(std::max(1, std::min(w - 2, x)), std::max(1, std::min(h - 2, y)));
                std::copy(from, from + 3, texelAt(x, y));
            }
    });

    for (size_t i = 0; i < a.lit.size(); ++i) {
        const LitFace& lf = a.lit[i];
        const AtlasSpot& spot = spots[i];
        FaceRecord& face = a.file.faces[size_t(lf.face)];
        face.lightmap = first + spot.page;
        face.lightmapStart[0] = spot.x + 1, face.lightmapStart[1] = spot.y + 1;
        face.lightmapSize[0] = lf.width, face.lightmapSize[1] = lf.height;
        for (int32_t k = 0; k < face.vertexCount; ++k) {
            VertexRecord& v = a.file.vertices[size_t(face.firstVertex + k)];
            // Undoes toFile: file (x, y, z) is world (x, z, -y).
            const Vec3 p(v.position[0], v.position[2], -v.position[1]);
            // One texel for the ring and half a texel to reach the centre. With spot.x = 10 and
            // 16-unit texels, a vertex 6 units past u0 lands at 11.5 + 0.375 = 11.875 texels.
            v.lightmapCoord[0] = float((spot.x + 1.5 + (p.dot(lf.u) - lf.u0) / texel) / kLightmapSide);
            v.lightmapCoord[1] = float((spot.y + 1.5 + (p.dot(lf.v) - lf.v0) / texel) / kLightmapSide);
        }
    }

    // These faces share one extra page of a single colour, the sum of ambient and sky light, so
    // any lightmap coordinates they carry read the same value.
    if (!a.flatFaces.empty()) {
        LightmapRecord flat;
        for (size_t i = 0; i < flat.size(); i += 3)
            for (int c = 0; c < 3; ++c)
                flat[i + size_t(c)] = uint8_t(std::lround(std::min(255.0, lighting_.ambient[c] + lighting_.sky[c])));
        a.file.lightmaps.push_back(flat);
        for (int32_t f : a.flatFaces) a.file.faces[size_t(f)].lightmap = int32_t(a.file.lightmaps.size()) - 1;
    }
}

// Leaves with their clusters and lists, then the nodes and the planes.
void LevelBuilder::addTree(Assembly& a) const {
    const BspTree& tree = a.tree;
    // Empty leaves join the first region that holds their centre; those in
    // none share one more cluster.
    a.clusterCount = int(clusters_.size());
    int restCluster = -1;
    // File leaves keep the tree's order, because node children refer to leaves by number.
    for (size_t i = 0; i < tree.leaves.size(); ++i) {
        const BspLeaf& leaf = tree.leaves[i];
        LeafRecord r;
        if (!leaf.opaque) {
            const Vec3& p = leaf.centre;
            // Stops at the first match. The centre can stand for the whole leaf because the tree
            // was cut along the regions' faces first.
            for (size_t c = 0; c < clusters_.size() && r.cluster < 0; ++c) {
                const Region& g = clusters_[c];
                if (p.x >= g.mins.x && p.x <= g.maxs.x && p.y >= g.mins.y && p.y <= g.maxs.y && p.z >= g.mins.z &&
                    p.z <= g.maxs.z)
                    r.cluster = int32_t(c);
            }
            if (r.cluster < 0) {
                // Created on first need and numbered after the given ones: with three regions it
                // is cluster 3.
                if (restCluster < 0) restCluster = a.clusterCount++;
                r.cluster = restCluster;
            }
        }
        // Opaque leaves have no area, and they also keep the record's default cluster, since the
        // block above skips them.
        r.area = leaf.opaque ? -1 : 0;
        toFileBounds(leaf.mins, leaf.maxs, r.mins, r.maxs);
        std::vector<int32_t>& faces = a.leafFaces[i];
        // A leaf can receive the same face more than once; sorting brings repeats together for
        // unique to remove.
        std::sort(faces.begin(), faces.end());
        faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
        // The start is read before the faces are appended, so start and count describe this leaf's
        // slice of the shared list. The brush list below works the same way.
        r.firstLeafFace = int32_t(a.file.leafFaces.size());
        r.leafFaceCount = int32_t(faces.size());
        a.file.leafFaces.insert(a.file.leafFaces.end(), faces.begin(), faces.end());
        r.firstLeafBrush = int32_t(a.file.leafBrushes.size());
        r.leafBrushCount = int32_t(leaf.brushes.size());
        a.file.leafBrushes.insert(a.file.leafBrushes.end(), leaf.brushes.begin(), leaf.brushes.end());
        a.file.leaves.push_back(r);
    }
    for (const BspNode& n : tree.nodes) {
        NodeRecord r;
        r.plane = n.plane;
        r.children[0] = n.children[0];
        r.children[1] = n.children[1];
        toFileBounds(n.mins, n.maxs, r.mins, r.maxs);
        a.file.nodes.push_back(r);
    }
    // Copied from the assembly's planes after the tree is built, so planes added during the
    // cutting are included and the ids in nodes and sides match the positions here.
    for (int i = 0; i < a.planes.size(); ++i) {
        PlaneRecord r;
        toFile(a.planes[i].normal, r.normal);
        r.dist = float(a.planes[i].dist);
        a.file.planes.push_back(r);
    }
}

// The grid as the engine lays it over the world model's bounds: cell
// (x, y, up) at (up * count y + y) * count x + x, file axes.
void LevelBuilder::addLightGrid(Assembly& a) const {
    // Requires build to have added the world model already.
    const ModelRecord& world = a.file.models[0];
    const double step[3] = {kGridStep, kGridStep, kGridStepUp};
    int count[3];
    double scale[3];
    for (int i = 0; i < 3; ++i) {
        // Counts grid lines, both ends included: bounds from -64 to 128 with a step of 64 give 2 -
        // (-1) + 1 = 4.
        count[i] = int(std::floor(world.maxs[i] / step[i]) - std::ceil(world.mins[i] / step[i]) + 1);
        // Cells per unit. The four cells of that example share 192 units, so each is 48 wide and
        // the first centre lies at -64 + 24 = -40.
        scale[i] = double(count[i]) / (double(world.maxs[i]) - double(world.mins[i]));
    }
    std::function<LightCell(const Vec3&)> cellAt = lightGrid_;
    const LightModel* model = a.light.get();
    const int perLayer = count[0] * count[1];
    // Sized up front, so that each row can write its own cells without moving the others.
    a.file.lightVolumes.resize(size_t(perLayer) * size_t(count[2]));
    // One task is one row of one layer. Without computed light only one thread is asked for,
    // because the cells then come from the caller's function.
    parallelFor(count[2] * count[1], hasLighting_ ? lighting_.threads : 1, [&](int row) {
        thread_local RayCaster::Scratch scratch;
        // Splits the task number into layer and row: with 4 rows per layer, task 9 is layer 2, row
        // 1.
        const int u = row / count[1], y = row % count[1];
        for (int x = 0; x < count[0]; ++x) {
            const double fx = world.mins[0] + (x + 0.5) / scale[0];
            const double fy = world.mins[1] + (y + 0.5) / scale[1];
            const double fz = world.mins[2] + (u + 0.5) / scale[2];
            // Turns file axes back into world axes, which both light sources expect.
            const Vec3 centre(fx, fz, -fy);
            // Computed lighting takes precedence over a grid function set by the caller.
            const LightCell cell = model ? model->atPoint(centre, scratch) : cellAt(centre);
            LightVolumeRecord& r = a.file.lightVolumes[size_t(u * perLayer + y * count[0] + x)];
            std::copy(cell.ambient, cell.ambient + 3, r.ambient);
            std::copy(cell.directed, cell.directed + 3, r.directed);
            encodeDirection(cell.direction, r.direction);
        }
    });
}

bool LevelBuilder::build(LevelFile& out) {
    error_.clear();
    if (!checkReferences()) return false;

    Assembly a;
    // A copy, because building the tree can add planes. The builder's own set stays unchanged and
    // the ids already given out stay valid in both.
    a.planes = planes_;
    a.lightmapCount = int(lightmaps_.size());
    Vec3 lo, hi;
    levelBounds(lo, hi);
    std::vector<BspInputBrush> input;
    for (const Brush& b : brushes_) {
        BspInputBrush in;
        in.poly = b.poly;
        for (const PolyFace& f : b.poly.faces) in.sides.push_back(f.plane);
        // The tree expects each brush's plane ids in sorted order.
        std::sort(in.sides.begin(), in.sides.end());
        // Only solid brushes make leaves opaque; the others are still listed in the leaves they
        // fill.
        in.opaque = (b.material.contents & kContentsSolid) != 0;
        input.push_back(std::move(in));
    }
    std::vector<BspRegion> regions;
    for (const Region& r : clusters_) regions.push_back({r.mins, r.maxs});
    a.tree = BspTree::build(a.planes, input, lo, hi, regions);
    // One list per leaf, needed before the first call of addFace.
    a.leafFaces.resize(a.tree.leaves.size());
    a.file.lightmaps = lightmaps_;

    for (const Brush& b : brushes_) {
        const int texture = a.textureOf(b.material);
        a.file.brushes.push_back(
            {int32_t(a.file.brushSides.size()), int32_t(b.poly.faces.size() + b.bevels.size()), texture});
        // Real faces come first, then the bevels; the count stored with the brush covers both.
        for (const PolyFace& f : b.poly.faces) a.file.brushSides.push_back({f.plane, texture});
        for (int id : b.bevels) a.file.brushSides.push_back({id, texture});
    }
    if (hasLighting_) {
        std::vector<CasterBrush> opaque;
        for (const Brush& b : brushes_) {
            // Brushes without solid contents cast no shadow.
            if (!(b.material.contents & kContentsSolid)) continue;
            CasterBrush cb;
            for (const PolyFace& f : b.poly.faces) cb.planes.push_back(planes_[f.plane]);
            cb.mins = b.mins, cb.maxs = b.maxs;
            opaque.push_back(std::move(cb));
        }
        a.caster = std::make_unique<RayCaster>(std::move(opaque));
        a.light = std::make_unique<LightModel>(lighting_, *a.caster);
    }
    // Faces come first, since the lightmaps need their records. The tree is written after them
    // because its leaves take the finished face lists.
    addBrushFaces(a);
    addExtraFaces(a);
    bakeLightmaps(a);
    addTree(a);

    ModelRecord world;
    int32_t mins[3], maxs[3];
    toFileBounds(lo, hi, mins, maxs);
    // Uses the rounded whole-number bounds, from which addLightGrid derives its cells.
    for (int i = 0; i < 3; ++i) world.mins[i] = float(mins[i]), world.maxs[i] = float(maxs[i]);
    world.faceCount = int32_t(a.file.faces.size());
    world.brushCount = int32_t(a.file.brushes.size());
    a.file.models.push_back(world);
    // Reads the bounds of the model just added, so it cannot run earlier.
    addLightGrid(a);

    if (writeVisibility_ && a.clusterCount > 0) {
        Visibility& vis = a.file.visibility;
        vis.clusterCount = a.clusterCount;
        // One bit per cluster, rounded up to whole bytes: 9 clusters take 2 bytes.
        vis.bytesPerCluster = (a.clusterCount + 7) / 8;
        vis.bits.assign(size_t(a.clusterCount) * size_t(vis.bytesPerCluster), 0);
        for (int v = 0; v < a.clusterCount; ++v)
            for (int c = 0; c < a.clusterCount; ++c) {
                // Pairs beyond the table's ends count as visible. That includes the shared extra
                // cluster, which the caller cannot name.
                const bool hidden = size_t(v) < hidden_.size() && size_t(c) < hidden_[size_t(v)].size() &&
                                    hidden_[size_t(v)][size_t(c)];
                // Cluster 10 is bit 2 of byte 1 in the viewer's row.
                if (!hidden) vis.bits[size_t(v) * size_t(vis.bytesPerCluster) + size_t(c / 8)] |= uint8_t(1 << (c % 8));
            }
    }

    // The worldspawn block comes first and the added entities follow in the order they were given.
    a.file.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    for (const Entity& e : entities_) a.file.entities += e.text;
    // The caller's file is replaced only here, so a failed build leaves it untouched.
    out = std::move(a.file);
    return true;
}

}  // namespace level
