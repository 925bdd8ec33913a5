// A block of bytes in memory, and a stream over it that loaders parse and
// writers fill. A block made from an archive entry or a disk file is read
// through size and data directly; the stream calls work on it too.
#pragma once
#include <cstdint>

class DRMemoryFile {
public:
    int32_t size;
    uint8_t* data;  // from malloc when owned
    uint8_t owned;
    int32_t writing;
    int32_t increment;
    int32_t capacity;
    int32_t position;

    // A block over the bytes; owned bytes must come from malloc.
    DRMemoryFile(int size, uint8_t* bytes, bool owned);
    // A read stream over bytes it does not own.
    DRMemoryFile(int size, uint8_t* bytes);
    // An empty owning write stream that grows by at least increment bytes.
    explicit DRMemoryFile(int increment);
    ~DRMemoryFile();
    DRMemoryFile(const DRMemoryFile&) = delete;
    DRMemoryFile& operator=(const DRMemoryFile&) = delete;

    // "r..." selects reading, "w..." writing (owning streams only); else null.
    DRMemoryFile* open(const char* mode);
    int close();
    // Origin 1: from the position, 2: from the size, else from 0. 0 on success.
    int seek(int offset, int origin);
    // Whole elements read; a partly read element is still copied.
    int read(void* destination, int elementSize, int count);
    int write(const void* source, int elementSize, int count);
    bool reserve(int newCapacity);
};
