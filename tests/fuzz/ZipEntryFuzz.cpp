// The archive reader on any bytes: open, walk the entries, read and decode each.
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/DRImage.h"
#include "core/DRMemoryFile.h"
#include "core/DRZipFile.h"
#include "core/Exception.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// Copies the input into one reused memory file and opens that by path. Entry names are gathered
// first, up to kMaxEntries, and only then read by name, so the reads cannot disturb the walk. An
// Exception ends the run quietly.
constexpr int kMaxEntries = 64;

// The reader opens archives by name: the input goes into a file in memory.
const char* inputPath(const uint8_t* data, size_t size) {
    static int fd = memfd_create("fuzz-archive", 0);
    static char path[64];
    // Cutting to zero first drops the tail of a longer earlier input: 10 bytes after 100 would
    // otherwise keep 90 old ones.
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return nullptr;
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    const char* path = inputPath(data, size);
    if (!path) return 0;
    try {
        DRZipFile zip(path);
        std::vector<std::string> names;
        for (int at = unzGoToFirstFile(zip.archive); at == UNZ_OK && names.size() < kMaxEntries;
             at = unzGoToNextFile(zip.archive)) {
            std::string name;
            if (!DRZipFile::currentEntryName(zip.archive, name)) break;
            names.push_back(name);
        }
        for (std::string& name : names) {
            // A read entry must be followed by a zero byte.
            if (zip.readEntry(name.c_str()) && zip.entryData[zip.entrySize] != 0) __builtin_trap();
            zip.closeEntry(true);
            delete zip.readEntryBlock(name.c_str());
            fuzz::touchAndDelete(zip.loadImage(name.c_str()));
            // toupper needs the unsigned cast, as negative char values are undefined for it.
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            zip.readEntry(name.c_str());
        }
    } catch (Exception&) {
    }
    return 0;
}
