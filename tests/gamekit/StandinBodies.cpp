/*
 * Packs the bodies of all kinds into one archive on first use, then loads a new GLBot from it at
 * each request. Failures travel as text: the archive keeps its own error, and standinBody copies
 * it out when the caller gave a place for it.
 */
#include "tests/gamekit/StandinBodies.h"

#include <vector>

#include "core/DRZipFile.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/standin/Body.h"
#include "world/BotLoader.h"

namespace gamekit {

namespace {

struct BodyArchive {
    test::TempFolder folder;
    std::string path, error;

    BodyArchive() {
        std::vector<fixtures::ZipEntry> entries;
        for (const standin::BodyKind& kind : standin::bodyKinds())
            if (!standin::addBody(kind, entries, &error)) return;
        const std::string file = folder.file("bodies.pk3");
        if (!folder.ok() || !fixtures::writeFile(file, fixtures::makeZip(entries))) {
            error = "cannot write " + file;
            return;
        }
        // Set last, because a non-empty path is what tells standinBody that the archive was
        // written.
        path = file;
    }
};

const BodyArchive& bodyArchive() {
    // A failed build is kept as well, so later calls report the same error without trying again.
    static const BodyArchive archive;
    return archive;
}

}  // namespace

std::unique_ptr<GLBot> standinBody(const char* kind, std::string* error) {
    const BodyArchive& archive = bodyArchive();
    if (archive.path.empty()) {
        if (error) *error = archive.error;
        return nullptr;
    }
    DRZipFile zip(archive.path.c_str());
    const std::string name = std::string("models/") + kind + "/" + kind + ".mdl";
    std::unique_ptr<GLBot> body(loadBot(zip, name.c_str(), false));
    if (!body && error) *error = "cannot load " + name;
    return body;
}

}  // namespace gamekit
