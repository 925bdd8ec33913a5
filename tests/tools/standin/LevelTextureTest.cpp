// Pictures for the level's textures: one for every name, each repeating
// without a seam, and none made twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "core/DRImage.h"
#include "core/DRZipFile.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/standin/PictureChecks.h"
#include "tools/standin/Archive.h"
#include "tools/town/TownTextures.h"

namespace {

TEST(StandinLevelTextures, EveryNameGetsARepeatingPicture) {
    // The town's textures, the street's first, and one of no known kind.
    std::vector<std::string> names(std::begin(town::kTownTextures), std::end(town::kTownTextures));
    names.push_back("textures/other/unheard_of");
    ASSERT_EQ(names[0], "textures/kob_draxo/asphalt");
    std::vector<fixtures::ZipEntry> entries = {{"textures/kob_draxo/asphalt.jpg", {1, 2, 3}, true}};
    standin::addLevelTextures(entries, names);
    ASSERT_EQ(entries.size(), names.size()) << "the asphalt there already is kept";
    EXPECT_EQ(entries[0].data, (std::vector<uint8_t>{1, 2, 3}));
    entries.erase(entries.begin());

    test::TempFolder folder;
    const std::string path = folder.file("textures.pk3");
    ASSERT_TRUE(fixtures::writeFile(path, fixtures::makeZip(entries)));
    DRZipFile zip(path.c_str());
    std::vector<std::vector<uint8_t>> seen;
    for (size_t i = 1; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::unique_ptr<DRImage> picture(zip.loadImage((names[i] + ".jpg").c_str()));
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->grey);
        EXPECT_LT(test::seam(*picture, true), 2.0);
        EXPECT_LT(test::seam(*picture, false), 2.0);
        const std::vector<uint8_t> pixels(picture->data, picture->data + picture->pixelCount() * 3);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), pixels), 0) << "each surface looks like itself";
        seen.push_back(pixels);
    }
}

}  // namespace
