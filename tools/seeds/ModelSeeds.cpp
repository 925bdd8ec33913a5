// Seeds of the model and body-definition loaders.
#include <algorithm>

#include "tools/fixtures/Md3Fixture.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/model/ModelFile.h"
#include "tools/model/SampleBody.h"
#include "tools/model/Shapes.h"
#include "tools/seeds/Seeds.h"

namespace seeds {

namespace {

// The sample body's parts, and a box whose tags are scaled.
std::vector<std::pair<std::string, modelwriter::Model>> seedModels(bool withAnimations) {
    // The parts come back in a fixed order with the legs first, which modelSeeds relies on when it
    // takes the front seed for the reversed file.
    modelwriter::SampleBody body = modelwriter::sampleBody();
    modelwriter::Model box = modelwriter::Model();
    box.frames.resize(3);
    // The empty surface has to be there before addPart, which is told to fill surface 0.
    box.surfaces.push_back({"box", {}, {}, {}, {}});
    modelwriter::addPart(box, 0, modelwriter::box({-1, -2, -3}, {3, 2, 1}));
    // The tag turns a little further in each of the three frames, and the doubled axes are no
    // longer of unit length, unlike those of a plain rotation.
    modelwriter::addTag(box, "tag_scaled", [](int f) {
        modelwriter::Pose p = modelwriter::Pose::rotation({0, 1, 0}, float(f));
        for (auto& a : p.axis) a = a * 2.0f;
        return p;
    });
    // The second value of these rows is zero in one, positive in some and negative in others, so
    // that each case is read.
    if (withAnimations) {
        body.legs.animations = {{0, 0, 0, 10}, {1, 8, 7, 10}, {1, -8, 0, 5}};
        body.torso.animations = {{1, -8, 3, 20}};
        box.animations = {{0, 2, 2, 1}, {2, -2, 0, 1000}};
    }
    return {{"legs", body.legs}, {"torso", body.torso}, {"head", body.head}, {"box", box}};
}

}  // namespace

// The flag picks the format, and the models get animations of their own only for the .mdx form. A
// model that its writer refuses is left out.
Seeds modelSeeds(bool md3) {
    Seeds s;
    for (const auto& [name, model] : seedModels(!md3)) {
        std::vector<uint8_t> bytes;
        if (md3 ? modelwriter::writeMd3(model, bytes) : modelwriter::writeMdx(model, bytes))
            s.push_back({name + (md3 ? ".md3" : ".mdx"), bytes});
    }
    if (md3 && !s.empty()) s.push_back({"reversed-blocks.md3", fixtures::md3BlocksReversed(s.front().second)});
    if (md3)
        forEachRealEntry("/usr/share/games/openarena", ".md3", 16 * 1024,
                         [&](const std::string&, const std::string& entry, std::vector<uint8_t>& bytes) {
                             // The prefix keeps real files apart from the written ones, and the
                             // slashes become dashes: "models/a.md3" gives "real-models-a.md3".
                             std::string flat = "real-" + entry;
                             std::replace(flat.begin(), flat.end(), '/', '-');
                             s.push_back({flat, bytes});
                             return s.size() < 16;
                         });
    return s;
}

// Definitions over the parts the body fuzzer's archive holds (models/a/).
Seeds definitionSeeds() {
    modelwriter::BodyDefinition d = modelwriter::sampleBody("models/a").definition;
    Seeds s;
    // A definition that cannot be written as text adds no seed.
    auto add = [&](const std::string& name, const modelwriter::BodyDefinition& body) {
        std::string text;
        if (modelwriter::writeBodyDefinition(body, text)) s.push_back({name, fixtures::bytesOf(text)});
    };
    add("header.mdl", d);
    // From here on d itself is changed, so the copies made below also start with CRLF line ends
    // and the extra shared row.
    d.crlf = true;
    d.shared.push_back({2, -3, 2, 15});
    add("crlf.mdl", d);
    modelwriter::BodyDefinition plain = d;
    plain.header = false;
    plain.crlf = false;
    // The lists are replaced, not extended: 6, 7 and 12 equal rows, 25 in all.
    plain.shared.assign(6, {1, 4, 0, 10});
    plain.torsoOnly.assign(7, {2, -5, 3, 20});
    plain.legsOnly.assign(12, {0, 9, 9, 8});
    add("default.mdl", plain);
    // A copy of d and not of plain, so the header setting and the CRLF line ends stay. The lists
    // are empty because the .mdx models carry their animations themselves, as seedModels gives
    // them.
    modelwriter::BodyDefinition compact = d;
    compact.torsoModel = "models/a/torso.mdx";
    compact.legsModel = "models/a/legs.mdx";
    compact.shared.clear(), compact.torsoOnly.clear(), compact.legsOnly.clear();
    add("compact.mdl", compact);
    // Counts the text cannot back: empty lines only.
    s.push_back(
        {"empty-lines.mdl", fixtures::bytesOf("MOD 30000 0 0\nl.md3 * t.md3 * h.md3 *\n" + std::string(30000, '\n'))});
    return s;
}

}  // namespace seeds
