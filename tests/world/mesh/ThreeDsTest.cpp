// The 3DS chunk layout: materials and their sub-chunks, objects in material
// groups over one vertex array, the default material, the checks on bad
// files, and the kinds of classes built.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/GLMaterial.h"
#include "core/GLShape.h"
#include "tests/support/GLFixture.h"
#include "tests/world/Feedback.h"
#include "tests/world/mesh/MeshArchive.h"
#include "tests/world/mesh/StaticMeshes.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/mesh/ThreeDsFile.h"

using meshtest::GroupPtr;
using meshwriter::Chunk;
using meshwriter::TdsColour;
using meshwriter::TdsFile;

namespace {

// Builds 3DS files as chunk trees, alters them and checks what the reader and the loaders make of
// them. A test starts from the sample file and changes either its fields before the tree is made
// or the tree before it is written to bytes, then reads a description or loads GL objects from an
// archive. Refusals are tested by spoiling a file that reads well. This helper returns a reference
// into a static description, so its result holds only until the next call.
const MeshMaterialDescription& onlyMaterial(const TdsFile& f) {
    static MeshDescription d;
    EXPECT_TRUE(meshtest::read3dsBytes(meshwriter::write3ds(f), d));
    EXPECT_EQ(d.materials.size(), 1u);
    return d.materials.at(0);
}

TEST(ThreeDsMaterial, ColoursComeAsBytesOrFloatsAndDefaultToWhite) {
    TdsFile f = meshwriter::sampleTds("paint");
    // 128 / 255 is a value one byte can hold exactly, so the byte form brings it back unchanged.
    f.materials[0].diffuse = TdsColour{{1, 128 / 255.0f, 0}, 0x0011};
    // 0.75 would be 191.25 of 255, which no byte holds; it comes back exactly because this form
    // stores floats.
    f.materials[0].ambient = TdsColour{{0.25f, 0.5f, 0.75f}, 0x0010};
    f.materials[0].specular = TdsColour{{0, 0, 0}, 0x0013};  // another sub-chunk
    const MeshMaterialDescription& m = onlyMaterial(f);
    using M = MeshMaterialDescription;
    EXPECT_EQ(m.name, "paint");
    EXPECT_FLOAT_EQ(m.colours[M::DIFFUSE].rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(m.colours[M::DIFFUSE].rgb[1], 128 / 255.0f);
    EXPECT_FLOAT_EQ(m.colours[M::DIFFUSE].rgb[2], 0.0f);
    EXPECT_FLOAT_EQ(m.colours[M::AMBIENT].rgb[2], 0.75f);
    // The sub-chunk 0x0013 is neither colour form, so the white default stays.
    for (float v : m.colours[M::SPECULAR].rgb) EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_FALSE(m.colours[M::EMISSION].set);
}

TEST(ThreeDsMaterial, ShininessIsThePercentageTimesOnePointTwoEight) {
    // 50 x 1.28 = 64 and 12.5 x 1.28 = 16. The form 0x0032 is not read as a percentage, so its 50
    // is ignored and the result is 128, that of a full 100 percent.
    const struct {
        uint16_t form;
        float percent, shininess;
    } cases[] = {{0x0030, 50, 64}, {0x0031, 50, 64}, {0x0031, 12.5f, 16}, {0x0032, 50, 128}};
    for (const auto& c : cases) {
        TdsFile f = meshwriter::sampleTds("paint");
        f.materials[0].shininess = c.percent;
        f.materials[0].percentForm = c.form;
        const MeshMaterialDescription& m = onlyMaterial(f);
        EXPECT_TRUE(m.shininessSet);
        EXPECT_FLOAT_EQ(m.shininess, c.shininess) << std::hex << c.form;
    }
}

TEST(ThreeDsMaterial, ChunksBeforeTheNameChangeNothing) {
    TdsFile f = meshwriter::sampleTds("paint");
    f.materials[0].diffuse = TdsColour{{0, 0, 0}, 0x0011};
    f.materials[0].map = "paint.tga";
    Chunk root = meshwriter::tdsChunks(f);
    // A reference into the tree, so the swap changes what is written. A colour or map met before
    // the name has no material to go to and is dropped.
    Chunk& material = *meshwriter::findChunk(root, 0xAFFF);
    std::swap(material.children.front(), material.children.back());  // the map, the colour, then the name
    MeshDescription d;
    ASSERT_TRUE(meshtest::read3dsBytes(meshwriter::writeChunk(root), d));
    ASSERT_EQ(d.materials.size(), 1u);
    EXPECT_FALSE(d.materials[0].colours[MeshMaterialDescription::DIFFUSE].set);
    EXPECT_TRUE(d.materials[0].textures.empty());
}

// A bent pair of triangles sharing the edge 0-1, each in its own group.
TdsFile bentPair() {
    TdsFile f = meshwriter::sampleTds("red");
    f.materials.push_back(f.materials[0]);
    f.materials[1].name = "blue";
    auto& o = f.objects[0];
    // The first triangle lies flat with normal (0, 1, 0); the second rises towards -x with normal
    // (1, 1, 0) before scaling. The smooth normals expected in the build test rely on these
    // numbers.
    o.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-1, 1, 0}};
    o.texCoords = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    o.faces = {{0, 1, 2}, {1, 0, 3}};
    o.groups = {{"red", {0}}, {"blue", {1}}};
    return f;
}

TEST(ThreeDsObject, GroupsShareTheVertexArrayWithNormalsFromAllFaces) {
    MeshDescription d;
    ASSERT_TRUE(meshtest::read3dsBytes(meshwriter::write3ds(bentPair()), d));
    ASSERT_EQ(d.objects.size(), 1u);
    const MeshObjectDescription& o = d.objects[0];
    ASSERT_EQ(o.groups.size(), 2u);
    EXPECT_EQ(o.groups[0].faces, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(o.groups[1].faces, (std::vector<uint16_t>{1, 0, 3}));
    EXPECT_EQ(o.groups[1].material, 1u);
    // This list keeps the faces of the whole object, so smoothing can cross the border between the
    // groups.
    EXPECT_EQ(o.normalFaces, (std::vector<uint16_t>{0, 1, 2, 1, 0, 3}));
}

TEST(ThreeDsObject, WithoutGroupsOnlyTheDefaultMaterialBuildsIt) {
    TdsFile f = meshwriter::sampleTds("plain");
    f.objects[0].groups.clear();
    MeshDescription d;
    ASSERT_TRUE(meshtest::read3dsBytes(meshwriter::write3ds(f), d));
    // No group gives the faces a material and the file has no default one, so the object is left
    // out.
    EXPECT_TRUE(d.objects.empty());
    f.materials.push_back(f.materials[0]);
    f.materials[1].name = " -- default --";
    ASSERT_TRUE(meshtest::read3dsBytes(meshwriter::write3ds(f), d));
    ASSERT_EQ(d.objects.size(), 1u);
    ASSERT_EQ(d.objects[0].groups.size(), 1u);
    // The material of the default name, not the first one, takes both faces: 2 x 3 = 6 indices.
    EXPECT_EQ(d.objects[0].groups[0].material, 1u);
    EXPECT_EQ(d.objects[0].groups[0].faces.size(), 6u);
}

TEST(ThreeDsObject, SoundOddities) {
    struct Case {
        const char* name;
        // Applied to the file before its chunks are made, while the next member is applied to the
        // finished tree. Either may be null.
        std::function<void(TdsFile&)> file;
        std::function<void(Chunk&)> chunks;
        size_t groups;
        size_t trailing = 0;
    };
    const Case cases[] = {
        {"few texture coordinates are padded", [](TdsFile& f) { f.objects[0].texCoords.resize(1); }, nullptr, 1},
        {"no texture coordinates", [](TdsFile& f) { f.objects[0].texCoords.clear(); }, nullptr, 1},
        {"groups beside the face list", [](TdsFile& f) { f.objects[0].groupsInFaceList = false; }, nullptr, 1},
        {"a group of an unknown material", [](TdsFile& f) { f.objects[0].groups[0].material = "other"; }, nullptr, 0},
        {"unknown chunks", nullptr,
         [](Chunk& root) {
             Chunk unknown{0x7777, {1, 2, 3}, {}, {}};
             // The unknown chunk goes last in each listed parent, so the reader must pass over it
             // by its length and still end where the parent ends.
             for (uint16_t id : {0x4D4D, 0x3D3D, 0xAFFF, 0x4000, 0x4100, 0x4120})
                 meshwriter::findChunk(root, id)->children.push_back(unknown);
         },
         1},
        {"an empty colour chunk", nullptr, [](Chunk& root) { meshwriter::findChunk(root, 0xA020)->children.clear(); },
         1},
        {"bytes after the main chunk", nullptr, nullptr, 1, 3},
    };
    for (const Case& c : cases) {
        TdsFile f = meshwriter::sampleTds("paint");
        if (c.file) c.file(f);
        Chunk root = meshwriter::tdsChunks(f);
        if (c.chunks) c.chunks(root);
        std::vector<uint8_t> bytes = meshwriter::writeChunk(root);
        // Added after writing, so the main chunk's length does not cover these bytes.
        bytes.insert(bytes.end(), c.trailing, 9);
        MeshDescription d;
        ASSERT_TRUE(meshtest::read3dsBytes(bytes, d)) << c.name;
        EXPECT_TRUE(meshtest::indicesInRange(d)) << c.name;
        ASSERT_EQ(d.objects.size(), 1u) << c.name;
        size_t withFaces = 0;
        for (const auto& g : d.objects[0].groups) withFaces += !g.faces.empty();
        EXPECT_EQ(withFaces, c.groups) << c.name;
        // The padding check is picked by the word texture in the case's name, so renaming a case
        // can switch it off. Four vertices need 8 values, the missing ones 0.
        if (std::string(c.name).find("texture") != std::string::npos) {
            ASSERT_EQ(d.objects[0].texCoords.size(), 8u);
            EXPECT_EQ(d.objects[0].texCoords[7], 0.0f) << c.name;
        }
    }
}

struct BadFile {
    const char* name;
    std::function<void(Chunk&)> spoil;
};

// Changes the length the header claims and leaves the contents alone, so header and data disagree.
void setLength(Chunk& root, uint16_t id, uint32_t length) { meshwriter::findChunk(root, id)->length = length; }

// Each entry spoils one place in the sample, which has 4 vertices and 2 faces. Some go past the
// end by the smallest step, such as face index 4 where the vertices are 0 to 3.
const BadFile kBadFiles[] = {
    {"not a main chunk", [](Chunk& r) { r.id = 0x4D4C; }},
    {"main chunk of length 0", [](Chunk& r) { r.length = 0; }},
    {"main chunk past the file", [](Chunk& r) { r.length = 100000; }},
    {"vertex chunk of length 0", [](Chunk& r) { setLength(r, 0x4110, 0); }},
    {"vertex chunk of length 5", [](Chunk& r) { setLength(r, 0x4110, 5); }},
    {"face chunk past the mesh", [](Chunk& r) { setLength(r, 0x4120, 4000); }},
    {"object past the editor", [](Chunk& r) { setLength(r, 0x4000, 60000); }},
    {"too many vertices", [](Chunk& r) { meshwriter::setU16(*meshwriter::findChunk(r, 0x4110), 0, 5); }},
    {"too many texture coordinates", [](Chunk& r) { meshwriter::setU16(*meshwriter::findChunk(r, 0x4140), 0, 9); }},
    {"too many faces", [](Chunk& r) { meshwriter::setU16(*meshwriter::findChunk(r, 0x4120), 0, 40); }},
    {"too many face numbers",
     [](Chunk& r) {
         Chunk& g = *meshwriter::findChunk(r, 0x4130);
         // The data ends with the count and two face numbers, 2 bytes each, so size - 6 is the
         // count: it now claims 3 where 2 follow.
         meshwriter::setU16(g, g.data.size() - 6, 3);
     }},
    {"a face index past the vertices", [](Chunk& r) { meshwriter::setU16(*meshwriter::findChunk(r, 0x4120), 2, 4); }},
    {"a face number past the faces",
     [](Chunk& r) {
         Chunk& g = *meshwriter::findChunk(r, 0x4130);
         // The last face number is at size - 2; with two faces, only 0 and 1 exist.
         meshwriter::setU16(g, g.data.size() - 2, 2);
     }},
    {"a material name without its end", [](Chunk& r) { meshwriter::findChunk(r, 0xA000)->data.back() = 'x'; }},
    {"a material name of 64 bytes",
     [](Chunk& r) {
         Chunk& n = *meshwriter::findChunk(r, 0xA000);
         // The name is still closed by a 0, so its size is the one thing wrong.
         n.data.assign(64, 'm');
         n.data.push_back(0);
     }},
    {"a group name without its end",
     [](Chunk& r) {
         Chunk& g = *meshwriter::findChunk(r, 0x4130);
         // Letters go over the whole chunk, count included, so that no stray 0 can end the name.
         g.data.assign(g.data.size(), 'g');
     }},
    {"an object name without its end", [](Chunk& r) { meshwriter::findChunk(r, 0x4000)->data.back() = 'x'; }},
    {"a colour sub-chunk past its colour", [](Chunk& r) { setLength(r, 0x0011, 10); }},
    {"a colour of too few bytes", [](Chunk& r) { meshwriter::findChunk(r, 0x0011)->data.resize(2); }},
};

class ThreeDsBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(ThreeDsBadFile, GivesNoDescription) {
    Chunk root = meshwriter::tdsChunks(meshwriter::sampleTds("paint"));
    MeshDescription d;
    // The unspoiled file must read first, which pins the refusal below on the change made by
    // spoil.
    ASSERT_TRUE(meshtest::read3dsBytes(meshwriter::writeChunk(root), d));
    GetParam().spoil(root);
    EXPECT_FALSE(meshtest::read3dsBytes(meshwriter::writeChunk(root), d));
}

INSTANTIATE_TEST_SUITE_P(Checks, ThreeDsBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             std::string name;
                             // Test names take letters, digits and underscores, so "not a main
                             // chunk" becomes not_a_main_chunk.
                             for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
                             return name;
                         });

TEST(ThreeDsBadFile, EveryCutGivesNoDescription) {
    const std::vector<uint8_t> bytes = meshwriter::write3ds(bentPair());
    // Tries prefixes from the empty one to one byte short. The whole file is left out, because it
    // reads well.
    for (size_t n = 0; n < bytes.size(); ++n) {
        MeshDescription d;
        EXPECT_FALSE(meshtest::read3dsBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n), d)) << n;
    }
}

class ThreeDsBuild : public test::GLFixture {};

TEST_F(ThreeDsBuild, TwoGroupsAreTwoMeshesOverOneArrayWithSmoothNormals) {
    meshtest::Archive archive({{"bent.3ds", meshwriter::write3ds(bentPair())}});
    GroupPtr group(loadMesh(archive.zip(), "bent.3ds", 0));
    ASSERT_TRUE(group);
    const auto meshes = meshtest::meshesOf(*group);
    ASSERT_EQ(meshes.size(), 2u);
    GLVertices* v = meshes[0]->shape->vertices;
    EXPECT_EQ(meshes[1]->shape->vertices, v);
    EXPECT_NE(meshes[0]->material, meshes[1]->material);
    // Vertex 0 is in both faces: the sum of (0, 1, 0) and the second face's
    // normal; vertex 2 only in the first.
    const float s = 1.0f / std::sqrt(2.0f);
    // Each face adds a normal of length 1: (0, 1, 0) + (s, s, 0) is about (0.707, 1.707, 0), which
    // scales to (0.383, 0.924, 0). Adding the raw cross products instead would give (1, 2, 0) and
    // so (0.447, 0.894, 0).
    const float sum[3] = {s, 1 + s, 0};
    const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1]);
    EXPECT_NEAR(v->getNormalX(0), sum[0] / length, 1e-5f);
    EXPECT_NEAR(v->getNormalY(0), sum[1] / length, 1e-5f);
    EXPECT_NEAR(v->getNormalY(2), 1.0f, 1e-5f);
    EXPECT_TRUE(meshes[0]->visible && meshes[1]->visible);
    EXPECT_FLOAT_EQ(group->boundingRadius, std::sqrt(2.0f));
}

TEST_F(ThreeDsBuild, KindsChooseTheClasses) {
    meshtest::Archive archive({{"quad.3ds", meshwriter::write3ds(meshwriter::sampleTds("paint"))}});
    // Kind 9 is a number without classes of its own and gets those of kind 0.
    const struct {
        int kind;
        const std::type_info& material;
        bool richMesh, shaderShape;
    } cases[] = {{0, typeid(GLBasicMaterial), false, false},
                 {1, typeid(GLShaderMaterial), true, true},
                 {2, typeid(GLMaterial), true, false},
                 {9, typeid(GLBasicMaterial), false, false}};
    for (const auto& c : cases) {
        GroupPtr group(loadMesh(archive.zip(), "quad.3ds", c.kind));
        ASSERT_TRUE(group);
        const auto meshes = meshtest::meshesOf(*group);
        ASSERT_EQ(meshes.size(), 1u);
        GLBasicMesh* mesh = meshes[0];
        // typeid asks for the exact class; a cast to GLMaterial would not tell kind 1 from kind 2,
        // as a GLShaderMaterial is also a GLMaterial.
        EXPECT_EQ(typeid(*mesh->material), c.material) << c.kind;
        EXPECT_EQ(dynamic_cast<GLMesh*>(mesh) != nullptr, c.richMesh) << c.kind;
        EXPECT_EQ(dynamic_cast<GLShaderShape*>(mesh->shape) != nullptr, c.shaderShape) << c.kind;
        EXPECT_EQ(dynamic_cast<GLShaderVertices*>(mesh->shape->vertices) != nullptr, c.shaderShape) << c.kind;
        EXPECT_FALSE(mesh->shape->dynamic || mesh->shape->twoSided);
        EXPECT_GT(mesh->shape->indices.groupCount, 0) << "stripified";
        // Every kind lights the quad from above.
        EXPECT_NEAR(mesh->shape->vertices->getNormalY(3), 1.0f, 1e-5f) << c.kind;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -2, 2);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Turns the y axis, which is the quad's normal, towards the viewer; without it the quad is
        // seen edge on and covers no area.
        glRotatef(90, 1, 0, 0);
        glDisable(GL_CULL_FACE);
        // Areas are summed without their sign, so polygons of opposite winding cannot cancel each
        // other.
        float area = 0;
        for (const auto& p : worldtest::capturePolygons([&] { group->draw(&camera()); }))
            area += std::fabs(worldtest::windowArea(p));
        EXPECT_NEAR(area, float(kSize * kSize) / 2, 1.0f) << c.kind;  // half the window, twice
    }
}

TEST_F(ThreeDsBuild, NamesModesAndFilesWithoutMeshes) {
    TdsFile noMesh = meshwriter::sampleTds("paint");
    noMesh.objects[0].groups[0].material = "other";
    const std::vector<uint8_t> quad = meshwriter::write3ds(meshwriter::sampleTds("paint"));
    // The entry quad.bin holds the same bytes as quad.3ds, so its refusal can come from the name
    // alone.
    meshtest::Archive archive({{"quad.3ds", quad}, {"quad.bin", quad}, {"none.3ds", meshwriter::write3ds(noMesh)}});
    DRZipFile& zip = archive.zip();
    EXPECT_EQ(loadMesh(zip, "quad.bin", 0), nullptr);
    EXPECT_EQ(loadMesh(zip, "missing.3ds", 0), nullptr);
    EXPECT_EQ(loadMesh(zip, nullptr, 0), nullptr);
    MeshStream stream(&zip, quad.data(), int32_t(quad.size()));
    // These bytes load well from the archive; it is the mode 2 that gives nothing.
    EXPECT_EQ(meshLoader(stream, 2, 0), nullptr);
    GroupPtr empty(loadMesh(zip, "none.3ds", 0));
    // A file that reads but has nothing to build gives an empty group, not null; the single-mesh
    // loaders return null for it instead.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(meshtest::meshesOf(*empty).empty());
    EXPECT_EQ(empty->boundingRadius, 0.0f);
    EXPECT_EQ(loadBasicMesh(zip, "none.3ds"), nullptr);
    EXPECT_EQ(loadMaterialMesh(zip, "none.3ds"), nullptr);

    std::unique_ptr<GLBasicMesh> basic(loadBasicMesh(zip, "quad.3ds"));
    std::unique_ptr<GLMesh> shader(loadShaderMesh(zip, "quad.3ds"));
    std::unique_ptr<GLMesh> rich(loadMaterialMesh(zip, "quad.3ds"));
    ASSERT_TRUE(basic && shader && rich);
    EXPECT_EQ(dynamic_cast<GLMesh*>(basic.get()), nullptr);
    EXPECT_NE(dynamic_cast<GLShaderMaterial*>(shader->material), nullptr);
    EXPECT_EQ(rich->shape->count, 1) << "the clone holds the shape alone once the group is gone";
    EXPECT_EQ(rich->material->count, 1);
}

TEST_F(ThreeDsBuild, AMapThatLoadsIsTheTexture) {
    TdsFile f = meshwriter::sampleTds("paint");
    f.materials[0].map = "paint.tga";
    f.materials.push_back(f.materials[0]);
    f.materials[1].name = "lost";
    f.materials[1].map = "lost.tga";
    f.objects[0].groups.push_back({"lost", {1}});
    // The sample's two faces are split, one to each material, so both materials get a mesh.
    f.objects[0].groups[0].faces = {0};
    meshtest::Archive archive({{"m.3ds", meshwriter::write3ds(f)},
                               {"paint.tga", fixtures::makeTgaTrueColour(2, 2, 24, fixtures::testPattern(2, 2, 3))}});
    GroupPtr group(loadMesh(archive.zip(), "m.3ds", 2));
    ASSERT_TRUE(group);
    const auto meshes = meshtest::meshesOf(*group);
    ASSERT_EQ(meshes.size(), 2u);
    ASSERT_NE(meshes[0]->material->texture, nullptr);
    // A count of 1 means the material is the one holder: nothing else keeps a reference after the
    // build.
    EXPECT_EQ(meshes[0]->material->texture->count, 1);
    // A picture the archive lacks leaves the texture null, and the mesh is still built.
    EXPECT_EQ(meshes[1]->material->texture, nullptr);
}

}  // namespace
