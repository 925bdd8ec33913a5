/*
 * Compiles ARB vertex and fragment programs through the GLProgram classes and checks what a
 * success, a syntax error and a missing extension leave behind. A failed compile shows up as a
 * name of 0 and a shader_error.txt in the current folder, so the tests run in a temporary folder
 * and look for that file. The last part draws with the keyframe blending program and reads pixels
 * to see where the square lands. Programs are reference counted: a test acquires each one and
 * releases it when done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/DRMemoryFile.h"
#include "core/GLProgram.h"
#include "tests/support/GLFixture.h"
#include "tests/support/TempFolder.h"

namespace {

// A complete vertex program that applies the combined matrix one row at a time and passes the
// colour through.
const char* const kPassThrough =
    "!!ARBvp1.0\n"
    "DP4 result.position.x, state.matrix.mvp.row[0], vertex.position;\n"
    "DP4 result.position.y, state.matrix.mvp.row[1], vertex.position;\n"
    "DP4 result.position.z, state.matrix.mvp.row[2], vertex.position;\n"
    "DP4 result.position.w, state.matrix.mvp.row[3], vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";
// The header is valid but MOVE is not an instruction, so the error comes from parsing the body.
const char* const kBroken = "!!ARBvp1.0\nMOVE result.position, vertex.position;\nEND\n";
const char* const kRedFragment = "!!ARBfp1.0\nMOV result.color, {1, 0, 0, 1};\nEND\n";

// Each test runs in a folder of its own, where "shader_error.txt" lands.
class Programs : public test::GLFixture {
protected:
    // The base class goes first to set up GL; the test then stops if the change of folder failed.
    void SetUp() override {
        test::GLFixture::SetUp();
        ASSERT_TRUE(here_.ok());
    }
    // Returns false and leaves the text alone when there is no file, which is how the tests tell
    // that no error was reported.
    static bool errorFile(std::string& text) {
        std::ifstream in("shader_error.txt");
        if (!in) return false;
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
        return true;
    }

private:
    // Must stay declared before here_, which is built from its path and is destroyed before it.
    test::TempFolder folder_;
    test::WorkingFolder here_{folder_.path()};
};

TEST_F(Programs, CompileOrReportTheError) {
    GLProgram* good = (new GLVertexProgram(kPassThrough))->acquire();
    EXPECT_EQ(good->target, GLenum(GL_VERTEX_PROGRAM_ARB));
    EXPECT_NE(good->name, 0u);
    // Constructing a program must leave its target disabled, or later fixed function drawing would
    // run through it.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    std::string text;
    EXPECT_FALSE(errorFile(text));

    GLProgram* fragment = (new GLFragmentProgram(kRedFragment))->acquire();
    EXPECT_EQ(fragment->target, GLenum(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_NE(fragment->name, 0u);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));

    // An error pending from earlier calls is not taken for the program's.
    glMatrixMode(0);
    GLProgram* second = (new GLVertexProgram(kPassThrough))->acquire();
    EXPECT_NE(second->name, 0u);
    EXPECT_FALSE(errorFile(text));

    GLProgram* bad = (new GLVertexProgram(kBroken))->acquire();
    EXPECT_EQ(bad->name, 0u);
    ASSERT_TRUE(errorFile(text));
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));  // the failure was taken

    // Copied first, because releasing the last reference deletes the object that holds it.
    GLuint name = good->name;
    good->release();
    auto isProgram = reinterpret_cast<PFNGLISPROGRAMARBPROC>(pf::getProcAddress("glIsProgramARB"));
    ASSERT_NE(isProgram, nullptr);
    EXPECT_FALSE(isProgram(name));
    for (GLProgram* p : {fragment, second, bad}) p->release();  // a name of 0 is only freed
}

TEST_F(Programs, MissingExtensionsMakeNoProgram) {
    struct Case {
        uint8_t vertex, fragment;
        bool fragmentProgram;
    };
    // A fragment program needs both flags: the second case has fragment support but no vertex
    // support and still gives no program.
    const Case cases[] = {{0, 1, false}, {0, 1, true}, {1, 0, true}};
    for (const Case& c : cases) {
        gHasVertexProgram = c.vertex;
        gHasFragmentProgram = c.fragment;
        // Both texts are broken on purpose: if either were compiled in spite of the flags, an
        // error file would appear and give it away.
        GLProgram* p = c.fragmentProgram ? static_cast<GLProgram*>(new GLFragmentProgram("!!ARBfp1.0\nbroken"))
                                         : new GLVertexProgram(kBroken);
        p->acquire();
        EXPECT_EQ(p->name, 0u);
        std::string text;
        EXPECT_FALSE(errorFile(text)) << "nothing is compiled, so nothing is written";
        p->release();
    }
    // A block handed over is freed even when nothing is compiled (the leak checker watches).
    gHasVertexProgram = 0;
    // Allocated on the heap because the true below hands the block to the memory file. The length
    // passed leaves out the terminating zero.
    char* text = strdup(kPassThrough);
    GLProgram* fromBlock =
        (new GLVertexProgram(new DRMemoryFile(int(strlen(text)), reinterpret_cast<uint8_t*>(text), true)))->acquire();
    EXPECT_EQ(fromBlock->name, 0u);
    fromBlock->release();
}

// Keyframe A puts a square on the left of the window, keyframe B on the right;
// light 0 shines straight at it and the material is red.
class FrameBlend : public Programs {
protected:
    // Draws one square whose two keyframe positions travel in different vertex attributes, with
    // the blend factor in program parameter 0.
    void draw(float blend) {
        clear();
        unitSquareProjection();
        // A w of 0 makes this a directional light shining along z, so position does not affect the
        // brightness.
        const float light[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
        const float red[4] = {1, 0, 0, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0, GL_SPECULAR, black);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_VERTEX_PROGRAM_ARB);
        ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, program->name);
        ext::glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, blend, blend, blend, 1);
        const float a[4][2] = {{0.1f, 0.4f}, {0.3f, 0.4f}, {0.3f, 0.6f}, {0.1f, 0.6f}};
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        for (const auto& v : a) {
            // Attributes have to be set before glVertex3f, which emits the vertex. The offset
            // moves the square from 0.1 to 0.3 across to 0.7 to 0.9.
            glColor3f(v[0] + 0.6f, v[1], 0);  // keyframe B
            glVertex3f(v[0], v[1], 0);        // keyframe A
        }
        glEnd();
        // Unbinds and restores the defaults so that the next draw starts from the same state.
        ext::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_TEXTURE_2D);
    }
    // Set by the test before the first draw and released by it.
    GLProgram* program = nullptr;
};

TEST_F(FrameBlend, BlendZeroAndOneGiveTheKeyframes) {
    program = (new GLVertexProgram(gFrameBlendProgramText))->acquire();
    std::string text;
    // On failure the message shows the compiler's own error text, if a file was written.
    ASSERT_NE(program->name, 0u) << (errorFile(text) ? text : "");
    struct Case {
        float blend;
        int litX;  // where the square is, in pixels
        int darkX;
    };
    // The square's centre is at 0.2 for keyframe A and 0.8 for B, which is pixel 13 or 51 of 64.
    // Halfway it is at 0.5, pixel 32, and has left the place it had in A.
    const Case cases[] = {{0.0f, 13, 51}, {1.0f, 51, 13}, {0.5f, 32, 13}};
    for (const Case& c : cases) {
        draw(c.blend);
        test::Rgba lit = test::pixelAt(c.litX, 32), dark = test::pixelAt(c.darkX, 32);
        // Full light on a red material gives nearly full red and almost no green. Had the colour
        // attribute been used as a colour, green would show, since it carries y.
        EXPECT_GT(lit.r, 240) << "blend " << c.blend;
        EXPECT_LT(lit.g, 10);
        EXPECT_EQ(dark.r, 0) << "blend " << c.blend;
    }
    program->release();
}

}  // namespace
