/*
 * Remembers the GL state that consecutive opaque objects share, so that settings already in force
 * can be skipped. binds() tells which materials bindMaterial() can take; suspend() puts the shared
 * state back and forgets what was held. Outside does this on construction, then hides the run from
 * the camera until it is destroyed.
 */
#include "core/GLDrawRun.h"

#include <algorithm>
#include <typeinfo>

#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "core/GLMaterial.h"
#include "core/GLRenderer.h"
#include "core/GLTexture.h"

namespace {

void setTexCoordArray(GLenum unit, bool on) {
    ext::glClientActiveTextureARB(unit);
    if (on)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Unit 0 must be current again, because enableArray and disableArray switch its coordinate
    // array without choosing a unit.
    ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
}

void enableArray(GLenum array, bool& on) {
    if (on) return;
    glEnableClientState(array);
    on = true;
}

void disableArray(GLenum array, bool& on) {
    if (!on) return;
    glDisableClientState(array);
    on = false;
}

// Sets one material colour unless the run already holds it.
void applyColour(GLenum which, const float* colour, float* held, bool known) {
    // The held values count only while known is true; after suspend() other objects may have set
    // their own colours.
    if (known && std::equal(colour, colour + 4, held)) return;
    glMaterialfv(GL_FRONT_AND_BACK, which, colour);
    std::copy(colour, colour + 4, held);
}

}  // namespace

void GLDrawRun::turnCullFace() {
    // A second call must not turn the face back: if GL_BACK was found, GL_FRONT stays set until
    // suspend().
    if (cullOnEntry_) return;
    GLint cull = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    glCullFace(cull == GL_BACK ? GL_FRONT : GL_BACK);
    cullOnEntry_ = cull;
}

void GLDrawRun::useArrays(bool secondUnit) {
    if (secondUnit && !secondTexCoordArray_) {
        setTexCoordArray(GL_TEXTURE1_ARB, true);
        secondTexCoordArray_ = true;
    }
    enableArray(GL_TEXTURE_COORD_ARRAY, texCoordArray_);
    enableArray(GL_NORMAL_ARRAY, normalArray_);
    enableArray(GL_VERTEX_ARRAY, vertexArray_);
}

bool GLDrawRun::binds(const GLBasicMaterial* material) {
    if (!material || !material->lit) return false;
    // The exact type is compared, so a subclass such as GLProgramMaterial, whose bind() also sets
    // further units and programs, is refused.
    const std::type_info& type = typeid(*material);
    if (type == typeid(GLMaterial)) {
        const auto* rich = static_cast<const GLMaterial*>(material);
        if (rich->environmentTexture && rich->reflectivity > 0) return false;
    } else if (type != typeid(GLBasicMaterial)) {
        return false;
    }
    return !material->texture || material->texture->target == GL_TEXTURE_2D;
}

void GLDrawRun::bindMaterial(const GLBasicMaterial& m) {
    if (!coloursKnown_ || shininess_ != m.shininess) glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.shininess);
    shininess_ = m.shininess;
    applyColour(GL_AMBIENT, m.ambient, ambient_, coloursKnown_);
    applyColour(GL_DIFFUSE, m.diffuse, diffuse_, coloursKnown_);
    applyColour(GL_SPECULAR, m.specular, specular_, coloursKnown_);
    applyColour(GL_EMISSION, m.emission, emission_, coloursKnown_);
    // Set only after the four colours, since each must be sent unconditionally the first time.
    coloursKnown_ = true;
    if (m.texture) {
        if (texture2D_ != Known::On) glEnable(GL_TEXTURE_2D);
        texture2D_ = Known::On;
        m.texture->bind();
    } else if (texture2D_ != Known::Off) {
        glDisable(GL_TEXTURE_2D);
        texture2D_ = Known::Off;
    }
}

void GLDrawRun::suspend() {
    if (secondTexCoordArray_) setTexCoordArray(GL_TEXTURE1_ARB, false);
    secondTexCoordArray_ = false;
    disableArray(GL_VERTEX_ARRAY, vertexArray_);
    disableArray(GL_NORMAL_ARRAY, normalArray_);
    disableArray(GL_TEXTURE_COORD_ARRAY, texCoordArray_);
    // As the models' own passes leave it.
    if (cullOnEntry_) glCullFace(cullOnEntry_ == GL_BACK ? GL_BACK : GL_FRONT);
    cullOnEntry_ = 0;
    // Known::On needs no call, because 2-D texturing is left on outside a run.
    if (texture2D_ == Known::Off) glEnable(GL_TEXTURE_2D);
    texture2D_ = Known::Unknown;
    coloursKnown_ = false;
}

// A nested Outside finds drawRun already null and does nothing, so only the outermost one restores
// the run.
GLDrawRun::Outside::Outside(GLCamera* camera, bool outside)
    : camera_(camera), run_(outside && camera ? camera->drawRun : nullptr) {
    if (!run_) return;
    run_->suspend();
    camera_->drawRun = nullptr;
}

GLDrawRun::Outside::~Outside() {
    if (run_) camera_->drawRun = run_;
}
