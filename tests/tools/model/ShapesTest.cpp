/*
 * Checks box meshes, poses and the assembly of animated models against geometry worked out by
 * hand. Boxes go through expectWellFormedBox, which relies on the rectangles of facesByIndex to
 * recognise each face by its texture coordinates, so the two belong together. The last test builds
 * a whole model: the frames are sized first, then parts and a tag are placed by pose functions
 * called with the frame number, and the bounds are computed last, from the placed vertices.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tools/model/Shapes.h"

using namespace modelwriter;

namespace {

void expectNear(const M3tVectorf& got, const M3tVectorf& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Faces of four vertices each: flat, facing away from the centre, wound
// clockwise seen from outside, and showing their own part of the skin with
// the top edge up (z for the sides, x for the ends) and s growing rightwards.
void expectWellFormedBox(const Mesh& mesh, const M3tVectorf& centre) {
    // Six faces of four vertices and two triangles. Corners are not shared between faces, because
    // each face needs its own normal and texture coordinates.
    ASSERT_EQ(mesh.positions.size(), 24u);
    ASSERT_EQ(mesh.normals.size(), 24u);
    ASSERT_EQ(mesh.texCoords.size(), 24u);
    ASSERT_EQ(mesh.triangles.size(), 12u);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE("face " + std::to_string(face));
        const uint32_t base = uint32_t(4 * face);
        const M3tVectorf n = mesh.normals[base];
        EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
        M3tVectorf faceCentre;
        for (uint32_t v = base; v < base + 4; ++v) {
            expectNear(mesh.normals[v], n);
            faceCentre += mesh.positions[v] * 0.25f;
        }
        for (uint32_t v = base; v < base + 4; ++v) EXPECT_NEAR((mesh.positions[v] - faceCentre).dot(n), 0, 1e-4f);
        EXPECT_GT((faceCentre - centre).dot(n), 0) << "faces inwards";
        // Its nominal axis: -x, +x, -y, +y, -z, +z.
        const float nominal[3] = {n.x, n.y, n.z};
        // face / 2 selects the axis and odd faces point along it: face 3 is axis 1, positive, so
        // +y. The limit of 0.5 instead of 1 allows for the tilted sides of a tapered box.
        EXPECT_GT(nominal[face / 2] * (face % 2 ? 1 : -1), 0.5f);
        for (int t = 0; t < 2; ++t) {
            const Triangle& tri = mesh.triangles[size_t(2 * face + t)];
            for (uint32_t index : tri) {
                EXPECT_GE(index, base);
                EXPECT_LT(index, base + 4);
            }
            const M3tVectorf a = mesh.positions[tri[0]], b = mesh.positions[tri[1]], c = mesh.positions[tri[2]];
            // The cross product points at the viewer for a counterclockwise triangle, so a
            // clockwise one gives a negative value. A triangle without area gives 0 and fails too.
            EXPECT_LT((b - a).cross(c - a).dot(n), 0) << "triangle " << t << " is not clockwise from outside";
        }
        const M3tVectorf up = face / 2 == 2 ? M3tVectorf(1, 0, 0) : M3tVectorf(0, 0, 1);
        // The viewer looks along -n, and view direction cross up is to the right. For the +x face
        // this is (-1, 0, 0) x (0, 0, 1) = (0, 1, 0), so s must grow towards +y.
        const M3tVectorf right = (n * -1.0f).cross(up);
        for (uint32_t v = base; v < base + 4; ++v)
            for (uint32_t w = base; w < base + 4; ++w) {
                const TexCoord& p = mesh.texCoords[v];
                const TexCoord& q = mesh.texCoords[w];
                const M3tVectorf d = mesh.positions[w] - mesh.positions[v];
                if (q.t > p.t) {
                    EXPECT_LT(d.dot(up), 0) << "t grows downwards";
                }
                if (q.s > p.s) {
                    EXPECT_GT(d.dot(right), 0) << "s grows to the right";
                }
            }
        for (uint32_t v = base; v < base + 4; ++v) {
            // Face k shows the rectangle [k, k + 0.5] x [0, 1].
            const TexCoord& c = mesh.texCoords[v];
            // Compared exactly, as small whole numbers and halves have no rounding error in a
            // float.
            EXPECT_TRUE(c.s == float(face) || c.s == face + 0.5f) << c.s;
            EXPECT_TRUE(c.t == 0 || c.t == 1) << c.t;
        }
    }
}

std::array<TexRect, 6> facesByIndex() {
    std::array<TexRect, 6> faces;
    // The gap of 0.5 between rectangles means no two faces share an s value: face 2 has 2 and 2.5,
    // face 3 starts at 3.
    for (int k = 0; k < 6; ++k) faces[size_t(k)] = {float(k), 0, k + 0.5f, 1};
    return faces;
}

}  // namespace

TEST(Shapes, BoxesHaveOutwardClockwiseTexturedFaces) {
    {
        SCOPED_TRACE("box");
        expectWellFormedBox(shapedBox(boxCorners({-1, -2, -3}, {3, 2, 5}), facesByIndex()), {1, 0, 1});
    }
    {
        SCOPED_TRACE("tapered and sheared box");
        BoxCorners c = boxCorners({-4, -4, 0}, {4, 4, 10});
        // Corners 4 to 7 are the top ones. Halving and shifting takes their x from -4..4 to -1..3,
        // so the middle of the box moves to x = 0.5.
        for (int k = 4; k < 8; ++k) c[size_t(k)] = M3tVectorf(c[size_t(k)].x * 0.5f + 1, c[size_t(k)].y * 0.5f, 10);
        expectWellFormedBox(shapedBox(c, facesByIndex()), {0.5f, 0, 5});
    }
    const Mesh plain = box({0, 0, 0}, {1, 1, 1});
    for (const TexCoord& c : plain.texCoords) EXPECT_TRUE((c.s == 0 || c.s == 1) && (c.t == 0 || c.t == 1));
}

TEST(Shapes, PosesComposeAndTurnRightHanded) {
    const float halfPi = 1.5707963f;
    // The axis has length 2, so this also checks that rotation() normalises it.
    expectNear(Pose::rotation({0, 0, 2}, halfPi).apply({1, 0, 0}), {0, 1, 0});
    expectNear(Pose::rotation({0, 1, 0}, halfPi).apply({0, 0, 1}), {1, 0, 0});
    const M3tVectorf joint(1, 2, 3);
    const Pose knee = Pose::rotationAbout(joint, {1, 0, 0}, 0.8f);
    expectNear(knee.apply(joint), joint);
    const Pose hip = Pose::translation({0, 0, 5}) * Pose::rotation({0, 1, 1}, -0.4f);
    const M3tVectorf p(0.3f, -2, 7);
    // In a product the right-hand pose is applied first.
    expectNear((hip * knee).apply(p), hip.apply(knee.apply(p)));
    // An axis without direction must give no turn rather than NaNs.
    expectNear(Pose::rotation({0, 0, 0}, 1).apply(p), p);
}

TEST(Shapes, PartsAndTagsFollowTheirPosesFrameByFrame) {
    Model m;
    m.frames.resize(3);
    // The radius is measured from the frame's origin, so this frame must give another radius than
    // frame 0.
    m.frames[1].origin.set(0, 0, 10);
    m.surfaces.resize(2);
    const M3tVectorf hip(0, 0, 10);
    // The angle is 0 in frame 0, which therefore serves as the rest position in the checks below.
    auto swing = [&](int f) { return Pose::rotationAbout(hip, {0, 1, 0}, 0.5f * f); };
    // Added without a pose function, so it must stand still in every frame.
    addPart(m, 0, box({-1, -1, 10}, {1, 1, 12}));
    addPart(m, 0, box({-1, -1, 0}, {1, 1, 10}), swing);
    addPart(m, 1, box({5, 5, 5}, {6, 6, 6}));
    // The tag rests at (0, 0, 1), 9 below the hip, which is the 9 in the expected origin below.
    addTag(m, "tag_foot", [&](int f) { return swing(f) * Pose::translation({0, 0, 1}); });

    const Surface& s = m.surfaces[0];
    ASSERT_EQ(s.frames.size(), 3u);
    ASSERT_EQ(s.texCoords.size(), 48u);
    ASSERT_EQ(s.triangles.size(), 24u);
    // The first part has 12 triangles and 24 vertices, so triangle 12 is the second part's first.
    EXPECT_EQ(s.triangles[12][0], 24u) << "the second part's indices follow the first's vertices";
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(s.frames[size_t(f)].size(), 48u);
        const float a = 0.5f * f;
        for (size_t v = 0; v < 24; ++v) EXPECT_EQ(s.frames[size_t(f)][v].position.z, s.frames[0][v].position.z);
        for (size_t v = 24; v < 48; ++v) {
            const Vertex& got = s.frames[size_t(f)][v];
            const Vertex& rest = s.frames[0][v];
            // About the y axis through the hip: x' = x cos + dz sin, dz' = -x sin + dz cos.
            const M3tVectorf d = rest.position - hip;
            expectNear(got.position, hip + M3tVectorf(d.x * std::cos(a) + d.z * std::sin(a), d.y,
                                                      -d.x * std::sin(a) + d.z * std::cos(a)));
            const M3tVectorf n = rest.normal;
            expectNear(got.normal,
                       {n.x * std::cos(a) + n.z * std::sin(a), n.y, -n.x * std::sin(a) + n.z * std::cos(a)});
        }
        ASSERT_EQ(m.frames[size_t(f)].tags.size(), 1u);
        const Tag& foot = m.frames[size_t(f)].tags[0];
        EXPECT_EQ(foot.name, "tag_foot");
        expectNear(foot.pose.origin, hip + M3tVectorf(-9 * std::sin(a), 0, -9 * std::cos(a)));
        expectNear(foot.pose.axis[0], {std::cos(a), 0, -std::sin(a)});
    }

    // Called once all parts are in place, since the bounds come from their vertices.
    computeBounds(m);
    expectNear(m.frames[0].mins, {-1, -1, 0});
    expectNear(m.frames[0].maxs, {6, 6, 12});
    EXPECT_NEAR(m.frames[0].radius, std::sqrt(1.0f + 1 + 12 * 12), 1e-4f);  // (1, 1, 12) from the origin
    EXPECT_NEAR(m.frames[1].radius, std::sqrt(1.0f + 1 + 10 * 10), 1e-4f);  // the foot from the hip at (0, 0, 10)
    // Frame 2: the leg has turned by 1 radian about the hip.
    EXPECT_NEAR(m.frames[2].mins.x, -10 * std::sin(1.0f) - std::cos(1.0f), 1e-4f);
    // The lowest point is the foot corner at x = 1: 10 - 5.40 - 0.84 = 3.76, below the still box,
    // whose bottom is at 5.
    EXPECT_NEAR(m.frames[2].mins.z, 10 - (10 * std::cos(1.0f) + std::sin(1.0f)), 1e-4f);
}
