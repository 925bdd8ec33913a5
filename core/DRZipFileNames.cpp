// Entry names on their own, so that tools walking archives with minizip
// alone can share them without the rest of the reader.
#include <cstring>
#include <vector>

#include "core/DRZipFile.h"

bool DRZipFile::currentEntryName(unzFile archive, std::string& name, unz_file_info* info) {
    name.clear();
    unz_file_info own;
    unz_file_info& header = info ? *info : own;
    char buffer[kMaxEntryName + 1];
    if (!archive || unzGetCurrentFileInfo(archive, &header, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (header.size_filename < sizeof buffer) {
        name.assign(buffer, strnlen(buffer, header.size_filename));
        return true;
    }
    std::vector<char> whole(size_t(header.size_filename) + 1);
    if (unzGetCurrentFileInfo(archive, &header, whole.data(), uLong(whole.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name.assign(whole.data(), strnlen(whole.data(), header.size_filename));
    return true;
}
