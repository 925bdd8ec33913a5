// Procedural content: box-shaped pieces, and parts and tags placed frame by
// frame, so that a limb can swing about its joint through an animation.
#pragma once
#include <array>
#include <functional>

#include "tools/model/Model.h"

namespace modelwriter {

// A rigid piece in its rest position.
struct Mesh {
    std::vector<M3tVectorf> positions, normals;
    std::vector<TexCoord> texCoords;
    std::vector<Triangle> triangles;
};

// The part of the skin a face shows: (s0, t0) at the face's top left seen
// from outside, (s1, t1) at its bottom right. Sides are upright along +z; the
// top and bottom faces have +x at their top edge.
struct TexRect {
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
};

enum BoxFace { kFaceMinusX, kFacePlusX, kFaceMinusY, kFacePlusY, kFaceMinusZ, kFacePlusZ };

// Corner k of a box lies on the + side of x when bit 0 of k is set, of y with
// bit 1, of z with bit 2. Move corners to taper or shear the box.
using BoxCorners = std::array<M3tVectorf, 8>;
BoxCorners boxCorners(const M3tVectorf& mins, const M3tVectorf& maxs);

// Six flat faces of four vertices each, two triangles a face, wound clockwise
// seen from outside as the engine's models are.
Mesh shapedBox(const BoxCorners& corners, const std::array<TexRect, 6>& faces);
Mesh shapedBox(const BoxCorners& corners, const TexRect& everyFace = TexRect());
Mesh box(const M3tVectorf& mins, const M3tVectorf& maxs, const TexRect& everyFace = TexRect());

// Where a part or a tag is in a given frame.
using PoseAtFrame = std::function<Pose(int frame)>;

// Appends mesh to model.surfaces[surface] in every frame of the model, placed
// by pose (left where it is without one). Give the model its frames first.
void addPart(Model& model, size_t surface, const Mesh& mesh, const PoseAtFrame& pose = nullptr);
// Adds a tag to every frame, at pose (at the origin without one).
void addTag(Model& model, const std::string& name, const PoseAtFrame& pose = nullptr);
// Each frame's bounds over all surfaces, and its radius about its origin.
void computeBounds(Model& model);

}  // namespace modelwriter
