// The view a player first has of a real map: where he enters and the way he
// faces, for the rendering tests and the benchmarks.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLCamera.h"
#include "core/M3tMath.h"

namespace realmaps {

struct Spawn {
    M3tVectorf origin;
    M3tVectorf facing{1, 0, 0};

    // The camera at eye height over the spawn point, looking level the way it faces.
    void placeEye(GLCamera& camera) const {
        camera.m[8] = facing.x, camera.m[9] = 0, camera.m[10] = facing.z;
        camera.m[4] = 0, camera.m[5] = 1, camera.m[6] = 0;
        camera.m[0] = facing.z, camera.m[1] = 0, camera.m[2] = -facing.x;
        camera.m[12] = origin.x, camera.m[13] = origin.y + 40, camera.m[14] = origin.z;
    }
};

// The entity text of a level file; empty when its lump is out of the file.
inline std::string entityText(const uint8_t* file, uint32_t size) {
    uint32_t offset = 0, length = 0;
    if (size < 16) return std::string();
    std::memcpy(&offset, file + 8, 4);
    std::memcpy(&length, file + 12, 4);
    if (offset > size || length > size - offset) return std::string();
    return std::string(reinterpret_cast<const char*>(file + offset), length);
}

// The place and facing of one entity's text; false without a whole origin.
inline bool readPlacement(const std::string& block, Spawn& out) {
    const size_t origin = block.find("\"origin\"");
    float x, y, z, angle = 0;
    if (origin == std::string::npos || std::sscanf(block.c_str() + origin, "\"origin\" \"%f %f %f", &x, &y, &z) != 3)
        return false;
    const size_t turn = block.find("\"angle\"");
    if (turn != std::string::npos) std::sscanf(block.c_str() + turn, "\"angle\" \"%f", &angle);
    const float a = angle * kPi / 180;
    out.origin.set(x, z, -y);
    out.facing.set(std::cos(a), 0, -std::sin(a));
    return true;
}

// Where a player first enters the map and the way he faces, world axes: the
// first deathmatch or single-player start, else the first team spawn point.
inline bool firstSpawn(const uint8_t* file, uint32_t size, Spawn& out) {
    const std::string text = entityText(file, size);
    for (const char* kind : {"\"info_player_", "\"team_CTF_"}) {
        for (size_t at = text.find(kind); at != std::string::npos; at = text.find(kind, at + 1)) {
            const size_t begin = text.rfind('{', at), end = text.find('}', at);
            if (begin == std::string::npos || end == std::string::npos) continue;
            if (readPlacement(text.substr(begin, end - begin), out)) return true;
        }
    }
    return false;
}

// Every spawn point of the entity text, in its order: the deathmatch and
// single-player starts and the team spawns, each with the way it faces.
inline std::vector<Spawn> allSpawns(const uint8_t* file, uint32_t size) {
    static const char* const kKinds[] = {"info_player_deathmatch", "info_player_start", "team_CTF_redplayer",
                                         "team_CTF_blueplayer",    "team_CTF_redspawn", "team_CTF_bluespawn"};
    const std::string text = entityText(file, size);
    std::vector<Spawn> spawns;
    for (size_t begin = text.find('{'); begin != std::string::npos; begin = text.find('{', begin + 1)) {
        const size_t end = text.find('}', begin);
        if (end == std::string::npos) break;
        const std::string block = text.substr(begin, end - begin);
        char kind[64] = "";
        const size_t name = block.find("\"classname\"");
        if (name == std::string::npos || std::sscanf(block.c_str() + name, "\"classname\" \"%63[^\"]", kind) != 1)
            continue;
        if (std::none_of(std::begin(kKinds), std::end(kKinds),
                         [&](const char* k) { return std::strcmp(k, kind) == 0; }))
            continue;
        Spawn spawn;
        if (readPlacement(block, spawn)) spawns.push_back(spawn);
    }
    return spawns;
}

// The first spawn of a level entry of the archive.
inline bool readSpawn(DRZipFile& zip, const char* name, Spawn& out) {
    if (!zip.readEntry(name)) return false;
    const bool found = firstSpawn(zip.entryData, zip.entrySize, out);
    zip.closeEntry(true);
    return found;
}

}  // namespace realmaps
