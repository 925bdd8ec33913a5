// Writes a sample level: two rooms joined by a door, with steps of 10 and 20
// units, a wall at 45 degrees, a curved patch, a mesh, a billboard and items.
//     makelevel out.bsp      the lump layout
//     makelevel out.bsx      the compact layout, its lightmaps beside it
#include <cstdio>
#include <string>

#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"

using namespace level;

namespace {

bool writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool buildSample(LevelBuilder& b) {
    b.addLightmap(180, 180, 170);
    b.addLightmap(120, 130, 160);
    Material wall, floor, stone;
    floor.texture = "textures/base/floor";
    stone.texture = "textures/base/stone";
    stone.lightmap = 1;

    // Room A (x 0..512) and room B (x 528..1040) share the wall at x 512..528,
    // which has a door 64 wide and 128 high.
    const double height = 256;
    b.addBox({-16, -16, -528}, {1056, 0, 16}, floor);
    b.addBox({-16, height, -528}, {1056, height + 16, 16}, wall);
    b.addBox({-16, 0, -528}, {0, height, 16}, wall);
    b.addBox({1040, 0, -528}, {1056, height, 16}, wall);
    b.addBox({0, 0, -528}, {1040, height, -512}, wall);
    b.addBox({0, 0, 0}, {1040, height, 16}, wall);
    b.addBox({512, 0, -512}, {528, height, -288}, wall);
    b.addBox({512, 0, -224}, {528, height, 0}, wall);
    b.addBox({512, 128, -288}, {528, height, -224}, wall);

    // Stairs in room A: three steps of 10 units, then three of 20.
    for (int i = 0; i < 6; ++i) {
        const double top = i < 3 ? 10.0 * (i + 1) : 30.0 + 20.0 * (i - 2);
        b.addBox({64.0 + 32 * i, 0, -160}, {96.0 + 32 * i, top, -96}, stone);
    }
    // A wall at 45 degrees across room B's far corner.
    b.addCutBox({912, 0, -512}, {1040, height, -384}, Plane::through({976, 0, -448}, {-1, 0, 1}), stone);

    // A curved arch over room B's floor, a small pyramid mesh and a flare.
    std::vector<FaceVertex> arch;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            FaceVertex v;
            v.position.set(640 + 64 * c, c == 1 ? 160 : 0, -320 + 64 * r);
            v.s = float(c) * 0.5f, v.t = float(r) * 0.5f;
            arch.push_back(v);
        }
    if (!b.addPatch(3, 3, arch, stone)) return false;
    std::vector<FaceVertex> pyramid(5);
    pyramid[0].position.set(300, 64, -400);
    pyramid[1].position.set(268, 0, -432);
    pyramid[2].position.set(332, 0, -432);
    pyramid[3].position.set(332, 0, -368);
    pyramid[4].position.set(268, 0, -368);
    if (!b.addMesh(pyramid, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}, stone)) return false;
    Material flare;
    flare.texture = "textures/base/flare";
    flare.contents = 0;
    b.addBillboard({768, 200, -64}, flare);

    b.addEntity("info_player_start", {256, 40, -256}, {{"angle", "90"}});
    b.addEntity("item_health", {400, 16, -64});
    b.addEntity("ammo_bullets", {700, 16, -448});
    b.addEntity("weapon_machinegun", {900, 16, -128});

    const int roomA = b.addCluster({0, 0, -512}, {512, height, 0});
    const int roomB = b.addCluster({528, 0, -512}, {1040, height, 0});
    b.setVisible(roomA, roomB, true);
    LightCell light;
    light.direction.set(0.3, 1, 0.2);
    b.setLightGrid(light);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makelevel <name.bsp | name.bsx>\n");
        return 2;
    }
    const std::string name = argv[1];
    LevelBuilder builder;
    LevelFile file;
    if (!buildSample(builder) || !builder.build(file)) {
        std::fprintf(stderr, "makelevel: %s\n", builder.error().c_str());
        return 1;
    }
    const bool compact = name.find(".bsp") == std::string::npos;
    if (compact && name.find(".bsx") == std::string::npos) {
        std::fprintf(stderr, "makelevel: the name must contain .bsp or .bsx\n");
        return 2;
    }
    bool ok = writeFile(name, compact ? writeBsx(file) : writeBsp(file));
    if (compact)
        for (const NamedFile& image : writeBsxLightmaps(file, name)) ok = ok && writeFile(image.name, image.bytes);
    if (!ok) {
        std::fprintf(stderr, "makelevel: cannot write %s\n", name.c_str());
        return 1;
    }
    std::printf("%s: %zu brushes, %zu faces, %zu leaves, %zu nodes\n", name.c_str(), file.brushes.size(),
                file.faces.size(), file.leaves.size(), file.nodes.size());
    return 0;
}
