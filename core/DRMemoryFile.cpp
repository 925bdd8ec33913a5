/*
 * Keeps a block of bytes with a position and reads, seeks and writes in it like a file. A write
 * past the capacity goes through reserve, which moves the contents to a new block, so data may
 * change with any write or close. writing decides whether read or write works, and owned whether
 * the destructor frees the block.
 */
#include "core/DRMemoryFile.h"

#include <cstdlib>
#include <cstring>
#include <limits>

DRMemoryFile::DRMemoryFile(int size, uint8_t* bytes, bool owned)
    : size(size < 0 ? 0 : size),
      data(bytes),
      owned(owned),
      writing(0),
      increment(0),
      capacity(this->size),
      position(0) {}

DRMemoryFile::DRMemoryFile(int size, uint8_t* bytes) : DRMemoryFile(size, bytes, false) {}

DRMemoryFile::DRMemoryFile(int increment)
    : size(0), data(nullptr), owned(1), writing(1), increment(increment < 0 ? 0 : increment), capacity(0), position(0) {
    if (this->increment > 0) {
        data = static_cast<uint8_t*>(std::malloc(size_t(this->increment)));
        // If malloc failed, capacity stays 0 and the first write allocates instead.
        if (data) capacity = this->increment;
    }
}

DRMemoryFile::~DRMemoryFile() {
    if (owned) std::free(data);
}

DRMemoryFile* DRMemoryFile::open(const char* mode) {
    if (!mode) return nullptr;
    if (mode[0] == 'r') {
        // The position is kept, so reading back what was written needs a seek to 0 first.
        writing = 0;
        return this;
    }
    if (mode[0] == 'w' && owned) {
        writing = 1;
        return this;
    }
    return nullptr;
}

int DRMemoryFile::close() {
    // Trims the block to its contents; when reserve refuses, as for size 0, the old block simply
    // stays.
    if (writing) reserve(size);
    return 0;
}

int DRMemoryFile::seek(int offset, int origin) {
    int64_t base = origin == 1 ? position : origin == 2 ? size : 0;
    int64_t target = base + offset;
    if (target < 0 || target > size) return 1;
    position = int32_t(target);
    return 0;
}

int DRMemoryFile::read(void* destination, int elementSize, int count) {
    if (writing || elementSize <= 0 || count <= 0 || !destination) return 0;
    int64_t wanted = int64_t(elementSize) * count;
    int64_t left = int64_t(size) - position;
    if (left <= 0) return 0;
    if (left >= wanted) {
        std::memcpy(destination, data + position, size_t(wanted));
        position += int32_t(wanted);
        return count;
    }
    // With 6 bytes left and two 4-byte elements wanted, 6 bytes are copied, 1 is returned and the
    // position moves to the end.
    std::memcpy(destination, data + position, size_t(left));
    position = size;
    return int(left / elementSize);
}

int DRMemoryFile::write(const void* source, int elementSize, int count) {
    if (!writing || elementSize <= 0 || count <= 0 || !source) return 0;
    int64_t bytes = int64_t(elementSize) * count;
    int64_t end = int64_t(position) + bytes;
    if (end > std::numeric_limits<int32_t>::max()) return 0;
    if (end > capacity) {
        int64_t beyondSize = end - size;
        // Capacity 100, size 90, end 130 and increment 16 give 100 + 40 = 140. As capacity is at
        // least size, the result always reaches end.
        int64_t grown = int64_t(capacity) + (increment > beyondSize ? increment : beyondSize);
        if (grown > std::numeric_limits<int32_t>::max()) grown = end;
        if (!reserve(int(grown))) return 0;
    }
    std::memcpy(data + position, source, size_t(bytes));
    position = int32_t(end);
    if (position > size) size = position;
    return count;
}

bool DRMemoryFile::reserve(int newCapacity) {
    if (newCapacity <= 0 || newCapacity < size) return false;
    uint8_t* storage = static_cast<uint8_t*>(std::malloc(size_t(newCapacity)));
    // The old block is still untouched here, so a failed allocation loses nothing.
    if (!storage) return false;
    if (size > 0) std::memcpy(storage, data, size_t(size));
    // Borrowed bytes are the lender's to free; the copy is ours from now on.
    if (owned) std::free(data);
    data = storage;
    owned = 1;
    capacity = newCapacity;
    return true;
}
