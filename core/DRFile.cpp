/*
 * Opens a named file for binary reading and, for a data file, drains it into one malloc block
 * handed to the returned DRMemoryFile.
 */
#include "core/DRFile.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/DRMemoryFile.h"

DRFile::DRFile(char* name) : name(name), file(nullptr) {}

DRFile::~DRFile() {
    close();
    std::free(name);
}

bool DRFile::open() {
    close();
    if (!name) return false;
    file = std::fopen(name, "rb");
    return file != nullptr;
}

void DRFile::close() {
    if (file) std::fclose(file);
    file = nullptr;
}

DRDataFile::DRDataFile(char* name) : DRFile(name) {}

DRMemoryFile* DRDataFile::readAll() {
    if (!open()) return nullptr;
    // The length the system reports is only a first guess: the buffer grows
    // with the bytes that arrive, so a pipe or a lying length costs nothing.
    long hint = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) hint = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // Keeps both the byte count and the extra byte in each allocation within a signed 32-bit int.
    const size_t limit = size_t(std::numeric_limits<int32_t>::max()) - 1;
    // A length of 5000 starts with 5000 bytes; an unknown or zero length, or one of 16 MiB and up,
    // starts with 64 KiB.
    size_t capacity = hint > 0 && size_t(hint) < (size_t(1) << 24) ? size_t(hint) : size_t(1) << 16;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(capacity + 1));
    size_t got = 0;
    bool ok = bytes != nullptr;
    while (ok) {
        // A correct first guess fills the buffer exactly, so it grows once more before the read
        // that finds the end.
        if (got == capacity) {
            if (capacity >= limit) {
                ok = false;
                break;
            }
            capacity = capacity > limit / 2 ? limit : capacity * 2;
            uint8_t* bigger = static_cast<uint8_t*>(std::realloc(bytes, capacity + 1));
            if (!bigger) {
                ok = false;
                break;
            }
            bytes = bigger;
        }
        size_t n = std::fread(bytes + got, 1, capacity - got, file);
        got += n;
        // Zero bytes mean either the end or an error; ferror tells them apart and needs the file
        // still open.
        if (n == 0) {
            ok = !std::ferror(file);
            break;
        }
    }
    close();
    if (!ok) {
        std::free(bytes);
        return nullptr;
    }
    return new DRMemoryFile(int(got), bytes, true);
}
