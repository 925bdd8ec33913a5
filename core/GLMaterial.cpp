/*
 * Turns material settings into GL state before an object is drawn and takes them back afterwards.
 * The bind() methods set colours first, then textures, then any program or shader; the matching
 * unbind() switches lighting and 2-D texturing back on for the next object. A reflection is a pass
 * of its own, drawn between beginReflection() and endReflection(). Textures, programs and
 * materials are held by reference through dmHold and let go through dmRelease.
 */
#include "core/GLMaterial.h"

#include <typeinfo>

#include "core/GLProgram.h"
#include "core/GLRenderer.h"
#include "core/GLShader.h"
#include "core/GLTexture.h"

namespace {

void setColour(GLenum which, const float* c) { glMaterialfv(GL_FRONT_AND_BACK, which, c); }

// Texture units 1 and up: the second texture, the environment texture when
// the material reflects, then the extra textures. Units the driver lacks are
// left out.
void walkUnits(const GLMaterial& m, const DSArray<GLTexture>& extras, bool on) {
    // Binding and unbinding walk the same list, so the textures and the reflectivity must not
    // change in between, or the wrong units are switched off.
    if (!gHasMultitexture || !ext::glActiveTextureARB) return;
    int unit = 1;
    auto step = [&](GLTexture* t) {
        // A null texture takes up no unit: with neither a second texture nor a reflection, the
        // first extra lands on unit 1. With gMaxTextureUnits at 4, units 1 to 3 can be filled.
        if (!t || unit >= gMaxTextureUnits) return;
        ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        if (on) {
            glEnable(t->target);
            t->bind();
        } else {
            glDisable(t->target);
        }
        ++unit;
    };
    step(m.secondTexture);
    if (m.reflectivity > 0) step(m.environmentTexture);
    for (int i = 0; i < extras.count; ++i) step(extras.data[i]);
    // bindBaseTexture() and unbindBaseTexture() work on the active unit, so it has to be unit 0
    // again.
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
}

// Programs bind only where the driver has them; otherwise the entry points are missing.
bool programUsable(const GLProgram* p) {
    if (!p || !gHasVertexProgram || !ext::glBindProgramARB) return false;
    // A fragment program needs its own extension as well; for other targets the check above is
    // enough.
    return p->target != GL_FRAGMENT_PROGRAM_ARB || gHasFragmentProgram;
}

void bindProgram(GLProgram* p, bool on) {
    if (!programUsable(p)) return;
    if (on) {
        glEnable(p->target);
        ext::glBindProgramARB(p->target, p->name);
    } else {
        glDisable(p->target);
        ext::glBindProgramARB(p->target, 0);
    }
}

bool shadersUsable() { return gHasShaderObjects && ext::glUseProgramObjectARB; }

}  // namespace

// ---- GLBasicMaterial ----------------------------------------------------------

GLBasicMaterial::~GLBasicMaterial() { dmRelease(texture); }

void GLBasicMaterial::setTexture(GLTexture* t) { dmHold(texture, t); }

void GLBasicMaterial::applyColours() {
    // With lighting off GL ignores the material colours, so the emission is sent as the current
    // colour and the other colours have no effect. unbind() has to switch lighting on again.
    if (!lit) {
        glDisable(GL_LIGHTING);
        glColor4fv(emission);
        return;
    }
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    setColour(GL_AMBIENT, ambient);
    setColour(GL_DIFFUSE, diffuse);
    setColour(GL_SPECULAR, specular);
    setColour(GL_EMISSION, emission);
}

void GLBasicMaterial::bindBaseTexture() {
    // 2-D texturing takes precedence over 1-D when both are enabled, so it goes off before the
    // texture's own target goes on.
    glDisable(GL_TEXTURE_2D);
    if (!texture) return;  // no texture: drawn untextured
    glEnable(texture->target);
    texture->bind();
}

void GLBasicMaterial::unbindBaseTexture() {
    // A 1-D or cube-map base texture must not stay switched on for the next object.
    if (texture && texture->target != GL_TEXTURE_2D) glDisable(texture->target);
    // Runs for untextured materials too, since bindBaseTexture() switched 2-D texturing off for
    // them.
    glEnable(GL_TEXTURE_2D);
}

void GLBasicMaterial::bind() {
    applyColours();
    bindBaseTexture();
}

void GLBasicMaterial::unbind() {
    if (!lit) glEnable(GL_LIGHTING);
    unbindBaseTexture();
}

// ---- GLMaterial -----------------------------------------------------------------

GLMaterial::~GLMaterial() {
    dmRelease(environmentTexture);
    dmRelease(secondTexture);
}

bool GLMaterial::reflectsCubeMap() const {
    return environmentTexture && gHasCubeMap && typeid(*environmentTexture) == typeid(GLCubeMapTexture);
}

void GLMaterial::beginReflection() {
    const float white[4] = {1, 1, 1, reflectivity};
    setColour(GL_AMBIENT, white);
    setColour(GL_DIFFUSE, white);
    setColour(GL_SPECULAR, white);
    setColour(GL_EMISSION, white);
    // GL_REPLACE shows the texture's colour instead of the lit one. With an RGB texture the
    // fragment keeps the lit alpha, which comes from the diffuse colour: a reflectivity of 0.3
    // gives alpha 0.3.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    if (!environmentTexture) {
        glDisable(GL_TEXTURE_2D);  // nothing to reflect: the pass draws untextured
        return;
    }
    if (reflectsCubeMap()) {
        glEnable(GL_TEXTURE_CUBE_MAP_ARB);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP_ARB);
        glEnable(GL_TEXTURE_GEN_R);
        // The texture matrix flips t, so the reflection vector (0.5, 0.8, 0.2) looks up (0.5,
        // -0.8, 0.2). The pushed matrix stays until endReflection(), so the two calls must pair
        // up.
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glScalef(1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    } else if (environmentTexture->target != GL_TEXTURE_CUBE_MAP_ARB) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }
    environmentTexture->bind();
}

void GLMaterial::endReflection() {
    // The test must come out as it did in beginReflection(); changing environmentTexture during
    // the pass would leave the pushed matrix in place or pop one too many.
    if (reflectsCubeMap()) {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    }
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    // Goes back to GL's default mode, whatever was set before the pass.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// ---- GLProgramMaterial ------------------------------------------------------------

GLProgramMaterial::GLProgramMaterial(GLProgram* vertex, GLProgram* fragment) {
    dmHold(vertexProgram, vertex);
    dmHold(fragmentProgram, fragment);
}

GLProgramMaterial::~GLProgramMaterial() {
    extraTextures.clear();  // before the programs
    dmRelease(vertexProgram);
    dmRelease(fragmentProgram);
}

void GLProgramMaterial::bind() {
    applyColours();
    walkUnits(*this, extraTextures, true);
    bindBaseTexture();
    bindProgram(vertexProgram, true);
    bindProgram(fragmentProgram, true);
}

void GLProgramMaterial::unbind() {
    walkUnits(*this, extraTextures, false);
    unbindBaseTexture();
    if (!lit) glEnable(GL_LIGHTING);
    bindProgram(vertexProgram, false);
    bindProgram(fragmentProgram, false);
}

// ---- GLShaderMaterial ---------------------------------------------------------------

GLShaderMaterial::GLShaderMaterial(GLShaderProgram* p) { dmHold(program, p); }

GLShaderMaterial::~GLShaderMaterial() {
    extraTextures.clear();  // before the programs
    dmRelease(program);
}

void GLShaderMaterial::bind() {
    applyColours();
    walkUnits(*this, extraTextures, true);
    bindBaseTexture();
    // Without a program or driver support the colours and textures still apply, and no shader is
    // bound here.
    if (program && shadersUsable()) ext::glUseProgramObjectARB(program->handle);
}

void GLShaderMaterial::unbind() {
    walkUnits(*this, extraTextures, false);
    unbindBaseTexture();
    if (!lit) glEnable(GL_LIGHTING);
    if (program && shadersUsable()) ext::glUseProgramObjectARB(0);
}

// ---- GLBasicMaterialOwner -------------------------------------------------------------

GLBasicMaterialOwner::GLBasicMaterialOwner(GLBasicMaterial* m) { dmHold(material, m ? m : new GLMaterial()); }

GLBasicMaterialOwner::~GLBasicMaterialOwner() { dmRelease(material); }

// Null keeps the current material. As the constructor replaces null with a new GLMaterial, neither
// call leaves the owner without one.
void GLBasicMaterialOwner::setMaterial(GLBasicMaterial* m) {
    if (m) dmHold(material, m);
}
