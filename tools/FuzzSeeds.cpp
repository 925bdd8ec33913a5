// Writes the seed corpus of one fuzz target into a folder:
//   fuzz_seeds <kind> <folder>
#include <cstdio>
#include <string>

#include "tools/fixtures/ZipFixture.h"
#include "tools/seeds/Seeds.h"

namespace {
struct Kind {
    const char* name;
    seeds::Seeds (*make)();
};
// The usage text in main repeats these names by hand, so a kind added here must be added there
// too.
const Kind kKinds[] = {
    {"zip", seeds::zipSeeds},
    {"png", seeds::pngSeeds},
    {"jpeg", seeds::jpegSeeds},
    {"tga", seeds::tgaSeeds},
    {"level", seeds::levelSeeds},
    {"md3", [] { return seeds::modelSeeds(true); }},
    {"mdx", [] { return seeds::modelSeeds(false); }},
    {"mdl", seeds::definitionSeeds},
    {"strips", seeds::stripSeeds},
    {"md2", seeds::md2Seeds},
    {"3ds", seeds::tdsSeeds},
    {"obj", seeds::objSeeds},
};
}  // namespace

int main(int argc, char** argv) {
    const Kind* kind = nullptr;
    // The argument count is tested before argv[1] is read; a wrong count leaves kind null and ends
    // in the usage message.
    for (const Kind& k : kKinds)
        if (argc == 3 && std::string(argv[1]) == k.name) kind = &k;
    if (!kind) {
        std::fprintf(stderr, "usage: %s zip|png|jpeg|tga|level|md3|mdx|mdl|strips|md2|3ds|obj <folder>\n", argv[0]);
        return 2;
    }
    const seeds::Seeds made = kind->make();
    if (made.empty()) {
        std::fprintf(stderr, "%s: no seeds of kind %s\n", argv[0], argv[1]);
        return 2;
    }
    for (const auto& [name, bytes] : made) {
        // An empty seed counts as a failure just like a failed write. The loop stops at the first
        // one, and files written before it stay in the folder.
        if (bytes.empty() || !fixtures::writeFile(std::string(argv[2]) + "/" + name, bytes)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], name.c_str());
            return 1;
        }
    }
    return 0;
}
