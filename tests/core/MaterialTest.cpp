/*
 * Checks that materials set up the fixed-function and program state on bind() and put it back on
 * unbind(), and that they hold and release their textures and programs correctly. State takes a
 * snapshot of the GL switches, so a test can compare the moments before, during and after a bind.
 * The fixture keeps one reference to each texture, and the tests check the counts against that.
 * The gHas... flags are globals that the tests clear to take the paths for a driver without those
 * extensions. The reflection pass is nested: it begins after bind() and ends before unbind().
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/GLMaterial.h"
#include "core/GLProgram.h"
#include "core/GLShader.h"
#include "core/GLTexture.h"
#include "tests/support/GLFixture.h"

namespace {

// The smallest programs that do something: one dot product per row of the matrix for the position,
// and a constant red. They need to load, so that a program name exists to be bound.
const char* const kVertex =
    "!!ARBvp1.0\nDP4 result.position.x, state.matrix.mvp.row[0], vertex.position;\n"
    "DP4 result.position.y, state.matrix.mvp.row[1], vertex.position;\n"
    "DP4 result.position.z, state.matrix.mvp.row[2], vertex.position;\n"
    "DP4 result.position.w, state.matrix.mvp.row[3], vertex.position;\nEND\n";
const char* const kFragment = "!!ARBfp1.0\nMOV result.color, {1, 0, 0, 1};\nEND\n";

// The switches a material may touch, read with glGet and glIsEnabled.
struct State {
    // Values carry no labels and are compared by position, so read() must push the same number in
    // the same order on each call.
    std::vector<int> values;
    bool operator==(const State& o) const { return values == o.values; }

    static State read() {
        State s;
        auto flag = [&](GLenum cap) { s.values.push_back(glIsEnabled(cap)); };
        auto integer = [&](GLenum what) {
            GLint v = 0;
            glGetIntegerv(what, &v);
            s.values.push_back(v);
        };
        // Read before the loop, which changes the active unit itself. read() always ends with unit
        // 0 active, whatever was active before.
        integer(GL_ACTIVE_TEXTURE_ARB);
        for (int unit = 0; unit < 4; ++unit) {
            ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
            for (GLenum cap : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_GEN_S,
                               GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
                flag(cap);
            GLint env = 0;
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
            s.values.push_back(env);
            // The depth shows a push of the texture matrix without its pop, but not a change to
            // the matrix itself.
            integer(GL_TEXTURE_STACK_DEPTH);
        }
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        for (GLenum cap : {GL_LIGHTING, GL_BLEND, GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB}) flag(cap);
        integer(GL_MATRIX_MODE);
        integer(GL_CURRENT_PROGRAM);
        GLint program = 0;
        ext::glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &program);
        s.values.push_back(program);
        ext::glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &program);
        s.values.push_back(program);
        return s;
    }
};

// A new resource starts with a count of 0. This takes the first reference and keeps the concrete
// type, and the release() at the end of a test then destroys the object.
template <typename T>
T* held(T* resource) {
    resource->addReference();
    return resource;
}

class Materials : public test::GLFixture {
protected:
    // The base fixture comes up first, because creating textures needs its GL context. TearDown
    // goes the other way round and releases them while the context is still there.
    void SetUp() override {
        test::GLFixture::SetUp();
        const uint8_t rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        for (GLTexture*& t : flat) t = (new GLTexture(rgb, 2, 2, true, false))->acquire();
        cube = (new GLCubeMapTexture())->acquire();
    }
    void TearDown() override {
        for (GLTexture*& t : flat) dmRelease(t);
        dmRelease(cube);
        test::GLFixture::TearDown();
    }
    // Bindings belong to a texture unit, so the unit is made active for the query. Unit 0 is
    // active afterwards, not the unit that was active before.
    static GLint boundOnUnit(int unit, GLenum binding) {
        ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        GLint v = 0;
        glGetIntegerv(binding, &v);
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        return v;
    }
    static bool enabledOnUnit(int unit, GLenum cap) {
        ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        bool on = glIsEnabled(cap);
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        return on;
    }
    GLTexture* flat[4] = {};
    GLTexture* cube = nullptr;
};

TEST_F(Materials, DefaultAndUnlitColours) {
    GLBasicMaterial* m = held(new GLBasicMaterial());
    EXPECT_TRUE(m->lit);
    EXPECT_EQ(m->shininess, 10.0f);
    EXPECT_EQ(m->texture, nullptr);
    m->diffuse[1] = 0.25f;
    m->bind();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));  // no texture: drawn untextured
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    float c[4] = {};
    // bind() must set both faces, so one value is read from the back and the other from the front.
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, c);
    EXPECT_FLOAT_EQ(c[1], 0.25f);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, c);
    EXPECT_FLOAT_EQ(c[0], 10.0f);
    m->unbind();
    expectWorldState();

    m->lit = 0;
    // An unlit material has no use for GL's material colours, so its emission must arrive as the
    // current colour.
    setFloat4(m->emission, 0.5f, 0.25f, 1, 1);
    m->bind();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.25f);
    m->unbind();
    expectWorldState();
    m->release();
}

TEST_F(Materials, BindAndUnbindLeaveTheStateAsItWas) {
    GLProgram* vp = (new GLVertexProgram(kVertex))->acquire();
    GLProgram* fp = (new GLFragmentProgram(kFragment))->acquire();
    ASSERT_NE(vp->name, 0u);
    ASSERT_NE(fp->name, 0u);
    GLShaderProgram* shader = (new GLShaderProgram("void main() { gl_Position = ftransform(); }",
                                                   "void main() { gl_FragColor = vec4(1.0); }"))
                                  ->acquire();

    auto basic = [&](GLTexture* base, bool lit) {
        GLBasicMaterial* m = new GLMaterial();
        m->setTexture(base);
        m->lit = lit;
        return m;
    };
    // dmHold() takes a reference of its own, whereas the list of extra textures takes over the one
    // obtained by acquire(). The counts at the end of the test depend on this difference.
    auto withUnits = [&](GLMaterial* m) {
        m->setTexture(flat[0]);
        dmHold(m->secondTexture, flat[1]);
        dmHold(m->environmentTexture, cube);
        m->reflectivity = 0.5f;
        return m;
    };
    auto programs = [&]() {
        auto* m = new GLProgramMaterial(vp, fp);
        m->extraTextures.add(flat[2]->acquire());
        return withUnits(m);
    };
    auto shaders = [&]() {
        auto* m = new GLShaderMaterial(shader);
        m->extraTextures.add(flat[3]->acquire());
        m->lit = 0;
        return withUnits(m);
    };
    struct Case {
        const char* label;
        // A function and not a finished material, because each pass needs a new one, made under
        // that pass's flags and destroyed by its release().
        std::function<GLBasicMaterial*()> make;
    };
    const Case cases[] = {
        {"no texture", [&] { return basic(nullptr, true); }},
        {"2-D texture, unlit", [&] { return basic(flat[0], false); }},
        {"cube-map base texture", [&] { return basic(cube, true); }},
        {"programs and units", programs},
        {"shader and units", shaders},
    };
    for (int pass = 0; pass < 2; ++pass) {
        // Second pass: a driver without multitexturing, cube maps, programs or shaders.
        if (pass == 1) gHasMultitexture = gHasCubeMap = gHasVertexProgram = gHasFragmentProgram = gHasShaderObjects = 0;
        for (const Case& c : cases) {
            GLBasicMaterial* m = held(c.make());
            // Taken after the material is made, so that nothing done during its creation counts as
            // an effect of bind().
            State before = State::read();
            m->bind();
            // Without this check a bind() and unbind() that did nothing would pass. It is not
            // asked of the second pass, where just the return to the earlier state counts.
            if (pass == 0) {
                EXPECT_FALSE(State::read() == before) << c.label << " changes nothing while bound";
            }
            m->unbind();
            EXPECT_TRUE(State::read() == before) << c.label << (pass ? " without extensions" : "");
            expectWorldState();
            m->release();
        }
    }
    // The fixture's own reference is the one that remains, after ten materials have come and gone.
    for (GLTexture* t : flat) EXPECT_EQ(t->count, 1) << "every texture reference was given back";
    EXPECT_EQ(cube->count, 1);
    EXPECT_EQ(vp->count, 1);
    EXPECT_EQ(shader->count, 1);
    vp->release();
    fp->release();
    shader->release();
}

TEST_F(Materials, TextureUnitsInOrder) {
    struct Case {
        bool second;
        float reflectivity;
        // Units are handed out without gaps: the base texture on 0, then the second texture if
        // there is one, then the environment if reflectivity is above 0, then the extras. With a
        // second texture and reflectivity 0.5 the first extra is on unit 3.
        int extraUnit;  // where the first extra texture lands
    };
    const Case cases[] = {{true, 0.0f, 2}, {false, 0.0f, 1}, {true, 0.5f, 3}, {false, 0.5f, 2}};
    for (const Case& c : cases) {
        GLShaderMaterial* m = held(new GLShaderMaterial(nullptr));
        m->setTexture(flat[0]);
        if (c.second) dmHold(m->secondTexture, flat[1]);
        // Held in all four cases, so it is the reflectivity alone that decides whether the
        // environment takes a unit.
        dmHold(m->environmentTexture, flat[2]);
        m->reflectivity = c.reflectivity;
        m->extraTextures.add(flat[3]->acquire());
        m->bind();
        EXPECT_EQ(boundOnUnit(c.extraUnit, GL_TEXTURE_BINDING_2D), GLint(flat[3]->name))
            << "second " << c.second << ", reflectivity " << c.reflectivity;
        EXPECT_TRUE(enabledOnUnit(c.extraUnit, GL_TEXTURE_2D));
        EXPECT_EQ(boundOnUnit(0, GL_TEXTURE_BINDING_2D), GLint(flat[0]->name));
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        EXPECT_EQ(active, GL_TEXTURE0_ARB);
        m->unbind();
        EXPECT_FALSE(enabledOnUnit(c.extraUnit, GL_TEXTURE_2D));
        m->release();
    }

    // Without multitexturing only the base texture is bound.
    gHasMultitexture = 0;
    GLShaderMaterial* m = held(new GLShaderMaterial(nullptr));
    m->setTexture(flat[0]);
    dmHold(m->secondTexture, flat[1]);
    m->bind();
    EXPECT_FALSE(enabledOnUnit(1, GL_TEXTURE_2D));
    EXPECT_EQ(boundOnUnit(0, GL_TEXTURE_BINDING_2D), GLint(flat[0]->name));
    m->unbind();
    m->release();
}

TEST_F(Materials, ReflectionPass) {
    struct Case {
        const char* label;
        bool cubeTexture, cubeSupport;
        bool cubeOn;
        GLint mode;  // S generation mode while the pass is set up; 0 for the untouched default
    };
    const Case cases[] = {
        {"cube map", true, true, true, GL_REFLECTION_MAP_ARB},
        {"cube map without support", true, false, false, 0},
        {"sphere map", false, true, false, GL_SPHERE_MAP},
    };
    for (const Case& c : cases) {
        gHasCubeMap = c.cubeSupport;
        GLMaterial* m = held(new GLMaterial());
        dmHold(m->environmentTexture, c.cubeTexture ? cube : flat[0]);
        m->reflectivity = 0.75f;
        m->bind();
        State bound = State::read();
        GLint defaultMode = 0;
        // Read before the pass begins, as the case without cube map support expects this mode to
        // be left as it is.
        glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &defaultMode);
        m->beginReflection();
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S)) << c.label;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_EQ(bool(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB)), c.cubeOn) << c.label;
        EXPECT_EQ(bool(glIsEnabled(GL_TEXTURE_GEN_R)), c.cubeOn);
        GLint mode = 0;
        glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, c.mode ? c.mode : defaultMode) << c.label;
        GLint env = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        EXPECT_EQ(env, GL_REPLACE);
        float colour[4];
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
        // The reflectivity travels as the alpha of the diffuse colour, which sets how strongly the
        // pass is blended in.
        EXPECT_FLOAT_EQ(colour[3], 0.75f);
        if (c.cubeOn) {
            float t[16];
            glGetFloatv(GL_TEXTURE_MATRIX, t);
            // Element 5 of the column-major matrix is the scale along y.
            EXPECT_EQ(t[5], -1.0f);  // the cube map is turned upside down
        }
        m->endReflection();
        // State does not record the generation modes, so endReflection() is not held to them. They
        // are put back by hand, so that the next case starts from the default.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, defaultMode);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, defaultMode);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, defaultMode);
        // The pass must return to the state inside bind(), not to the one before it.
        EXPECT_TRUE(State::read() == bound) << c.label;
        m->unbind();
        m->release();
    }

    // No environment texture: the pass draws untextured, and ends cleanly.
    GLMaterial* m = held(new GLMaterial());
    m->bind();
    m->beginReflection();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    m->endReflection();
    m->unbind();
    expectWorldState();
    m->release();
}

TEST_F(Materials, HoldersKeepWhatTheyAreGivenAgain) {
    GLBasicMaterialOwner owner;
    // An owner made without a material creates a GLMaterial for itself and holds the one reference
    // to it.
    ASSERT_NE(owner.material, nullptr);
    EXPECT_NE(dynamic_cast<GLMaterial*>(owner.material), nullptr);
    EXPECT_EQ(owner.material->count, 1);
    GLBasicMaterial* m = owner.material;
    owner.setMaterial(m);  // the same one again must not destroy it in between
    EXPECT_EQ(owner.material, m);
    EXPECT_EQ(m->count, 1);
    owner.setMaterial(nullptr);  // ignored
    EXPECT_EQ(owner.material, m);

    m->setTexture(flat[0]);
    EXPECT_EQ(flat[0]->count, 2);
    m->setTexture(flat[0]);
    EXPECT_EQ(flat[0]->count, 2);
    // Null clears a texture and gives its reference back, unlike setMaterial(), which ignores
    // null.
    m->setTexture(nullptr);
    EXPECT_EQ(flat[0]->count, 1);

    GLBasicMaterial* other = new GLBasicMaterial();
    other->setTexture(flat[1]);
    // The owner held the last reference to the first material, so m is destroyed here and must not
    // be used below.
    owner.setMaterial(other);
    EXPECT_EQ(other->count, 1);
    {
        // A second owner shares the material, taking its own reference and giving it back at the
        // end of the block.
        GLBasicMaterialOwner second(other);
        EXPECT_EQ(other->count, 2);
    }
    EXPECT_EQ(other->count, 1);
    // One reference is the fixture's, the other belongs to the material. The local owner goes at
    // the end of the test body, before TearDown, so the material is released while the context is
    // still up.
    EXPECT_EQ(flat[1]->count, 2);
}

}  // namespace
