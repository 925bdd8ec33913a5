/*
 * Packs small pictures and program texts into an archive, then loads them back through DRZipFile
 * into a live GL context and reads the results from GL. The fixture writes and opens the archive
 * by a relative name, so its temporary working folder must be in place first. Returned objects are
 * acquired before use and released afterwards. Each picture has its own shade of red, so one texel
 * tells which entry was loaded; missing entries must give null.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLProgram.h"
#include "core/GLTexture.h"
#include "tests/support/GLFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/fixtures/ImageFixtures.h"
#include "tools/fixtures/ZipFixture.h"

namespace {

using fixtures::bytesOf;

// A 2 x 2 PNG of one colour.
std::vector<uint8_t> png(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> samples;
    for (int i = 0; i < 4; ++i) samples.insert(samples.end(), {r, g, b});
    return fixtures::makePng(2, 2, 2, 8, samples);
}

// An archive of pictures and program texts, read from the test's own folder.
class ArchiveResources : public test::GLFixture {
protected:
    void SetUp() override {
        test::GLFixture::SetUp();
        ASSERT_TRUE(here_.ok());
        std::vector<fixtures::ZipEntry> entries = {
            {"textures/red.png", png(255, 0, 0)},
            {"textures/red", png(255, 0, 0)},  // an image without an image's name
            {"programs/good.vp", bytesOf("!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n")},
            {"programs/bad.vp", bytesOf("!!ARBvp1.0\nnonsense;\nEND\n")},
            {"programs/red.fp", bytesOf("!!ARBfp1.0\nMOV result.color, {1, 0, 0, 1};\nEND\n")},
        };
        // Reds of 0, 40, 80, 120, 160 and 200: entry i reads back as 40 * i, and the largest still
        // fits a byte.
        for (int i = 0; i < 6; ++i) entries.push_back({faceName(i), png(uint8_t(40 * i), 0, 0)});
        ASSERT_TRUE(fixtures::writeFile("resources.pk3", fixtures::makeZip(entries)));
        zip = std::make_unique<DRZipFile>("resources.pk3");
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so without this reset the archive would outlive
        // the folder that holds it.
        zip.reset();
        test::GLFixture::TearDown();
    }
    static std::string faceName(int i) { return "cube/" + std::to_string(i) + ".png"; }
    // Reads level 0 of whatever is bound to the target, so bind first. The buffer holds exactly
    // four texels; a picture larger than 2 x 2 would overrun it.
    static test::Rgba texel(GLenum target) {
        test::Rgba p[4];
        glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0];
    }
    std::unique_ptr<DRZipFile> zip;

private:
    // Must stay declared before here_, which takes its path and has to be destroyed first.
    test::TempFolder folder_;
    test::WorkingFolder here_{folder_.path()};
};

TEST_F(ArchiveResources, Textures) {
    // The entry is stored as "textures/red.png"; the lookup has to ignore case.
    GLTexture* t = zip->loadTexture("TEXTURES/Red.png", true, true, GL_TEXTURE_2D);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->count, 0);  // the caller takes it
    t->acquire();
    t->bind();
    EXPECT_EQ(texel(GL_TEXTURE_2D).r, 255);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    t->release();

    // The entry exists and holds a valid PNG, yet without the extension it is refused.
    EXPECT_EQ(zip->loadTexture("textures/red", true, true, GL_TEXTURE_2D), nullptr);
    EXPECT_EQ(zip->loadTexture("textures/missing.png", true, true, GL_TEXTURE_2D), nullptr);
}

TEST_F(ArchiveResources, AnimatedTexturesAndCubeMaps) {
    const char* frames[3] = {"cube/1.png", "cube/2.png", "cube/5.png"};
    GLAnimatedTexture* animated = zip->loadAnimatedTexture(3, frames, 1.5f, false, false);
    ASSERT_NE(animated, nullptr);
    animated->acquire();
    EXPECT_EQ(animated->frameCount(), 3);
    EXPECT_EQ(animated->period, 1.5f);
    // The third frame came from cube/5.png, hence the red of 5 * 40 = 200 below.
    glBindTexture(GL_TEXTURE_2D, animated->names[2]);
    EXPECT_EQ(texel(GL_TEXTURE_2D).r, 200);
    animated->release();
    const char* gap[3] = {"cube/1.png", "cube/missing.png", "cube/5.png"};
    // One missing frame fails the whole animation, whereas a count of zero gives an object without
    // frames.
    EXPECT_EQ(zip->loadAnimatedTexture(3, gap, 1.0f, false, false), nullptr);
    GLAnimatedTexture* none = zip->loadAnimatedTexture(0, nullptr, 1.0f, false, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->frameCount(), 0);
    none->acquire()->release();

    std::string names[6];
    const char* faces[6];
    // The pointers lead into names, so those strings must stay unchanged until the last load.
    for (int i = 0; i < 6; ++i) faces[i] = (names[i] = faceName(i)).c_str();
    GLCubeMapTexture* cube = zip->loadCubeMap(faces, false);
    ASSERT_NE(cube, nullptr);
    cube->acquire();
    cube->bind();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(texel(gCubeFaceTargets[i]).r, 40 * i) << "face " << i;
    cube->release();
    faces[3] = "cube/missing.png";
    EXPECT_EQ(zip->loadCubeMap(faces, false), nullptr);
}

TEST_F(ArchiveResources, Programs) {
    GLVertexProgram* good = zip->loadVertexProgram("programs/good.vp");
    ASSERT_NE(good, nullptr);
    good->acquire();
    EXPECT_NE(good->name, 0u);
    GLFragmentProgram* red = zip->loadFragmentProgram("programs/red.fp");
    ASSERT_NE(red, nullptr);
    red->acquire();
    EXPECT_EQ(red->target, GLenum(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_NE(red->name, 0u);
    // Checked before the bad program is loaded, since that load creates the file.
    EXPECT_FALSE(std::ifstream("shader_error.txt"));

    // A text that does not compile still gives a program, with name 0.
    GLVertexProgram* bad = zip->loadVertexProgram("programs/bad.vp");
    ASSERT_NE(bad, nullptr);
    bad->acquire();
    EXPECT_EQ(bad->name, 0u);
    EXPECT_TRUE(std::ifstream("shader_error.txt"));
    EXPECT_EQ(zip->loadVertexProgram("programs/missing.vp"), nullptr);
    EXPECT_EQ(zip->loadFragmentProgram("programs/missing.fp"), nullptr);
    // The list's type is spelled out because the pointers differ in type and meet only in their
    // base class.
    for (GLProgram* p : std::initializer_list<GLProgram*>{good, red, bad}) p->release();
}

}  // namespace
