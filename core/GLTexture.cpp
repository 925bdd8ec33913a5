#include "core/GLTexture.h"

#include <cmath>

#include "core/DRImage.h"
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

// The layout of the image's bytes as a pixel format.
GLenum formatOf(const DRImage& image) {
    switch (image.channels()) {
        case 1:
            return GL_LUMINANCE;
        case 4:
            return GL_RGBA;
        default:
            return GL_RGB;
    }
}

void uploadImage(GLenum imageTarget, DRImage& image, bool mipmap) {
    if (image.grey) image.luminanceToAlpha(false);
    GLenum format = formatOf(image);
    bool alpha = format == GL_RGBA;
    uploadTextureImage(imageTarget, image.data, image.width, image.height, format, alpha ? 4 : 3,
                       alpha ? GL_RGBA8 : GL_RGB8, mipmap);
}

}  // namespace

GLTexture::GLTexture(DRImage& image, bool repeat, bool mipmap, GLenum t) : name(newName()), target(t) {
    prepareTexture(name, target, repeat, mipmap);
    uploadImage(target, image, mipmap);
}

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

GLAnimatedTexture::GLAnimatedTexture(int count, DRImage** images, float seconds, bool repeat, bool mipmap)
    : GLAnimatedTexture(count, seconds) {
    for (int i = 0; images && i < frameCount(); ++i)
        if (images[i]) loadFrame(i, *images[i], repeat, mipmap);
}

void GLAnimatedTexture::loadFrame(int index, DRImage& image, bool repeat, bool mipmap) {
    if (index < 0 || index >= frameCount()) return;
    prepareTexture(names[index], GL_TEXTURE_2D, repeat, mipmap);
    uploadImage(GL_TEXTURE_2D, image, mipmap);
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

GLCubeMapTexture::GLCubeMapTexture(DRImage** six, bool mipmap) : GLCubeMapTexture() {
    for (int i = 0; six && i < 6; ++i)
        if (six[i]) loadFace(i, *six[i], mipmap);
}

void GLCubeMapTexture::loadFace(int face, DRImage& image, bool mipmap) {
    if (face < 0 || face >= 6) return;
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, name);
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GLint(gTextureClampMode));
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GLint(gTextureClampMode));
    setFilters(GL_TEXTURE_CUBE_MAP_ARB, mipmap, GL_LINEAR_MIPMAP_LINEAR);
    // Faces are RGB; the image's own layout is read, so that grey or RGBA
    // pixels are not taken for three bytes each.
    uploadTextureImage(gCubeFaceTargets[face], image.data, image.width, image.height, formatOf(image), 3, GL_RGB8,
                       mipmap);
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
}
