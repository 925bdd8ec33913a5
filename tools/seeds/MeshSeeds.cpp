// Seeds of the simple keyframe reader: the writer's models, and the real
// models of Debian's libirrlicht-doc when installed.
#include "tools/mesh/Md2File.h"
#include "tools/mesh/PackedFile.h"
#include "tools/seeds/Seeds.h"

namespace seeds {

Seeds md2Seeds() {
    Seeds s;
    s.push_back({"sample.md2", meshwriter::writeMd2(meshwriter::sampleMd2(3, 5))});
    meshwriter::Md2Model runs = meshwriter::sampleMd2(60, 6);
    runs.commands = meshwriter::commandWords(
        {{false, {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}}}, {true, {{0, 0, 5}, {0.5f, 0.25f, 4}, {1, 1, 3}}}},
        false);
    s.push_back({"runs.md2", meshwriter::writeMd2(runs)});
    for (const char* name : {"sydney", "faerie", "gun"}) {
        std::vector<uint8_t> bytes =
            meshwriter::readPackedFile(std::string("/usr/share/doc/libirrlicht-dev/media/") + name + ".md2.gz");
        if (!bytes.empty()) s.push_back({std::string(name) + ".md2", std::move(bytes)});
    }
    return s;
}

}  // namespace seeds
