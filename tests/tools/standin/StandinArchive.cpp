#include "tests/tools/standin/StandinArchive.h"

#include "core/GLApp.h"
#include "tools/standin/Archive.h"

// The engine's frame asks the program for its application; these tests run none.
GLApp* createApplication(const char*) { return nullptr; }

namespace test {

const StandinArchive& StandinArchive::get() {
    static const StandinArchive archive;
    return archive;
}

StandinArchive::StandinArchive() {
    if (!standin::makeContent(entries_, &error_)) return;
    const std::string path = folder_.file("Kob_Draxo.pk3");
    if (!folder_.ok() || !fixtures::writeFile(path, fixtures::makeZip(entries_))) {
        error_ = "cannot write " + path;
        return;
    }
    path_ = path;
}

}  // namespace test
