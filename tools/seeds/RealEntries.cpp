/*
 * Walks the .pk3 archives under a folder and hands the entries with a wanted suffix to a callback.
 * The archive paths are gathered and sorted first, so their order does not hang on the file
 * system; each archive is then opened as a zip and its matching entries are read whole into
 * memory, one at a time.
 */
#include <unzip.h>

#include <algorithm>
#include <filesystem>

#include "core/DRZipFile.h"
#include "tools/seeds/Seeds.h"

namespace seeds {

void forEachRealEntry(const char* folder, const std::string& suffix, size_t largest,
                      const std::function<bool(const std::string&, const std::string&, std::vector<uint8_t>&)>& visit) {
    std::error_code error;
    std::vector<std::filesystem::path> archives;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().extension() == ".pk3") archives.push_back(it->path());
    std::sort(archives.begin(), archives.end());
    for (const std::filesystem::path& path : archives) {
        unzFile zip = unzOpen(path.c_str());
        if (!zip) continue;
        bool more = true;
        for (int at = unzGoToFirstFile(zip); more && at == UNZ_OK; at = unzGoToNextFile(zip)) {
            std::string entry;
            unz_file_info info;
            if (!DRZipFile::currentEntryName(zip, entry, &info)) break;
            if (entry.size() < suffix.size() || entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            // The size is tested before the entry is opened and its buffer made, so one that is
            // too large costs no memory.
            if (info.uncompressed_size > largest || unzOpenCurrentFile(zip) != UNZ_OK) continue;
            std::vector<uint8_t> bytes(info.uncompressed_size);
            const int got = unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
            unzCloseCurrentFile(zip);
            // A short read or a negative error code differs from the size, so the callback sees
            // complete entries only.
            if (got == int(bytes.size())) more = visit(path.stem().string(), entry, bytes);
        }
        unzClose(zip);
    }
}

}  // namespace seeds
