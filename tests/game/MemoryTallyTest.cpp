// The soak's memory counting: the program's own C++ heap, the driver's
// scene-sized blocks counted exactly while live, whatever order they go in,
// and a measure of the game's memory that the kernel's paging leaves alone.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/GLHeaders.h"
#include "tests/game/MemoryTally.h"
#include "tests/support/Offscreen.h"

namespace {

constexpr size_t kSceneBlock = 64 * 1024 + 16;

class MemoryTally : public ::testing::Test {
protected:
    void SetUp() override {
        if (!memtally::counting()) GTEST_SKIP() << "the sanitizers replace the allocator";
    }
};

// Where the blocks go, so that the compiler cannot leave their new and delete out.
char* volatile sink;

TEST_F(MemoryTally, CountsTheProgramsOwnCppHeap) {
    const size_t before = memtally::ownHeapBytes();
    char* block = new char[100000];
    sink = block;
    auto* numbers = new std::vector<int>(1000);
    sink = reinterpret_cast<char*>(numbers);
    const size_t taken = memtally::ownHeapBytes() - before;
    delete numbers;
    delete[] block;
    const size_t after = memtally::ownHeapBytes();
    EXPECT_EQ(taken, 100000 + sizeof(std::vector<int>) + 1000 * sizeof(int));
    EXPECT_EQ(after, before);
}

// The C library's strdup stands for a library taking a block: only blocks of
// the scene size taken elsewhere than in this program count.
TEST_F(MemoryTally, CountsSceneSizedBlocksALibraryTakesWhileTheyLive) {
    const size_t before = memtally::driverSceneBytes();
    const std::string text(kSceneBlock - 1, 'x');
    const std::string shorter(kSceneBlock - 2, 'x');

    void* ours = std::malloc(kSceneBlock);
    char* other = strdup(shorter.c_str());
    EXPECT_EQ(memtally::driverSceneBytes(), before) << "the program's own block, or another size";

    // Many at once, given back in a scrambled order: the set must neither lose
    // nor keep one, however its probe chains shift.
    std::vector<char*> blocks;
    for (int i = 0; i < 3000; ++i) blocks.push_back(strdup(text.c_str()));
    EXPECT_EQ(memtally::driverSceneBytes() - before, blocks.size() * kSceneBlock);
    const size_t resident = memtally::driverSceneResidentBytes();
    // Every page a block was written to, those it shares with a neighbour
    // counted once: no more than a page more than each block's size.
    EXPECT_LE(resident, memtally::driverSceneBytes() + blocks.size() * 4096);
    EXPECT_GE(resident, blocks.size() * kSceneBlock) << "every page holding a part of a block";

    uint32_t roll = 7;
    while (!blocks.empty()) {
        roll = roll * 1103515245u + 12345u;
        const size_t i = (roll >> 8) % blocks.size();
        if (i % 3 == 0) {
            // A block grown by realloc is no longer the driver's scene block.
            blocks[i] = static_cast<char*>(std::realloc(blocks[i], kSceneBlock * 2));
            std::free(blocks[i]);
        } else {
            std::free(blocks[i]);
        }
        blocks[i] = blocks.back();
        blocks.pop_back();
        ASSERT_EQ(memtally::driverSceneBytes() - before, blocks.size() * kSceneBlock);
    }
    std::free(other);
    std::free(ours);
    EXPECT_EQ(memtally::driverSceneBytes(), before);
}

// The block size is the driver's: a frame of many triangles leaves its binned
// scene's blocks live after it is finished.
TEST_F(MemoryTally, SeesTheDriversBinnedScene) {
    test::OffscreenContext context(64, 64);
    ASSERT_TRUE(context.ok());
    const size_t before = memtally::driverSceneBytes();
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 5000; ++i) {
        const float s = float(i % 100) / 100.0f;
        glVertex2f(-1.0f, -1.0f);
        glVertex2f(1.0f - s, -1.0f);
        glVertex2f(-1.0f, 1.0f - s);
    }
    glEnd();
    glFinish();
    EXPECT_GT(memtally::driverSceneBytes(), before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The pages of mapped files (the program's text, its libraries: about half
// the soak's resident size) leave and come back with the machine's need of
// memory, not with the game's. A file of our own, mapped and read, then
// given up as the kernel takes such pages when the machine runs short: off
// the resident size they come, and nothing comes off the measure the soak
// judges growth by.
TEST(MemorySample, LeavesOutThePagesOfMappedFiles) {
    constexpr size_t kBytes = 8 << 20;
    FILE* file = std::tmpfile();
    ASSERT_TRUE(file);
    const std::vector<char> data(kBytes, 'x');
    ASSERT_EQ(std::fwrite(data.data(), 1, kBytes, file), kBytes);
    ASSERT_EQ(std::fflush(file), 0);
    void* mapped = mmap(nullptr, kBytes, PROT_READ, MAP_PRIVATE, fileno(file), 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const char* bytes = static_cast<const char*>(mapped);
    long sum = 0;
    for (size_t i = 0; i < kBytes; i += 4096) sum += bytes[i];
    EXPECT_EQ(sum, long('x') * long(kBytes / 4096));

    const memtally::Sample before = memtally::sample();
    ASSERT_EQ(madvise(mapped, kBytes, MADV_DONTNEED), 0);
    const memtally::Sample after = memtally::sample();
    munmap(mapped, kBytes);
    std::fclose(file);
    ASSERT_GE(before.resident - after.resident, 6 << 10) << "the file's pages were resident";
    EXPECT_NEAR(double(after.game()), double(before.game()), 512.0)
        << "resident " << before.resident << " -> " << after.resident << " KiB";
}

}  // namespace
