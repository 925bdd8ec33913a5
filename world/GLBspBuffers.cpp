#include "world/GLBspBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>

#include "core/GLRenderer.h"
#include "core/GLTexture.h"
#include "core/GLVertexBuffer.h"
#include "core/M3tMath.h"
#include "world/GLBsp.h"
#include "world/GLBspBezierPatch.h"

namespace {

constexpr GLsizei kStride = sizeof(GLBspVertex);
static_assert(sizeof(GLBspVertex) == GLBspBezierPatch::kFloats * sizeof(float), "one vertex layout");

// A buffer object's size is a GLsizeiptr, but the one buffer constructor takes an int.
constexpr uint64_t kMaxBytes = uint64_t(std::numeric_limits<int>::max());

// The triangles of a piece's strip rows, as the driver would take the strips
// apart: even triangles in strip order, odd ones with their first two swapped,
// so that every triangle keeps its winding and its vertex order.
void appendStripTriangles(const GLBspBezierPatch& piece, uint32_t base, std::vector<uint32_t>& out) {
    const int rows = piece.level;
    const int strip = 2 * rows + 2;
    for (int r = 0; r < rows; ++r) {
        const uint32_t* s = piece.indices + size_t(r) * size_t(rows + 1) * 2;
        for (int k = 0; k + 2 < strip; ++k) {
            const bool odd = k & 1;
            out.push_back(base + s[odd ? k + 1 : k]);
            out.push_back(base + s[odd ? k : k + 1]);
            out.push_back(base + s[k + 2]);
        }
    }
}

// With a buffer bound, GL takes byte offsets into it in place of pointers.
const void* bufferOffset(size_t bytes) { return reinterpret_cast<const void*>(uintptr_t(bytes)); }

bool pieceDrawable(const GLBspBezierPatch& piece) { return piece.level >= 1 && piece.vertices && piece.indices; }

// How far apart two faces may still meet at one depth (the depth buffer's
// step far off, with room); and how nearly two planes must agree to be taken as one.
constexpr float kTieReach = 2.0f;
constexpr float kSameNormal = 0.999f;
// Corners are the same when they round to one point on a grid this fine (per unit).
constexpr double kCornerSteps = 64;

// The lightmap spread of a planar face's triangles, elements [first, end).
// On a triangle the coordinates are an affine map of the point: the largest
// stretch of its linear part (over the triangle's plane) is the root of the
// larger eigenvalue of T G^-1 T^t, with T the coordinate steps along two
// edges and G the Gram matrix of those edges.
GLBspBuffers::LightmapSpread spreadOf(const std::vector<float>& vertices, const std::vector<uint32_t>& elements,
                                      size_t first, size_t end, const GLBspBuffers::Plane& plane) {
    GLBspBuffers::LightmapSpread spread;
    double most = 0, cosine = 1;
    const M3tVector<double> normal(plane.normal[0], plane.normal[1], plane.normal[2]);
    for (size_t t = first; t + 2 < end; t += 3) {
        const float* v[3];
        for (size_t k = 0; k < 3; ++k) v[k] = &vertices[size_t(elements[t + k]) * GLBspBezierPatch::kFloats];
        const M3tVector<double> e1(v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]);
        const M3tVector<double> e2(v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]);
        const double g11 = e1.dot(e1), g12 = e1.dot(e2), g22 = e2.dot(e2);
        const double det = g11 * g22 - g12 * g12;
        // A sliver's map is not to be trusted: no spread.
        if (!(det > 1e-6 * g11 * g22) || !(det > 1e-12)) return spread;
        const double s1 = double(v[1][5]) - v[0][5], t1 = double(v[1][6]) - v[0][6];
        const double s2 = double(v[2][5]) - v[0][5], t2 = double(v[2][6]) - v[0][6];
        // G^-1 = [g22 -g12; -g12 g11] / det; K = T G^-1 T^t, T's rows (s1 s2) and (t1 t2).
        auto form = [&](double a1, double a2, double b1, double b2) {
            return (a1 * (g22 * b1 - g12 * b2) + a2 * (g11 * b2 - g12 * b1)) / det;
        };
        const double kss = form(s1, s2, s1, s2), ktt = form(t1, t2, t1, t2), kst = form(s1, s2, t1, t2);
        const double half = (kss + ktt) / 2, gap = std::sqrt(std::max(0.0, (kss - ktt) * (kss - ktt) / 4 + kst * kst));
        most = std::max(most, half + gap);
        const M3tVector<double> n = e1.cross(e2);
        cosine = std::min(cosine, n.dot(normal) / std::sqrt(n.dot(n)));
    }
    if (!std::isfinite(most) || !(cosine > 0)) return spread;
    spread.perUnit = float(std::sqrt(most) * (1 + 1e-5));
    spread.tilt = float(std::sqrt(2 - 2 * cosine) + 1e-6);
    return spread;
}

// Overlaps thinner than this (in units, across the plane) are taken for the
// rounding of faces that only share an edge.
constexpr double kOverlapSlack = 1.0 / 32;

// A triangle seen along a plane's normal: its corners on the two other axes.
struct Flat {
    double x[3], y[3];
};

Flat flatten(const std::vector<float>& vertices, const std::vector<uint32_t>& elements, size_t t, int dropped) {
    const int u = dropped == 0 ? 1 : 0, v = dropped == 2 ? 1 : 2;
    Flat f;
    for (size_t k = 0; k < 3; ++k) {
        const float* p = &vertices[size_t(elements[t + k]) * GLBspBezierPatch::kFloats];
        f.x[k] = p[u], f.y[k] = p[v];
    }
    return f;
}

// Whether two flat triangles share more than a sliver: no edge of either
// parts them with less than the slack between (separating axes).
bool flatOverlap(const Flat& a, const Flat& b) {
    for (const Flat* edges : {&a, &b})
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            const double nx = edges->y[f] - edges->y[e], ny = edges->x[e] - edges->x[f];
            const double length = std::sqrt(nx * nx + ny * ny);
            if (!(length > 1e-9)) return false;  // no area, no inside
            double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
            for (int which = 0; which < 2; ++which) {
                const Flat& t = which ? b : a;
                for (int k = 0; k < 3; ++k) {
                    const double d = (t.x[k] * nx + t.y[k] * ny) / length;
                    lo[which] = std::min(lo[which], d), hi[which] = std::max(hi[which], d);
                }
            }
            if (hi[0] - lo[1] <= kOverlapSlack || hi[1] - lo[0] <= kOverlapSlack) return false;
        }
    return true;
}

int32_t rootOf(std::vector<int32_t>& parent, int32_t i) {
    while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    return i;
}

}  // namespace

GLBspBuffers* GLBspBuffers::build(const GLBsp& level) {
    if (!gHasVertexBufferObject || !ext::glGenBuffersARB || !ext::glBindBufferARB || !ext::glBufferDataARB)
        return nullptr;
    // The vertex count of everything first, so that nothing is copied twice.
    uint64_t vertexCount = uint64_t(level.vertices.count > 0 ? level.vertices.count : 0);
    uint64_t elementCount = 0;
    for (int32_t i = 0; i < level.faces.count; ++i) {
        const GLBspFace* face = level.faces.data[i];
        if (!face) continue;
        if (face->type == GLBspFace::PATCH) {
            const GLBspPatch& patch = static_cast<const GLBspPatch&>(*face);
            for (int32_t p = 0; p < patch.pieceCount; ++p) {
                const GLBspBezierPatch& piece = patch.pieces[p];
                if (!pieceDrawable(piece)) continue;
                vertexCount += uint64_t(piece.level + 1) * uint64_t(piece.level + 1);
                elementCount += uint64_t(piece.level) * uint64_t(piece.level) * 6;
            }
        } else if (face->type == GLBspFace::POLYGON || face->type == GLBspFace::MESH) {
            const GLBspPolygon& polygon = static_cast<const GLBspPolygon&>(*face);
            if (polygon.indexCount > 0 && polygon.vertexCount > 0) elementCount += uint64_t(polygon.indexCount);
        }
    }
    if (vertexCount == 0 || elementCount == 0 || vertexCount * kStride > kMaxBytes ||
        elementCount * sizeof(uint32_t) > kMaxBytes)
        return nullptr;

    // Without the memory for the copies the level is drawn from client memory.
    std::unique_ptr<GLBspBuffers> buffers(new (std::nothrow) GLBspBuffers);
    if (!buffers) return nullptr;
    try {
        buffers->fill(level, size_t(vertexCount), size_t(elementCount));
    } catch (std::bad_alloc&) {
        return nullptr;
    }
    if (!buffers->vertices_->name || !buffers->elements_->name) return nullptr;
    buffers->copyBaseLevels(level);
    return buffers.release();
}

void GLBspBuffers::fill(const GLBsp& level, size_t vertexCount, size_t elementCount) {
    std::vector<float> vertices;
    std::vector<uint32_t> elements;
    vertices.reserve(vertexCount * GLBspBezierPatch::kFloats);
    elements.reserve(elementCount);
    if (level.vertices.count > 0) {
        const float* v = level.vertices.data[0].position;
        vertices.assign(v, v + size_t(level.vertices.count) * GLBspBezierPatch::kFloats);
    }
    ranges_.resize(size_t(level.faces.count > 0 ? level.faces.count : 0));
    bounds_.resize(ranges_.size());
    planes_.resize(ranges_.size());
    spreads_.resize(ranges_.size());
    std::vector<std::vector<std::array<int64_t, 3>>> corners(ranges_.size());
    walkPlaces_.assign(ranges_.size(), 0);
    for (int32_t i = 0; i < level.faces.count; ++i) {
        const GLBspFace* face = level.faces.data[i];
        if (!face) continue;
        Range& range = ranges_[size_t(i)];
        range.first = uint32_t(elements.size());
        if (face->type == GLBspFace::PATCH) {
            const GLBspPatch& patch = static_cast<const GLBspPatch&>(*face);
            for (int32_t p = 0; p < patch.pieceCount; ++p) {
                const GLBspBezierPatch& piece = patch.pieces[p];
                if (!pieceDrawable(piece)) continue;
                const uint32_t base = uint32_t(vertices.size() / GLBspBezierPatch::kFloats);
                const size_t side = size_t(piece.level) + 1;
                vertices.insert(vertices.end(), piece.vertices,
                                piece.vertices + side * side * GLBspBezierPatch::kFloats);
                appendStripTriangles(piece, base, elements);
            }
        } else if (face->type == GLBspFace::POLYGON || face->type == GLBspFace::MESH) {
            // The loader checked each index against the face's vertex count.
            const GLBspPolygon& polygon = static_cast<const GLBspPolygon&>(*face);
            if (polygon.indexCount <= 0 || polygon.vertexCount <= 0) continue;
            const uint32_t* relative = &level.indices.data[polygon.firstIndex];
            for (int32_t k = 0; k < polygon.indexCount; ++k)
                elements.push_back(uint32_t(polygon.firstVertex) + relative[k]);
        }
        range.count = uint32_t(elements.size()) - range.first;
        planes_[size_t(i)].planar = planeOf(vertices, elements, range.first, elements.size(), planes_[size_t(i)]);
        if (planes_[size_t(i)].planar)
            spreads_[size_t(i)] = spreadOf(vertices, elements, range.first, elements.size(), planes_[size_t(i)]);
        std::vector<std::array<int64_t, 3>>& c = corners[size_t(i)];
        for (size_t e = range.first; e < elements.size(); ++e) {
            const float* p = &vertices[size_t(elements[e]) * GLBspBezierPatch::kFloats];
            c.push_back({std::llround(p[0] * kCornerSteps), std::llround(p[1] * kCornerSteps),
                         std::llround(p[2] * kCornerSteps)});
        }
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        Box& box = bounds_[size_t(i)];
        for (int a = 0; a < 3; ++a) box.box[a] = INFINITY, box.box[3 + a] = -INFINITY;
        for (size_t e = range.first; e < elements.size(); ++e) {
            const float* p = &vertices[size_t(elements[e]) * GLBspBezierPatch::kFloats];
            for (int a = 0; a < 3; ++a) {
                box.box[a] = std::min(box.box[a], p[a]);
                box.box[3 + a] = std::max(box.box[3 + a], p[a]);
            }
        }
    }

    groupTies(corners, vertices, elements);
    vertexCount_ = uint32_t(vertices.size() / GLBspBezierPatch::kFloats);
    elementCount_ = uint32_t(elements.size());
    dmHold(vertices_, new GLVertexBuffer(int(vertices.size() * sizeof(float)), vertices.data()));
    dmHold(elements_, new GLVertexBuffer(int(elements.size() * sizeof(uint32_t)), elements.data()));
}

bool GLBspBuffers::planeOf(const std::vector<float>& vertices, const std::vector<uint32_t>& elements, size_t first,
                           size_t end, Plane& plane) {
    auto at = [&](size_t e) {
        const float* p = &vertices[size_t(elements[e]) * GLBspBezierPatch::kFloats];
        return M3tVector<double>(p[0], p[1], p[2]);
    };
    auto normalOf = [&](size_t t) { return (at(t + 1) - at(t)).cross(at(t + 2) - at(t)); };
    // The normal of the largest triangle, the steadiest.
    M3tVector<double> normal(0, 0, 0);
    double largest = 0;
    for (size_t t = first; t + 2 < end; t += 3) {
        const M3tVector<double> n = normalOf(t);
        const double area = n.dot(n);
        if (area > largest) largest = area, normal = n;
    }
    if (!(largest > 1e-12)) return false;
    normal = normal * (1 / std::sqrt(largest));
    const double dist = normal.dot(at(first));
    for (size_t t = first; t + 2 < end; t += 3) {
        if (normalOf(t).dot(normal) < 0) return false;
        for (size_t k = 0; k < 3; ++k)
            if (std::fabs(normal.dot(at(t + k)) - dist) > kOffPlane) return false;
    }
    plane.normal[0] = float(normal.x), plane.normal[1] = float(normal.y), plane.normal[2] = float(normal.z);
    plane.dist = float(dist);
    return true;
}

void GLBspBuffers::groupTies(const std::vector<std::vector<std::array<int64_t, 3>>>& corners,
                             const std::vector<float>& vertices, const std::vector<uint32_t>& elements) {
    const int32_t n = int32_t(ranges_.size());
    std::vector<int32_t> parent(static_cast<size_t>(n)), bySide;
    for (int32_t i = 0; i < n; ++i) {
        parent[size_t(i)] = i;
        if (ranges_[size_t(i)].count > 0) bySide.push_back(i);
    }
    // Sweep along x: each face against those that start before it ends.
    std::sort(bySide.begin(), bySide.end(),
              [this](int32_t a, int32_t b) { return bounds_[size_t(a)].box[0] < bounds_[size_t(b)].box[0]; });
    auto meet = [this](int32_t a, int32_t b) {
        const float *p = bounds_[size_t(a)].box, *q = bounds_[size_t(b)].box;
        for (int k = 0; k < 3; ++k)
            if (p[k] > q[3 + k] + kTieReach || q[k] > p[3 + k] + kTieReach) return false;
        return true;
    };
    auto alike = [this](int32_t a, int32_t b) {
        const Plane &p = planes_[size_t(a)], &q = planes_[size_t(b)];
        if (!p.planar || !q.planar) return true;
        const float d = p.normal[0] * q.normal[0] + p.normal[1] * q.normal[1] + p.normal[2] * q.normal[2];
        return d > kSameNormal && std::fabs(p.dist - q.dist) <= kTieReach;
    };
    // Faces of one plane meet at one depth over an area only where they lie
    // one over the other; beside each other they share at most an edge's
    // pixels, which the neighbours' weights settle.
    auto overlapping = [&](int32_t a, int32_t b) {
        const Plane &p = planes_[size_t(a)], &q = planes_[size_t(b)];
        if (!p.planar || !q.planar) return true;
        int dropped = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(p.normal[k]) > std::fabs(p.normal[dropped])) dropped = k;
        const Range &ra = ranges_[size_t(a)], &rb = ranges_[size_t(b)];
        for (size_t s = ra.first; s + 2 < size_t(ra.first) + ra.count; s += 3) {
            const Flat fa = flatten(vertices, elements, s, dropped);
            for (size_t t = rb.first; t + 2 < size_t(rb.first) + rb.count; t += 3)
                if (flatOverlap(fa, flatten(vertices, elements, t, dropped))) return true;
        }
        return false;
    };
    // Shared corners mark a shared edge, whose pixels may tie: a pair weighs
    // one and the length the shared corners span, in units.
    auto shared = [&corners](int32_t a, int32_t b) {
        const auto &p = corners[size_t(a)], &q = corners[size_t(b)];
        int64_t lo[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, hi[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
        bool any = false;
        for (size_t i = 0, j = 0; i < p.size() && j < q.size();) {
            if (p[i] < q[j]) {
                ++i;
            } else if (q[j] < p[i]) {
                ++j;
            } else {
                for (int k = 0; k < 3; ++k)
                    lo[k] = std::min(lo[k], p[i][size_t(k)]), hi[k] = std::max(hi[k], p[i][size_t(k)]);
                any = true, ++i, ++j;
            }
        }
        if (!any) return 0.0;
        double s2 = 0;
        for (int k = 0; k < 3; ++k) s2 += double(hi[k] - lo[k]) * double(hi[k] - lo[k]);
        return std::sqrt(s2) / kCornerSteps;
    };
    std::vector<std::pair<int32_t, Neighbour>> pairs;
    for (size_t i = 0; i < bySide.size(); ++i) {
        const float end = bounds_[size_t(bySide[i])].box[3] + kTieReach;
        for (size_t j = i + 1; j < bySide.size() && bounds_[size_t(bySide[j])].box[0] <= end; ++j) {
            const int32_t a = bySide[i], b = bySide[j];
            if (!meet(a, b)) continue;
            const int32_t weight = 1 + int32_t(std::min(shared(a, b), 1e6));
            pairs.push_back({a, {b, weight}});
            pairs.push_back({b, {a, weight}});
            if (!alike(a, b) || !overlapping(a, b)) continue;
            const int32_t ra = rootOf(parent, a), rb = rootOf(parent, b);
            if (ra != rb) parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const std::pair<int32_t, Neighbour>& x, const std::pair<int32_t, Neighbour>& y) {
                         return x.first < y.first;
                     });
    neighbourStart_.assign(size_t(n) + 1, 0);
    for (const auto& p : pairs) ++neighbourStart_[size_t(p.first) + 1];
    for (int32_t i = 0; i < n; ++i) neighbourStart_[size_t(i) + 1] += neighbourStart_[size_t(i)];
    neighbourList_.resize(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) neighbourList_[k] = pairs[k].second;
    drawnAt_.assign(size_t(n), -1);
    // A group for each set of two or more; numbered by its least face.
    std::vector<int32_t> members(size_t(n), 0);
    for (int32_t i = 0; i < n; ++i) ++members[size_t(rootOf(parent, i))];
    tieGroups_.assign(size_t(n), -1);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = rootOf(parent, i);
        if (members[size_t(r)] > 1) tieGroups_[size_t(i)] = r;
    }
}

GLBspBuffers::~GLBspBuffers() {
    for (const BaseLevel& b : baseLevels_)
        if (b.copy) glDeleteTextures(1, &b.copy);
    dmRelease(vertices_);
    dmRelease(elements_);
}

void GLBspBuffers::copyBaseLevels(const GLBsp& level) {
    baseLevels_.assign(size_t(level.lightmaps.count > 0 ? level.lightmaps.count : 0), BaseLevel());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    std::vector<uint8_t> pixels;
    for (int32_t i = 0; i < level.lightmaps.count; ++i) {
        GLTexture* lightmap = level.lightmaps.data[i];
        if (!lightmap || lightmap->target != GL_TEXTURE_2D || !lightmap->name) continue;
        glBindTexture(GL_TEXTURE_2D, lightmap->name);
        GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, base = -1, width = 0, height = 0, format = 0;
        GLfloat minLod = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, &minLod);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        // Only a nearest choice of level samples the base level alone while
        // the level of detail stays at or under a half.
        // (With a nearest minification the switch to it moves with the
        // magnification filter, and the copy would not follow.)
        if (minFilter != GL_LINEAR_MIPMAP_NEAREST || base != 0 || minLod > 0 || width <= 0 || height <= 0 ||
            width > 4096 || height > 4096)
            continue;
        pixels.resize(size_t(width) * size_t(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        BaseLevel& b = baseLevels_[size_t(i)];
        glGenTextures(1, &b.copy);
        if (!b.copy) continue;
        glBindTexture(GL_TEXTURE_2D, b.copy);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        b.of = lightmap->name;
        b.side = float(std::max(width, height));
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

GLuint GLBspBuffers::baseLevelOf(int32_t lightmap, GLuint name, float& side, bool copyMade) const {
    if (!(baseLevels || copyMade) || lightmap < 0 || size_t(lightmap) >= baseLevels_.size()) return 0;
    const BaseLevel& b = baseLevels_[size_t(lightmap)];
    if (!b.copy || b.of != name) return 0;
    side = b.side;
    return b.copy;
}

void GLBspBuffers::bind(bool lightmapUnit) const {
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertices_->name);
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, elements_->name);
    glVertexPointer(3, GL_FLOAT, kStride, bufferOffset(offsetof(GLBspVertex, position)));
    if (lightmapUnit) {
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glTexCoordPointer(2, GL_FLOAT, kStride, bufferOffset(offsetof(GLBspVertex, lightmapCoord)));
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glTexCoordPointer(2, GL_FLOAT, kStride, bufferOffset(offsetof(GLBspVertex, texCoord)));
}

void GLBspBuffers::unbind() {
    ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void GLBspBuffers::queue(const Range& r) {
    if (r.count == 0) return;
    if (!counts_.empty() && r.first == batchEnd_) {
        counts_.back() += GLsizei(r.count);
    } else {
        counts_.push_back(GLsizei(r.count));
        offsets_.push_back(bufferOffset(size_t(r.first) * sizeof(uint32_t)));
    }
    batchEnd_ = r.first + r.count;
}

int GLBspBuffers::flush() {
    const size_t n = counts_.size();
    int calls = 0;
    if (n == 1 || (n > 1 && !(gHasMultiDrawArrays && ext::glMultiDrawElementsEXT))) {
        for (size_t i = 0; i < n; ++i) glDrawElements(GL_TRIANGLES, counts_[i], GL_UNSIGNED_INT, offsets_[i]);
        calls = int(n);
    } else if (n > 1) {
        ext::glMultiDrawElementsEXT(GL_TRIANGLES, counts_.data(), GL_UNSIGNED_INT, offsets_.data(), GLsizei(n));
        calls = 1;
    }
    counts_.clear();
    offsets_.clear();
    return calls;
}
