// Counted OpenGL textures: plain 1-D and 2-D textures, frame sets cycled by the
// animation clock, and cube maps in the engine's face order.
#pragma once
#include <cstdint>

#include "core/DMReference.h"
#include "core/DSContainers.h"
#include "core/GLHeaders.h"

class DRImage;

// Face i of a cube map's input goes to this target.
extern const GLenum gCubeFaceTargets[6];

class GLTexture : public DMReference {
public:
    GLuint name;
    GLenum target;

    // target GL_TEXTURE_1D or GL_TEXTURE_2D. A grey image is made RGBA first
    // (alpha = grey level): the image itself changes.
    GLTexture(DRImage& image, bool repeat, bool mipmap, GLenum target);
    // Tightly packed RGB bytes; a height of 1 makes a 1-D texture.
    GLTexture(const uint8_t* rgb, int width, int height, bool repeat, bool mipmap);
    // For the subclasses: keeps the value as the name and uploads nothing.
    explicit GLTexture(GLuint value);

    void destroy() override;
    virtual GLTexture* acquire() {
        ++count;
        return this;
    }
    virtual void bind();

protected:
    ~GLTexture() override = default;
};

// An array of textures holds one reference to each and lets go of it.
template <>
struct DSDisposal<GLTexture> {
    static void dispose(GLTexture* t) { t->release(); }
};

class GLAnimatedTexture : public GLTexture {
public:
    GLuint* names;  // one per frame; the frame count is kept in name
    float period;   // seconds for one pass through all frames
    uint8_t animated = 1;

    // Frame i from images[i]; a missing image leaves its frame empty.
    GLAnimatedTexture(int count, DRImage** images, float period, bool repeat, bool mipmap);
    // Generates count names and uploads nothing; the frames are loaded later.
    GLAnimatedTexture(int count, float period);

    // Always a 2-D texture; an index outside the set is ignored.
    void loadFrame(int index, DRImage& image, bool repeat, bool mipmap);

    int frameCount() const { return int(name); }
    // The frame shown at a time of the animation clock.
    int frameAt(float time) const;

    void destroy() override;
    GLAnimatedTexture* acquire() override {
        ++count;
        return this;
    }
    void bind() override;

protected:
    ~GLAnimatedTexture() override = default;
};

class GLCubeMapTexture : public GLTexture {
public:
    // Face i from six[i], to gCubeFaceTargets[i].
    GLCubeMapTexture(DRImage** six, bool mipmap);
    // One name, nothing uploaded yet.
    GLCubeMapTexture();

    // A face outside 0 to 5 is ignored.
    void loadFace(int face, DRImage& image, bool mipmap);

    GLCubeMapTexture* acquire() override {
        ++count;
        return this;
    }

protected:
    ~GLCubeMapTexture() override = default;
};
