// The level's geometry in buffer objects, uploaded once at load: one vertex
// buffer with the level's vertices followed by every patch piece's
// tessellated ones, and one element buffer of triangles with absolute vertex
// numbers, each drawable face one contiguous range of it. Faces are then drawn
// by range, and the ranges of faces that share their texture and lightmap and
// follow each other in the drawing order go to the driver as one call.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/GLHeaders.h"
#include "world/GLBspBatches.h"

class GLBsp;
class GLVertexBuffer;

class GLBspBuffers {
public:
    // A face's triangles in the element buffer; count 0 for a face with none.
    struct Range {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    // The buffers of a loaded level, or null when the driver has no buffer
    // objects or the level is too large for them (it is drawn from client
    // memory then). A GL context must be current.
    static GLBspBuffers* build(const GLBsp& level);
    ~GLBspBuffers();
    GLBspBuffers(const GLBspBuffers&) = delete;
    GLBspBuffers& operator=(const GLBspBuffers&) = delete;

    const Range& range(int32_t face) const { return ranges_[size_t(face)]; }
    // The box around a face's triangles: min x, y, z, then max x, y, z.
    const float* bounds(int32_t face) const { return bounds_[size_t(face)].box; }
    int32_t faceCount() const { return int32_t(ranges_.size()); }
    // A face whose triangles all lie in one plane and all wind one way: the
    // unit normal towards the side from which they wind anticlockwise on the
    // screen, and the plane's distance along it.
    // How far a vertex may lie off its face's plane.
    static constexpr double kOffPlane = 0.01;
    struct Plane {
        float normal[3] = {0, 0, 0};
        float dist = 0;
        bool planar = false;
    };
    const Plane& plane(int32_t face) const { return planes_[size_t(face)]; }
    // How fast a planar face's lightmap coordinates change over its surface:
    // the most a unit step on any of its triangles moves them (in lightmap
    // sides), infinite for a face with a sliver or no plane; and the largest
    // distance between a triangle's unit normal and the face's.
    struct LightmapSpread {
        float perUnit = INFINITY;
        float tilt = 1;
    };
    const LightmapSpread& lightmapSpread(int32_t face) const { return spreads_[size_t(face)]; }
    // A lightmap sampled only at its base level gives the same pixels from a
    // copy of that level alone, which the rasteriser samples without choosing
    // a level each time. The copy of the lightmap of that index while it is
    // still the texture of that name, or 0; side: its larger side in texels.
    // (copyMade: the copy whether or not the copies are in use.)
    GLuint baseLevelOf(int32_t lightmap, GLuint name, float& side, bool copyMade = false) const;
    bool baseLevels = true;  // the copies in use (tests compare the pictures without them)
    // Faces that may meet at exactly one depth over more than a line's pixels
    // share a number: faces nearly in one plane that lie one over the other
    // (seen along the plane, by more than a sliver), and a face
    // with no plane with every face its box meets, taken together as far as
    // the relation reaches. -1 for a face that meets no other so.
    int32_t tieGroup(int32_t face) const { return tieGroups_[size_t(face)]; }
    // The faces whose boxes come near enough to the face's for the two to
    // meet at one depth anywhere (sharing an edge, crossing, lying one on the
    // other), each with a weight that grows with the edge they share.
    struct Neighbour {
        int32_t face;
        int32_t weight;
    };
    const Neighbour* neighbours(int32_t face, int32_t& count) const {
        const uint32_t a = neighbourStart_[size_t(face)], b = neighbourStart_[size_t(face) + 1];
        count = int32_t(b - a);
        return neighbourList_.data() + a;
    }
    // Where each face stands in the drawing of this frame (-1: not drawn), for
    // the one-pass reordering; left all -1 between frames.
    std::vector<int32_t>& drawnAt() { return drawnAt_; }
    // Each face's place in the walk of this frame, for the one-pass reordering.
    std::vector<int32_t>& walkPlaces() { return walkPlaces_; }
    // Scratch of the one-pass reordering: whether each face drawn loses ties
    // to those drawn before it.
    std::vector<uint8_t>& lessDepths() { return lessDepths_; }
    uint32_t vertexCount() const { return vertexCount_; }
    uint32_t elementCount() const { return elementCount_; }

    // Binds both buffers and points the arrays into the vertex buffer: unit 0
    // takes the texture coordinates, unit 1 (when lightmaps are combined) the
    // lightmap ones. unbind leaves no buffer bound, for client-array drawing.
    void bind(bool lightmapUnit) const;
    static void unbind();

    // The batch of ranges waiting to be drawn. A range that starts where the
    // last one ends joins it.
    void queue(const Range& r);
    bool queued() const { return !counts_.empty(); }
    // Draws the queued ranges as triangles, in order, and empties the batch;
    // returns the number of draw calls made.
    int flush();

    // The reordering of one-pass frames, kept with the buffers between frames.
    GLBspBatches& batches() { return batches_; }

private:
    GLBspBuffers() = default;
    // Copies the geometry and uploads it; throws bad_alloc without the memory.
    void fill(const GLBsp& level, size_t vertexCount, size_t elementCount);
    // The plane of the face's triangles, elements [first, end), when they have one.
    static bool planeOf(const std::vector<float>& vertices, const std::vector<uint32_t>& elements, size_t first,
                        size_t end, Plane& plane);
    // corners: each face's corner positions, sorted, on a fine grid; the
    // vertices and elements: what goes into the buffers.
    void groupTies(const std::vector<std::vector<std::array<int64_t, 3>>>& corners, const std::vector<float>& vertices,
                   const std::vector<uint32_t>& elements);
    // Makes the base-level copies of the level's lightmaps that allow one.
    void copyBaseLevels(const GLBsp& level);

    GLVertexBuffer* vertices_ = nullptr;  // held
    GLVertexBuffer* elements_ = nullptr;  // held
    uint32_t vertexCount_ = 0;
    uint32_t elementCount_ = 0;
    std::vector<Range> ranges_;  // by face number
    struct Box {
        float box[6];
    };
    std::vector<Box> bounds_;              // by face number
    std::vector<Plane> planes_;            // by face number
    std::vector<LightmapSpread> spreads_;  // by face number
    struct BaseLevel {
        GLuint of = 0, copy = 0;  // the lightmap's texture and its copy
        float side = 0;
    };
    std::vector<BaseLevel> baseLevels_;     // by lightmap number
    std::vector<int32_t> tieGroups_;        // by face number
    std::vector<uint32_t> neighbourStart_;  // by face number, and one past the last
    std::vector<Neighbour> neighbourList_;
    std::vector<int32_t> drawnAt_;
    std::vector<int32_t> walkPlaces_;
    std::vector<uint8_t> lessDepths_;
    // The batch, kept from frame to frame so that drawing allocates nothing.
    std::vector<GLsizei> counts_;
    std::vector<const void*> offsets_;
    uint32_t batchEnd_ = 0;  // the element after the last queued one
    GLBspBatches batches_;
};
