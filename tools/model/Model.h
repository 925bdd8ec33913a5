// A keyframe model described in code, ready to be written as MD3 or MDX.
// Units are model units; the files keep positions as int16 at 64 per unit, so
// every coordinate must lie in [-512, 512).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/model/Pose.h"

namespace modelwriter {

struct Tag {
    std::string name;  // e.g. "tag_torso"; MDX keeps at most 15 characters
    Pose pose;
};

struct Frame {
    M3tVectorf mins, maxs, origin;  // computeBounds fills the bounds and the radius
    float radius = 0;
    std::string name;       // at most 15 characters
    std::vector<Tag> tags;  // the same names in the same order in every frame
};

struct Vertex {
    M3tVectorf position;
    M3tVectorf normal;  // need not be unit length; a zero normal is stored as +z
};

// Texture coordinates as the engine uses them once loaded: the MD3 writer
// stores 1 - t, which its loader turns back; MDX stores them as they are.
struct TexCoord {
    float s = 0, t = 0;
};

using Triangle = std::array<uint32_t, 3>;

struct Surface {
    std::string name;                         // MD3 only
    std::vector<std::string> shaders;         // MD3 only; the engine takes its skin from the loader's caller
    std::vector<TexCoord> texCoords;          // one per vertex
    std::vector<Triangle> triangles;          // indices into the vertices
    std::vector<std::vector<Vertex>> frames;  // frames[f][v]: one list per model frame
};

// An animation as the engine keeps it: a negative last frame plays from
// |last| down to first; loop is the number of frames the loop steps back.
struct Animation {
    int32_t first = 0, last = 0, loop = 0, fps = 1;
};

struct Model {
    std::string name;  // MD3 only
    std::vector<Frame> frames;
    std::vector<Surface> surfaces;
    std::vector<Animation> animations;  // MDX only: an MD3 file cannot hold them
};

// Whether an animation's frames lie inside a model of frameCount frames.
bool checkAnimation(const Animation& animation, size_t frameCount, std::string* error = nullptr);

}  // namespace modelwriter
