// Writes a sample body: legs that walk, a torso with swinging arms, a head,
// and the definition that puts them together, under <folder>/models/sample/.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/model/BodyDefinition.h"
#include "tools/model/ModelFile.h"
#include "tools/model/Shapes.h"

using namespace modelwriter;

namespace {

constexpr int kWalkFrames = 8;  // frame 0 stands, frames 1..8 walk
constexpr float kPi = 3.14159265f;

float swing(int frame, float amplitude) {
    return frame == 0 ? 0.0f : amplitude * std::sin(2 * kPi * float(frame - 1) / kWalkFrames);
}

Model makeLegs() {
    Model m;
    m.name = "legs";
    m.frames.resize(1 + kWalkFrames);
    m.surfaces.push_back({"legs", {"legs"}, {}, {}, {}});
    addPart(m, 0, box({-4, -7, -2}, {4, 7, 2}));
    for (float side : {-1.0f, 1.0f}) {
        const M3tVectorf hip(0, side * 3.5f, -2);
        addPart(m, 0, box({-2.5f, side * 3.5f - 2.5f, -24}, {2.5f, side * 3.5f + 2.5f, -2}), [=](int f) {
            return Pose::rotationAbout(hip, {0, 1, 0}, side * swing(f, 0.5f));
        });
    }
    addTag(m, "tag_torso", [](int) { return Pose::translation({0, 0, 2}); });
    computeBounds(m);
    return m;
}

Model makeTorso() {
    Model m;
    m.name = "torso";
    m.frames.resize(1 + kWalkFrames);
    m.surfaces.push_back({"torso", {"torso"}, {}, {}, {}});
    BoxCorners chest = boxCorners({-4, -8, 0}, {4, 8, 20});
    for (int k : {0, 1, 2, 3}) chest[k].y *= 0.8f;  // narrower at the waist
    addPart(m, 0, shapedBox(chest));
    Pose rightHand;
    for (float side : {-1.0f, 1.0f}) {
        const M3tVectorf shoulder(0, side * 10, 18);
        auto arm = [=](int f) { return Pose::rotationAbout(shoulder, {0, 1, 0}, -side * swing(f, 0.4f)); };
        addPart(m, 0, box({-2, side * 10 - 2, 2}, {2, side * 10 + 2, 20}), arm);
        if (side > 0) addTag(m, "tag_weapon", [=](int f) { return arm(f) * Pose::translation({0, 10, 3}); });
    }
    addTag(m, "tag_head", [](int) { return Pose::translation({0, 0, 20}); });
    computeBounds(m);
    return m;
}

Model makeHead() {
    Model m;
    m.name = "head";
    m.frames.resize(1);
    m.surfaces.push_back({"head", {"head"}, {}, {}, {}});
    addPart(m, 0, box({-4, -4, 0}, {4, 4, 9}));
    computeBounds(m);
    return m;
}

bool save(const std::filesystem::path& path, const char* data, size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(data, std::streamsize(size));
    if (out) return true;
    std::fprintf(stderr, "makemodel: cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makemodel <folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    const struct {
        const char* entry;
        Model model;
    } parts[] = {{"models/sample/legs.md3", makeLegs()},
                 {"models/sample/torso.md3", makeTorso()},
                 {"models/sample/head.md3", makeHead()}};
    std::string error;
    for (const auto& part : parts) {
        std::vector<uint8_t> bytes;
        if (!writeMd3(part.model, bytes, &error)) {
            std::fprintf(stderr, "makemodel: %s: %s\n", part.entry, error.c_str());
            return 1;
        }
        if (!save(root / part.entry, reinterpret_cast<const char*>(bytes.data()), bytes.size())) return 1;
    }

    BodyDefinition body;
    body.legsModel = parts[0].entry;
    body.legsSkin = "models/sample/body.jpg";
    body.torsoModel = parts[1].entry;
    body.torsoSkin = "*";
    body.headModel = parts[2].entry;
    body.headSkin = "*";
    body.shared = {{0, 1, 0, 10}};                         // stand
    body.torsoOnly = {{1, kWalkFrames, kWalkFrames, 10}};  // swing the arms
    body.legsOnly = {{1, kWalkFrames, kWalkFrames, 10}};   // walk
    std::string text;
    if (!checkBodyAnimations(body, parts[0].model.frames.size(), parts[1].model.frames.size(), &error) ||
        !writeBodyDefinition(body, text, &error)) {
        std::fprintf(stderr, "makemodel: %s\n", error.c_str());
        return 1;
    }
    return save(root / "models/sample/sample.mdl", text.data(), text.size()) ? 0 : 1;
}
