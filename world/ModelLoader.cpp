/*
 * Turns the bytes of a keyframe model into a GLBone and hands it to a GLModel, with an optional
 * skin as its material. Control runs from loadModel through loadModelData, which opens the archive
 * entry, to readModelData, which picks readMd3 or readMdx, and then to applySkin. Both readers
 * check a block with fits before allocating for it, copy what they keep out of the entry, and hold
 * the bone in a BoneUnderConstruction so that an early return gives it up. The entry's bytes are
 * thus needed only until readModelData returns.
 */
#include "world/ModelLoader.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "core/DRImage.h"
#include "core/DRZipFile.h"
#include "core/GLMaterial.h"
#include "core/GLTexture.h"
#include "world/GLBone.h"
#include "world/GLModel.h"

namespace {

constexpr size_t kMd3Header = 108, kMd3Frame = 56, kMd3Tag = 112, kMd3TagName = 64, kMd3SurfaceHeader = 108;
constexpr size_t kMdxHeader = 16, kMdxAnimation = 16, kMdxTagName = 16, kMdxTag = 48, kMdxSurfaceHeader = 12;
constexpr size_t kTriangle = 12, kTexCoord = 8, kVertex = 8;

uint32_t u32At(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t i32At(const uint8_t* p) { return int32_t(u32At(p)); }
float f32At(const uint8_t* p) {
    const uint32_t bits = u32At(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Whether count records of recordSize bytes lie between offset at and size.
bool fits(size_t at, int64_t count, size_t recordSize, size_t size) {
    // Dividing the room left, instead of multiplying the count, keeps huge counts from wrapping;
    // at <= size is tested first so that size - at cannot wrap either. With at 100, size 212 and
    // records of 56, a count of 2 passes and 3 fails.
    return count >= 0 && at <= size && uint64_t(count) <= (size - at) / recordSize;
}

// A copy of a NUL-terminated name in a field; null when the field holds no terminator.
char* copyName(const uint8_t* field, size_t length) {
    const void* end = std::memchr(field, 0, length);
    if (!end) return nullptr;
    const size_t n = size_t(static_cast<const uint8_t*>(end) - field);
    char* name = new char[n + 1];
    std::memcpy(name, field, n + 1);
    return name;
}

void readTag(const uint8_t* p, GLTag& tag) {
    for (int k = 0; k < 3; ++k) tag.origin[k] = f32At(p + 4 * k);
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 3; ++k) tag.axis[a][k] = f32At(p + 12 + 12 * a + 4 * k);
}

// False when an index names no vertex of the surface.
bool readTriangles(const uint8_t* p, GLBoneSurface& s) {
    // The caller must have set both counts and checked that 12 bytes per triangle are there. The
    // array belongs to the surface from the start, so a refused index leaves nothing to release
    // here.
    s.triangles = new uint32_t[size_t(s.triangleCount) * 3];
    for (size_t i = 0; i < size_t(s.triangleCount) * 3; ++i) {
        s.triangles[i] = u32At(p + 4 * i);
        if (s.triangles[i] >= uint32_t(s.vertexCount)) return false;
    }
    return true;
}

// flipT mirrors t, so 0.25 becomes 0.75; readMd3 asks for it, while readMdx keeps t as stored.
void readTexCoords(const uint8_t* p, GLBoneSurface& s, bool flipT) {
    s.texCoords = new float[size_t(s.vertexCount) * 2];
    for (size_t v = 0; v < size_t(s.vertexCount); ++v) {
        s.texCoords[2 * v] = f32At(p + 8 * v);
        const float t = f32At(p + 8 * v + 4);
        s.texCoords[2 * v + 1] = flipT ? 1.0f - t : t;
    }
}

void readVertices(const uint8_t* p, int frames, GLBoneSurface& s) {
    const size_t n = size_t(frames) * size_t(s.vertexCount);
    s.frameVertices = new GLPackedVertex[n];
    for (size_t v = 0; v < n; ++v, p += kVertex) {
        GLPackedVertex& out = s.frameVertices[v];
        // The two bytes are joined unsigned and then taken as signed, so FF FF gives -1; the value
        // stays in the file's units, unscaled.
        out.x = int16_t(uint16_t(p[0] | p[1] << 8));
        out.y = int16_t(uint16_t(p[2] | p[3] << 8));
        out.z = int16_t(uint16_t(p[4] | p[5] << 8));
        out.normal[0] = p[6];
        out.normal[1] = p[7];
    }
}

// Destroys a half-read bone unless it is taken.
class BoneUnderConstruction {
public:
    // The readers fill this through a plain pointer while the destructor stays in charge, which
    // covers both their early returns and a bad_alloc thrown between them.
    GLBone* bone = new GLBone();
    ~BoneUnderConstruction() {
        if (bone) bone->destroy();
    }
    GLBone* take() {
        GLBone* b = bone;
        bone = nullptr;
        b->renormaliseTags();
        return b;
    }
};

bool readTagNames(const uint8_t* first, size_t stride, size_t field, GLBone* bone, int count) {
    bone->tagCount = count;
    // The () makes the entries null, so a bone given up at a missing terminator has no wild
    // pointers among the names not yet reached.
    bone->tagNames = new char*[size_t(count)]();
    for (int t = 0; t < count; ++t)
        if (!(bone->tagNames[t] = copyName(first + size_t(t) * stride, field))) return false;
    return true;
}

// first points at the floats, not at the record: readMd3 passes a start moved past the name and a
// stride of 112, readMdx a stride of 48 with nothing in between.
void readTagTransforms(const uint8_t* first, size_t stride, GLBone* bone, int64_t count) {
    bone->tagTransformCount = int32_t(count);
    bone->tagTransforms = new GLTag[size_t(count)];
    for (int64_t r = 0; r < count; ++r) readTag(first + size_t(r) * stride, bone->tagTransforms[r]);
}

}  // namespace

GLBone* readMd3(const uint8_t* d, size_t size) {
    if (!d || size < kMd3Header || std::memcmp(d, "IDP3", 4) != 0 || i32At(d + 4) != 15) return nullptr;
    const int32_t frames = i32At(d + 76), tags = i32At(d + 80), surfaces = i32At(d + 84);
    if (frames < 1 || tags < 0 || surfaces < 0) return nullptr;
    // Each block where the header says; the frames are only checked to be there.
    const int32_t ofsFrames = i32At(d + 92), ofsTags = i32At(d + 96), ofsSurfaces = i32At(d + 100);
    if (ofsFrames < 0 || ofsTags < 0 || ofsSurfaces < 0) return nullptr;
    if (!fits(size_t(ofsFrames), frames, kMd3Frame, size)) return nullptr;
    // One record per tag and frame, in 64 bits because the product of two int32 counts can
    // overflow 32. 10 frames of 3 tags need 30 records; the names are taken from the first 3 only,
    // which are there because frames is at least 1.
    const int64_t tagRecords = int64_t(frames) * tags;
    if (!fits(size_t(ofsTags), tagRecords, kMd3Tag, size)) return nullptr;
    const uint8_t* tagStart = d + ofsTags;
    size_t at = size_t(ofsSurfaces);
    // A lower bound only: it keeps a false count from sizing the surface array, while the real
    // lengths are checked one surface at a time in the loop.
    if (!fits(at, surfaces, kMd3SurfaceHeader, size)) return nullptr;

    BoneUnderConstruction work;
    GLBone* bone = work.bone;
    bone->frameCount = frames;
    if (!readTagNames(tagStart, kMd3Tag, kMd3TagName, bone, tags)) return nullptr;
    readTagTransforms(tagStart + kMd3TagName, kMd3Tag, bone, tagRecords);

    bone->surfaces = new GLBoneSurface[size_t(surfaces)];
    bone->surfaceCount = surfaces;
    for (int i = 0; i < surfaces; ++i) {
        if (!fits(at, 1, kMd3SurfaceHeader, size)) return nullptr;
        const uint8_t* h = d + at;
        const int32_t surfaceFrames = i32At(h + 72), vertices = i32At(h + 80), triangles = i32At(h + 84);
        const int32_t ofsTriangles = i32At(h + 88), ofsTexCoords = i32At(h + 96), ofsVertices = i32At(h + 100);
        const int32_t length = i32At(h + 104);
        // Every part of a surface lies inside it, so no two surfaces share bytes.
        if (surfaceFrames != frames || vertices < 0 || triangles < 0 || length < int32_t(kMd3SurfaceHeader) ||
            size_t(length) > size - at)
            return nullptr;
        // Offsets count from the surface header. An empty block may carry any offset, which is why
        // the calls below put 0 in its place instead of forming a pointer from it.
        auto inside = [&](int32_t offset, int64_t count, size_t record) {
            return count == 0 || (offset >= 0 && fits(size_t(offset), count, record, size_t(length)));
        };
        const int64_t frameVertices = int64_t(frames) * vertices;
        if (!inside(ofsTriangles, triangles, kTriangle) || !inside(ofsTexCoords, vertices, kTexCoord) ||
            !inside(ofsVertices, frameVertices, kVertex))
            return nullptr;
        GLBoneSurface& s = bone->surfaces[i];
        // The counts come first because readTriangles compares with vertexCount and the three read
        // calls size their arrays from them.
        s.vertexCount = vertices;
        s.triangleCount = triangles;
        if (!readTriangles(h + (triangles ? ofsTriangles : 0), s)) return nullptr;
        readTexCoords(h + (vertices ? ofsTexCoords : 0), s, true);
        readVertices(h + (vertices ? ofsVertices : 0), frames, s);
        // The stored length, not the sum of the parts, leads to the next surface; being at least
        // 108 and within the bytes, it moves at forward without passing size.
        at += size_t(length);
    }
    return work.take();
}

// This layout stores no offsets: each block starts where the last one ended, so at must advance in
// file order and each check must come before the bytes it covers are read. With 2 animations, 3
// tags and 10 frames, the names start at 48, the transforms at 96 and the surfaces at 1536.
GLBone* readMdx(const uint8_t* d, size_t size) {
    if (!d || size < kMdxHeader) return nullptr;
    const uint32_t frames = u32At(d), tags = u32At(d + 4), surfaces = u32At(d + 8), animations = u32At(d + 12);
    if (frames < 1 || frames > INT32_MAX || tags > INT32_MAX || surfaces > INT32_MAX || animations > INT32_MAX)
        return nullptr;
    size_t at = kMdxHeader;
    if (!fits(at, animations, kMdxAnimation, size)) return nullptr;
    const uint8_t* animationStart = d + at;
    at += size_t(animations) * kMdxAnimation;
    if (!fits(at, tags, kMdxTagName, size)) return nullptr;
    const uint8_t* nameStart = d + at;
    at += size_t(tags) * kMdxTagName;
    const int64_t tagRecords = int64_t(frames) * tags;
    if (!fits(at, tagRecords, kMdxTag, size)) return nullptr;
    const uint8_t* tagStart = d + at;
    at += size_t(tagRecords) * kMdxTag;
    if (!fits(at, surfaces, kMdxSurfaceHeader, size)) return nullptr;

    BoneUnderConstruction work;
    GLBone* bone = work.bone;
    bone->frameCount = int32_t(frames);
    bone->animations = new GLAnimationRange[animations];
    bone->animationCount = int32_t(animations);
    for (uint32_t a = 0; a < animations; ++a) {
        const uint8_t* p = animationStart + size_t(a) * kMdxAnimation;
        bone->animations[a] = GLAnimationRange(i32At(p), i32At(p + 4), i32At(p + 8), i32At(p + 12));
    }
    if (!readTagNames(nameStart, kMdxTagName, kMdxTagName, bone, int(tags))) return nullptr;
    readTagTransforms(tagStart, kMdxTag, bone, tagRecords);

    bone->surfaces = new GLBoneSurface[surfaces];
    bone->surfaceCount = int32_t(surfaces);
    for (uint32_t i = 0; i < surfaces; ++i) {
        if (!fits(at, 1, kMdxSurfaceHeader, size)) return nullptr;
        const uint32_t surfaceFrames = u32At(d + at), triangles = u32At(d + at + 4), vertices = u32At(d + at + 8);
        at += kMdxSurfaceHeader;
        if (surfaceFrames != frames || triangles > INT32_MAX || vertices > INT32_MAX) return nullptr;
        GLBoneSurface& s = bone->surfaces[i];
        s.vertexCount = int32_t(vertices);
        s.triangleCount = int32_t(triangles);
        if (!fits(at, triangles, kTriangle, size) || !readTriangles(d + at, s)) return nullptr;
        at += size_t(triangles) * kTriangle;
        if (!fits(at, vertices, kTexCoord, size)) return nullptr;
        readTexCoords(d + at, s, false);
        at += size_t(vertices) * kTexCoord;
        const int64_t frameVertices = int64_t(frames) * vertices;
        if (!fits(at, frameVertices, kVertex, size)) return nullptr;
        readVertices(d + at, int(frames), s);
        at += size_t(frameVertices) * kVertex;
    }
    return work.take();
}

bool readModelData(GLModel* model, const char* name, const uint8_t* data, size_t size) {
    if (!model || !name) return false;
    GLBone* bone = nullptr;
    try {
        // The match is case-sensitive and may lie anywhere in the name; ".md3" is tried first, and
        // a name with neither gives null like a bad file.
        bone = std::strstr(name, ".md3")   ? readMd3(data, size)
               : std::strstr(name, ".mdx") ? readMdx(data, size)
                                           : nullptr;
    } catch (const std::bad_alloc&) {
        return false;  // like any other bad file; the half-read bone is gone
    }
    if (!bone) return false;
    try {
        model->setBone(bone);
    } catch (const std::bad_alloc&) {
        bone->destroy();  // the model is left as it was
        return false;
    }
    model->computeRadius();
    return true;
}

void applySkin(DRZipFile& zip, GLObject& object, GLBasicMaterialOwner& owner, const char* skin, const char* alphaMask) {
    // Null, empty and names that start with a digit or a sign leave the material alone; the cast
    // is there because isalpha is undefined for negative char values.
    if (!skin || !std::isalpha(static_cast<unsigned char>(skin[0]))) return;
    std::unique_ptr<DRImage> image(zip.loadImage(skin));
    if (!image) return;
    // Memory short: no new material, as for a skin that cannot be read.
    GLMaterial* material = nullptr;
    try {
        if (alphaMask) {
            std::unique_ptr<DRImage> mask(zip.loadImage(alphaMask));
            if (mask && image->combineAlpha(*mask, -1, 0)) object.translucent = 1;
        }
        material = new GLMaterial();
        material->setTexture(new GLTexture(*image, false, true, GL_TEXTURE_2D));
    } catch (const std::bad_alloc&) {
        if (material) material->destroy();
        return;
    }
    material->shininess = 64.0f;
    owner.setMaterial(material);
}

bool loadModelData(DRZipFile& zip, GLModel* model, const char* name, const char* skin, const char* alphaMask) {
    if (!model || !name || !zip.readEntry(name)) return false;
    // The result is kept so that the entry is closed on failure too, and before applySkin goes
    // back to the same archive for images.
    const bool read = readModelData(model, name, zip.entryData, zip.entrySize);
    zip.closeEntry(true);
    if (!read) return false;
    // The model serves as both the object and the material's owner. A skin that is not applied
    // does not turn the result to false.
    applySkin(zip, *model, *model, skin, alphaMask);
    return true;
}

GLModel* loadModel(DRZipFile& zip, const char* name, const char* skin, const char* alphaMask, bool ownScratch) {
    std::unique_ptr<GLModel> model;
    try {
        model.reset(new GLModel(ownScratch));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Reading the entry can run out of memory too: the model goes with the throw.
    if (loadModelData(zip, model.get(), name, skin, alphaMask)) return model.release();
    return nullptr;
}
