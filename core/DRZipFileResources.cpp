// The archive reader's loaders of drawing resources: textures, animated
// textures, cube maps and assembly programs from entries by name.
#include "core/DRImage.h"
#include "core/DRMemoryFile.h"
#include "core/DRZipFile.h"
#include "core/GLProgram.h"
#include "core/GLTexture.h"

GLTexture* DRZipFile::loadTexture(const char* name, bool repeat, bool mipmap, GLenum target) {
    DRImage* image = loadImage(name);
    if (!image) return nullptr;
    GLTexture* texture = new GLTexture(*image, repeat, mipmap, target);
    delete image;
    return texture;
}

GLAnimatedTexture* DRZipFile::loadAnimatedTexture(int count, const char* const* names, float period, bool repeat,
                                                  bool mipmap) {
    GLAnimatedTexture* texture = new GLAnimatedTexture(count, period);
    for (int i = 0; i < texture->frameCount(); ++i) {
        DRImage* image = names ? loadImage(names[i]) : nullptr;
        if (!image) {
            texture->destroy();  // with the names of the frames already loaded
            return nullptr;
        }
        texture->loadFrame(i, *image, repeat, mipmap);
        delete image;
    }
    return texture;
}

GLCubeMapTexture* DRZipFile::loadCubeMap(const char* const* names, bool mipmap) {
    if (!names) return nullptr;
    GLCubeMapTexture* texture = new GLCubeMapTexture();
    for (int face = 0; face < 6; ++face) {
        DRImage* image = loadImage(names[face]);
        if (!image) {
            texture->destroy();
            return nullptr;
        }
        texture->loadFace(face, *image, mipmap);
        delete image;
    }
    return texture;
}

GLVertexProgram* DRZipFile::loadVertexProgram(const char* name) {
    DRMemoryFile* block = readEntryBlock(name);
    return block ? new GLVertexProgram(block) : nullptr;
}

GLFragmentProgram* DRZipFile::loadFragmentProgram(const char* name) {
    DRMemoryFile* block = readEntryBlock(name);
    return block ? new GLFragmentProgram(block) : nullptr;
}
