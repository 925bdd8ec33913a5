/*
 * Turns models built in memory into file bytes through modelwriter and passes those bytes to
 * readModelData, so that a test can compare what it put in with what the loader made of it. The
 * Layout value picks both the writer and the extension of the name given to the loader, so the
 * same one has to go to bytesOf and modelFrom. Skins, zip archives and little-endian access to
 * single fields of a file's bytes complete the kit.
 */
#include "tests/world/model/ModelFixture.h"

#include "core/GLApp.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/model/ModelFile.h"
#include "tools/model/Shapes.h"
#include "world/ModelLoader.h"

// The frame's entry point links with the core; these tests run no application.
GLApp* createApplication(const char*) { return nullptr; }

namespace test {

const char* extensionOf(Layout layout) { return layout == Layout::MD3 ? ".md3" : ".mdx"; }

std::string layoutName(const ::testing::TestParamInfo<Layout>& info) {
    return info.param == Layout::MD3 ? "MD3" : "MDX";
}

std::vector<uint8_t> bytesOf(const modelwriter::Model& model, Layout layout) {
    std::vector<uint8_t> bytes;
    std::string error;
    const bool written = layout == Layout::MD3 ? modelwriter::writeMd3(model, bytes, &error)
                                               : modelwriter::writeMdx(model, bytes, &error);
    EXPECT_TRUE(written) << error;
    return bytes;
}

std::unique_ptr<GLModel> modelFrom(const std::vector<uint8_t>& bytes, Layout layout) {
    auto model = std::make_unique<GLModel>(false);
    const std::string name = std::string("model") + extensionOf(layout);
    if (!readModelData(model.get(), name.c_str(), bytes.data(), bytes.size())) return nullptr;
    return model;
}

// Frame f holds the box shifted by step * f, so frame 0 is unmoved and a step of (2, 0, 0) puts
// frame 2 at 4 along x. The bounds are computed last, once the part is in.
modelwriter::Model movingBox(int frames, const M3tVectorf& mins, const M3tVectorf& maxs, const M3tVectorf& step) {
    modelwriter::Model m;
    m.frames.resize(size_t(frames));
    m.surfaces.push_back({"box", {}, {}, {}, {}});
    modelwriter::addPart(m, 0, modelwriter::box(mins, maxs),
                         [&](int f) { return modelwriter::Pose::translation(step * float(f)); });
    modelwriter::computeBounds(m);
    return m;
}

// Stores 0x01020304 as 04 03 02 01 on any host. A position past the end throws from at(); the
// buffer never grows.
void setLittleEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes.at(at + size_t(k)) = uint8_t(value >> (8 * k));
}

uint32_t littleEndian32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t(bytes.at(at + size_t(k))) << (8 * k);
    return v;
}

Archive::Archive(const std::vector<fixtures::ZipEntry>& entries) {
    const std::string path = folder_.file("Kob_Draxo.pk3");
    EXPECT_TRUE(fixtures::writeFile(path, fixtures::makeZip(entries)));
    // Being declared after folder_, zip_ is destroyed before the folder that holds its file.
    zip_ = std::make_unique<DRZipFile>(path.c_str());
}

std::vector<uint8_t> skinOf(uint8_t r, uint8_t g, uint8_t b, int width, int height) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b});
    return fixtures::makeTgaTrueColour(width, height, 24, pixels);
}

std::vector<uint8_t> splitSkin(const uint8_t left[3], const uint8_t right[3]) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) pixels.insert(pixels.end(), x ? right : left, (x ? right : left) + 3);
    return fixtures::makeTgaTrueColour(2, 2, 24, pixels);
}

}  // namespace test
