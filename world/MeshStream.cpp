/*
 * Serves typed little-endian reads over bytes in memory, all of them through the replaceable
 * callbacks that the constructor installs. Two places are kept side by side: the callbacks move
 * cursor, which stops at the end of the bytes, while the typed reads advance position by the width
 * asked for, even past the end. A seek clamps both and brings them together again.
 */
#include "world/MeshStream.h"

#include <algorithm>
#include <cstring>

#include "core/DRZipFile.h"

namespace {

void seekMemory(MeshStream* s, int32_t offset) { s->cursor = s->base + std::clamp<int32_t>(offset, 0, s->size); }

int32_t sizeOfMemory(MeshStream* s) { return s->size; }

DRImage* loadArchiveImage(MeshStream* s, const char* name) {
    return s->archive ? s->archive->loadImage(name) : nullptr;
}

DRMemoryFile* readArchiveEntry(MeshStream* s, const char* name) {
    return s->archive ? s->archive->readEntryBlock(name) : nullptr;
}

void readMemory(MeshStream* s, void* destination, int32_t count, int32_t* read) {
    // Without a base, left is 0, so the copy is skipped and the whole request is zeroed. With 3
    // bytes left and a count of 4, n is 3 and the last byte becomes 0.
    const int32_t left = s->base ? int32_t(s->base + s->size - s->cursor) : 0;
    const int32_t n = std::clamp<int32_t>(count, 0, left);
    if (n > 0) std::memcpy(destination, s->cursor, size_t(n));
    if (count > n) std::memset(static_cast<uint8_t*>(destination) + n, 0, size_t(count - n));
    s->cursor += n;
    if (read) *read = n;
}

}  // namespace

MeshStream::MeshStream(DRZipFile* zip)
    : archive(zip),
      memorySeek(seekMemory),
      memorySize(sizeOfMemory),
      loadImage(loadArchiveImage),
      readEntry(readArchiveEntry),
      memoryRead(readMemory) {}

MeshStream::MeshStream(DRZipFile* zip, const uint8_t* bytes, int32_t n) : MeshStream(zip) {
    base = cursor = bytes;
    size = bytes ? std::max(n, 0) : 0;
}

uint16_t MeshStream::readChunkHeader() {
    const int32_t start = position;
    const uint16_t id = readU16();
    // The length counts from the id, so a chunk at 6 with length 100 ends at 106; 64 bits keep the
    // sum from wrapping before it is capped.
    const int64_t end = int64_t(start) + readU32();
    chunkEnd = int32_t(std::min<int64_t>(end, INT32_MAX));
    return id;
}

void MeshStream::skipChunk() { seekTo(chunkEnd); }

// 6 is the width of one header, a 2-byte id and a 4-byte length, so this lands just inside the
// outermost chunk.
void MeshStream::rewindToFirstChunk() { seekTo(6); }

void MeshStream::seekTo(int32_t offset) {
    position = std::clamp<int32_t>(offset, 0, size);
    memorySeek(this, position);
}

uint8_t MeshStream::readU8() {
    uint8_t b = 0;
    memoryRead(this, &b, 1, nullptr);
    position += 1;
    return b;
}

uint16_t MeshStream::readU16() {
    uint8_t b[2];
    memoryRead(this, b, 2, nullptr);
    position += 2;
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t MeshStream::readU32() {
    uint8_t b[4];
    memoryRead(this, b, 4, nullptr);
    position += 4;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float MeshStream::readFloat() {
    const uint32_t bits = readU32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool MeshStream::readString(char* destination, size_t capacity, int32_t limit) {
    limit = std::min(limit, size);
    // Counts the bytes read, also those beyond capacity that are not stored; "abc" with its 0
    // needs a capacity of 4.
    size_t n = 0;
    while (position < limit) {
        const char c = char(readU8());
        if (n < capacity) destination[n] = c;
        ++n;
        if (c == 0) return n <= capacity;
    }
    if (capacity > 0) destination[0] = 0;
    return false;
}

void MeshStream::readFloats(float* destination, int n) {
    for (int i = 0; i < n; ++i) destination[i] = readFloat();
}

void MeshStream::readU16s(uint16_t* destination, int n) {
    for (int i = 0; i < n; ++i) destination[i] = readU16();
}
