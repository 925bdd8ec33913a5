// Models and meshes of Debian's data packages, for tests on files no one here
// wrote: where they are (meshwriter::readPackedFile unpacks the gzip ones).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mesh/PackedFile.h"

namespace realmeshes {

inline const char* irrlichtMedia() { return "/usr/share/doc/libirrlicht-dev/media"; }
inline const char* flightModels() { return "/usr/share/games/gl-117/models"; }
inline const char* blockGames() { return "/usr/share/games/minetest/games"; }

// Every file under folder whose name ends in suffix (any case), sorted.
inline std::vector<std::string> filesUnder(const char* folder, const std::string& suffix) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string path = it->path().string(), lower = path;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (it->is_regular_file() && lower.size() > suffix.size() &&
            lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Under CI the packages are installed (scripts/setup test): missing data fails there.
inline bool required() { return std::getenv("CI") != nullptr; }

}  // namespace realmeshes
