// Seeds of the level loader: small levels of both layouts and real maps cut short.
#include <cstring>

#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"
#include "tools/seeds/Seeds.h"

namespace seeds {

namespace {

// A level file with every lump cut to its first kilobyte.
std::vector<uint8_t> firstKilobytes(const std::vector<uint8_t>& map) {
    // The directory follows 8 bytes of header and holds 8 bytes a lump, an offset and then a
    // length, so a map shorter than that gives an empty result.
    constexpr size_t kDirectory = 8 + 8 * level::kBspLumpCount, kKeep = 1024;
    if (map.size() < kDirectory) return {};
    std::vector<uint8_t> out(map.begin(), map.begin() + kDirectory);
    for (int i = 0; i < level::kBspLumpCount; ++i) {
        uint32_t offset, length;
        std::memcpy(&offset, map.data() + 8 + 8 * i, 4);
        std::memcpy(&length, map.data() + 12 + 8 * i, 4);
        // The length is compared with what is left after the offset, because offset + length could
        // wrap in 32 bits. A lump that reaches outside the map becomes an empty one.
        if (offset > map.size() || length > map.size() - offset) length = 0, offset = 0;
        if (length > kKeep) length = kKeep;
        // Taken before the copy goes in, so it is where this lump starts in the new file.
        const uint32_t at = uint32_t(out.size());
        out.insert(out.end(), map.begin() + offset, map.begin() + offset + length);
        // Rounds the size up to a multiple of four, so 1021 bytes become 1024 and the next lump
        // starts aligned. The length stored below leaves the padding out.
        out.resize((out.size() + 3) & ~size_t(3));
        std::memcpy(out.data() + 8 + 8 * i, &at, 4);
        std::memcpy(out.data() + 12 + 8 * i, &length, 4);
    }
    return out;
}

// Every ".bsp" entry of the archives under the folder (Debian's game data, when installed).
}  // namespace

// Small levels of both layouts, and the real maps cut short.
Seeds levelSeeds() {
    using level::FaceVertex;
    level::LevelBuilder b;
    level::Material stone, water;
    stone.texture = "textures/base/stone";
    water.texture = "textures/base/water";
    water.contents = level::kContentsWater;
    b.addBox({-16, -16, -272}, {528, 0, 16}, {});
    b.addBox({-16, 128, -272}, {528, 144, 16}, {});
    b.addBox({-16, 0, -272}, {0, 128, 16}, {});
    b.addBox({512, 0, -272}, {528, 128, 16}, {});
    b.addBox({0, 0, -272}, {512, 128, -256}, {});
    b.addBox({0, 0, 0}, {512, 128, 16}, {});
    b.addBox({240, 0, -256}, {272, 10, -160}, stone);
    b.addBox({64, 0, -200}, {128, 32, -150}, water);
    // Three rows of three points: x grows by 32 along a row, z by 32 from row to row, and the
    // middle column is raised to y = 64. Point 4 is (332, 64, -168).
    std::vector<FaceVertex> arch(9);
    for (int k = 0; k < 9; ++k)
        arch[size_t(k)].position.set(300 + 32 * (k % 3), k % 3 == 1 ? 64 : 0, -200 + 32 * (k / 3));
    b.addPatch(3, 3, arch, stone);
    b.addMesh({arch[0], arch[1], arch[2]}, {0, 1, 2}, stone);
    b.addBillboard({256, 100, -32}, stone);
    b.addEntity("info_player_start", {32, 40, -32});
    b.addEntity("item_health", {100, 16, -100});
    // The clusters leave x from 240 to 272 between them, where the stone box stands, and are then
    // marked as not seeing each other.
    const int west = b.addCluster({0, 0, -256}, {240, 128, 0});
    const int east = b.addCluster({272, 0, -256}, {512, 128, 0});
    b.setVisible(west, east, false);
    level::LevelFile file;
    if (!b.build(file)) return {};
    Seeds s = {{"room.bsp", level::writeBsp(file)}, {"room.bsx", level::writeBsx(file)}};
    // The builder still holds the room, so the second pair of files is the same level with a
    // lightmap added and the visibility left out.
    b.addLightmap(100, 50, 0);
    b.omitVisibility();
    if (!b.build(file)) return {};
    s.push_back({"lit.bsp", level::writeBsp(file)});
    s.push_back({"lit.bsx", level::writeBsx(file)});
    forEachRealEntry("/usr/share/games/openarena", ".bsp", 1u << 30,
                     [&](const std::string& archive, const std::string& entry, std::vector<uint8_t>& bytes) {
                         // The archive's name keeps maps of the same name in two archives apart,
                         // and the slashes go so that the seed has a flat name: "pak-maps/a.bsp"
                         // becomes "pak-maps_a.bsp".
                         std::string seed = archive + "-" + entry;
                         for (char& c : seed)
                             if (c == '/') c = '_';
                         s.push_back({seed, firstKilobytes(bytes)});
                         return true;
                     });
    return s;
}
}  // namespace seeds
