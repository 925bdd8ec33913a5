// The OBJ text and its MTL libraries: line ends, the forms of a corner,
// combinations of position, texture coordinate and normal, faces of many
// corners, indices out of range, materials and the maps each kind keeps.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "core/GLMaterial.h"
#include "core/GLShape.h"
#include "tests/support/GLFixture.h"
#include "tests/world/mesh/MeshArchive.h"
#include "tests/world/mesh/StaticMeshes.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/mesh/ObjFile.h"

using meshtest::GroupPtr;
using meshwriter::MtlMaterial;
using meshwriter::ObjCorner;
using meshwriter::ObjFile;

namespace {

// Writes small OBJ and MTL texts, reads them back and compares the vertices, groups and materials
// that come out. Many tests start from this unit square and swap in faces or raw lines before
// reading it into a MeshDescription; the build tests put texts and pictures into an archive and
// load GL groups, so they need the GL fixture. Indices count from 1 in the text and from 0 in the
// description, where a vertex is one combination of position, texture coordinate and normal.
ObjFile square() {
    ObjFile f;
    f.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    f.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    f.normals = {{0, 0, 1}};
    return f;
}

// The faces of all groups, as the positions of their corners.
std::vector<std::vector<float>> corners(const MeshDescription& d) {
    // Indices are resolved to coordinates, so tests can compare the geometry without depending on
    // how the reader numbers or shares vertices.
    std::vector<std::vector<float>> out;
    const MeshObjectDescription& o = d.objects.at(0);
    for (const auto& g : o.groups)
        for (uint16_t i : g.faces) out.push_back({o.positions[i * 3], o.positions[i * 3 + 1], o.positions[i * 3 + 2]});
    return out;
}

size_t triangles(const MeshDescription& d) { return corners(d).size() / 3; }

TEST(ObjRead, EveryLineEndSplitsTheSame) {
    // The last ending also leaves blank lines between the lines, which must change nothing.
    for (const char* end : {"\n", "\r\n", "\r", "\n\n\r"}) {
        ObjFile f = square();
        f.lineEnd = end;
        f.faces = {{{{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}}, ""}};
        MeshDescription d;
        ASSERT_TRUE(meshtest::readObjText(meshwriter::writeObj(f), d));
        // Four different corners make four vertices: 4 x 2 texture values, 4 x 3 normal values and
        // a fan of two triangles.
        EXPECT_EQ(d.objects.at(0).vertexCount(), 4u);
        EXPECT_EQ(triangles(d), 2u);
        EXPECT_EQ(d.objects[0].texCoords.size(), 8u);
        EXPECT_EQ(d.objects[0].normals.size(), 12u);
    }
}

TEST(ObjRead, EachCornerIsReadInItsOwnForm) {
    const struct {
        const char* face;
        bool positionsOnly;  // also read in a file of positions only
    } cases[] = {{"f 1 2 3", true},        {"f 1// 2// 3//", true},     {"f\t1 2  3 ", true},
                 {"f 1/1 2/2 3/3", false}, {"f 1//1 2//1 3//1", false}, {"f 1/1/1 2/2/1 3/3/1", false},
                 {"f 1/1/ 2//1 3", false}};
    for (const auto& c : cases) {
        for (bool extras : {false, true}) {
            // A form that names a texture coordinate or normal needs one in the file, since an
            // index out of range drops the face.
            if (!extras && !c.positionsOnly) continue;
            ObjFile f = square();
            if (!extras) f.texCoords.clear(), f.normals.clear();
            f.extraLines = {c.face};
            MeshDescription d;
            ASSERT_TRUE(meshtest::readObjText(meshwriter::writeObj(f), d));
            const auto corner = corners(d);
            ASSERT_EQ(corner.size(), 3u) << c.face;
            EXPECT_EQ(corner[0], (std::vector<float>{0, 0, 0})) << c.face;
            EXPECT_EQ(corner[1], (std::vector<float>{1, 0, 0})) << c.face;
            EXPECT_EQ(corner[2], (std::vector<float>{1, 1, 0})) << c.face;
        }
    }
}

TEST(ObjRead, EqualCornersShareOneVertex) {
    ObjFile f = square();
    const ObjCorner a{1, 1, 1}, b{2, 2, 1}, c{3, 3, 1};
    f.faces = {{{a, b, c}, ""}, {{a, b, c}, ""}};
    MeshDescription d;
    ASSERT_TRUE(meshtest::readObjText(meshwriter::writeObj(f), d));
    EXPECT_EQ(d.objects.at(0).vertexCount(), 3u);
    // Position 3 comes back with texture coordinate 1 instead of 3, a new combination, so it
    // becomes vertex 3 while the first two corners are shared.
    f.faces.push_back({{a, b, {3, 1, 1}}, ""});
    ASSERT_TRUE(meshtest::readObjText(meshwriter::writeObj(f), d));
    const MeshObjectDescription& o = d.objects.at(0);
    ASSERT_EQ(o.vertexCount(), 4u);
    EXPECT_EQ(o.groups[0].faces, (std::vector<uint16_t>{0, 1, 2, 0, 1, 2, 0, 1, 3}));
    // Vertex 3 starts at 3 x 3 = 9 in positions and 3 x 2 = 6 in texture coordinates, and its
    // normal's z is at 11. Texture coordinate 3 would have given 1 at index 6.
    EXPECT_EQ(o.positions[9], 1.0f);  // position 3 ...
    EXPECT_EQ(o.texCoords[6], 0.0f);  // ... with texture coordinate 1
    EXPECT_EQ(o.normals[11], 1.0f);
}

TEST(ObjRead, FacesOfManyCornersAreFans) {
    ObjFile f = square();
    f.positions.push_back({0.5f, 2, 0});
    f.texCoords.clear(), f.normals.clear();
    // Each triangle takes the first corner and two neighbours: corners 1 2 3 5 4 are indices 0 1 2
    // 4 3 and give 0 1 2, 0 2 4, 0 4 3. Two corners give no triangle.
    f.faces = {meshwriter::objFace({1, 2, 3, 4}), meshwriter::objFace({1, 2, 3, 5, 4}), meshwriter::objFace({1, 2})};
    MeshDescription d;
    ASSERT_TRUE(meshtest::readObjText(meshwriter::writeObj(f), d));
    EXPECT_EQ(d.objects.at(0).groups.at(0).faces, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 4, 0, 4, 3}));
}

TEST(ObjRead, IndicesCountFromOneOrBackAndDropTheirFaceOutOfRange) {
    const struct {
        const char* face;
        bool kept;
    } cases[] = {{"f -4 -3 -2", true},        {"f 1/-4/-1 2/-3/-1 3/-2/-1", true},
                 {"f 0 1 2", false},          {"f 1 2 6", false},
                 {"f -5 1 2", false},         {"f 1/5 2/1 3/1", false},
                 {"f 1//2 2//1 3//1", false}, {"f 1/0 2/1 3/1", false},
                 {"f 1 2 x", false},          {"f 1/1/1/1 2 3", false}};
    for (const auto& c : cases) {
        ObjFile f = square();
        // A sound face beside the tested one shows that a bad index costs its own face and not the
        // whole file: one triangle remains, or two if the tested face is kept.
        f.faces = {meshwriter::objFace({2, 3, 4})};
        // Negative indices count back from the face, not from the end.
        const std::string text = meshwriter::writeObj(f) + c.face + "\nv 9 9 9\n";
        MeshDescription d;
        ASSERT_TRUE(meshtest::readObjText(text, d)) << c.face;
        ASSERT_EQ(triangles(d), c.kept ? 2u : 1u) << c.face;
        EXPECT_TRUE(meshtest::indicesInRange(d)) << c.face;
        if (c.kept) {
            // Corner 3 opens the second triangle. With four positions read so far, -4 is position
            // 1 at the origin; counted over all five it would be position 2 at (1, 0, 0).
            EXPECT_EQ(corners(d)[3], (std::vector<float>{0, 0, 0})) << c.face;
        }
    }
}

TEST(ObjRead, AMissingTextureCoordinateOrNormalIsZero) {
    ObjFile f = square();
    // Entry 1 is moved off zero, so a missing index that fell back to it would show up as 0.5.
    f.texCoords[0] = {0.5f, 0.5f};
    f.extraLines = {};
    // A 0 in a corner makes the writer leave that index out; written as a 0 it would drop the
    // face.
    f.faces = {{{{1, 0, 1}, {2, 2, 0}, {3, 3, 1}}, ""}};
    MeshDescription d;
    ASSERT_TRUE(meshtest::readObjText(meshwriter::writeObj(f), d));
    const MeshObjectDescription& o = d.objects.at(0);
    ASSERT_EQ(o.vertexCount(), 3u);
    EXPECT_EQ(o.texCoords[0], 0.0f);
    EXPECT_EQ(o.normals[5], 0.0f);
    EXPECT_EQ(o.normals[2], 1.0f);
}

TEST(ObjRead, MoreThanSixteenBitsOfVerticesIsABadFile) {
    for (bool combined : {false, true}) {
        std::string text;
        for (int i = 0; i < 65537; ++i) text += "v 0 0 " + std::to_string(i) + "\n";
        if (combined) {
            text += "vt 0 0\n";
            // The loop uses positions 1 to 65535 in threes, its last face starting at 65533; the
            // extra face adds 65536 and 65537, so the combined vertices also number 65537.
            for (int i = 1; i + 2 <= 65537; i += 3)
                text +=
                    "f " + std::to_string(i) + "/1 " + std::to_string(i + 1) + "/1 " + std::to_string(i + 2) + "/1\n";
            text += "f 65536/1 65537/1 1/1\n";
        }
        MeshDescription d;
        EXPECT_FALSE(meshtest::readObjText(text, d)) << combined;
        // Cutting before the last position leaves 65536, the most that 16-bit indices can number.
        // The cut also removes the lines after it, so the combined case adds a texture coordinate
        // and a face again.
        const size_t cut = text.find("v 0 0 65536\n");
        EXPECT_TRUE(meshtest::readObjText(text.substr(0, cut) + (combined ? "vt 0 0\nf 1/1 2/1 3/1\n" : ""), d));
    }
}

TEST(ObjMaterials, LibraryLinesSetTheirMaterial) {
    MtlMaterial m;
    m.name = "glass";
    m.ka = {{0.1f, 0.2f, 0.3f}}, m.kd = {{0.4f, 0.5f, 0.6f}}, m.ks = {{0.7f, 0.8f, 0.9f}}, m.ke = {{1, 0, 1}};
    m.ns = 33, m.d = 0.5f;
    // Lines before the first newmtl belong to no material: they must neither create one nor leave
    // early.png in the textures of glass.
    const std::string mtl = "Kd 0 0 0\r\nNs 1\r\nd 0.1\r\nmap_Kd early.png\r\n" + meshwriter::writeMtl({m}, "\r\n");
    std::vector<MeshMaterialDescription> materials;
    readMtl(reinterpret_cast<const uint8_t*>(mtl.data()), mtl.size(), materials);
    ASSERT_EQ(materials.size(), 1u);
    const MeshMaterialDescription& g = materials[0];
    EXPECT_EQ(g.name, "glass");
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(g.colours[c].set);
    EXPECT_FLOAT_EQ(g.colours[MeshMaterialDescription::AMBIENT].rgb[2], 0.3f);
    EXPECT_FLOAT_EQ(g.colours[MeshMaterialDescription::EMISSION].rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(g.shininess, 33.0f);
    EXPECT_FLOAT_EQ(g.alpha, 0.5f);
    EXPECT_TRUE(g.textures.empty());
}

TEST(ObjMaterials, FacesGoToTheirGroupAndUnknownNamesToTheDefault) {
    ObjFile f = square();
    f.texCoords.clear(), f.normals.clear();
    f.mtllib = "lib.mtl";
    // The name b is used before a, yet the groups below follow the order of the library: default,
    // a, b. The face of the unknown name joins the first face in the default group.
    f.faces = {meshwriter::objFace({1, 2, 3}), meshwriter::objFace({1, 3, 4}, "b"), meshwriter::objFace({1, 2, 4}, "a"),
               meshwriter::objFace({2, 3, 4}, "nothing")};
    MtlMaterial a, b;
    a.name = "a", b.name = "b";
    const std::string obj = meshwriter::writeObj(f);
    MeshDescription d;
    ASSERT_TRUE(meshtest::readObjText(obj, d, meshwriter::writeMtl({a, b})));
    ASSERT_EQ(d.materials.size(), 3u);
    EXPECT_EQ(d.materials[0].name, "");
    const auto& groups = d.objects.at(0).groups;
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].faces, (std::vector<uint16_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(groups[1].faces, (std::vector<uint16_t>{0, 1, 3}));
    EXPECT_EQ(groups[2].faces, (std::vector<uint16_t>{0, 2, 3}));
    // No library at all: every face in the default group.
    ASSERT_TRUE(meshtest::readObjText(obj, d));
    // The same description is read into again, so the second read must replace the three groups of
    // the first.
    ASSERT_EQ(d.objects.at(0).groups.size(), 1u);
    EXPECT_EQ(d.objects[0].groups[0].faces.size(), 12u);
}

class ObjBuild : public test::GLFixture {};

TEST_F(ObjBuild, KindsKeepTheMapsTheyHave) {
    ObjFile f = square();
    f.mtllib = "lib.mtl";
    f.faces = {{{{1, 1, 1}, {2, 2, 1}, {3, 3, 1}}, "shiny"}};
    MtlMaterial m;
    m.name = "shiny", m.mapKd = "a.tga", m.mapKs = "b.tga", m.mapBump = "c.tga", m.d = 0.5f;
    const std::vector<uint8_t> tga = fixtures::makeTgaTrueColour(2, 2, 24, fixtures::testPattern(2, 2, 3));
    const std::string mtl = meshwriter::writeMtl({m});
    meshtest::Archive archive({{"m.obj", fixtures::bytesOf(meshwriter::writeObj(f))},
                               {"lib.mtl", fixtures::bytesOf(mtl)},
                               {"a.tga", tga},
                               {"b.tga", tga},
                               {"c.tga", tga}});
    // Kd fills the texture, Ks the second texture and bump the environment texture; kind 1 keeps
    // the three, kind 2 drops bump and kind 0 keeps Kd alone.
    const struct {
        int kind;
        bool second, bump;
    } cases[] = {{0, false, false}, {1, true, true}, {2, true, false}};
    for (const auto& c : cases) {
        GroupPtr group(loadMesh(archive.zip(), "m.obj", c.kind));
        ASSERT_TRUE(group);
        const auto meshes = meshtest::meshesOf(*group);
        ASSERT_EQ(meshes.size(), 1u) << c.kind;
        GLBasicMaterial* material = meshes[0]->material;
        EXPECT_NE(material->texture, nullptr) << c.kind;
        // The material's d of 0.5 ends up as the fourth component of each colour.
        for (const float* colour : {material->ambient, material->diffuse, material->specular, material->emission})
            EXPECT_FLOAT_EQ(colour[3], 0.5f) << c.kind;
        GLMaterial* rich = dynamic_cast<GLMaterial*>(material);
        ASSERT_EQ(rich != nullptr, c.kind != 0);
        if (!rich) continue;
        EXPECT_EQ(rich->secondTexture != nullptr, c.second) << c.kind;
        EXPECT_EQ(rich->environmentTexture != nullptr, c.bump) << c.kind;
        EXPECT_EQ(rich->reflectivity, c.bump ? 1.0f : -1.0f) << c.kind;
    }
}

TEST_F(ObjBuild, GroupsShareOneArrayAndComputeNormalsWithoutThem) {
    ObjFile f = square();
    f.texCoords.clear(), f.normals.clear();
    f.mtllib = "lib.mtl";
    f.faces = {meshwriter::objFace({1, 2, 3}, "a"), meshwriter::objFace({1, 3, 4}, "b")};
    // The unused material stands between the other two; having no faces, it must give no mesh.
    MtlMaterial a, b, unused;
    a.name = "a", b.name = "b", unused.name = "unused";
    meshtest::Archive archive({{"m.obj", fixtures::bytesOf(meshwriter::writeObj(f))},
                               {"lib.mtl", fixtures::bytesOf(meshwriter::writeMtl({a, unused, b}))}});
    for (int kind : {0, 1, 2}) {
        GroupPtr group(loadMesh(archive.zip(), "m.obj", kind));
        ASSERT_TRUE(group);
        const auto meshes = meshtest::meshesOf(*group);
        ASSERT_EQ(meshes.size(), 2u);
        EXPECT_EQ(meshes[0]->shape->vertices, meshes[1]->shape->vertices);
        EXPECT_EQ(meshes[0]->shape->vertices->count, 4u);
        // The last group computed its normals over its own vertices.
        EXPECT_NEAR(meshes[1]->shape->vertices->getNormalZ(3), 1.0f, 1e-5f) << kind;
        EXPECT_FLOAT_EQ(group->boundingRadius, std::sqrt(2.0f));
    }
    std::unique_ptr<GLMesh> alone(loadMaterialMesh(archive.zip(), "m.obj"));
    ASSERT_TRUE(alone);
    // One mesh comes back for a file of two, so it has one triangle and not both.
    EXPECT_EQ(alone->shape->indices.triangleCount, 1u);
    EXPECT_EQ(loadShaderMesh(archive.zip(), "missing.obj"), nullptr);
}

}  // namespace
