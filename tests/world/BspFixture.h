// Levels described in code, written in either layout into an archive and
// loaded on an offscreen context.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "tests/support/Offscreen.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"

namespace test {

using BspPtr = std::unique_ptr<GLBsp>;

inline bool isCompactName(const std::string& name) { return name.find(".bsp") == std::string::npos; }

// The entries of a level under this name: its file in the layout the name
// asks for and, for the compact layout, its lightmap pictures.
inline std::vector<fixtures::ZipEntry> levelEntries(const level::LevelFile& file, const std::string& name) {
    if (!isCompactName(name)) return {{name, level::writeBsp(file), true}};
    std::vector<fixtures::ZipEntry> entries = {{name, level::writeBsx(file), true}};
    for (level::NamedFile& image : level::writeBsxLightmaps(file, name))
        entries.push_back({image.name, std::move(image.bytes), true});
    return entries;
}

// A closed box room with 16-unit walls: the inside spans mins to maxs.
inline void addRoom(level::LevelBuilder& b, const level::Vec3& lo, const level::Vec3& hi,
                    const level::Material& material = {}) {
    const double t = 16;
    b.addBox({lo.x - t, lo.y - t, lo.z - t}, {hi.x + t, lo.y, hi.z + t}, material);
    b.addBox({lo.x - t, hi.y, lo.z - t}, {hi.x + t, hi.y + t, hi.z + t}, material);
    b.addBox({lo.x - t, lo.y, lo.z - t}, {lo.x, hi.y, hi.z + t}, material);
    b.addBox({hi.x, lo.y, lo.z - t}, {hi.x + t, hi.y, hi.z + t}, material);
    b.addBox({lo.x, lo.y, lo.z - t}, {hi.x, hi.y, lo.z}, material);
    b.addBox({lo.x, lo.y, hi.z}, {hi.x, hi.y, hi.z + t}, material);
}

class BspTest : public ::testing::Test {
protected:
    std::string failure;  // why the last load gave no level

    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        ASSERT_TRUE(folder_.ok());
    }

    static level::LevelFile build(level::LevelBuilder& b) {
        level::LevelFile file;
        EXPECT_TRUE(b.build(file)) << b.error();
        return file;
    }

    // A new archive of these entries.
    std::unique_ptr<DRZipFile> openArchive(const std::vector<fixtures::ZipEntry>& entries) {
        const std::string path = folder_.file("level" + std::to_string(archives_++) + ".pk3");
        EXPECT_TRUE(fixtures::writeFile(path, fixtures::makeZip(entries)));
        return std::make_unique<DRZipFile>(path.c_str());
    }

    // Loads the named entry from an archive of these entries.
    BspPtr load(const std::vector<fixtures::ZipEntry>& entries, const std::string& name, float brightness = 1.0f) {
        std::unique_ptr<DRZipFile> zip = openArchive(entries);
        GLBspLoader loader(*zip, brightness, nullptr);
        BspPtr level(loader.load(name.c_str()));
        failure = loader.failure() ? loader.failure() : "";
        return level;
    }
    BspPtr load(const level::LevelFile& file, const std::string& name, float brightness = 1.0f,
                std::vector<fixtures::ZipEntry> extra = {}) {
        std::vector<fixtures::ZipEntry> entries = levelEntries(file, name);
        entries.insert(entries.end(), extra.begin(), extra.end());
        return load(entries, name, brightness);
    }
    BspPtr loadBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
        return load(std::vector<fixtures::ZipEntry>{{name, bytes, false}}, name);
    }

private:
    OffscreenContext context_{16, 16};
    TempFolder folder_;
    int archives_ = 0;
};

}  // namespace test
