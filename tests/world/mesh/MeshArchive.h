// An archive of entries written into a temporary folder and opened, for the
// model and mesh loaders.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"

namespace meshtest {

class Archive {
public:
    explicit Archive(const std::vector<fixtures::ZipEntry>& entries) {
        const std::string path = folder_.file("data.pk3");
        fixtures::writeFile(path, fixtures::makeZip(entries));
        zip_ = std::make_unique<DRZipFile>(path.c_str());
    }
    DRZipFile& zip() { return *zip_; }

private:
    test::TempFolder folder_;
    std::unique_ptr<DRZipFile> zip_;
};

}  // namespace meshtest
