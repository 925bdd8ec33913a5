// The seed corpora of the fuzz targets, one function per kind.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace seeds {

using Seeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

Seeds zipSeeds();
Seeds pngSeeds();
Seeds jpegSeeds();
Seeds tgaSeeds();
Seeds levelSeeds();
Seeds modelSeeds(bool md3);
Seeds definitionSeeds();
Seeds stripSeeds();
Seeds md2Seeds();
Seeds tdsSeeds();
// Inputs of the OBJ target: the OBJ text, then an MTL text of the same length.
Seeds objSeeds();

// Calls visit(archive stem, entry name, bytes) for every entry of the pk3
// archives under the folder (Debian's game data, when installed) whose name
// ends with the suffix and whose size is at most largest; in a sorted order.
void forEachRealEntry(const char* folder, const std::string& suffix, size_t largest,
                      const std::function<bool(const std::string&, const std::string&, std::vector<uint8_t>&)>& visit);

}  // namespace seeds
