// Writes the seed corpus of one fuzz target into a folder:
//   fuzz_seeds zip|png|jpeg|tga|md3|mdx|mdl <folder>
#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <png.h>

#include "tools/fixtures/ImageFixtures.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/model/ModelFile.h"
#include "tools/model/SampleBody.h"
#include "tools/model/Shapes.h"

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
// Small real models from the game data, when it is installed.
void addRealModels(Seeds& s, size_t largest, size_t most) {
    std::error_code error;
    std::vector<std::string> archives;
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/games/openarena", error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().extension() == ".pk3") archives.push_back(it->path().string());
    std::sort(archives.begin(), archives.end());
    for (const std::string& path : archives) {
        unzFile zip = unzOpen(path.c_str());
        for (int at = zip ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE; at == UNZ_OK && s.size() < most;
             at = unzGoToNextFile(zip)) {
            char name[256];
            unz_file_info info;
            if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
            const std::string entry = name;
            if (entry.size() < 4 || entry.compare(entry.size() - 4, 4, ".md3") != 0) continue;
            if (info.uncompressed_size > largest || unzOpenCurrentFile(zip) != UNZ_OK) continue;
            std::vector<uint8_t> bytes(info.uncompressed_size);
            const int got = unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
            unzCloseCurrentFile(zip);
            std::string flat = "real-" + entry;
            std::replace(flat.begin(), flat.end(), '/', '-');
            if (got == int(bytes.size())) s.push_back({flat, bytes});
        }
        if (zip) unzClose(zip);
    }
}

// The sample body's parts, and a box whose tags are scaled.
std::vector<std::pair<std::string, modelwriter::Model>> seedModels(bool withAnimations) {
    modelwriter::SampleBody body = modelwriter::sampleBody();
    modelwriter::Model box = modelwriter::Model();
    box.frames.resize(3);
    box.surfaces.push_back({"box", {}, {}, {}, {}});
    modelwriter::addPart(box, 0, modelwriter::box({-1, -2, -3}, {3, 2, 1}));
    modelwriter::addTag(box, "tag_scaled", [](int f) {
        modelwriter::Pose p = modelwriter::Pose::rotation({0, 1, 0}, float(f));
        for (auto& a : p.axis) a = a * 2.0f;
        return p;
    });
    if (withAnimations) {
        body.legs.animations = {{0, 0, 0, 10}, {1, 8, 7, 10}, {1, -8, 0, 5}};
        body.torso.animations = {{1, -8, 3, 20}};
        box.animations = {{0, 2, 2, 1}, {2, -2, 0, 1000}};
    }
    return {{"legs", body.legs}, {"torso", body.torso}, {"head", body.head}, {"box", box}};
}

Seeds modelSeeds(bool md3) {
    Seeds s;
    for (const auto& [name, model] : seedModels(!md3)) {
        std::vector<uint8_t> bytes;
        if (md3 ? modelwriter::writeMd3(model, bytes) : modelwriter::writeMdx(model, bytes))
            s.push_back({name + (md3 ? ".md3" : ".mdx"), bytes});
    }
    if (md3) addRealModels(s, 16 * 1024, 16);
    return s;
}

// Definitions over the parts the body fuzzer's archive holds (models/a/).
Seeds definitionSeeds() {
    modelwriter::BodyDefinition d = modelwriter::sampleBody("models/a").definition;
    Seeds s;
    auto add = [&](const std::string& name, const modelwriter::BodyDefinition& body) {
        std::string text;
        if (modelwriter::writeBodyDefinition(body, text)) s.push_back({name, fixtures::bytesOf(text)});
    };
    add("header.mdl", d);
    d.crlf = true;
    d.shared.push_back({2, -3, 2, 15});
    add("crlf.mdl", d);
    modelwriter::BodyDefinition plain = d;
    plain.header = false;
    plain.crlf = false;
    plain.shared.assign(6, {1, 4, 0, 10});
    plain.torsoOnly.assign(7, {2, -5, 3, 20});
    plain.legsOnly.assign(12, {0, 9, 9, 8});
    add("default.mdl", plain);
    modelwriter::BodyDefinition compact = d;
    compact.torsoModel = "models/a/torso.mdx";
    compact.legsModel = "models/a/legs.mdx";
    compact.shared.clear(), compact.torsoOnly.clear(), compact.legsOnly.clear();
    add("compact.mdl", compact);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s zip|png|jpeg|tga|md3|mdx|mdl <folder>\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    Seeds seeds = kind == "zip"    ? zipSeeds()
                  : kind == "png"  ? pngSeeds()
                  : kind == "jpeg" ? jpegSeeds()
                  : kind == "tga"  ? tgaSeeds()
                  : kind == "md3"  ? modelSeeds(true)
                  : kind == "mdx"  ? modelSeeds(false)
                  : kind == "mdl"  ? definitionSeeds()
                                   : Seeds();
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
