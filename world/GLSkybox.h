// Textured sky boxes: six faces, the upper half with a ground colour below,
// the four sides alone, and the upper half with its mirror image below.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/GLDisplayList.h"
#include "core/GLTexture.h"
#include "world/GLBackground.h"

class GLSkybox : public GLBackground, public GLDisplayLists {
public:
    int32_t faceCount = 0;
    DSArray<GLTexture> faceTextures{1};  // one reference each; face i is list base + i

    // The six-face box, drawn with (one, zero) when blended.
    explicit GLSkybox(GLTexture** textures);
    ~GLSkybox() override = default;

    // Takes a reference on each texture and makes count fresh lists; returns the first.
    uint32_t setFaceTextures(int count, GLTexture** textures);
    void draw(bool blended) override;
    bool drawsBehind() const override { return true; }
    void drawBehind(bool blended) override { drawFaces(blended, true); }

protected:
    // The faces, over everything, or behind: only where the depth buffer is
    // still at the far plane, without writing it.
    void drawFaces(bool blended, bool behind);
    // The faces' lists are left for the subclass to compile.
    GLSkybox(int count, GLTexture** textures, GLenum source, GLenum destination);
};

class GLHalfSkybox : public GLSkybox {
public:
    float groundColor[4] = {0, 0, 0, 1};

    // Five faces: the top, then the sides x+, z+, x-, z-.
    GLHalfSkybox(GLTexture** textures, GLenum source, GLenum destination);

    // As the base layer it first clears the colour buffer to the ground colour.
    void draw(bool blended) override;
    bool clearsTo(float rgba[4]) const override;

protected:
    GLHalfSkybox(int count, GLTexture** textures, GLenum source, GLenum destination);
};

class GLPanorama : public GLHalfSkybox {
public:
    // Four faces: the half box's sides.
    GLPanorama(GLTexture** textures, GLenum source, GLenum destination);
};

class GLMirroredSkybox : public GLSkybox {
public:
    // Five faces, each followed by its mirror image below the horizon.
    GLMirroredSkybox(GLTexture** textures, GLenum source, GLenum destination);
};
