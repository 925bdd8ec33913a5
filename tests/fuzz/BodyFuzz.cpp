// A model definition (".mdl") on any text, over an archive of sound parts:
// read the body, animate it, ask for its tags, copy it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLApp.h"
#include "core/GLFrame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/fixtures/ZipFixture.h"
#include "tools/model/ModelFile.h"
#include "tools/model/SampleBody.h"
#include "world/BotLoader.h"
#include "world/GLBone.h"
#include "world/GLBot.h"

GLApp* createApplication(const char*) { return nullptr; }

namespace {

// The sample body's parts under models/a/, as MD3 and as MDX with its animations.
DRZipFile* partsArchive() {
    // Built on the first input and shared by all later ones. It is never deleted, and its
    // descriptor stays open because the path names the file through it.
    static DRZipFile* zip = [] {
        modelwriter::SampleBody body = modelwriter::sampleBody("models/a");
        std::vector<fixtures::ZipEntry> entries;
        const struct {
            const char* name;
            modelwriter::Model* model;
        } parts[] = {{"legs", &body.legs}, {"torso", &body.torso}, {"head", &body.head}};
        for (const auto& part : parts) {
            std::vector<uint8_t> bytes;
            modelwriter::writeMd3(*part.model, bytes);
            entries.push_back({std::string("models/a/") + part.name + ".md3", bytes, true});
            // Set only after the MD3 is written, so the animations are there for the MDX alone.
            part.model->animations = {{0, 0, 0, 10}, {1, 8, 7, 10}, {1, -8, 0, 5}};
            // A part without frames 0 to 8 gets an empty table.
            if (part.model->frames.size() < 9) part.model->animations.clear();
            modelwriter::writeMdx(*part.model, bytes);
            entries.push_back({std::string("models/a/") + part.name + ".mdx", bytes, true});
        }
        const std::vector<uint8_t> archive = fixtures::makeZip(entries);
        static char path[64];
        const int fd = memfd_create("fuzz-parts", 0);
        // A failed setup stops the run at once, or every input would be tried against a broken
        // archive.
        if (fd < 0 || pwrite(fd, archive.data(), archive.size(), 0) != ssize_t(archive.size())) __builtin_trap();
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        return new DRZipFile(path);
    }();
    return zip;
}

void checkFrames(const GLModel* part) {
    if (!part || !part->bone) __builtin_trap();  // a body has all three parts
    // -1 is accepted beside 0 to n - 1, so a part with no frames passes only with both at -1.
    const int n = part->bone->frameCount;
    if (part->currentFrame >= n || part->nextFrame >= n || part->currentFrame < -1 || part->nextFrame < -1)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    DRZipFile& zip = *partsArchive();
    // The input has no terminating NUL, so its size goes along with it.
    GLBot* body = readBot(zip, reinterpret_cast<const char*>(data), size, false);
    // Refused text is a normal outcome, not a finding.
    if (!body) return 0;
    const float steps[] = {0.05f, 0.25f, 3.0f};
    // Tries -1, 2, 5 and so on up to 17, so numbers the body may not define are included; the flag
    // alternates, starting at 1.
    for (int a = -1; a < 20; a += 3) {
        gElapsedTime = 0;
        body->startAnimationWithTorso(a, a & 1);
        for (float step : steps) {
            // The clock reads 0.05, 0.30 and 3.30, from small steps to a long jump.
            gElapsedTime += step;
            M3tMatrixf m;
            body->tagMatrix("tag_weapon", m);
            checkFrames(body);
            checkFrames(body->torso);
            checkFrames(body->head);
        }
    }
    GLBot* copy = new GLBot(*body);
    // The original goes first, so anything the copy still shared with it would be used after being
    // freed.
    delete body;
    M3tMatrixf m;
    copy->tagMatrix("tag_head", m);
    delete copy;
    return 0;
}
