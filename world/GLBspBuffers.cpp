#include "world/GLBspBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>

#include "core/GLRenderer.h"
#include "core/GLVertexBuffer.h"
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

    vertexCount_ = uint32_t(vertices.size() / GLBspBezierPatch::kFloats);
    elementCount_ = uint32_t(elements.size());
    dmHold(vertices_, new GLVertexBuffer(int(vertices.size() * sizeof(float)), vertices.data()));
    dmHold(elements_, new GLVertexBuffer(int(elements.size() * sizeof(uint32_t)), elements.data()));
}

GLBspBuffers::~GLBspBuffers() {
    dmRelease(vertices_);
    dmRelease(elements_);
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
