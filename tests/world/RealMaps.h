// The maps of Debian's OpenArena packages, for tests and benchmarks on real
// levels no one here wrote: where they are, and their spawn points.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/M3tMath.h"

namespace realmaps {

inline const char* folder() { return "/usr/share/games/openarena"; }

struct MapEntry {
    std::string archive;
    std::string name;
};
// For test parameters: the archive and the entry.
inline void PrintTo(const MapEntry& map, std::ostream* out) { *out << map.archive << ":" << map.name; }

// The archive's stem and the map's name, in letters, digits and underscores:
// a test name for each map.
inline std::string mapLabel(const MapEntry& map) {
    std::string archive = map.archive.substr(map.archive.find_last_of('/') + 1);
    std::string name = archive.substr(0, archive.find('.')) + "_" + map.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Every entry ending in ".bsp" of every archive under the folder, sorted.
inline std::vector<MapEntry> allMaps() {
    std::vector<std::string> archives;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder(), error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string path = it->path().string();
        if (it->is_regular_file() && path.size() > 4 && path.compare(path.size() - 4, 4, ".pk3") == 0)
            archives.push_back(path);
    }
    std::sort(archives.begin(), archives.end());
    std::vector<MapEntry> maps;
    for (const std::string& path : archives) {
        DRZipFile zip(path.c_str());
        for (int at = unzGoToFirstFile(zip.archive); at == UNZ_OK; at = unzGoToNextFile(zip.archive)) {
            std::string name;
            if (!DRZipFile::currentEntryName(zip.archive, name)) break;
            const size_t n = name.size();
            if (n > 4 && strcasecmp(name.c_str() + n - 4, ".bsp") == 0) maps.push_back({path, name});
        }
    }
    return maps;
}

// The origins (world axes) of the spawn points in a level file's entity
// text: "info_player_deathmatch" and "info_player_start".
inline std::vector<M3tVectorf> spawnPoints(const uint8_t* file, uint32_t size) {
    std::vector<M3tVectorf> points;
    if (size < 16) return points;
    uint32_t offset, length;
    std::memcpy(&offset, file + 8, 4);
    std::memcpy(&length, file + 12, 4);
    if (offset > size || length > size - offset) return points;
    const std::string text(reinterpret_cast<const char*>(file + offset), length);
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('}', begin);
        if (end == std::string::npos) end = text.size();
        const std::string block = text.substr(begin, end - begin);
        begin = end + 1;
        if (block.find("\"info_player_deathmatch\"") == std::string::npos &&
            block.find("\"info_player_start\"") == std::string::npos)
            continue;
        const size_t key = block.find("\"origin\"");
        if (key == std::string::npos) continue;
        const size_t open = block.find('"', key + 8);
        if (open == std::string::npos) continue;
        float x = 0, y = 0, z = 0;
        char* next = nullptr;
        const char* value = block.c_str() + open + 1;
        x = std::strtof(value, &next);
        y = std::strtof(next, &next);
        z = std::strtof(next, &next);
        points.emplace_back(x, z, -y);
    }
    return points;
}

}  // namespace realmaps
