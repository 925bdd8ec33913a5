// Writes the seed corpus of one fuzz target into a folder:
//   fuzz_seeds zip|png|jpeg|tga|level <folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <png.h>
#include <unzip.h>

#include "tools/fixtures/ImageFixtures.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"

namespace {
using Seeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
using fixtures::testPattern;

std::vector<fixtures::Rgb> palette(int n) {
    std::vector<fixtures::Rgb> p;
    for (int i = 0; i < n; ++i) p.push_back({uint8_t(i * 9), uint8_t(255 - i * 5), uint8_t(i * 31)});
    return p;
}

Seeds pngSeeds() {
    Seeds s;
    s.push_back({"grey.png", fixtures::makePng(5, 4, PNG_COLOR_TYPE_GRAY, 8, testPattern(5, 4, 1))});
    s.push_back({"rgb.png", fixtures::makePng(5, 4, PNG_COLOR_TYPE_RGB, 8, testPattern(5, 4, 3))});
    s.push_back({"rgba.png", fixtures::makePng(5, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, testPattern(5, 4, 4))});
    s.push_back({"greyalpha.png", fixtures::makePng(5, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, testPattern(5, 4, 2))});
    std::vector<uint8_t> indices = testPattern(6, 3, 1);
    for (auto& i : indices) i %= 8;
    s.push_back({"palette.png", fixtures::makePng(6, 3, PNG_COLOR_TYPE_PALETTE, 8, indices, palette(8))});
    s.push_back(
        {"palette-trns.png", fixtures::makePng(6, 3, PNG_COLOR_TYPE_PALETTE, 8, indices, palette(8), {0, 128, 255})});
    s.push_back({"interlaced.png", fixtures::makePng(9, 9, PNG_COLOR_TYPE_RGB, 8, testPattern(9, 9, 3), {}, {}, true)});
    s.push_back({"deep.png", fixtures::makePng(3, 2, PNG_COLOR_TYPE_RGB, 16, testPattern(3, 2, 6))});
    return s;
}

Seeds jpegSeeds() {
    Seeds s;
    s.push_back({"colour.jpg", fixtures::makeJpeg(16, 8, 3, testPattern(16, 8, 3))});
    s.push_back({"grey.jpg", fixtures::makeJpeg(9, 7, 1, testPattern(9, 7, 1))});
    s.push_back({"progressive.jpg", fixtures::makeJpeg(17, 9, 3, testPattern(17, 9, 3), 80, true)});
    return s;
}

Seeds tgaSeeds() {
    Seeds s;
    std::vector<uint8_t> runs(4 * 6 * 4, 200);
    for (size_t i = 40; i < runs.size(); ++i) runs[i] = uint8_t(i);
    s.push_back({"true24.tga", fixtures::makeTgaTrueColour(4, 3, 24, testPattern(4, 3, 3))});
    s.push_back({"true32.tga", fixtures::makeTgaTrueColour(4, 3, 32, testPattern(4, 3, 4))});
    s.push_back({"rle24.tga", fixtures::makeTgaRle(4, 6, 24, std::vector<uint8_t>(runs.begin(), runs.begin() + 72))});
    s.push_back({"rle32.tga", fixtures::makeTgaRle(4, 6, 32, runs)});
    s.push_back({"mapped.tga", fixtures::makeTgaColourMapped(5, 2, palette(256), testPattern(5, 2, 1))});
    return s;
}

Seeds zipSeeds() {
    using fixtures::ZipEntry;
    std::vector<ZipEntry> entries = {
        {"Textures/Wall.TGA", fixtures::makeTgaTrueColour(2, 2, 24, testPattern(2, 2, 3)), false},
        {"images/font.png", fixtures::makePng(4, 4, PNG_COLOR_TYPE_GRAY, 8, testPattern(4, 4, 1)), true},
        {"empty.txt", {}, true},
        {"maps/town.bsp", fixtures::bytesOf("IBSP a map that is only text, repeated, repeated, repeated"), true},
    };
    Seeds s;
    s.push_back({"mixed.zip", fixtures::makeZip(entries)});
    s.push_back({"stored.zip", fixtures::makeZip({{"a.txt", fixtures::bytesOf("stored bytes"), false}})});
    return s;
}

// A level file with every lump cut to its first kilobyte.
std::vector<uint8_t> firstKilobytes(const std::vector<uint8_t>& map) {
    constexpr size_t kDirectory = 8 + 8 * level::kBspLumpCount, kKeep = 1024;
    if (map.size() < kDirectory) return {};
    std::vector<uint8_t> out(map.begin(), map.begin() + kDirectory);
    for (int i = 0; i < level::kBspLumpCount; ++i) {
        uint32_t offset, length;
        std::memcpy(&offset, map.data() + 8 + 8 * i, 4);
        std::memcpy(&length, map.data() + 12 + 8 * i, 4);
        if (offset > map.size() || length > map.size() - offset) length = 0, offset = 0;
        if (length > kKeep) length = kKeep;
        const uint32_t at = uint32_t(out.size());
        out.insert(out.end(), map.begin() + offset, map.begin() + offset + length);
        out.resize((out.size() + 3) & ~size_t(3));
        std::memcpy(out.data() + 8 + 8 * i, &at, 4);
        std::memcpy(out.data() + 12 + 8 * i, &length, 4);
    }
    return out;
}

// Every ".bsp" entry of the archives under the folder (Debian's game data, when installed).
void addRealMaps(Seeds& s, const char* folder) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file() || it->path().extension() != ".pk3") continue;
        unzFile zip = unzOpen(it->path().c_str());
        if (!zip) continue;
        for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
            char name[256];
            unz_file_info info;
            if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
            const std::string entry = name;
            if (entry.size() < 4 || entry.compare(entry.size() - 4, 4, ".bsp") != 0) continue;
            std::vector<uint8_t> bytes(info.uncompressed_size);
            const bool read = unzOpenCurrentFile(zip) == UNZ_OK &&
                              unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
            unzCloseCurrentFile(zip);
            std::string seed = it->path().stem().string() + "-" + entry;
            for (char& c : seed)
                if (c == '/') c = '_';
            if (read) s.push_back({seed, firstKilobytes(bytes)});
        }
        unzClose(zip);
    }
}

// Small levels of both layouts, and the real maps cut short.
Seeds levelSeeds() {
    using level::FaceVertex;
    level::LevelBuilder b;
    level::Material stone, water;
    stone.texture = "textures/base/stone";
    water.texture = "textures/base/water";
    water.contents = level::kContentsWater;
    b.addBox({-16, -16, -272}, {528, 0, 16}, {});
    b.addBox({-16, 128, -272}, {528, 144, 16}, {});
    b.addBox({-16, 0, -272}, {0, 128, 16}, {});
    b.addBox({512, 0, -272}, {528, 128, 16}, {});
    b.addBox({0, 0, -272}, {512, 128, -256}, {});
    b.addBox({0, 0, 0}, {512, 128, 16}, {});
    b.addBox({240, 0, -256}, {272, 10, -160}, stone);
    b.addBox({64, 0, -200}, {128, 32, -150}, water);
    std::vector<FaceVertex> arch(9);
    for (int k = 0; k < 9; ++k)
        arch[size_t(k)].position.set(300 + 32 * (k % 3), k % 3 == 1 ? 64 : 0, -200 + 32 * (k / 3));
    b.addPatch(3, 3, arch, stone);
    b.addMesh({arch[0], arch[1], arch[2]}, {0, 1, 2}, stone);
    b.addBillboard({256, 100, -32}, stone);
    b.addEntity("info_player_start", {32, 40, -32});
    b.addEntity("item_health", {100, 16, -100});
    const int west = b.addCluster({0, 0, -256}, {240, 128, 0});
    const int east = b.addCluster({272, 0, -256}, {512, 128, 0});
    b.setVisible(west, east, false);
    level::LevelFile file;
    if (!b.build(file)) return {};
    Seeds s = {{"room.bsp", level::writeBsp(file)}, {"room.bsx", level::writeBsx(file)}};
    b.addLightmap(100, 50, 0);
    b.omitVisibility();
    if (!b.build(file)) return {};
    s.push_back({"lit.bsp", level::writeBsp(file)});
    s.push_back({"lit.bsx", level::writeBsx(file)});
    addRealMaps(s, "/usr/share/games/openarena");
    return s;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s zip|png|jpeg|tga|level <folder>\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    Seeds seeds = kind == "zip"    ? zipSeeds()
                  : kind == "png"  ? pngSeeds()
                  : kind == "jpeg" ? jpegSeeds()
                  : kind == "tga"  ? tgaSeeds()
                                   : Seeds();
    if (kind == "level") seeds = levelSeeds();
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seeds of kind %s\n", argv[0], argv[1]);
        return 2;
    }
    for (const auto& [name, bytes] : seeds) {
        if (bytes.empty() || !fixtures::writeFile(std::string(argv[2]) + "/" + name, bytes)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], name.c_str());
            return 1;
        }
    }
    return 0;
}
