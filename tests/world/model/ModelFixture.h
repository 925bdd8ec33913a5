// Models written by the model writer and read back by the engine's loaders,
// from bytes or from an archive in a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/model/Model.h"
#include "world/GLModel.h"

namespace test {

enum class Layout { MD3, MDX };
const char* extensionOf(Layout layout);
std::string layoutName(const ::testing::TestParamInfo<Layout>& info);

// The file's bytes; the test fails when the writer refuses the model.
std::vector<uint8_t> bytesOf(const modelwriter::Model& model, Layout layout);
// A new model read from the bytes, or null.
std::unique_ptr<GLModel> modelFrom(const std::vector<uint8_t>& bytes, Layout layout);

// frames frames of a box from mins to maxs, moved by step in each frame, in one surface.
modelwriter::Model movingBox(int frames, const M3tVectorf& mins, const M3tVectorf& maxs, const M3tVectorf& step);

void setLittleEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
uint32_t littleEndian32(const std::vector<uint8_t>& bytes, size_t at);

// An archive of entries written into a temporary folder and opened.
class Archive {
public:
    explicit Archive(const std::vector<fixtures::ZipEntry>& entries);
    DRZipFile& zip() { return *zip_; }

private:
    TempFolder folder_;
    std::unique_ptr<DRZipFile> zip_;
};

// A TGA skin of one colour, or of two colours side by side.
std::vector<uint8_t> skinOf(uint8_t r, uint8_t g, uint8_t b, int width = 2, int height = 2);
std::vector<uint8_t> splitSkin(const uint8_t left[3], const uint8_t right[3]);

}  // namespace test
