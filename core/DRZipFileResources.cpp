// The archive reader's loaders of drawing resources: textures, animated
// textures, cube maps and assembly programs from entries by name.
#include <memory>
#include <new>

#include "core/DRImage.h"
#include "core/DRMemoryFile.h"
#include "core/DRZipFile.h"
#include "core/GLProgram.h"
#include "core/GLTexture.h"

// Memory running out while a picture becomes a texture gives no texture, as a
// bad picture does.
GLTexture* DRZipFile::loadTexture(const char* name, bool repeat, bool mipmap, GLenum target) {
    std::unique_ptr<DRImage> image(loadImage(name));
    if (!image) return nullptr;
    try {
        return new GLTexture(*image, repeat, mipmap, target);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

GLAnimatedTexture* DRZipFile::loadAnimatedTexture(int count, const char* const* names, float period, bool repeat,
                                                  bool mipmap) {
    GLAnimatedTexture* texture = nullptr;
    try {
        texture = new GLAnimatedTexture(count, period);
        for (int i = 0; i < texture->frameCount(); ++i) {
            std::unique_ptr<DRImage> image(names ? loadImage(names[i]) : nullptr);
            if (!image) {
                texture->destroy();  // with the names of the frames already loaded
                return nullptr;
            }
            texture->loadFrame(i, *image, repeat, mipmap);
        }
    } catch (const std::bad_alloc&) {
        if (texture) texture->destroy();
        return nullptr;
    }
    return texture;
}

GLCubeMapTexture* DRZipFile::loadCubeMap(const char* const* names, bool mipmap) {
    if (!names) return nullptr;
    GLCubeMapTexture* texture = nullptr;
    try {
        texture = new GLCubeMapTexture();
        for (int face = 0; face < 6; ++face) {
            std::unique_ptr<DRImage> image(loadImage(names[face]));
            if (!image) {
                texture->destroy();
                return nullptr;
            }
            texture->loadFace(face, *image, mipmap);
        }
    } catch (const std::bad_alloc&) {
        if (texture) texture->destroy();
        return nullptr;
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
