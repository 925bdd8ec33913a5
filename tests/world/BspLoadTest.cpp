// Loading levels of both layouts: what each record becomes, the entity lists,
// patches, textures, lightmaps, the light grid, visibility, and the refusal
// of files whose lumps, counts or indices do not hold together.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/GLCamera.h"
#include "core/GLRenderer.h"
#include "core/GLTexture.h"
#include "tests/world/BspFixture.h"
#include "tools/fixtures/ImageFixtures.h"
#include "world/GLBspBezierPatch.h"

using namespace level;
using test::BspPtr;

namespace {

// The name alone picks the layout: levelEntries writes lumps when it finds ".bsp" in it, and
// otherwise the compact form with its lightmaps as separate pictures. Tests that loop over both
// names therefore go through both writers.
const char* const kBsp = "maps/sample.bsp";
const char* const kBsx = "maps/sample.bsx";

// Positions are in world axes, y up, as the builder expects. Fields not set here keep the defaults
// of FaceVertex.
FaceVertex vertexAt(double x, double y, double z, float s = 0, float t = 0) {
    FaceVertex v;
    v.position.set(x, y, z);
    v.s = s, v.t = t;
    return v;
}

// A room with two clusters, one of them hidden from the other, a mesh, a
// curved patch, a flare, a few entities, two lightmaps and a graded light grid.
LevelBuilder& describeSample(LevelBuilder& b) {
    // Lightmaps are numbered in the order they are added. Number 0 is the (100, 50, 0) one that
    // the brightness test reads back, and stone refers to number 1, so swapping these lines
    // changes both.
    b.addLightmap(100, 50, 0);
    b.addLightmap(10, 20, 30);
    Material stone;
    stone.texture = "textures/base/stone";
    stone.lightmap = 1;
    test::addRoom(b, {0, 0, -256}, {512, 128, 0});
    // The pillar runs from floor to ceiling but covers only z -256 to -160, so the two halves of
    // the room stay joined along the south side. Its inside is the solid spot that the visibility
    // test looks up.
    b.addBox({240, 0, -256}, {272, 128, -160}, stone);
    b.addMesh({vertexAt(64, 0, -64), vertexAt(96, 32, -64), vertexAt(128, 0, -64)}, {0, 1, 2}, stone);
    std::vector<FaceVertex> arch;
    // Controls go in row by row, so row r, column c is vertex r * 5 + c. Odd columns are lifted to
    // 64, which makes two arches side by side, and s and t simply carry the column and row
    // numbers.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) arch.push_back(vertexAt(300 + 32 * c, c % 2 ? 64 : 0, -200 + 32 * r, c, r));
    b.addPatch(5, 3, arch, stone);
    Material flare;
    flare.texture = "textures/base/flare";
    flare.contents = 0;
    b.addBillboard({256, 100, -32}, flare);
    b.addEntity("info_player_start", {32, 40, -32});
    b.addEntity("info_player_start", {480, 40, -224});
    b.addEntity("item_health", {100, 16, -100});
    b.addEntity("weapon_machinegun", {400, 16, -50});
    // The two boxes stop at the pillar's faces, x 240 and x 272, so points inside the pillar
    // belong to neither cluster.
    const int west = b.addCluster({0, 0, -256}, {240, 128, 0});
    const int east = b.addCluster({272, 0, -256}, {512, 128, 0});
    // This hides east from west only. The other direction stays visible, which lets the tests
    // catch a lookup that swaps viewer and target.
    b.setVisible(west, east, false);
    // Each channel depends on one axis and has a single step near the middle of the room, so a
    // lookup that mixes up axes or runs one backwards returns a wrong colour in a channel that
    // tells which.
    b.setLightGrid([](const Vec3& centre) {
        LightCell cell;
        cell.ambient[0] = centre.x < 256 ? 40 : 90;
        cell.ambient[1] = centre.y < 64 ? 20 : 70;
        cell.ambient[2] = centre.z < -128 ? 30 : 60;
        return cell;
    });
    return b;
}

// The level is built anew on each call, so a test may spoil the result without touching what
// another test sees.
LevelFile sampleFile() {
    LevelBuilder b;
    LevelFile file;
    EXPECT_TRUE(describeSample(b).build(file)) << b.error();
    return file;
}

// Gives the first face of the type, or -1 when there is none. The result also serves as an index
// into the loaded level's faces, because the loader keeps the file's order.
int faceOfType(const LevelFile& file, int32_t type) {
    for (size_t i = 0; i < file.faces.size(); ++i)
        if (file.faces[i].type == type) return int(i);
    return -1;
}

// Records are compared as raw bytes, so floats must match bit for bit: 0 and -0 would count as
// different. Empty arrays are equal without calling memcmp, whose pointers must be valid even for
// a length of zero.
template <typename T>
bool sameRecords(const GLBspArray<T>& a, const GLBspArray<T>& b) {
    return a.count == b.count && (a.count == 0 || std::memcmp(a.data, b.data, sizeof(T) * size_t(a.count)) == 0);
}

// Order matters: the same positions listed in another order are not equal.
bool sameList(const DSStaticArray<M3tVectorf>& a, const DSStaticArray<M3tVectorf>& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
}

// The width and height must be those of the texture's top level, as glGetTexImage writes the whole
// picture whatever the size of the buffer.
std::vector<uint8_t> texturePixels(GLTexture* texture, int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    texture->bind();
    // With the default pack alignment of 4, rows whose length is not a multiple of four bytes
    // would be padded, and the data would run past the end of this tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

class BspLoad : public test::BspTest {};

TEST_F(BspLoad, BothLayoutsGiveTheSameLevel) {
    // One description goes through both writers and both reading paths, so any difference below
    // comes from the layouts. The brightness is not 1, so a path that forgot to brighten the light
    // grid would show up in the gridCells comparison.
    const LevelFile file = sampleFile();
    BspPtr lump = load(file, kBsp, 2.5f);
    ASSERT_TRUE(lump) << failure;
    BspPtr compact = load(file, kBsx, 2.5f);
    ASSERT_TRUE(compact) << failure;

    EXPECT_TRUE(sameRecords(lump->vertices, compact->vertices));
    EXPECT_TRUE(sameRecords(lump->indices, compact->indices));
    EXPECT_TRUE(sameRecords(lump->nodes, compact->nodes));
    EXPECT_TRUE(sameRecords(lump->leaves, compact->leaves));
    EXPECT_TRUE(sameRecords(lump->planes, compact->planes));
    EXPECT_TRUE(sameRecords(lump->brushes, compact->brushes));
    EXPECT_TRUE(sameRecords(lump->brushSides, compact->brushSides));
    EXPECT_TRUE(sameRecords(lump->leafFaces, compact->leafFaces));
    EXPECT_TRUE(sameRecords(lump->leafBrushes, compact->leafBrushes));
    EXPECT_TRUE(sameRecords(lump->gridCells, compact->gridCells));
    EXPECT_EQ(std::memcmp(&lump->gridBounds, &compact->gridBounds, sizeof(GLBspModel)), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(lump->gridCount[k], compact->gridCount[k]);
        EXPECT_EQ(lump->gridScale[k], compact->gridScale[k]);
    }
    // These are assertions because the memcmp below reads both blocks at the length computed from
    // the first level's sizes.
    ASSERT_TRUE(lump->visBits && compact->visBits);
    ASSERT_EQ(lump->visVectorCount, compact->visVectorCount);
    ASSERT_EQ(lump->visVectorSize, compact->visVectorSize);
    EXPECT_EQ(std::memcmp(lump->visBits, compact->visBits, size_t(lump->visVectorCount * lump->visVectorSize)), 0);

    ASSERT_EQ(lump->faces.count, int(file.faces.size()));
    ASSERT_EQ(compact->faces.count, lump->faces.count);
    // Faces are objects of several classes, so they cannot be compared as bytes like the records
    // above. The common fields come first, then those of the class the face turns out to have. No
    // slot may be empty, as the sample holds only known face types.
    for (int i = 0; i < lump->faces.count; ++i) {
        GLBspFace* a = lump->faces.at(i);
        GLBspFace* b = compact->faces.at(i);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->type, b->type);
        EXPECT_EQ(a->texture, b->texture);
        EXPECT_EQ(a->lightmap, b->lightmap);
        if (auto* p = dynamic_cast<GLBspPatch*>(a)) {
            auto* q = dynamic_cast<GLBspPatch*>(b);
            ASSERT_TRUE(q && p->pieceCount == q->pieceCount);
            // A piece at level 8 has 9 by 9 vertices of 7 floats each, 567 floats in all. Equal
            // vertices mean that both the controls and the tessellation agree.
            for (int k = 0; k < p->pieceCount; ++k)
                EXPECT_EQ(std::memcmp(p->pieces[k].vertices, q->pieces[k].vertices, 81 * 7 * sizeof(float)), 0);
        } else if (auto* m = dynamic_cast<GLBspPolygon*>(a)) {
            auto* n = dynamic_cast<GLBspPolygon*>(b);
            ASSERT_TRUE(n);
            EXPECT_EQ(m->firstVertex, n->firstVertex);
            EXPECT_EQ(m->vertexCount, n->vertexCount);
            EXPECT_EQ(m->firstIndex, n->firstIndex);
            EXPECT_EQ(m->indexCount, n->indexCount);
        }
    }
    EXPECT_EQ(lump->textures.count, int(file.textures.size()));
    EXPECT_EQ(compact->textures.count, lump->textures.count);
    // Comparing word 0 is enough here, since the sample has only a handful of textures.
    EXPECT_EQ(lump->solidTextures.words[0], compact->solidTextures.words[0]);
    ASSERT_EQ(lump->lightmaps.count, 2);
    ASSERT_EQ(compact->lightmaps.count, 2);
    // The counts do not show that the pictures were found: a lightmap without a picture keeps its
    // slot and leaves it null.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(lump->lightmaps.at(i) && compact->lightmaps.at(i));

    EXPECT_TRUE(sameList(lump->playerStarts, compact->playerStarts));
    EXPECT_TRUE(sameList(lump->healthItems, compact->healthItems));
    EXPECT_TRUE(sameList(lump->machineGuns, compact->machineGuns));
    EXPECT_EQ(lump->playerStarts.count, 2);
    // One word for each whole 32 faces plus one more: 31 faces take one word and 32 take two.
    EXPECT_EQ(lump->drawnFaces.wordCount, uint32_t(lump->faces.count / 32 + 1));
    ASSERT_EQ(lump->leafOrder.count, lump->leaves.count);
    // Right after loading, entry i holds i + 1, so the last entry equals the leaf count and names
    // no leaf.
    for (int i = 0; i < lump->leaves.count; ++i) EXPECT_EQ(lump->leafOrder[i], i + 1);
}

// The builder takes world axes (y up) and the file holds z up: the loader
// turns (x, y, z) of the file into (x, z, -y).
TEST_F(BspLoad, FileAxesBecomeWorldAxes) {
    LevelBuilder b;
    // The room lies at negative world z, so its file y values are positive and a missing sign
    // change cannot go unnoticed.
    test::addRoom(b, {0, 0, -128}, {128, 64, 0});
    b.addMesh({vertexAt(10, 20, -30, 0.25f, 0.75f), vertexAt(40, 20, -30), vertexAt(10, 50, -30)}, {0, 1, 2},
              Material{});
    LevelFile file = build(b);
    const int mesh = faceOfType(file, kFaceMesh);
    ASSERT_GE(mesh, 0);
    // The stored record is checked before any loading. If the builder and the loader turned the
    // axes wrongly in matching ways, the round trip alone would still look right.
    const VertexRecord& stored = file.vertices[size_t(file.faces[size_t(mesh)].firstVertex)];
    ASSERT_EQ(stored.position[1], 30.0f);  // file y is minus world z
    ASSERT_EQ(stored.position[2], 20.0f);

    for (const char* name : {kBsp, kBsx}) {
        SCOPED_TRACE(name);
        BspPtr level = load(file, name);
        ASSERT_TRUE(level) << failure;
        const GLBspVertex& v = level->vertices[file.faces[size_t(mesh)].firstVertex];
        EXPECT_EQ(v.position[0], 10.0f);
        EXPECT_EQ(v.position[1], 20.0f);
        EXPECT_EQ(v.position[2], -30.0f);
        EXPECT_EQ(v.texCoord[0], 0.25f);
        EXPECT_EQ(v.texCoord[1], 0.75f);
        // Normals turn like points, but dist stays as it is: a rotation about the origin does not
        // change a plane's distance from it.
        for (size_t i = 0; i < file.planes.size(); ++i) {
            const GLBspPlane& p = level->planes[int(i)];
            EXPECT_EQ(p.normal.x, file.planes[i].normal[0]);
            EXPECT_EQ(p.normal.y, file.planes[i].normal[2]);
            EXPECT_EQ(p.normal.z, -file.planes[i].normal[1]);
            EXPECT_EQ(p.dist, file.planes[i].dist);
        }
        // Each bound is turned on its own and the two are not swapped afterwards. File y from 0 to
        // 128 becomes mins z 0 and maxs z -128, so code that tests a point against leaf bounds has
        // to treat z the other way round.
        for (size_t i = 0; i < file.leaves.size(); ++i) {
            const GLBspLeaf& l = level->leaves[int(i)];
            const LeafRecord& r = file.leaves[i];
            EXPECT_EQ(l.mins[1], r.mins[2]);
            EXPECT_EQ(l.mins[2], -r.mins[1]);
            EXPECT_EQ(l.maxs[2], -r.maxs[1]);
            // A real leaf keeps mins z above maxs z in world form.
            if (r.maxs[1] > r.mins[1]) {
                EXPECT_GT(l.mins[2], l.maxs[2]);
            }
        }
    }
}

// Each case appends one block to the entity text and expects a single entry in one list, or none
// anywhere. The cases pin down how keys pair with values, how whole names must match, and what
// happens to broken blocks.
TEST_F(BspLoad, EntityBlocksFillTheirLists) {
    struct Case {
        const char* text;
        // An index into the lists array in the loop below. The numbers not named here are 2
        // regeneration, 3 armour, 4 bullets and 5 grenades.
        int list;  // 0 player starts, 1 health, 6 machine guns; -1 none
        M3tVectorf position;
    };
    // Coordinates lose their fraction towards zero before the axes turn: "1.9 -2.5 3.7" becomes 1,
    // -2, 3 and then (1, 3, 2). An origin with fewer than three numbers gives no entry, while a
    // block that lacks only its closing brace still counts.
    const Case cases[] = {
        {"{\n\"classname\" \"info_player_start\"\n\"origin\" \"10 20 30\"\n}", 0, {10, 30, -20}},
        {"{ \"origin\" \"-5 7 0\" \"classname\" \"item_health\" }", 1, {-5, 0, -7}},
        {"{\"classname\" \"weapon_machinegun\" \"origin\" \"1.9 -2.5 3.7\"}", 6, {1, 3, 2}},
        // The class is the value of the "classname" key, not any listed name in the block.
        {"{\"classname\" \"item_health\" \"target\" \"info_player_start\" \"origin\" \"1 2 3\"}", 1, {1, 3, -2}},
        {"{\"classname\" \"target_give\" \"target\" \"ammo_bullets\" \"origin\" \"1 2 3\"}", -1, {}},
        {"{\"targetname\" \"classname\" \"classname\" \"item_regen\" \"origin\" \"1 2 3\"}", 2, {1, 3, -2}},
        {"{\"classname\" \"item_healthy\" \"origin\" \"1 2 3\"}", -1, {}},
        {"{\"classname\" \"info_player_deathmatch\" \"origin\" \"1 2 3\"}", -1, {}},
        {"{\"classname\" \"info_player_start\"}", -1, {}},
        {"{\"classname\" \"info_player_start\" \"origin\" \"1 2\"}", -1, {}},
        {"{\"classname\" \"info_player_start\" \"origin\"", -1, {}},
        // Unquoted class names are not classes; runs of braces end one block.
        {"{classname info_player_start \"origin\" \"1 2 3\"}}}", -1, {}},
        {"}}}{\"classname\" \"item_health\" \"origin\" \"4 5 6\"", 1, {4, 6, -5}},
    };
    LevelBuilder b;
    test::addRoom(b, {0, 0, -128}, {128, 64, 0});
    LevelFile file = build(b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A worldspawn block comes first, so each case is read after another block has ended. That
        // also shows stray closing braces in front of a block do not swallow it.
        file.entities = std::string("{\"classname\" \"worldspawn\"}") + c.text;
        BspPtr level = load(file, kBsp);
        ASSERT_TRUE(level) << failure;
        // The order here must match the numbers in Case::list.
        const DSStaticArray<M3tVectorf>* lists[] = {&level->playerStarts, &level->healthItems, &level->regenItems,
                                                    &level->armorItems,   &level->bulletAmmo,  &level->grenadeAmmo,
                                                    &level->machineGuns};
        // All seven lists are checked, so an entity that lands in the right list and also in a
        // wrong one fails too.
        for (int k = 0; k < 7; ++k) {
            ASSERT_EQ(lists[k]->count, k == c.list ? 1 : 0) << "list " << k;
            if (k != c.list) continue;
            const M3tVectorf& p = (*lists[k])[0];
            EXPECT_EQ(p.x, c.position.x);
            EXPECT_EQ(p.y, c.position.y);
            EXPECT_EQ(p.z, c.position.z);
        }
    }
}

TEST(BspPatch, PieceInterpolatesItsControls) {
    // The flag is global and decides whether a piece builds its per-row arrays. Its value is kept
    // here and put back at the end, so that later tests start from the same state.
    const uint8_t multiDraw = gHasMultiDrawArrays;
    for (uint8_t flag : {uint8_t(0), uint8_t(1)}) {
        gHasMultiDrawArrays = flag;
        GLBspBezierPatch piece;
        // Without the extra 100 on the middle control the values would rise evenly, and plain
        // linear blending would give the same surface as the curve. With it, the middle control's
        // weight shows in the result.
        for (int k = 0; k < 9; ++k)
            for (int f = 0; f < 7; ++f) piece.controls[k][f] = float(k * 10 + f) + (k == 4 ? 100.0f : 0.0f);
        ASSERT_TRUE(piece.tessellate(8));
        const float* v = piece.vertices;
        // Vertex (i, j) of the 9 by 9 grid starts at float (i * 9 + j) * 7. Note that i steps
        // across the control columns and j along the control rows, so the grid is transposed
        // against the controls.
        auto at = [&](int i, int j, int f) { return v[(i * 9 + j) * 7 + f]; };
        for (int f = 0; f < 7; ++f) {
            // Grid row 0 runs along controls 0, 3, 6; row 8 along 2, 5, 8.
            EXPECT_EQ(at(0, 0, f), piece.controls[0][f]);
            EXPECT_EQ(at(0, 8, f), piece.controls[6][f]);
            EXPECT_EQ(at(8, 0, f), piece.controls[2][f]);
            EXPECT_EQ(at(8, 8, f), piece.controls[8][f]);
            float centre = 0;
            // Halfway along a quadratic curve the three controls weigh 1/4, 1/2 and 1/4.
            // Multiplied over both directions, that gives these weights over 16. For field 0 the
            // even part averages to 40 and the middle control adds 4 * 100 / 16 = 25, so the
            // centre is 65.
            const float weights[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
            for (int k = 0; k < 9; ++k) centre += weights[k] * piece.controls[k][f] / 16;
            EXPECT_FLOAT_EQ(at(4, 4, f), centre);
            // On an edge only that edge's three controls count. For field 0 this is (0 + 2 * 30 +
            // 60) / 4 = 30. Neighbouring pieces that share these controls therefore meet without a
            // gap.
            EXPECT_FLOAT_EQ(at(0, 4, f), (piece.controls[0][f] + 2 * piece.controls[3][f] + piece.controls[6][f]) / 4);
        }
        // Eight strips of 18: each pairs a vertex of the next row with one of this row.
        for (int row = 0; row < 8; ++row)
            for (int j = 0; j <= 8; ++j) {
                // The first strip reads 9, 0, 10, 1 and so on up to 17, 8. The order within each
                // pair sets the winding of the triangles, so swapping the two would turn the
                // surface inside out.
                EXPECT_EQ(piece.indices[(row * 9 + j) * 2], uint32_t((row + 1) * 9 + j));
                EXPECT_EQ(piece.indices[(row * 9 + j) * 2 + 1], uint32_t(row * 9 + j));
            }
        if (flag) {
            ASSERT_TRUE(piece.rowCounts && piece.rowIndices);
            for (int row = 0; row < 8; ++row) {
                EXPECT_EQ(piece.rowCounts[row], 18);
                // The row pointers lead into the piece's own index array and are not copies, so
                // they are valid only as long as that array stays where it is.
                EXPECT_EQ(piece.rowIndices[row], piece.indices + row * 18);
            }
        } else {
            EXPECT_FALSE(piece.rowCounts || piece.rowIndices);
        }
    }
    gHasMultiDrawArrays = multiDraw;
}

TEST_F(BspLoad, PatchFacesSplitIntoPiecesSharingEdges) {
    LevelFile file = sampleFile();
    const int patchFace = faceOfType(file, kFacePatch);
    ASSERT_GE(patchFace, 0);
    BspPtr level = load(file, kBsp);
    ASSERT_TRUE(level) << failure;
    auto* patch = dynamic_cast<GLBspPatch*>(level->faces.at(patchFace));
    ASSERT_TRUE(patch);
    // Width 5 and height 3: two pieces side by side; the second starts at control column 2.
    ASSERT_EQ(patch->pieceCount, 2);
    const FaceRecord& r = file.faces[size_t(patchFace)];
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) {
            // Patch vertices are stored in rows of the full width, 5, while a piece keeps its nine
            // controls in rows of 3. Column 2 goes to both pieces, which makes their common edge
            // identical.
            const GLBspVertex& v0 = level->vertices[r.firstVertex + row * 5 + c];
            const GLBspVertex& v1 = level->vertices[r.firstVertex + row * 5 + 2 + c];
            // 28 bytes are the seven floats that tessellation blends, taken from the start of the
            // vertex.
            EXPECT_EQ(std::memcmp(patch->pieces[0].controls[3 * row + c], &v0, 28), 0);
            EXPECT_EQ(std::memcmp(patch->pieces[1].controls[3 * row + c], &v1, 28), 0);
        }
    // Level 8 means eight steps in each direction, hence the 9 by 9 vertices.
    EXPECT_EQ(patch->pieces[0].level, 8);

    // Sizes below 3 make no pieces; the face is still there.
    file.faces[size_t(patchFace)].patchSize[0] = 2;
    level = load(file, kBsp);
    ASSERT_TRUE(level) << failure;
    patch = dynamic_cast<GLBspPatch*>(level->faces.at(patchFace));
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->pieceCount, 0);
}

TEST_F(BspLoad, FacesOfUnknownTypesLeaveEmptySlots) {
    LevelFile file = sampleFile();
    // An unknown type does not fail the load. Its slot stays null so that later faces keep their
    // numbers, which the leaf face lists refer to. Code that walks the faces must therefore expect
    // null.
    file.faces[0].type = 7;
    BspPtr level = load(file, kBsp);
    ASSERT_TRUE(level) << failure;
    EXPECT_EQ(level->faces.at(0), nullptr);
    const int billboard = faceOfType(file, kFaceBillboard);
    ASSERT_NE(level->faces.at(billboard), nullptr);
    EXPECT_EQ(level->faces.at(billboard)->type, GLBspFace::BILLBOARD);
    EXPECT_NE(dynamic_cast<GLBspMesh*>(level->faces.at(faceOfType(file, kFaceMesh))), nullptr);
}

// When the largest channel passes 255, all three shrink by the same ratio, which keeps the hue
// where clamping each channel would shift it.
TEST(BspBrighten, ChannelsScaleTogetherUnderTheCeiling) {
    struct Case {
        uint8_t in[3];
        float factor;
        uint8_t out[3];
    };
    // Take (200, 100, 50) at 2.5: it becomes (500, 250, 125), then each is multiplied by 255 / 500
    // to give 255, 127.5 and 63.75, and the fractions are dropped. Black stays black.
    const Case cases[] = {
        {{100, 50, 0}, 2.5f, {250, 125, 0}},      {{200, 100, 50}, 2.5f, {255, 127, 63}},
        {{255, 255, 255}, 4.0f, {255, 255, 255}}, {{0, 0, 0}, 2.5f, {0, 0, 0}},
        {{20, 40, 80}, 2.0f, {40, 80, 160}},
    };
    for (const Case& c : cases) {
        // brightenPixel works in place, so the case's input is copied and stays available for the
        // messages.
        uint8_t rgb[3] = {c.in[0], c.in[1], c.in[2]};
        brightenPixel(rgb, c.factor);
        EXPECT_EQ(rgb[0], c.out[0]) << int(c.in[0]) << " x " << c.factor;
        EXPECT_EQ(rgb[1], c.out[1]) << int(c.in[1]) << " x " << c.factor;
        EXPECT_EQ(rgb[2], c.out[2]) << int(c.in[2]) << " x " << c.factor;
    }
}

TEST_F(BspLoad, GridCountsFollowTheBounds) {
    struct Case {
        float mins[3], maxs[3];  // file axes
        int32_t count[3];        // x, up, y; 0: refused
    };
    // The counts fit floor(max / size) - ceil(min / size) + 1, with cells 64 wide and 128 high.
    // For x from -64 to 256 that is 4 - (-1) + 1 = 6, and for height -32 to 200 it is 1 - 0 + 1 =
    // 2. Bounds from 10 to 20 give 0 - 1 + 1 = 0, so that grid is refused.
    const Case cases[] = {
        {{-64, -128, -32}, {256, 64, 200}, {6, 2, 4}},
        {{0, 0, 0}, {64, 64, 128}, {2, 2, 2}},
        {{-1000, -1000, -500}, {1000, 1000, 500}, {31, 7, 31}},
        {{10, 10, 10}, {20, 20, 20}, {0, 0, 0}},  // no whole cell
        {{0, 0, 0}, {-64, 64, 128}, {0, 0, 0}},   // upside down
        {{0, 0, 0}, {1e9f, 64, 128}, {0, 0, 0}},  // absurdly many cells
        {{0, 0, NAN}, {64, 64, 128}, {0, 0, 0}},
    };
    LevelFile file = sampleFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mins[0] << " " << c.maxs[0]);
        // Model 0 is the world, and its bounds alone set the grid. The light volumes stay those of
        // the sample, so their number need not match the new grid, and the loader accepts that.
        std::copy(c.mins, c.mins + 3, file.models[0].mins);
        std::copy(c.maxs, c.maxs + 3, file.models[0].maxs);
        BspPtr level = load(file, kBsp);
        if (c.count[0] == 0) {
            EXPECT_FALSE(level);
            EXPECT_NE(failure.find("light"), std::string::npos) << failure;
            continue;
        }
        ASSERT_TRUE(level) << failure;
        // Grid counts run x, up, y in file terms, while the bounds are stored x, y, z, so the last
        // two axes swap.
        const int axis[3] = {0, 2, 1};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(level->gridCount[k], c.count[k]) << k;
            // The scale is cells per unit over the whole extent: the first case has 6 cells over
            // 320 units, 0.01875. It is not simply one over the cell size.
            EXPECT_FLOAT_EQ(level->gridScale[k], c.count[k] / (c.maxs[axis[k]] - c.mins[axis[k]])) << k;
        }
    }
}

// The builder grades the cells by the world position of their centres: red
// by x, green by height, blue by z. Lookups outside the bounds clamp to the edge.
TEST_F(BspLoad, LightCellsAreFoundByWorldPosition) {
    const LevelFile file = sampleFile();
    BspPtr level = load(file, kBsp, 2.0f);
    ASSERT_TRUE(level) << failure;
    ASSERT_EQ(level->gridCells.count, level->gridCount[0] * level->gridCount[1] * level->gridCount[2]);
    struct Case {
        float x, y, z;
        uint8_t ambient[3];  // brightened twice
    };
    // The point (100, 30, -200) lies below all three steps, so its cell is (40, 20, 30), doubled
    // to (80, 40, 60). Far points take the nearest edge cell on each axis separately. NaN ends up
    // in cell 0, which has the lowest x and height but the highest world z, hence blue 120.
    const Case cases[] = {
        {100, 30, -200, {80, 40, 60}},     {400, 30, -200, {180, 40, 60}},  {100, 100, -200, {80, 140, 60}},
        {100, 30, -50, {80, 40, 120}},     {-5000, 30, -50, {80, 40, 120}}, {5000, 5000, 5000, {180, 140, 120}},
        {100, -5000, -5000, {80, 40, 60}}, {NAN, NAN, NAN, {80, 40, 120}},
    };
    for (const Case& c : cases) {
        const GLBspLightCell& cell = level->lookupLightCell(c.x, c.y, c.z);
        EXPECT_EQ(cell.ambient[0], c.ambient[0]) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(cell.ambient[1], c.ambient[1]) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(cell.ambient[2], c.ambient[2]) << c.x << " " << c.y << " " << c.z;
    }
}

// Real levels may hold fewer light volumes than their grid, or none.
TEST_F(BspLoad, MissingLightVolumesGiveANeutralCell) {
    LevelFile file = sampleFile();
    const size_t all = file.lightVolumes.size();
    // Half the volumes leaves the start of the grid filled and the end missing. None at all makes
    // every lookup fall back to the neutral cell.
    for (size_t keep : {all / 2, size_t(0)}) {
        file.lightVolumes.resize(keep);
        BspPtr level = load(file, kBsp);
        ASSERT_TRUE(level) << failure;
        const GLBspLightCell& top = level->lookupLightCell(5000, 5000, 5000);  // the last cell
        // Brightness is 1 in this load, so the neutral grey shows as plain 128.
        EXPECT_EQ(top.ambient[0], 128);
        EXPECT_EQ(top.directed[0], 128);
        if (keep) {
            // Cell 0 is found at the largest world z because file y runs the other way. The
            // addresses are compared to show that a cell which is present is returned from the
            // array itself, not replaced by the neutral one.
            EXPECT_EQ(&level->lookupLightCell(-5000, -5000, 5000), &level->gridCells[0]);
        }
    }
}

TEST_F(BspLoad, TexturesAreTheFirstPictureFoundByExtension) {
    struct Texture {
        const char* name;
        int32_t contents;
        bool solid, found, translucent;
    };
    // a: JPEG; b: TGA before PNG; c: a broken JPEG hides its TGA; d: PNG with
    // alpha; e: nothing; the contents decide what collides.
    const Texture textures[] = {
        {"textures/t/a", kContentsSolid, true, true, false}, {"textures/t/b", kContentsPlayerClip, true, true, false},
        {"textures/t/c", 0x2000000, true, false, false},     {"textures/t/d", kContentsWater, false, true, true},
        {"textures/t/e", 0x2, true, false, false},
    };
    LevelFile file = sampleFile();
    file.textures.clear();
    for (const Texture& t : textures) {
        TextureRecord r;
        // strncpy fills the rest of the field with zeros, so these short names are terminated,
        // which the loader insists on.
        std::strncpy(r.name, t.name, sizeof r.name - 1);
        r.contents = t.contents;
        file.textures.push_back(r);
    }
    // The texture list was replaced, so indices made for the old one are set to entries the new
    // list has. An index out of range would refuse the whole level.
    for (auto& brush : file.brushes) brush.texture = 0;
    for (auto& face : file.faces) face.texture = 1;
    std::vector<uint8_t> rgba = fixtures::testPattern(4, 4, 4);
    // Every fourth byte is alpha. A value below 255 is what should mark this texture translucent,
    // while the pictures without an alpha channel stay opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 100;
    // The PNG of b stands before its TGA in the archive, yet the TGA must win, so the order of
    // extensions decides and not the order of entries. Their widths, 2 and 4, tell them apart
    // afterwards.
    const std::vector<fixtures::ZipEntry> pictures = {
        {"textures/t/a.jpg", fixtures::makeJpeg(8, 8, 3, fixtures::testPattern(8, 8, 3)), true},
        {"textures/t/b.png", fixtures::makePng(2, 2, PNG_COLOR_TYPE_RGB, 8, fixtures::testPattern(2, 2, 3)), true},
        {"textures/t/b.tga", fixtures::makeTgaTrueColour(4, 2, 24, fixtures::testPattern(4, 2, 3)), true},
        {"textures/t/c.jpg", fixtures::bytesOf("not a picture"), true},
        {"textures/t/c.tga", fixtures::makeTgaTrueColour(2, 2, 24, fixtures::testPattern(2, 2, 3)), true},
        {"textures/t/d.png", fixtures::makePng(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba), true},
    };
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});  // the broken JPEG's box
    BspPtr level = load(file, kBsp, 1.0f, pictures);
    ASSERT_TRUE(level) << failure;
    ASSERT_EQ(level->textures.count, 5);
    // A missing picture leaves a null texture but does not fail the level, and the solid bit comes
    // from the contents whether or not a picture was found. Surfaces with no picture thus still
    // collide.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(textures[i].name);
        EXPECT_EQ(level->solidTextures.test(i), textures[i].solid);
        EXPECT_EQ(level->textures.at(i) != nullptr, textures[i].found);
        EXPECT_EQ(level->translucentTextures.test(i), textures[i].translucent);
        if (level->textures.at(i)) {
            EXPECT_EQ(level->textures.at(i)->count, 1);
        }
    }
    GLint width = 0;
    level->textures.at(1)->bind();
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4);  // the TGA, not the PNG
}

TEST_F(BspLoad, LightmapsAreBrightenedAsTheirLayoutSays) {
    const LevelFile file = sampleFile();
    struct Case {
        const char* name;
        float brightness;
        uint8_t first[3];  // lightmap 0 was (100, 50, 0)
    };
    // At 2.5 the largest channel reaches 250, below the ceiling, so all channels are plain
    // products and no scaling back hides a wrong factor.
    const Case cases[] = {
        {kBsp, 2.5f, {250, 125, 0}},
        {kBsp, 1.0f, {100, 50, 0}},
        {kBsx, 2.5f, {250, 125, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BspPtr level = load(file, c.name, c.brightness);
        ASSERT_TRUE(level) << failure;
        ASSERT_EQ(level->lightmaps.count, 2);
        const std::vector<uint8_t> pixels = texturePixels(level->lightmaps.at(0), 128, 128);
        EXPECT_EQ(pixels[0], c.first[0]);
        EXPECT_EQ(pixels[1], c.first[1]);
        EXPECT_EQ(pixels[2], c.first[2]);
        // This offset is the red byte of the last pixel, so the check shows that the change
        // reaches the end of the picture and not just its start.
        EXPECT_EQ(pixels[3 * 128 * 128 - 3], c.first[0]);
    }
}

TEST_F(BspLoad, CompactLightmapsAreNamedAfterTheLevel) {
    const LevelFile file = sampleFile();
    // A JPEG under the same name goes before the TGA the writer made.
    std::vector<uint8_t> white(3 * 8 * 8, 255);
    // The JPEG is 8 pixels wide, unlike the written lightmaps, so the width alone tells which
    // picture was used.
    BspPtr level =
        load(file, "maps/sample.bsx", 1.0f, {{"maps/sample0.jpg", fixtures::makeJpeg(8, 8, 3, white), true}});
    ASSERT_TRUE(level) << failure;
    GLint width = 0;
    level->lightmaps.at(0)->bind();
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 8);
    EXPECT_NE(level->lightmaps.at(1), nullptr);

    // Only the first ".bsx" and what follows it are replaced.
    std::vector<fixtures::ZipEntry> entries = test::levelEntries(file, "maps/a.bsx.bsx");
    // levelEntries puts the level first, so entry 1 is the first lightmap picture. The name is cut
    // at the first ".bsx" and gets the number and extension: "maps/a.bsx.bsx" gives "maps/a0.tga".
    ASSERT_EQ(entries[1].name, "maps/a0.tga");
    level = load(entries, "maps/a.bsx.bsx");
    ASSERT_TRUE(level) << failure;
    EXPECT_NE(level->lightmaps.at(0), nullptr);

    // A compact level whose name has no ".bsx" names no lightmap pictures.
    entries = test::levelEntries(file, kBsx);
    // Only the level's entry is renamed, and the pictures stay in the archive under their old
    // names. The count of 2 comes from the level file itself, so the slots exist but stay null and
    // the level still loads.
    entries[0].name = "maps/sample.lvl";
    level = load(entries, "maps/sample.lvl");
    ASSERT_TRUE(level) << failure;
    ASSERT_EQ(level->lightmaps.count, 2);
    EXPECT_EQ(level->lightmaps.at(0), nullptr);
}

TEST_F(BspLoad, NameWithBothExtensionsIsReadAsLumps) {
    // ".bsp" anywhere in the name wins over ".bsx". The levelEntries helper follows the same rule,
    // so writer and loader agree on the layout.
    BspPtr level = load(test::levelEntries(sampleFile(), "maps/x.bsx.bsp"), "maps/x.bsx.bsp");
    ASSERT_TRUE(level) << failure;
    EXPECT_EQ(level->lightmaps.count, 2);
    // An absent entry gives null and a reason, just as a damaged one does, so callers need only
    // one check.
    EXPECT_FALSE(load(test::levelEntries(sampleFile(), kBsp), "maps/absent.bsp"));
    EXPECT_EQ(failure, "the entry cannot be read");
}

TEST_F(BspLoad, VisibilityOfClustersAndPoints) {
    BspPtr level = load(sampleFile(), kBsp);
    ASSERT_TRUE(level) << failure;
    // findLeaf takes a world position and gives a leaf index, and the leaf in turn names its
    // cluster. The cluster numbers are read from the loaded level rather than assumed.
    const int west = level->leaves[level->findLeaf(100, 64, -128)].cluster;
    const int east = level->leaves[level->findLeaf(400, 64, -128)].cluster;
    const int wall = level->findLeaf(256, 64, -200);  // inside the pillar
    ASSERT_GE(west, 0);
    ASSERT_GE(east, 0);
    EXPECT_EQ(level->leaves[wall].cluster, -1);

    EXPECT_FALSE(level->clusterVisible(west, east));
    EXPECT_TRUE(level->clusterVisible(east, west));
    EXPECT_TRUE(level->clusterVisible(west, west));
    // Whatever the table cannot answer counts as visible, on either side: -1, or a number past the
    // rows or past the bits of a row. Drawing too much costs time, while hiding too much would
    // leave holes.
    EXPECT_TRUE(level->clusterVisible(-1, east));                     // a viewer in no cluster
    EXPECT_TRUE(level->clusterVisible(level->visVectorCount, east));  // a viewer past the rows
    EXPECT_TRUE(level->clusterVisible(west, -1));                     // a point in no cluster
    // A row has visVectorSize bytes of eight clusters each, so this is the first cluster number
    // past its end.
    EXPECT_TRUE(level->clusterVisible(west, level->visVectorSize * 8));
    // Leaves follow a stricter rule than clusters: one that belongs to no cluster is not visible
    // from anywhere, even to a viewer outside all clusters. Such a leaf is solid, so there is
    // nothing in it to draw.
    EXPECT_FALSE(level->leafVisible(west, wall));
    EXPECT_FALSE(level->leafVisible(-1, wall));
    EXPECT_TRUE(level->leafVisible(-1, level->findLeaf(400, 64, -128)));

    GLCamera camera;
    // The test reads visibility through the viewer's cluster, so setting this field is enough and
    // the camera needs no position.
    camera.viewerCluster = west;
    EXPECT_FALSE(level->isPointVisible(&camera, 400, 64, -128));
    EXPECT_TRUE(level->isPointVisible(&camera, 100, 64, -128));
    // A point inside the pillar follows the cluster rule, not the leaf rule: being in no cluster
    // makes it visible, although leafVisible says no for the same leaf.
    EXPECT_TRUE(level->isPointVisible(&camera, 256, 64, -200));
    camera.viewerCluster = -1;
    EXPECT_TRUE(level->isPointVisible(&camera, 400, 64, -128));

    LevelBuilder b;
    // omitVisibility must come before build, as it changes what goes into the file.
    describeSample(b).omitVisibility();
    level = load(build(b), kBsp);
    ASSERT_TRUE(level) << failure;
    EXPECT_EQ(level->visBits, nullptr);
    camera.viewerCluster = west;
    // With no table everything is visible, including the very pair that was hidden above.
    EXPECT_TRUE(level->isPointVisible(&camera, 400, 64, -128));
}

// ---- files that do not hold together ---------------------------------------

struct BadFile {
    // Also becomes the test's name, so it must be unique and made of letters, digits and spaces.
    const char* what;
    // Damages the description before it is written, so the same fault reaches both layouts.
    std::function<void(LevelFile&)> spoil;
    const char* failure;  // part of the reason given
};

// Test output finds this function through the type's namespace, so it has to stay beside BadFile.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.what; }

// The mesh index case writes 3 at this face's first index. Mesh indices count from the face's own
// first vertex, and the triangle has vertices 0 to 2, so 3 is the first value out of range even
// though the file holds more vertices.
int firstMeshFace(const LevelFile& f) { return faceOfType(f, kFaceMesh); }

// Node children that are 0 or more name nodes, and negative ones name leaf -child - 1. With 10
// leaves, -11 would be leaf 10, one past the end. INT32_MIN has its own case because negating it
// overflows. The cycle and the shared node have valid indices throughout, so only a check that
// each node is reached once can refuse them.
const BadFile kBadFiles[] = {
    {"node plane", [](LevelFile& f) { f.nodes[0].plane = int32_t(f.planes.size()); }, "node plane"},
    {"node child", [](LevelFile& f) { f.nodes[0].children[0] = int32_t(f.nodes.size()); }, "node child"},
    {"leaf child", [](LevelFile& f) { f.nodes[0].children[1] = -int32_t(f.leaves.size()) - 1; }, "node child"},
    {"lowest child", [](LevelFile& f) { f.nodes[0].children[1] = INT32_MIN; }, "node child"},
    {"cycle", [](LevelFile& f) { f.nodes.back().children[0] = 0; }, "tree"},
    {"shared node", [](LevelFile& f) { f.nodes[0].children[0] = f.nodes[0].children[1] = 1; }, "tree"},
    {"no nodes", [](LevelFile& f) { f.nodes.clear(); }, "no tree"},
    {"leaf faces",
     [](LevelFile& f) { f.leaves[0].firstLeafFace = int32_t(f.leafFaces.size()), f.leaves[0].leafFaceCount = 1; },
     "leaf faces"},
    {"leaf face count", [](LevelFile& f) { f.leaves[0].leafFaceCount = -1; }, "leaf faces"},
    {"leaf brushes", [](LevelFile& f) { f.leaves[0].leafBrushCount = int32_t(f.leafBrushes.size()) + 1; },
     "leaf brushes"},
    {"leaf face value", [](LevelFile& f) { f.leafFaces[0] = int32_t(f.faces.size()); }, "leaf face"},
    {"leaf brush value", [](LevelFile& f) { f.leafBrushes[0] = -1; }, "leaf brush"},
    {"brush sides", [](LevelFile& f) { f.brushes[0].firstSide = int32_t(f.brushSides.size()); }, "brush sides"},
    {"brush side count", [](LevelFile& f) { f.brushes[0].sideCount = -1; }, "brush sides"},
    {"brush texture", [](LevelFile& f) { f.brushes[0].texture = int32_t(f.textures.size()); }, "brush texture"},
    {"side plane", [](LevelFile& f) { f.brushSides[0].plane = int32_t(f.planes.size()); }, "side plane"},
    {"face texture", [](LevelFile& f) { f.faces[0].texture = -1; }, "face texture"},
    {"face lightmap", [](LevelFile& f) { f.faces[0].lightmap = int32_t(f.lightmaps.size()); }, "face lightmap"},
    {"face vertices", [](LevelFile& f) { f.faces[0].vertexCount = int32_t(f.vertices.size()) + 1; }, "face vertices"},
    {"face indices", [](LevelFile& f) { f.faces[0].firstIndex = int32_t(f.indices.size()); }, "face indices"},
    {"mesh index", [](LevelFile& f) { f.indices[size_t(f.faces[size_t(firstMeshFace(f))].firstIndex)] = 3; },
     "mesh index"},
    {"patch size", [](LevelFile& f) { f.faces[size_t(faceOfType(f, kFacePatch))].patchSize[1] = 5; }, "patch"},
    {"patch width", [](LevelFile& f) { f.faces[size_t(faceOfType(f, kFacePatch))].patchSize[0] = -3; }, "patch"},
    {"patch pieces in total",
     [](LevelFile& f) {
         // Copies of one patch of two pieces, over enough vertices: too much to tessellate.
         const FaceRecord patch = f.faces[size_t(faceOfType(f, kFacePatch))];
         // Each copy adds two pieces, so half the limit plus one copies pass it. Each patch is
         // valid by itself, and only the running total can refuse the file.
         f.faces.insert(f.faces.end(), size_t(GLBspLoader::kMaxPatchPieces / 2 + 1), patch);
         f.vertices.resize(size_t(GLBspLoader::kMaxPatchPieces) * 2, f.vertices[0]);
     },
     "patch pieces"},
    {"texture name", [](LevelFile& f) { std::memset(f.textures[0].name, 'a', 64); }, "not terminated"},
    {"visibility rows", [](LevelFile& f) { f.visibility.clusterCount = 1000; }, "visibility"},
    {"grid bounds", [](LevelFile& f) { f.models[0].maxs[2] = f.models[0].mins[2]; }, "light-grid"},
    {"deep tree",
     [](LevelFile& f) {
         // A chain of nodes, each with one leaf: deeper than the traces go.
         f.nodes.resize(5000);
         // Every node has leaf 0 as its first child, and the last node has it twice. Leaves may be
         // shared, and each node is reached only once, so the chain passes the tree check and
         // fails on depth alone.
         for (size_t i = 0; i < f.nodes.size(); ++i) {
             f.nodes[i].plane = 0;
             f.nodes[i].children[0] = -1;
             f.nodes[i].children[1] = i + 1 < f.nodes.size() ? int32_t(i + 1) : -1;
         }
     },
     "too deep"},
};

class BspBadFile : public test::BspTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BspBadFile, GivesNoLevelInEitherLayout) {
    LevelFile file = sampleFile();
    // Some cases name node 1, so the sample must have at least two nodes before it is spoiled.
    ASSERT_GE(file.nodes.size(), 2u);
    GetParam().spoil(file);
    for (const char* name : {kBsp, kBsx}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(load(file, name));
        // The reason is checked as well as the refusal. Otherwise a case could pass because some
        // other check rejected the file first.
        EXPECT_NE(failure.find(GetParam().failure), std::string::npos) << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BspBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             std::string name = info.param.what;
                             // Test names may hold only letters, digits and underscores, so the
                             // spaces of the description are replaced.
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// Writes the value over four existing bytes, lowest byte first, so 39 becomes 27 00 00 00 in hex.
// The vector does not grow: at + 3 must lie inside it.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}

TEST_F(BspLoad, LumpDirectoryMustFitTheEntry) {
    const std::vector<uint8_t> good = writeBsp(sampleFile());
    // The undamaged bytes must load first, so that each refusal below can only come from the
    // damage.
    ASSERT_TRUE(loadBytes(good, kBsp)) << failure;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* failure;
    };
    // The offset of lump n is at byte 8 + 8 * n and its length four bytes later. The 17 lumps need
    // 144 bytes of header, so 100 is too short. A length of 0xffffffff added to an offset wraps in
    // 32 bits, so the sum must not be trusted. 39 bytes are one short of a 40-byte model, which
    // leaves no whole one.
    const Case cases[] = {
        {"offset past the end", [](std::vector<uint8_t>& b) { putU32(b, 8 + 8 * 3, uint32_t(b.size()) + 1); },
         "outside"},
        {"length past the end", [](std::vector<uint8_t>& b) { putU32(b, 12 + 8 * 10, uint32_t(b.size())); }, "outside"},
        {"huge length", [](std::vector<uint8_t>& b) { putU32(b, 12 + 8 * 1, 0xffffffffu); }, "outside"},
        {"short directory", [](std::vector<uint8_t>& b) { b.resize(100); }, "directory"},
        {"no world model", [](std::vector<uint8_t>& b) { putU32(b, 12 + 8 * 7, 39); }, "world model"},
        {"short visibility", [](std::vector<uint8_t>& b) { putU32(b, 12 + 8 * 16, 4); }, "visibility"},
        {"negative rows",
         [](std::vector<uint8_t>& b) {
             // Reads where lump 16 starts, so that the next line can overwrite its first number,
             // the row count. The top byte is cast before shifting, because it would otherwise be
             // shifted into the sign bit of an int.
             const uint32_t at =
                 b[8 + 8 * 16] | b[9 + 8 * 16] << 8 | b[10 + 8 * 16] << 16 | uint32_t(b[11 + 8 * 16]) << 24;
             putU32(b, at, 0x80000000u);
         },
         "visibility"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so damage does not add up.
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        EXPECT_FALSE(loadBytes(bytes, kBsp)) << c.what;
        EXPECT_NE(failure.find(c.failure), std::string::npos) << c.what << ": " << failure;
    }
    // Lengths that are not whole records keep the whole ones.
    std::vector<uint8_t> bytes = good;
    const uint32_t cells = uint32_t(sampleFile().lightVolumes.size());
    // A light cell takes 8 bytes. With 10 cells the length becomes 77, which holds 9 whole cells
    // and 5 spare bytes that are ignored.
    putU32(bytes, 12 + 8 * 15, cells * 8 - 3);
    BspPtr level = loadBytes(bytes, kBsp);
    ASSERT_TRUE(level) << failure;
    // The loaded array is shorter than the grid and is not padded, so lookups must go through
    // lookupLightCell, which answers for cells past its end.
    EXPECT_EQ(level->gridCells.count, int32_t(cells) - 1);
}

TEST_F(BspLoad, CompactLightmapCountIsBounded) {
    std::vector<uint8_t> bytes = writeBsx(sampleFile());
    // The count follows the seven lists and the vertex, index, face and texture arrays.
    {
        size_t at = 0;
        // Every array in the compact layout is a 4-byte count followed by its records, so stepping
        // over one means reading the count first. Ten vertices of 28 bytes take 4 + 280 = 284
        // bytes.
        auto skip = [&](size_t record) {
            uint32_t n = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
            at += 4 + n * record;
        };
        for (int i = 0; i < 7; ++i) skip(12);
        // The record sizes of vertices, indices, faces and textures, in file order. A change to
        // any of these records must be repeated here, or the count below is written to the wrong
        // place.
        skip(28), skip(4), skip(104), skip(72);
        putU32(bytes, at, 4097);
    }
    EXPECT_FALSE(loadBytes(bytes, kBsx));
    // The exact reason matters: a count this large has to be refused for its size, not because the
    // data behind it runs out.
    EXPECT_EQ(failure, "too many lightmaps");
}

// Every cut-short file, of either layout, is refused.
TEST_F(BspLoad, TruncatedFilesGiveNoLevel) {
    // A small room keeps the files short, as the number of cuts grows with their length.
    LevelBuilder b;
    test::addRoom(b, {0, 0, -128}, {128, 64, 0});
    b.addEntity("item_health", {64, 16, -64});
    const LevelFile file = build(b);
    for (const std::string extension : {".bsp", ".bsx"}) {
        const std::vector<uint8_t> whole = extension == ".bsx" ? writeBsx(file) : writeBsp(file);
        // Every cut through the directory and the first records, then every 7th byte;
        // small archives, as finding an entry walks the whole archive.
        std::vector<size_t> cuts;
        for (size_t n = 0; n < whole.size(); n += n < 256 ? 1 : 7) cuts.push_back(n);
        // Steps of 7 can pass over the mildest cut, a single missing byte, so it is added by hand.
        // If the loop already reached it, the entry is merely repeated with the same bytes.
        cuts.push_back(whole.size() - 1);
        // Cuts are packed 32 to an archive, which avoids writing a file for each one while keeping
        // each archive quick to search.
        for (size_t first = 0; first < cuts.size(); first += 32) {
            std::vector<fixtures::ZipEntry> entries;
            for (size_t i = first; i < cuts.size() && i < first + 32; ++i)
                entries.push_back({"cut" + std::to_string(cuts[i]) + extension,
                                   {whole.begin(), whole.begin() + long(cuts[i])},
                                   false});
            std::unique_ptr<DRZipFile> zip = openArchive(entries);
            // One loader reads the whole batch, so this also shows that a refused file does not
            // stop the next load from running.
            GLBspLoader loader(*zip, 1.0f, nullptr);
            for (const fixtures::ZipEntry& e : entries) {
                BspPtr level(loader.load(e.name.c_str()));
                EXPECT_FALSE(level) << e.name;
            }
        }
        // The complete file must load, or the refusals above would prove nothing about the cuts.
        EXPECT_TRUE(loadBytes(whole, "whole" + extension)) << failure;
    }
}

}  // namespace
