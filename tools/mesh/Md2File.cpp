/*
 * Builds a keyframe model file in one byte buffer. commandWords flattens strips and fans into the
 * word list a model carries, and sampleMd2 uses it to make a small model. writeMd2 works out the
 * offsets first, fills a zeroed buffer at those places, and applies the header replacements and
 * then the truncation last, so that they act on a finished layout.
 */
#include "tools/mesh/Md2File.h"

#include <cstring>

namespace meshwriter {

namespace {

// The header is 17 words of 4 bytes; a frame header is 12 bytes of scale, 12 of translation and 16
// of name.
constexpr size_t kHeader = 68, kFrameHeader = 40;

// Writes in place, low byte first, without growing the buffer: at + 4 must not pass its end.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = uint8_t(v >> (8 * k));
}
void putFloat(std::vector<uint8_t>& out, size_t at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(out, at, bits);
}
// Keeps the bits, not the value, since floats and integers share one list: 1.0f becomes
// 0x3F800000, where a cast would give 1.
int32_t floatWord(float f) {
    int32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

}  // namespace

std::vector<int32_t> commandWords(const std::vector<Md2Run>& runs, bool terminate) {
    std::vector<int32_t> words;
    for (const Md2Run& run : runs) {
        const int32_t n = int32_t(run.corners.size());
        // A run without corners stores 0, the same word as the end mark.
        words.push_back(run.fan ? -n : n);
        for (const Md2Corner& c : run.corners) {
            words.push_back(floatWord(c.s));
            words.push_back(floatWord(c.t));
            words.push_back(c.index);
        }
    }
    if (terminate) words.push_back(0);
    return words;
}

Md2Model sampleMd2(int frames, int vertexCount) {
    Md2Model m;
    m.vertexCount = vertexCount;
    for (int f = 0; f < frames; ++f) {
        Md2Frame frame;
        // Coordinates wrap at 256: vertex 86 gets z 2, from 258.
        for (int v = 0; v < vertexCount; ++v)
            frame.vertices.push_back({uint8_t(v + f), uint8_t(2 * v), uint8_t(3 * v), uint8_t(v % 162)});
        m.frames.push_back(frame);
    }
    Md2Run fan{true, {}};
    for (int v = 0; v < vertexCount; ++v) fan.corners.push_back({float(v) / 8, float(v) / 16, v});
    m.commands = commandWords({fan});
    return m;
}

std::vector<uint8_t> writeMd2(const Md2Model& m) {
    const size_t frameSize = kFrameHeader + 4 * size_t(m.vertexCount);
    // With 2 frames of 3 vertices a frame takes 40 + 12 = 52 bytes, so the commands start at 68 +
    // 104 = 172.
    const size_t framesAt = kHeader, commandsAt = framesAt + frameSize * m.frames.size();
    const size_t end = commandsAt + 4 * m.commands.size();
    std::vector<uint8_t> out(end, 0);
    std::memcpy(out.data(), "IDP2", 4);
    const int32_t words[17] = {0,
                               8,
                               2,
                               2,
                               int32_t(frameSize),
                               0,
                               m.vertexCount,
                               0,
                               0,
                               int32_t(m.commands.size()),
                               int32_t(m.frames.size()),
                               int32_t(kHeader),
                               int32_t(kHeader),
                               int32_t(kHeader),
                               int32_t(framesAt),
                               int32_t(commandsAt),
                               int32_t(end)};
    // Word 0 is skipped because the four letters already stand there.
    for (int w = 1; w < 17; ++w) put32(out, 4 * size_t(w), uint32_t(words[w]));
    for (size_t f = 0; f < m.frames.size(); ++f) {
        const Md2Frame& frame = m.frames[f];
        const size_t at = framesAt + f * frameSize;
        for (int k = 0; k < 3; ++k) {
            putFloat(out, at + 4 * k, frame.scale[k]);
            putFloat(out, at + 12 + 4 * k, frame.translate[k]);
        }
        std::memcpy(&out[at + 24], "frame", 5);
        // Missing vertices stay zero and surplus ones are dropped, so the frame keeps the size the
        // header states.
        for (size_t v = 0; v < frame.vertices.size() && v < size_t(m.vertexCount); ++v)
            std::memcpy(&out[at + kFrameHeader + 4 * v], frame.vertices[v].data(), 4);
    }
    for (size_t w = 0; w < m.commands.size(); ++w) put32(out, commandsAt + 4 * w, uint32_t(m.commands[w]));
    for (const auto& [offset, value] : m.header)
        if (offset >= 0 && size_t(offset) + 4 <= out.size()) put32(out, size_t(offset), uint32_t(value));
    // Capped at the file's size, so that a larger cut leaves an empty file and the unsigned
    // subtraction can't wrap.
    out.resize(out.size() - (m.truncate < out.size() ? m.truncate : out.size()));
    return out;
}

}  // namespace meshwriter
