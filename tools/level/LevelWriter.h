// Serialisers of a LevelFile: the 17-lump ".bsp" layout and the compact
// ".bsx" layout with its separate lightmap pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/level/LevelFile.h"

namespace level {

constexpr int kBspLumpCount = 17;
constexpr int32_t kBspVersion = 46;

// Entity classes the compact layout keeps, in the order of its seven lists.
constexpr int kEntityListCount = 7;
inline constexpr const char* kEntityListClasses[kEntityListCount] = {
    "info_player_start", "item_health",   "item_regen",       "item_armor_body",
    "ammo_bullets",      "ammo_grenades", "weapon_machinegun"};

struct NamedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> writeBsp(const LevelFile& level);
std::vector<uint8_t> writeBsx(const LevelFile& level);

// The entry name under which the engine looks for lightmap `index` of the
// compact level `levelName`: the first ".bsx" and all after it become the
// index and ".tga". Empty when the name holds no ".bsx".
std::string bsxLightmapName(const std::string& levelName, int index);

// One TGA picture per lightmap; empty when the name holds no ".bsx".
std::vector<NamedFile> writeBsxLightmaps(const LevelFile& level, const std::string& levelName);

}  // namespace level
