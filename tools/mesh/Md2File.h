// Writes files of the simple keyframe layout ("IDP2", version 8) from a
// description in code. The writer lays the file out soundly; the knobs then
// spoil one field at a time, so each check of the reader has a file.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace meshwriter {

struct Md2Frame {
    float scale[3] = {1, 1, 1};
    float translate[3] = {0, 0, 0};
    std::vector<std::array<uint8_t, 4>> vertices;  // x, y, z, normal index
};

struct Md2Corner {
    float s = 0, t = 0;
    int32_t index = 0;
};

struct Md2Model {
    int32_t vertexCount = 0;  // every frame holds this many vertices
    std::vector<Md2Frame> frames;
    std::vector<int32_t> commands;  // the words as stored; see commandWords
    // Header words replaced after layout, by byte offset (e.g. 4: version,
    // 16: frame size, 36: command count, 40: frame count, 56/60: offsets).
    std::map<int, int32_t> header;
    // Bytes cut off the end of the file.
    size_t truncate = 0;
};

// Runs as the list stores them: a count (positive a strip, negative a fan),
// then s, t, index per corner; terminated with 0 unless told not to.
struct Md2Run {
    bool fan = false;
    std::vector<Md2Corner> corners;
};
std::vector<int32_t> commandWords(const std::vector<Md2Run>& runs, bool terminate = true);

// A model of frames frames of vertexCount vertices each, one fan over every
// vertex; vertex v of frame f lies at (v + f, 2v, 3v) with normal v % 162.
Md2Model sampleMd2(int frames, int vertexCount);

std::vector<uint8_t> writeMd2(const Md2Model& model);

}  // namespace meshwriter
