// The stand-in archive, made once for the whole suite and written into a
// temporary folder under the game's name.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"

namespace test {

class StandinArchive {
public:
    static const StandinArchive& get();

    bool ok() const { return !path_.empty(); }
    const std::string& error() const { return error_; }
    const std::vector<fixtures::ZipEntry>& entries() const { return entries_; }
    // The archive opened with the engine's reader; each call opens it anew.
    std::unique_ptr<DRZipFile> open() const { return std::make_unique<DRZipFile>(path_.c_str()); }

private:
    StandinArchive();
    std::vector<fixtures::ZipEntry> entries_;
    TempFolder folder_;
    std::string path_, error_;
};

}  // namespace test
