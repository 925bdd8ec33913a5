#include <gtest/gtest.h>

#include <cstring>

#include "core/DRMemoryFile.h"
#include "core/GLShader.h"
#include "tests/support/GLFixture.h"

namespace {

using Shaders = test::GLFixture;

const char* const kVertex = "void main() { gl_Position = ftransform(); }";
const char* const kFragment = "void main() { gl_FragColor = vec4(1.0); }";

TEST_F(Shaders, CompileLinkAndFallBack) {
    ASSERT_TRUE(gHasShaderObjects);
    GLShader* good = (new GLVertexShader(kVertex))->acquire();
    EXPECT_NE(good->handle, 0u);
    EXPECT_TRUE(good->compiled);
    GLShader* bad = (new GLFragmentShader("void main() { nonsense }"))->acquire();
    EXPECT_NE(bad->handle, 0u);
    EXPECT_FALSE(bad->compiled);
    good->release();
    bad->release();
    // From a block of the archive: the shader takes the block and frees it.
    char* text = strdup(kFragment);
    GLShader* fromBlock =
        (new GLFragmentShader(new DRMemoryFile(int(strlen(text)), reinterpret_cast<uint8_t*>(text), true)))->acquire();
    EXPECT_TRUE(fromBlock->compiled);
    fromBlock->release();

    // A program whose fragment source fails still links and keeps its handle.
    GLShaderProgram* program = (new GLShaderProgram(kVertex, "broken"))->acquire();
    EXPECT_NE(program->handle, 0u);
    program->release();

    // Without the extension nothing is created and nothing is deleted.
    gHasShaderObjects = 0;
    GLShader* none = (new GLVertexShader(kVertex))->acquire();
    EXPECT_EQ(none->handle, 0u);
    EXPECT_FALSE(none->compiled);
    none->release();
    GLShaderProgram* empty = (new GLShaderProgram(kVertex, kFragment))->acquire();
    EXPECT_EQ(empty->handle, 0u);
    empty->release();
    text = strdup(kFragment);
    GLShader* unmade =
        (new GLFragmentShader(new DRMemoryFile(int(strlen(text)), reinterpret_cast<uint8_t*>(text), true)))->acquire();
    EXPECT_EQ(unmade->handle, 0u);
    unmade->release();
}

}  // namespace
