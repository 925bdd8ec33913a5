#include "world/GLBsp.h"

#include <cstdlib>

#include "core/GLTexture.h"
#include "world/GLBspBuffers.h"

GLBsp::GLBsp() {
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    glGenTextures(1, &greyTexture);
    glBindTexture(GL_TEXTURE_2D, greyTexture);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB8, 1, 1, GL_RGB, GL_FLOAT, grey);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// The arrays, bit sets, lists and faces free themselves; the texture arrays
// let go of their references.
GLBsp::~GLBsp() {
    delete buffers;
    if (greyTexture) glDeleteTextures(1, &greyTexture);
    dmRelease(fallbackTexture);
    std::free(visBits);
}
