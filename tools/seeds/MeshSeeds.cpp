// Seeds of the keyframe and static mesh readers: the writers' files, and the
// real files of Debian's libirrlicht-doc, gl-117-data and minetest-data when
// installed.
#include <algorithm>
#include <filesystem>

#include "tools/mesh/CostlyMeshes.h"
#include "tools/mesh/Md2File.h"
#include "tools/mesh/ObjFile.h"
#include "tools/mesh/PackedFile.h"
#include "tools/mesh/ThreeDsFile.h"
#include "tools/seeds/Seeds.h"

namespace seeds {

// The two written files come first and need nothing installed, so the list is never empty; real
// files only add to it.
Seeds md2Seeds() {
    Seeds s;
    s.push_back({"sample.md2", meshwriter::writeMd2(meshwriter::sampleMd2(3, 5))});
    meshwriter::Md2Model runs = meshwriter::sampleMd2(60, 6);
    // Two command runs, four vertices with the flag false and three with it true, so that one file
    // holds both kinds.
    runs.commands = meshwriter::commandWords(
        {{false, {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}}}, {true, {{0, 0, 5}, {0.5f, 0.25f, 4}, {1, 1, 3}}}},
        false);
    s.push_back({"runs.md2", meshwriter::writeMd2(runs)});
    for (const char* name : {"sydney", "faerie", "gun"}) {
        std::vector<uint8_t> bytes =
            meshwriter::readPackedFile(std::string("/usr/share/doc/libirrlicht-dev/media/") + name + ".md2.gz");
        // A file that gives no bytes adds no seed.
        if (!bytes.empty()) s.push_back({std::string(name) + ".md2", std::move(bytes)});
    }
    return s;
}

namespace {

// Every file under the folder with the extension, sorted.
std::vector<std::string> realFiles(const char* folder, const std::string& extension) {
    std::vector<std::string> found;
    // With an error code the iterator reports a folder that is not there instead of throwing, so
    // the loop does not run and the list stays empty.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().extension() == extension) found.push_back(it->path().string());
    // The file system gives entries in no set order; sorting keeps the order of the seeds the same
    // from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

// Drops the folder and the last extension: "a/b.c.obj" gives "b.c".
std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

Seeds tdsSeeds() {
    Seeds s;
    s.push_back({"quad.3ds", meshwriter::write3ds(meshwriter::sampleTds("paint"))});
    // The sample is filled up step by step here, and the order counts, since later parts are
    // copies of earlier ones.
    meshwriter::TdsFile rich = meshwriter::sampleTds("red");
    rich.materials[0].ambient = meshwriter::TdsColour{{0.2f, 0.4f, 0.6f}, 0x0010};
    rich.materials[0].specular = meshwriter::TdsColour{{1, 1, 1}, 0x0012};
    rich.materials[0].shininess = 50.0f;
    rich.materials[0].map = "red.tga";
    // Copied once the first material is complete, so the second has the same colours, shininess
    // and map and differs only in its name and percentForm.
    rich.materials.push_back(rich.materials[0]);
    rich.materials[1].name = " -- default --";
    rich.materials[1].percentForm = 0x0031;
    // Copied before the groups of objects[0] change below, so this object keeps the sample's
    // groupsInFaceList while the first one has it off.
    meshwriter::TdsObject plain = rich.objects[0];
    plain.name = "plain";
    plain.groups.clear();
    plain.texCoords.resize(2);
    // The new group takes face 1 and the next line leaves groups[0] with face 0 alone, so the two
    // share no face.
    rich.objects[0].groups.push_back({" -- default --", {1}});
    rich.objects[0].groups[0].faces = {0};
    rich.objects[0].groupsInFaceList = false;
    rich.objects.push_back(plain);
    s.push_back({"rich.3ds", meshwriter::write3ds(rich)});
    // Small forms of the files that cost the reader most for their bytes.
    s.push_back({"groups.3ds", meshwriter::manyFaceGroups(300, 300).entries[0].data});
    s.push_back({"picture.3ds", meshwriter::sharedPicture3ds(20, 4).entries[0].data});
    for (const std::string& path : realFiles("/usr/share/games/gl-117/models", ".3ds"))
        s.push_back({stem(path) + ".3ds", meshwriter::readPackedFile(path)});
    std::vector<uint8_t> room = meshwriter::readPackedFile("/usr/share/doc/libirrlicht-dev/media/room.3ds.gz");
    if (!room.empty()) s.push_back({"room.3ds", std::move(room)});
    return s;
}

namespace {

std::vector<uint8_t> objInput(const std::string& obj, const std::string& mtl) {
    // Each text padded with line ends to the longer one's length.
    const size_t half = std::max(obj.size(), mtl.size());
    std::string input = obj + std::string(half - obj.size(), '\n') + mtl + std::string(half - mtl.size(), '\n');
    return std::vector<uint8_t>(input.begin(), input.end());
}

}  // namespace

Seeds objSeeds() {
    Seeds s;
    meshwriter::ObjFile f;
    f.mtllib = "lib.mtl";
    f.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 2, 0}};
    f.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    f.normals = {{0, 0, 1}};
    // The first face counts from 1. The second counts back from the end, as OBJ allows: with five
    // positions and four texture coordinates, -5 and -4 are the first of each. The third names a
    // material that the library below does not have.
    f.faces = {{{{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}}, "a"},
               {{{-5, -4, 0}, {-4, 0, -1}, {-1, 0, 0}}, "b"},
               {{{1, 0, 0, true}, {3, 0, 0, true}, {5, 0, 0, true}}, "unknown"}};
    f.lineEnd = "\r\n";
    // Apart from the name, the two materials fill different fields, so together they cover more of
    // the format than either does alone.
    meshwriter::MtlMaterial a, b;
    a.name = "a", a.ka = {{0.1f, 0.2f, 0.3f}}, a.kd = {{1, 1, 1}}, a.ns = 20, a.d = 0.5f, a.mapKd = "a.tga";
    b.name = "b", b.ks = {{1, 0, 0}}, b.ke = {{0, 1, 0}}, b.mapKs = "b.tga", b.mapBump = "c.tga";
    s.push_back({"mixed.obj", objInput(meshwriter::writeObj(f), meshwriter::writeMtl({a, b}))});
    meshwriter::ObjFile plain;
    plain.positions = f.positions;
    plain.faces = {meshwriter::objFace({1, 2, 3, 4, 5})};
    s.push_back({"plain.obj", objInput(meshwriter::writeObj(plain), "")});
    auto text = [](const fixtures::ZipEntry& e) { return std::string(e.data.begin(), e.data.end()); };
    // Entry 0 goes in as the OBJ text and entry 1 as the MTL text; objInput depends on that order.
    const meshwriter::CostlyMesh libraries = meshwriter::repeatedLibraries(30, 20);
    s.push_back({"libraries.obj", objInput(text(libraries.entries[0]), text(libraries.entries[1]))});
    s.push_back({"long-face.obj", objInput(text(meshwriter::longFace(1100).entries[0]), "")});
    s.push_back({"scattered.obj", objInput(text(meshwriter::scatteredFaces(300).entries[0]), "")});
    for (const std::string& path : realFiles("/usr/share/games/minetest/games", ".obj")) {
        // A real OBJ is paired with a small library holding only material a, not with a library of
        // its own.
        const std::vector<uint8_t> bytes = meshwriter::readPackedFile(path);
        s.push_back(
            {stem(path) + ".obj", objInput(std::string(bytes.begin(), bytes.end()), meshwriter::writeMtl({a}))});
    }
    return s;
}

}  // namespace seeds
