// The names of an archive's entries, in archive order, as the engine's
// reader walks them.
#pragma once
#include <string>
#include <vector>

#include "core/DRZipFile.h"

namespace test {

inline std::vector<std::string> entryNames(DRZipFile& zip) {
    std::vector<std::string> names;
    for (int at = unzGoToFirstFile(zip.archive); at == UNZ_OK; at = unzGoToNextFile(zip.archive)) {
        char name[DRZipFile::kMaxEntryName];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip.archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        names.push_back(name);
    }
    return names;
}

}  // namespace test
