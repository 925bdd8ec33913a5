// Small archives of static meshes that cost a loader the most for their
// bytes: libraries named over and over, one picture named by every material,
// a face of millions of corners, thousands of face groups each finding its
// material among thousands, and faces that share no edges. Tests take the
// small forms, the load benchmark the full ones.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/fixtures/ZipFixture.h"

namespace meshwriter {

struct CostlyMesh {
    std::string name;   // what it costs
    std::string entry;  // the mesh entry to load
    std::vector<fixtures::ZipEntry> entries;
};

// One OBJ naming the library "lib.mtl" in lines times (in turns of three
// cases), the library holding materials materials.
CostlyMesh repeatedLibraries(int lines, int materials);
// An OBJ whose library has materials materials, each naming the same
// pictureSize x pictureSize TGA mentions times in each of its three maps.
CostlyMesh sharedPictureObj(int materials, int mentions, int pictureSize);
// The same for a 3DS file: materials materials, each mapping the one picture
// and each given a face group.
CostlyMesh sharedPicture3ds(int materials, int pictureSize);
// An OBJ of three positions and one face of corners corners.
CostlyMesh longFace(int corners);
// A 3DS file of materials materials and one object of groups face groups,
// each naming one of the last materials.
CostlyMesh manyFaceGroups(int materials, int groups);
// An OBJ of faces triangles over as many vertices, chosen at random: almost
// no two share an edge, so every one is a strip of its own.
CostlyMesh scatteredFaces(int faces);

// The full forms, as found in the wild, each made when asked for: together
// they hold a hundred megabytes of text before it is deflated.
struct CostlyMeshMaker {
    std::string name;
    std::function<CostlyMesh()> make;
};
std::vector<CostlyMeshMaker> costlyMeshes();

}  // namespace meshwriter
