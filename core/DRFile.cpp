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
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // A block counts its bytes in int32; a pipe or a larger file is refused.
    if (length < 0 || length >= std::numeric_limits<int32_t>::max() || std::fseek(file, 0, SEEK_SET) != 0) {
        close();
        return nullptr;
    }
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size_t(length) + 1));
    if (!bytes) {
        close();
        return nullptr;
    }
    size_t got = std::fread(bytes, 1, size_t(length), file);
    close();
    return new DRMemoryFile(int(got), bytes, true);
}
