// Frame data of the simple keyframe layout ("IDP2", version 8), shared by
// reference count among the copies of a model: whole-number positions per
// frame, an index into the layout's normal table, and the checked list of
// strips and fans that draws them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/DMReference.h"

constexpr int kMd2NormalCount = 162;
extern const float gMd2NormalTable[kMd2NormalCount][3];

struct GLMD2Vertex {
    float x, y, z;   // whole numbers, stored units
    uint8_t normal;  // below kMd2NormalCount
};

// A run count n, then |n| corners of three words (s, t as floats, a vertex
// index); n > 0 a strip, n < 0 a fan. The reader checks every run and ends
// the list with a 0 of its own.
struct GLMD2Geometry {
    int32_t vertexCount = 0;
    GLMD2Vertex* frameVertices = nullptr;  // frame count x vertex count, frame-major
    int32_t commandCount = 0;              // words, the closing 0 included
    int32_t* commands = nullptr;

    GLMD2Geometry() = default;
    ~GLMD2Geometry();
    GLMD2Geometry(const GLMD2Geometry&) = delete;
    GLMD2Geometry& operator=(const GLMD2Geometry&) = delete;

    // Calls begin(fan, corners) once a run, then corner(s, t, index) for each of
    // its corners, then end(); every index is below vertexCount.
    template <class Begin, class Corner, class End>
    void walk(Begin begin, Corner corner, End end) const {
        for (int32_t at = 0; commands && at < commandCount && commands[at] != 0;) {
            const int32_t n = commands[at++];
            const int32_t corners = n < 0 ? -n : n;
            begin(n < 0, corners);
            for (int32_t c = 0; c < corners; ++c, at += 3) {
                float s, t;
                static_assert(sizeof(float) == sizeof(int32_t), "command words are 32 bits");
                std::memcpy(&s, &commands[at], 4);
                std::memcpy(&t, &commands[at + 1], 4);
                corner(s, t, commands[at + 2]);
            }
            end();
        }
    }
};

class GLMD2Bone : public DMReference {
public:
    GLMD2Geometry geometry;
    int32_t frameCount = 0;

    GLMD2Bone() = default;
    void destroy() override;
    GLMD2Bone* acquire() {
        ++count;
        return this;
    }
    const GLMD2Vertex& vertex(int frame, int index) const {
        return geometry.frameVertices[int64_t(frame) * geometry.vertexCount + index];
    }
};

// A new bone (count 0) from a file's bytes; null when they are not a sound
// model of the layout.
GLMD2Bone* readMd2(const uint8_t* data, size_t size);
