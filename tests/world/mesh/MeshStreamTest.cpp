// The mesh stream: little-endian reads that keep the position, chunk
// headers, and reads past the end that give zeros instead of other memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "world/MeshStream.h"

namespace {

// Walks one 16-byte buffer through the stream's reads in order, so the checks depend on each other
// through the shared position; then checks that a name needs room for its closing 0.
TEST(MeshStream, ReadsKeepThePositionAndStopAtTheEnd) {
    const std::vector<uint8_t> bytes = {0x4D, 0x4D, 0x0A, 0, 0, 0, 0x34, 0x12, 'a', 0, 0, 0, 0x80, 0x3F, 'b', 'c'};
    MeshStream s(nullptr, bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(s.memorySize(&s), 16);
    EXPECT_EQ(s.readChunkHeader(), 0x4D4D);
    // Start 0 plus length 10, where the length counts the 6 header bytes.
    EXPECT_EQ(s.chunkEnd, 10);
    EXPECT_EQ(s.readU16(), 0x1234);
    char name[4];
    EXPECT_TRUE(s.readString(name, sizeof name, s.chunkEnd));
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(s.position, 10);
    s.seekTo(10);
    // Bytes 10 to 13 are 00 00 80 3F, little-endian 0x3F800000, which is 1.0f.
    EXPECT_EQ(s.readFloat(), 1.0f);
    EXPECT_FALSE(s.readString(name, sizeof name, 100)) << "no 0 before the end";
    EXPECT_EQ(s.position, 16);
    // Ones beforehand, so zeros afterwards prove the read wrote them.
    uint8_t past[4] = {1, 1, 1, 1};
    int32_t read = -1;
    s.memoryRead(&s, past, 4, &read);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(std::memcmp(past, "\0\0\0\0", 4), 0);
    s.rewindToFirstChunk();
    EXPECT_EQ(s.position, 6);
    EXPECT_EQ(s.readU8(), 0x34);
    s.chunkEnd = 1000;
    s.skipChunk();
    EXPECT_EQ(s.position, 16) << "kept within the bytes";
    EXPECT_EQ(s.loadImage(&s, "a.tga"), nullptr);
    EXPECT_EQ(s.readEntry(&s, "a.mtl"), nullptr);
}

TEST(MeshStream, NamesMustFitTheirBuffer) {
    const char text[] = "twelve chars";
    MeshStream s(nullptr, reinterpret_cast<const uint8_t*>(text), int32_t(sizeof text));
    // Twelve characters and the closing 0 need 13 bytes; this is one short.
    char small[12];
    EXPECT_FALSE(s.readString(small, sizeof small, s.size));
    s.seekTo(0);
    char fits[13];
    EXPECT_TRUE(s.readString(fits, sizeof fits, s.size));
    EXPECT_STREQ(fits, text);
}

}  // namespace
