// Archives written into a temporary folder for the reader to open.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"

namespace test {

class ArchiveTest : public ::testing::Test {
protected:
    TempFolder folder;

    // Writes the archive as "Kob_Draxo.pk3" (or the name given); returns its path.
    std::string writeArchive(const std::vector<uint8_t>& bytes, const std::string& name = "Kob_Draxo.pk3") {
        std::string path = folder.file(name);
        EXPECT_TRUE(fixtures::writeFile(path, bytes));
        return path;
    }
    std::string writeArchive(const std::vector<fixtures::ZipEntry>& entries,
                             const std::string& name = "Kob_Draxo.pk3") {
        std::vector<uint8_t> bytes = fixtures::makeZip(entries);
        EXPECT_FALSE(bytes.empty());
        return writeArchive(bytes, name);
    }
};

}  // namespace test
