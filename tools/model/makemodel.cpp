// Writes a sample body: legs that walk, a torso with swinging arms, a head,
// and the definition that puts them together, under <folder>/models/sample/.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/model/ModelFile.h"
#include "tools/model/SampleBody.h"

using namespace modelwriter;

namespace {

// Creates the missing parent folders first. A failed open also ends in the message, because
// writing to a stream that did not open leaves it in a failed state.
bool save(const std::filesystem::path& path, const char* data, size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(data, std::streamsize(size));
    if (out) return true;
    std::fprintf(stderr, "makemodel: cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace

// Returns 2 for wrong usage and 1 when a model or file fails. It stops at the first failure, and
// files saved before that stay on disk.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makemodel <folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    const SampleBody sample = sampleBody();
    const BodyDefinition& body = sample.definition;
    // Holds references into sample, which therefore has to outlive the table.
    const struct {
        const std::string& entry;
        const Model& model;
    } parts[] = {{body.legsModel, sample.legs}, {body.torsoModel, sample.torso}, {body.headModel, sample.head}};
    std::string error;
    for (const auto& part : parts) {
        std::vector<uint8_t> bytes;
        if (!writeMd3(part.model, bytes, &error)) {
            std::fprintf(stderr, "makemodel: %s: %s\n", part.entry.c_str(), error.c_str());
            return 1;
        }
        if (!save(root / part.entry, reinterpret_cast<const char*>(bytes.data()), bytes.size())) return 1;
    }

    std::string text;
    // The || runs the animation check against both frame counts first, and the text is produced
    // only if it passes. Either call leaves its reason in error.
    if (!checkBodyAnimations(body, sample.legs.frames.size(), sample.torso.frames.size(), &error) ||
        !writeBodyDefinition(body, text, &error)) {
        std::fprintf(stderr, "makemodel: %s\n", error.c_str());
        return 1;
    }
    return save(root / "models/sample/sample.mdl", text.data(), text.size()) ? 0 : 1;
}
