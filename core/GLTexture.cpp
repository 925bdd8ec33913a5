#include "core/GLTexture.h"

#include <cmath>

#include "core/GLFrame.h"
#include "core/GLRenderer.h"

const GLenum gCubeFaceTargets[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB,
                                    GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB,
                                    GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB};

namespace {

GLuint newName() {
    GLuint n = 0;
    glGenTextures(1, &n);
    return n;
}

void setFilters(GLenum target, bool mipmap, GLenum mipmapFilter) {
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmap ? mipmapFilter : GL_LINEAR);
}

void setWrap(GLenum target, bool repeat) {
    GLint mode = repeat ? GL_REPEAT : GLint(gTextureClampMode);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, mode);
    // A 1-D texture has no second axis to clamp.
    glTexParameteri(target, GL_TEXTURE_WRAP_T, target == GL_TEXTURE_1D ? GL_REPEAT : mode);
}

// Loads one image into a bound texture: imageTarget is GL_TEXTURE_1D, GL_TEXTURE_2D
// or a cube face. Without mipmaps the base level takes `components`, with them GLU
// builds every level with `mipmapFormat`.
void uploadTextureImage(GLenum imageTarget, const uint8_t* data, int width, int height, GLenum format, GLint components,
                        GLint mipmapFormat, bool mipmap) {
    if (!data || width <= 0 || height <= 0) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (imageTarget == GL_TEXTURE_1D) {
        if (mipmap)
            gluBuild1DMipmaps(GL_TEXTURE_1D, mipmapFormat, width, format, GL_UNSIGNED_BYTE, data);
        else
            glTexImage1D(GL_TEXTURE_1D, 0, components, width, 0, format, GL_UNSIGNED_BYTE, data);
    } else if (mipmap) {
        gluBuild2DMipmaps(imageTarget, mipmapFormat, width, height, format, GL_UNSIGNED_BYTE, data);
    } else {
        glTexImage2D(imageTarget, 0, components, width, height, 0, format, GL_UNSIGNED_BYTE, data);
    }
}

// Binds a name to a 1-D or 2-D target and sets its filters and wrap.
void prepareTexture(GLuint name, GLenum target, bool repeat, bool mipmap) {
    glBindTexture(target, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    setFilters(target, mipmap, GL_LINEAR_MIPMAP_NEAREST);
    setWrap(target, repeat);
}

}  // namespace

GLTexture::GLTexture(const uint8_t* rgb, int width, int height, bool repeat, bool mipmap)
    : name(newName()), target(height == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D) {
    prepareTexture(name, target, repeat, mipmap);
    uploadTextureImage(target, rgb, width, height, GL_RGB, 3, 3, mipmap);
}

GLTexture::GLTexture(GLuint value) : name(value), target(GL_TEXTURE_2D) {}

void GLTexture::destroy() {
    if (name) glDeleteTextures(1, &name);
    delete this;
}

void GLTexture::bind() { glBindTexture(target, name); }

GLAnimatedTexture::GLAnimatedTexture(int count, float seconds)
    : GLTexture(GLuint(count > 0 ? count : 0)), names(new GLuint[count > 0 ? count : 1]()), period(seconds) {
    if (count > 0) glGenTextures(count, names);
}

int GLAnimatedTexture::frameAt(float time) const {
    int frames = frameCount();
    // A still set, a period of 0 (or NaN) and an empty set all show the first frame.
    if (!animated || frames <= 1 || !(period > 0)) return 0;
    double phase = double(time) / double(period);
    phase -= std::floor(phase);
    if (!std::isfinite(phase)) return 0;
    int frame = int(phase * frames);
    return frame < 0 ? 0 : (frame >= frames ? frames - 1 : frame);
}

void GLAnimatedTexture::bind() {
    // An empty set binds nothing, so the caller draws untextured.
    glBindTexture(GL_TEXTURE_2D, frameCount() > 0 ? names[frameAt(gElapsedTime)] : 0);
}

void GLAnimatedTexture::destroy() {
    if (frameCount() > 0) glDeleteTextures(GLsizei(frameCount()), names);
    delete[] names;
    delete this;
}

GLCubeMapTexture::GLCubeMapTexture() : GLTexture(newName()) { target = GL_TEXTURE_CUBE_MAP_ARB; }
