// The loaders with memory running out: every allocation, one at a time, fails
// in turn. Each load gives a model or null, never an exception, and (under the
// leak checker) leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "core/DRImage.h"
#include "core/GLFrame.h"
#include "core/GLTexture.h"
#include "tests/support/GLFixture.h"
#include "tests/world/model/ModelFixture.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/model/SampleBody.h"
#include "world/BotLoader.h"
#include "world/GLBot.h"
#include "world/ModelLoader.h"

namespace {

// Allocations left before the armed one fails; negative: none fails.
long allocationsLeft = -1;
// Tells a run that met its refused allocation from one that ended with the countdown unspent;
// failEachAllocation clears it before each run and stops at the first run that leaves it false.
bool failed = false;

// Counts down to one refusal and then disarms itself. With allocationsLeft at 2, two requests
// succeed (2, 1, 0) and the third gets null; the counter goes to -1, so whatever the load
// allocates while backing out succeeds again.
void* allocate(std::size_t size) {
    if (allocationsLeft == 0) {
        allocationsLeft = -1;
        failed = true;
        return nullptr;
    }
    if (allocationsLeft > 0) --allocationsLeft;
    // malloc(0) may return null, which the callers here would take for a failure, so an empty
    // request asks for one byte.
    return std::malloc(size ? size : 1);
}

}  // namespace

// The replacements pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // The throwing forms turn the null into bad_alloc, as callers of plain new expect.
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms share the countdown but hand the null straight to the caller, so a load's null
// checks are exercised as well as its exception handling.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// Memory from each form of new above comes from malloc, so each form of delete must end in free;
// the size and nothrow arguments change nothing.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class ShortOfMemory : public test::GLFixture {
protected:
    // Runs the load with its first, second, ... allocation failing until one
    // run fails none; each run must give null or a result, and no exception.
    template <typename T>
    void failEachAllocation(
        const std::function<T*()>& load, const std::function<void(T*)>& dispose = [](T* p) { delete p; }) {
        int runs = 0;
        // No upper bound is needed: a load that makes three allocations fails in runs 0, 1 and 2
        // and meets no failure in run 3, which ends the loop.
        for (long n = 0;; ++n) {
            failed = false;
            T* result = nullptr;
            // Armed as the last thing before the load, so that no allocation of the test's own
            // uses up the count.
            allocationsLeft = n;
            try {
                result = load();
            } catch (...) {
                // Disarm before reporting, because building the failure message allocates too.
                allocationsLeft = -1;
                ADD_FAILURE() << "an exception escaped with allocation " << n << " failing";
                return;
            }
            // In the last run the counter stands at exactly 0 after the load: n allocations were
            // allowed and n were made. Without this reset the next allocation, in dispose or in a
            // check, would be the one refused.
            allocationsLeft = -1;
            const bool any = failed;
            if (result) dispose(result);
            ++runs;
            // Success is demanded only when nothing was refused. A load that got round a refused
            // allocation and still gave a result is accepted too.
            if (!any) {
                EXPECT_NE(result, nullptr) << "with nothing failing the load succeeds";
                break;
            }
        }
        // A load that never reached operator new would end after a single run and would have
        // tested nothing.
        EXPECT_GE(runs, 2) << "the load allocates at least once";
    }
};

TEST_F(ShortOfMemory, ModelsWithEverySkinKind) {
    const modelwriter::Model box = test::movingBox(3, {-1, -1, -1}, {1, 1, 1}, {0.5f, 0, 0});
    const std::vector<uint8_t> rgb = fixtures::testPattern(4, 4, 3);
    const std::vector<fixtures::ZipEntry> entries = {
        {"m/box.md3", test::bytesOf(box, test::Layout::MD3), true},
        {"m/box.mdx", test::bytesOf(box, test::Layout::MDX), true},
        {"m/skin.tga", fixtures::makeTgaTrueColour(4, 4, 24, rgb), true},
        {"m/skin.png", fixtures::makePng(4, 4, 2, 8, rgb), true},
        {"m/skin.jpg", fixtures::makeJpeg(4, 4, 3, rgb), true},
        {"m/mask.png", fixtures::makePng(4, 4, 0, 8, fixtures::testPattern(4, 4, 1)), true}};
    // The archive and its images are complete before the countdown is armed, so only what the load
    // itself allocates can fail.
    test::Archive archive(entries);
    struct Case {
        const char *model, *skin, *mask;
    };
    // Each skin format is decoded once, both model layouts are read, and one case adds a mask so
    // that its loading is cut short as well.
    const Case cases[] = {{"m/box.md3", "m/skin.tga", "m/mask.png"},
                          {"m/box.mdx", "m/skin.jpg", nullptr},
                          {"m/box.md3", "m/skin.png", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.skin);
        failEachAllocation<GLModel>([&] { return loadModel(archive.zip(), c.model, c.skin, c.mask, false); });
    }
}

TEST_F(ShortOfMemory, PicturesAndTextures) {
    const std::vector<uint8_t> rgb = fixtures::testPattern(4, 4, 3);
    test::Archive archive({{"t/a.tga", fixtures::makeTgaRle(4, 4, 24, rgb), true},
                           {"t/b.png", fixtures::makePng(4, 4, 2, 8, rgb), true},
                           {"t/c.jpg", fixtures::makeJpeg(4, 4, 3, rgb), true}});
    DRZipFile& zip = archive.zip();
    for (const char* name : {"t/a.tga", "t/b.png", "t/c.jpg"}) {
        SCOPED_TRACE(name);
        failEachAllocation<DRImage>([&] { return zip.loadImage(name); });
        // Textures are given back through destroy(), so the default dispose, which deletes, is
        // replaced here and below.
        failEachAllocation<GLTexture>([&] { return zip.loadTexture(name, true, true, GL_TEXTURE_2D); },
                                      [](GLTexture* t) { t->destroy(); });
    }
    // Three images fill six faces by repeating, so one cube map load passes through all three
    // decoders; the animated texture is given the same array with a count of 3.
    const char* const faces[6] = {"t/a.tga", "t/b.png", "t/c.jpg", "t/a.tga", "t/b.png", "t/c.jpg"};
    failEachAllocation<GLCubeMapTexture>([&] { return zip.loadCubeMap(faces, true); },
                                         [](GLCubeMapTexture* t) { t->destroy(); });
    failEachAllocation<GLAnimatedTexture>([&] { return zip.loadAnimatedTexture(3, faces, 0.1f, true, false); },
                                          [](GLAnimatedTexture* t) { t->destroy(); });
}

TEST_F(ShortOfMemory, Bodies) {
    gElapsedTime = 0;
    modelwriter::SampleBody body = modelwriter::sampleBody("models/s");
    std::vector<fixtures::ZipEntry> entries = {
        {"models/s/legs.md3", test::bytesOf(body.legs, test::Layout::MD3), true},
        {"models/s/torso.md3", test::bytesOf(body.torso, test::Layout::MD3), true},
        {"models/s/head.md3", test::bytesOf(body.head, test::Layout::MD3), true},
        {"models/s/skin.tga", fixtures::makeTgaTrueColour(2, 2, 24, fixtures::testPattern(2, 2, 3)), true}};
    // The counts ask for one line used by both tables, one for the torso and one for the legs, so
    // three animation lines must follow.
    std::string text = "MOD 1 1 1\nmodels/s/legs.md3 models/s/skin.tga models/s/torso.md3 * models/s/head.md3 *\n";
    text += "0 1 0 10\n0 2 2 10\n0 2 0 10\n";
    entries.push_back({"models/s/body.mdl", fixtures::bytesOf(text), true});
    test::Archive archive(entries);
    failEachAllocation<GLBot>([&] { return loadBot(archive.zip(), "models/s/body.mdl", false); });
}

}  // namespace
