/*
 * Writes small files into a temporary folder and checks what the file classes give back. readAll
 * opens the file, returns a block that the caller deletes, and closes the file again, while a
 * missing file or a folder gives null.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/DRFile.h"
#include "core/DRMemoryFile.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"

TEST(DataFile, ReadAllGivesTheWholeFile) {
    test::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The length is passed because a plain C string would stop at the zero byte: 6 letters, the
    // zero, 4 letters and two line-end bytes make 13.
    std::vector<uint8_t> bytes = fixtures::bytesOf(std::string("binary\0data\r\n", 13));
    ASSERT_TRUE(fixtures::writeFile(folder.file("a.dat"), bytes));
    DRDataFile file(strdup(folder.file("a.dat").c_str()));
    DRMemoryFile* block = file.readAll();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 13);
    EXPECT_EQ(std::memcmp(block->data, bytes.data(), 13), 0);
    EXPECT_TRUE(block->owned);
    EXPECT_EQ(file.file, nullptr);  // closed again
    delete block;
}

TEST(DataFile, EmptyAndMissingFiles) {
    test::TempFolder folder;
    ASSERT_TRUE(fixtures::writeFile(folder.file("empty"), {}));
    DRDataFile empty(strdup(folder.file("empty").c_str()));
    DRMemoryFile* block = empty.readAll();
    // An empty file gives a block of size 0, so null is kept for failure alone.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->size, 0);
    delete block;

    DRDataFile missing(strdup(folder.file("missing").c_str()));
    EXPECT_EQ(missing.readAll(), nullptr);
    EXPECT_FALSE(missing.open());
    // A folder opens on this system, but reading it fails.
    DRDataFile directory(strdup(folder.path().c_str()));
    EXPECT_EQ(directory.readAll(), nullptr);
}

TEST(File, OpenAndCloseAgain) {
    test::TempFolder folder;
    ASSERT_TRUE(fixtures::writeFile(folder.file("f"), fixtures::bytesOf("x")));
    DRFile file(strdup(folder.file("f").c_str()));
    EXPECT_TRUE(file.open());
    EXPECT_TRUE(file.open());  // reopening does not leak the first handle
    file.close();
    EXPECT_EQ(file.file, nullptr);
    // Closing a file whose handle is already null must do no harm.
    file.close();
}
