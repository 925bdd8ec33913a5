/*
 * Makes box-shaped meshes and places them, with tags, in the frames of a model. The box functions
 * all end in the shapedBox that takes one rectangle per face. addPart and addTag call the pose
 * function once per frame and work on the frames the model has at that moment; computeBounds reads
 * the placed vertices, so it belongs after the last part.
 */
#include "tools/model/Shapes.h"

#include <algorithm>
#include <cmath>

namespace modelwriter {
namespace {

// Corners of each face (BoxFace order): top left, top right, bottom right,
// bottom left seen from outside, which is clockwise.
constexpr int kFaceCorners[6][4] = {
    {6, 4, 0, 2},  // -x
    {5, 7, 3, 1},  // +x
    {4, 5, 1, 0},  // -y
    {7, 6, 2, 3},  // +y
    {1, 3, 2, 0},  // -z
    {7, 5, 4, 6},  // +z
};

// Follows the order of BoxFace: face / 2 picks the axis, and odd faces point to its + side.
M3tVectorf faceAxis(int face) {
    M3tVectorf axis;
    float sign = face % 2 ? 1.0f : -1.0f;
    if (face / 2 == 0) axis.x = sign;
    if (face / 2 == 1) axis.y = sign;
    if (face / 2 == 2) axis.z = sign;
    return axis;
}

}  // namespace

BoxCorners boxCorners(const M3tVectorf& mins, const M3tVectorf& maxs) {
    BoxCorners corners;
    // The bits of k choose the sides: corner 5 is (maxs.x, mins.y, maxs.z).
    for (int k = 0; k < 8; ++k)
        corners[k].set(k & 1 ? maxs.x : mins.x, k & 2 ? maxs.y : mins.y, k & 4 ? maxs.z : mins.z);
    return corners;
}

Mesh shapedBox(const BoxCorners& corners, const std::array<TexRect, 6>& faces) {
    Mesh mesh;
    for (int face = 0; face < 6; ++face) {
        const M3tVectorf& a = corners[kFaceCorners[face][0]];
        const M3tVectorf& b = corners[kFaceCorners[face][1]];
        const M3tVectorf& c = corners[kFaceCorners[face][2]];
        const M3tVectorf& d = corners[kFaceCorners[face][3]];
        // The cross product of the diagonals: the face's normal even when it is not flat.
        M3tVectorf normal = (d - b).cross(c - a);
        // A face collapsed to a line or a point has no cross product to normalize, so it takes the
        // normal of the unshaped box.
        normal = normal.dot(normal) > 0 ? normal.normalized() : faceAxis(face);
        const TexRect& r = faces[face];
        const TexCoord uv[4] = {{r.s0, r.t0}, {r.s1, r.t0}, {r.s1, r.t1}, {r.s0, r.t1}};
        // Faces share no vertices, since each has its own normal and texture coordinates; a box
        // has 24.
        const uint32_t base = uint32_t(mesh.positions.size());
        for (int k = 0; k < 4; ++k) {
            mesh.positions.push_back(corners[kFaceCorners[face][k]]);
            mesh.normals.push_back(normal);
            mesh.texCoords.push_back(uv[k]);
        }
        mesh.triangles.push_back({base, base + 1, base + 2});
        mesh.triangles.push_back({base, base + 2, base + 3});
    }
    return mesh;
}

Mesh shapedBox(const BoxCorners& corners, const TexRect& everyFace) {
    std::array<TexRect, 6> faces;
    faces.fill(everyFace);
    return shapedBox(corners, faces);
}

Mesh box(const M3tVectorf& mins, const M3tVectorf& maxs, const TexRect& everyFace) {
    return shapedBox(boxCorners(mins, maxs), everyFace);
}

void addPart(Model& model, size_t surface, const Mesh& mesh, const PoseAtFrame& pose) {
    Surface& s = model.surfaces.at(surface);
    // Has to be read before the insertion below. For a second box it is 24, so triangle (0, 1, 2)
    // becomes (24, 25, 26).
    const uint32_t base = uint32_t(s.texCoords.size());
    s.texCoords.insert(s.texCoords.end(), mesh.texCoords.begin(), mesh.texCoords.end());
    for (const Triangle& t : mesh.triangles) s.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    // Every frame receives the same number of vertices. Frames added to the model afterwards would
    // lack this part.
    s.frames.resize(model.frames.size());
    for (size_t f = 0; f < s.frames.size(); ++f) {
        const Pose at = pose ? pose(int(f)) : Pose();
        for (size_t v = 0; v < mesh.positions.size(); ++v) {
            Vertex vertex;
            vertex.position = at.apply(mesh.positions[v]);
            // Normals are turned without the translation, then normalized to remove rounding
            // drift.
            if (v < mesh.normals.size()) vertex.normal = at.turn(mesh.normals[v]).normalized();
            s.frames[f].push_back(vertex);
        }
    }
}

void addTag(Model& model, const std::string& name, const PoseAtFrame& pose) {
    for (size_t f = 0; f < model.frames.size(); ++f)
        model.frames[f].tags.push_back({name, pose ? pose(int(f)) : Pose()});
}

void computeBounds(Model& model) {
    for (size_t f = 0; f < model.frames.size(); ++f) {
        Frame& frame = model.frames[f];
        bool any = false;
        float radiusSquared = 0;
        for (const Surface& s : model.surfaces) {
            // A surface with fewer frames than the model adds nothing to the later ones.
            if (f >= s.frames.size()) continue;
            for (const Vertex& v : s.frames[f]) {
                const M3tVectorf& p = v.position;
                // The first vertex seeds both corners, so the bounds don't take in the origin by
                // accident.
                if (!any) frame.mins = frame.maxs = p, any = true;
                frame.mins.set(std::min(frame.mins.x, p.x), std::min(frame.mins.y, p.y), std::min(frame.mins.z, p.z));
                frame.maxs.set(std::max(frame.maxs.x, p.x), std::max(frame.maxs.y, p.y), std::max(frame.maxs.z, p.z));
                // Measured from frame.origin as it stands, so set that before the call. Comparing
                // squares leaves one square root per frame.
                const M3tVectorf d = p - frame.origin;
                radiusSquared = std::max(radiusSquared, d.dot(d));
            }
        }
        if (!any) frame.mins = frame.maxs = M3tVectorf();
        frame.radius = std::sqrt(radiusSquared);
    }
}

}  // namespace modelwriter
