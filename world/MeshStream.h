// A small stream over the bytes of an archive entry, for the mesh readers:
// little-endian reads that keep the position, the chunk header of the 3DS
// layout, and callbacks that reach back into the archive for pictures and
// further entries. Reads never leave the bytes: what lies past the end reads
// as zeros.
#pragma once
#include <cstddef>
#include <cstdint>

class DRZipFile;
class DRImage;
class DRMemoryFile;

class MeshStream {
public:
    DRZipFile* archive;
    const uint8_t* cursor = nullptr;
    const uint8_t* base = nullptr;
    int32_t size = 0;
    int32_t position = 0;  // bytes consumed
    int32_t chunkEnd = 0;  // where the chunk whose header was read last ends; may lie past the bytes

    // The cursor moves to base + offset, kept within the bytes.
    void (*memorySeek)(MeshStream* stream, int32_t offset);
    int32_t (*memorySize)(MeshStream* stream);
    // Each gives null without an archive.
    DRImage* (*loadImage)(MeshStream* stream, const char* name);
    DRMemoryFile* (*readEntry)(MeshStream* stream, const char* name);
    // Copies what is there of count bytes and zeros for the rest; read gets the bytes copied.
    void (*memoryRead)(MeshStream* stream, void* destination, int32_t count, int32_t* read);

    explicit MeshStream(DRZipFile* archive);
    // The stream over bytes it does not own, at their start.
    MeshStream(DRZipFile* archive, const uint8_t* bytes, int32_t size);

    uint16_t readChunkHeader();
    void skipChunk();
    void rewindToFirstChunk();
    // Moves to a position within the bytes (position and cursor both).
    void seekTo(int32_t offset);
    uint16_t readU16();
    uint8_t readU8();
    float readFloat();
    uint32_t readU32();
    // Reads up to and including a 0 byte that lies before limit, into at
    // most capacity bytes with the 0. False when there is no 0 before limit
    // or the text does not fit; the position is then at limit.
    bool readString(char* destination, size_t capacity, int32_t limit);
    void readFloats(float* destination, int n);
    void readU16s(uint16_t* destination, int n);
};
