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
        std::string name;
        if (!DRZipFile::currentEntryName(zip.archive, name)) break;
        names.push_back(name);
    }
    return names;
}

}  // namespace test
