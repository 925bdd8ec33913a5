// The level's geometry in buffer objects, uploaded once at load: one vertex
// buffer with the level's vertices followed by every patch piece's
// tessellated ones, and one element buffer of triangles with absolute vertex
// numbers, each drawable face one contiguous range of it. Faces are then drawn
// by range, and the ranges of faces that share their texture and lightmap and
// follow each other in the drawing order go to the driver as one call.
#pragma once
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

    GLVertexBuffer* vertices_ = nullptr;  // held
    GLVertexBuffer* elements_ = nullptr;  // held
    uint32_t vertexCount_ = 0;
    uint32_t elementCount_ = 0;
    std::vector<Range> ranges_;  // by face number
    struct Box {
        float box[6];
    };
    std::vector<Box> bounds_;  // by face number
    // The batch, kept from frame to frame so that drawing allocates nothing.
    std::vector<GLsizei> counts_;
    std::vector<const void*> offsets_;
    uint32_t batchEnd_ = 0;  // the element after the last queued one
    GLBspBatches batches_;
};
