// What a static-mesh file may cost: a library read once however often it is
// named, a picture decoded once however many materials name it, and files
// past the limits on corners, triangles and materials refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/DRImage.h"
#include "core/GLMaterial.h"
#include "tests/support/GLFixture.h"
#include "tests/world/mesh/MeshArchive.h"
#include "tests/world/mesh/StaticMeshes.h"
#include "tools/mesh/CostlyMeshes.h"
#include "tools/mesh/ThreeDsFile.h"

using meshtest::GroupPtr;

namespace {

// Feeds the OBJ and 3DS readers and the mesh builder files made to be costly. The helpers generate
// files that sit exactly on a limit or one past it; the tests read them into a MeshDescription and
// look at its refusal, materials and groups. The picture tests go on to build GL groups and log
// which images the builder asks for. The generators use the limit constants while the expected
// messages spell out the numbers, so changing a limit means changing those messages too.
std::string textOf(const fixtures::ZipEntry& e) { return std::string(e.data.begin(), e.data.end()); }

TEST(MeshBounds, ALibraryIsReadOnceHoweverOftenAndInWhateverCaseItIsNamed) {
    const meshwriter::CostlyMesh m = meshwriter::repeatedLibraries(30, 4);
    const std::vector<uint8_t>& library = m.entries[1].data;
    std::vector<std::string> asked;
    MeshDescription d;
    ASSERT_TRUE(readObj(
        m.entries[0].data.data(), m.entries[0].data.size(),
        [&](const std::string& name) {
            asked.push_back(name);
            return library;
        },
        d));
    // Exactly one request is allowed. Reading the library again under another spelling would add
    // an entry here and its four materials a second time.
    EXPECT_EQ(asked, std::vector<std::string>{"lib.mtl"});
    EXPECT_EQ(d.materials.size(), 5u);  // the default group and the library's four
    EXPECT_EQ(d.objects.at(0).groups.at(1).faces.size(), 3u);
}

std::string faceOf(int corners) {
    std::string f = "f";
    // Corners cycle through positions 1, 2 and 3, so four corners give "f 1 2 3 1" and three v
    // lines serve a face of whatever length.
    for (int k = 0; k < corners; ++k) f += " " + std::to_string(1 + k % 3);
    return f + "\n";
}

// Lines of the triangle "f 1 2 3" and faces of the most corners, n triangles in all.
std::string trianglesOf(size_t n) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string wide = faceOf(kMaxFaceCorners);
    // A face of c corners fans into c - 2 triangles, 1022 for 1024 corners. The limit 262144
    // becomes 256 wide faces (261632 triangles) and 512 single ones. Testing n before subtracting
    // keeps the unsigned count from wrapping.
    for (; n >= kMaxFaceCorners - 2; n -= kMaxFaceCorners - 2) text += wide;
    for (; n > 0; --n) text += "f 1 2 3\n";
    return text;
}

std::string materialsOf(size_t n) {
    std::string text;
    for (size_t k = 0; k < n; ++k) text += "newmtl m" + std::to_string(k) + "\n";
    return text;
}

TEST(MeshBounds, ObjFilesPastALimitAreRefusedWithTheReason) {
    const std::string corners = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // Cases come in pairs, the largest file accepted and the smallest refused, so a limit off by
    // one in either direction fails.
    const struct {
        const char* what;
        std::string obj, mtl;
        const char* refusal;  // null: read
    } cases[] = {
        {"a face of the most corners", corners + faceOf(kMaxFaceCorners), "", nullptr},
        {"a face of one corner more", corners + faceOf(kMaxFaceCorners + 1), "", "a face of more than 1024 corners"},
        {"the most triangles", trianglesOf(kMaxMeshTriangles), "", nullptr},
        {"one triangle more", trianglesOf(kMaxMeshTriangles + 1), "", "more than 262144 triangles"},
        // The default group counts as one.
        {"the most materials", "mtllib a.mtl\n", materialsOf(kMaxMeshMaterials - 1), nullptr},
        {"one material more", "mtllib a.mtl\n", materialsOf(kMaxMeshMaterials), "more than 65536 materials"},
    };
    for (const auto& c : cases) {
        MeshDescription d;
        EXPECT_EQ(meshtest::readObjText(c.obj, d, c.mtl), c.refusal == nullptr) << c.what;
        EXPECT_EQ(d.refusal, c.refusal ? c.refusal : "") << c.what;
    }
}

// Groups naming the one face over and over, n triangles in all.
meshwriter::TdsFile groupsOf(size_t n) {
    meshwriter::TdsFile f = meshwriter::sampleTds("paint");
    meshwriter::TdsObject& o = f.objects[0];
    o.groups.clear();
    // A 3DS group counts its faces in 16 bits, so the total is split: 262144 gives four groups of
    // 60000 and one of 22144. The step takes the same minimum as the body, which ends the loop at
    // exactly zero. Number 1 is the second of the sample's two faces.
    for (; n > 0; n -= std::min<size_t>(n, 60000))
        o.groups.push_back({"paint", std::vector<uint16_t>(std::min<size_t>(n, 60000), 1)});
    return f;
}

TEST(MeshBounds, ThreeDsFilesPastALimitAreRefusedWithTheReason) {
    meshwriter::TdsFile most = meshwriter::sampleTds("m0");
    most.materials.resize(kMaxMeshMaterials);
    for (uint32_t k = 1; k < kMaxMeshMaterials; ++k) most.materials[k].name = "m" + std::to_string(k);
    meshwriter::TdsFile more = most;
    // The extra material repeats the last name and is refused all the same, so the limit counts
    // materials and not distinct names.
    more.materials.push_back(more.materials.back());
    const struct {
        const char* what;
        meshwriter::TdsFile file;
        const char* refusal;
    } cases[] = {
        {"the most triangles", groupsOf(kMaxMeshTriangles), nullptr},
        {"one triangle more", groupsOf(kMaxMeshTriangles + 1), "more than 262144 triangles"},
        {"the most materials", most, nullptr},
        {"one material more", more, "more than 65536 materials"},
    };
    for (const auto& c : cases) {
        MeshDescription d;
        EXPECT_EQ(meshtest::read3dsBytes(meshwriter::write3ds(c.file), d), c.refusal == nullptr) << c.what;
        EXPECT_EQ(d.refusal, c.refusal ? c.refusal : "") << c.what;
    }
}

// Among thousands of materials, with names given twice: the first of a name.
TEST(MeshBounds, ThreeDsGroupsFindTheFirstMaterialOfTheirName) {
    const meshwriter::CostlyMesh m = meshwriter::manyFaceGroups(3000, 3000);
    meshwriter::TdsFile f;
    MeshDescription d;
    ASSERT_TRUE(meshtest::read3dsBytes(m.entries[0].data, d));
    const auto& groups = d.objects.at(0).groups;
    ASSERT_EQ(groups.size(), 3000u);
    // Groups name the materials in reverse: group 0 expects 2999, group 997 expects 2002. The
    // stride samples groups 0, 997, 1994 and 2991.
    for (size_t g = 0; g < groups.size(); g += 997) EXPECT_EQ(groups[g].material, 2999 - g);

    f = meshwriter::sampleTds("twice");
    f.materials.push_back(f.materials[0]);
    // The list becomes other, twice, twice, so the expected index 1 tells the first match apart
    // from the first material and from the last match.
    f.materials.insert(f.materials.begin(), f.materials[0]);
    f.materials[0].name = "other";
    ASSERT_TRUE(meshtest::read3dsBytes(meshwriter::write3ds(f), d));
    EXPECT_EQ(d.objects.at(0).groups.at(0).material, 1u);
}

class MeshPictures : public test::GLFixture {};

// Every material names the one picture, several times and in every map it
// has; one more names a picture that is missing.
TEST_F(MeshPictures, EachIsDecodedOnceAndSharedByTheMaterials) {
    meshwriter::CostlyMesh obj = meshwriter::sharedPictureObj(5, 3, 4);
    // No mesh carries material x, or its null texture would be a second entry in the set below;
    // its missing picture must still be asked for just once.
    obj.entries[1].data.insert(obj.entries[1].data.end(), {'n', 'e', 'w', 'm', 't', 'l', ' ', 'x', '\n'});
    for (const char* line : {"map_Kd lost.tga\n", "map_Kd lost.tga\n"})
        obj.entries[1].data.insert(obj.entries[1].data.end(), line, line + std::strlen(line));
    const meshwriter::CostlyMesh tds = meshwriter::sharedPicture3ds(5, 4);
    // The cast gives both list elements the one pointer type that auto needs, as tds is const and
    // obj is not.
    for (const meshwriter::CostlyMesh* m : {static_cast<const meshwriter::CostlyMesh*>(&obj), &tds}) {
        meshtest::Archive archive(m->entries);
        MeshDescription d;
        if (m == &obj)
            ASSERT_TRUE(meshtest::readObjText(textOf(m->entries[0]), d, textOf(m->entries[1])));
        else
            ASSERT_TRUE(meshtest::read3dsBytes(m->entries[0].data, d));
        for (int kind : {0, 1, 2}) {
            std::vector<std::string> asked;
            GroupPtr group(buildMeshes(d, kind, [&](const char* name) {
                asked.push_back(name);
                return archive.zip().loadImage(name);
            }));
            ASSERT_TRUE(group);
            // For the OBJ the two requests are the shared picture and the missing one, so a failed
            // load is remembered too.
            EXPECT_EQ(asked.size(), m == &obj ? 2u : 1u) << m->name << " " << kind;
            std::set<GLTexture*> textures;
            for (GLBasicMesh* mesh : meshtest::meshesOf(*group)) {
                // A null base texture goes in as well, so a mesh that lost its picture changes the
                // set; the other maps depend on the kind and are skipped when null.
                textures.insert(mesh->material->texture);
                if (auto* rich = dynamic_cast<GLMaterial*>(mesh->material)) {
                    if (rich->secondTexture) textures.insert(rich->secondTexture);
                    if (rich->environmentTexture) textures.insert(rich->environmentTexture);
                }
            }
            EXPECT_EQ(meshtest::meshesOf(*group).size(), 5u) << m->name;
            ASSERT_EQ(textures.size(), 1u) << m->name << " " << kind;
            EXPECT_NE(*textures.begin(), nullptr);
        }
    }
}

TEST_F(MeshPictures, ARefusedFileIsNamedOnStandardError) {
    meshtest::Archive archive(meshwriter::longFace(kMaxFaceCorners + 1).entries);
    testing::internal::CaptureStderr();
    GroupPtr group(loadMesh(archive.zip(), "m.obj", 0));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(group);
    EXPECT_NE(said.find("mesh m.obj refused: a face of more than 1024 corners"), std::string::npos) << said;
}

}  // namespace
