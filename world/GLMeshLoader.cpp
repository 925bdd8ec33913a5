/*
 * Reads 3DS or OBJ data into a plain description and builds a group of meshes from it. A Builder
 * lives for one build: it makes the materials first, because mesh groups name them by index, then
 * one vertex array per object and one shape and mesh per usable group. Builder holds a reference
 * to each material and texture until it is destroyed, and drops its references to shapes and
 * vertices as soon as the meshes are made. The archive functions at the end wrap this and can pick
 * out a single mesh.
 */
#include "world/GLMeshLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/DRImage.h"
#include "core/DRMemoryFile.h"
#include "core/DRZipFile.h"
#include "core/GLMaterial.h"
#include "core/GLMesh.h"
#include "core/GLObject.h"
#include "core/GLShape.h"
#include "core/GLTexture.h"
#include "world/MeshStream.h"

namespace {

// A new array of the vector's values, or null for an empty one.
float* copyOf(const std::vector<float>& v) {
    if (v.empty()) return nullptr;
    float* a = new float[v.size()];
    std::copy(v.begin(), v.end(), a);
    return a;
}

// Unlike the float version, an empty vector gives an array of no elements, not null.
uint16_t* copyOf(const std::vector<uint16_t>& v) {
    uint16_t* a = new uint16_t[v.size()];
    std::copy(v.begin(), v.end(), a);
    return a;
}

class Builder {
public:
    // loadImage is kept by reference, so it must outlive the Builder; buildMeshes satisfies this
    // by building within one expression.
    Builder(int kind, const std::function<DRImage*(const char*)>& loadImage)
        : kind_(kind == 1 || kind == 2 ? kind : 0), loadImage_(loadImage) {}

    // Gives back the Builder's own references. The null entries stand for pictures that did not
    // load.
    ~Builder() {
        for (GLBasicMaterial* m : materials_) m->release();
        for (auto& picture : textures_)
            if (picture.second) picture.second->release();
    }

    GLObjects* build(const MeshDescription& d) {
        for (const MeshMaterialDescription& m : d.materials) materials_.push_back(material(m));
        GLObjects* group = new GLObjects();
        for (const MeshObjectDescription& o : d.objects) object(o, *group);
        return group;
    }

private:
    int kind_;
    const std::function<DRImage*(const char*)>& loadImage_;
    std::vector<GLBasicMaterial*> materials_;  // one reference each
    // Each picture named is decoded and uploaded once, however many
    // materials name it and however often: one reference each, or null for
    // a picture that does not load.
    std::unordered_map<std::string, GLTexture*> textures_;

    GLTexture* picture(const std::string& name) {
        auto found = textures_.find(name);
        // A stored null counts as found, so a picture that failed is not tried again for the next
        // material.
        if (found != textures_.end()) return found->second;
        GLTexture* t = nullptr;
        if (DRImage* image = loadImage_ ? loadImage_(name.c_str()) : nullptr) {
            t = new GLTexture(*image, true, true, GL_TEXTURE_2D);
            t->addReference();
            delete image;
        }
        textures_.emplace(name, t);
        return t;
    }

    // The last picture of the names that loads; or null.
    GLTexture* texture(const std::vector<std::string>& names) {
        GLTexture* found = nullptr;
        // Each name is tried even after one has loaded: of a, b and c, with c missing, the result
        // is b.
        for (const std::string& name : names)
            if (GLTexture* t = picture(name)) found = t;
        return found;
    }

    GLBasicMaterial* material(const MeshMaterialDescription& d) {
        GLBasicMaterial* m = kind_ == 1   ? new GLShaderMaterial(nullptr)
                             : kind_ == 2 ? new GLMaterial()
                                          : new GLBasicMaterial();
        m->addReference();
        float* colours[4] = {m->ambient, m->diffuse, m->specular, m->emission};
        for (int c = 0; c < 4; ++c) {
            if (d.colours[c].set) std::copy(d.colours[c].rgb, d.colours[c].rgb + 3, colours[c]);
            // Alpha goes into all four colours, including those whose red, green and blue the file
            // did not set.
            if (d.alphaSet) colours[c][3] = d.alpha;
        }
        if (d.shininessSet) m->shininess = d.shininess;
        if (GLTexture* t = texture(d.textures)) m->setTexture(t);
        // Kinds 1 and 2 both make a material derived from GLMaterial, which is what makes this
        // cast valid. Kind 0 has no second texture or reflection to fill.
        GLMaterial* rich = kind_ == 0 ? nullptr : static_cast<GLMaterial*>(m);
        if (GLTexture* t = rich ? texture(d.secondTextures) : nullptr) dmHold(rich->secondTexture, t);
        if (GLTexture* t = kind_ == 1 ? texture(d.bumpTextures) : nullptr) {
            dmHold(rich->environmentTexture, t);
            rich->reflectivity = 1.0f;
        }
        return m;
    }

    // The cast for kind 1 relies on object() having made shader vertices for that kind. Indices
    // beyond a multiple of three are not counted: 7 give 2 triangles. The caller gets one
    // reference and must release it.
    GLShape* shape(GLVertices* v, const std::vector<uint16_t>& faces) {
        const uint32_t triangles = uint32_t(faces.size() / 3);
        GLShape* s = kind_ == 1
                         ? new GLShaderShape(static_cast<GLShaderVertices*>(v), triangles, copyOf(faces), false, false)
                         : new GLShape(v, triangles, copyOf(faces), false, false);
        s->addReference();
        return s;
    }

    void object(const MeshObjectDescription& o, GLObjects& group) {
        const uint32_t n = o.vertexCount();
        // An object without vertices, or with too many, is left out while the rest of the file is
        // still built.
        if (n == 0 || n > kMaxMeshVertices) return;
        GLVertices* v;
        if (kind_ == 1) {
            // Normals to compute need an array to go into.
            float* normals = o.normals.empty() ? new float[size_t(n) * 3]() : copyOf(o.normals);
            v = new GLShaderVertices(n, copyOf(o.positions), normals, copyOf(o.texCoords));
        } else {
            v = new GLVertices(n, o.positions.data(), o.normals.empty() ? nullptr : o.normals.data(),
                               o.texCoords.empty() ? nullptr : o.texCoords.data());
        }
        v->addReference();
        // Three cases: normals from the file are used as they are; normalFaces give one
        // computation over the whole object; with neither, each group computes from its own faces.
        const bool perGroup = o.normals.empty() && o.normalFaces.empty();
        if (o.normals.empty() && !o.normalFaces.empty()) {
            // This shape is never drawn. It shares v with the later shapes, so the normals it
            // computes are there for them, smoothed across group borders.
            GLShape* all = shape(v, o.normalFaces);
            all->generateNormals();
            all->release();
        }
        for (const MeshGroupDescription& g : o.groups) {
            // A group whose material index is out of range is skipped, as materials_ could not be
            // indexed with it.
            if (g.faces.empty() || g.material >= materials_.size()) continue;
            GLShape* s = shape(v, g.faces);
            if (perGroup) s->generateNormals();
            GLBasicMesh* mesh = kind_ == 0 ? new GLBasicMesh(s, materials_[g.material], true)
                                           : new GLMesh(s, materials_[g.material], true);
            s->release();
            mesh->visible = 1;
            group.children.add(mesh);
            // The group takes the largest radius of its meshes, not a sum.
            group.boundingRadius = std::max(group.boundingRadius, mesh->boundingRadius);
        }
        v->release();
    }
};

}  // namespace

GLObjects* buildMeshes(const MeshDescription& description, int kind,
                       const std::function<DRImage*(const char*)>& loadImage) {
    // The Builder is a temporary, so its references are dropped once the group is finished.
    return Builder(kind, loadImage).build(description);
}

namespace {

// Reads the stream as the mode says (0 3DS, 1 OBJ) and builds it; a file
// refused for its size is named on standard error, since the caller sees
// only a null.
GLObjects* loadNamed(MeshStream& stream, int mode, int kind, const char* name) {
    MeshDescription d;
    bool read = false;
    if (mode == 0) {
        read = read3ds(stream, d);
    } else if (mode == 1) {
        // A negative size means there is nothing to read, and must be caught before the cast to
        // size_t below.
        const int32_t size = stream.memorySize(&stream);
        if (size < 0) return nullptr;
        const auto library = [&](const std::string& entry) {
            std::vector<uint8_t> bytes;
            // A missing library gives empty bytes, and the reader goes on with those.
            if (DRMemoryFile* f = stream.readEntry(&stream, entry.c_str())) {
                bytes.assign(f->data, f->data + f->size);
                delete f;
            }
            return bytes;
        };
        // The stream's own bytes: a copy of an entry of many megabytes would
        // only raise the peak.
        read = readObj(stream.base, stream.base ? size_t(std::min(size, stream.size)) : 0, library, d);
    }
    if (!read) {
        if (!d.refusal.empty()) std::fprintf(stderr, "Sallowmere: mesh %s refused: %s\n", name, d.refusal.c_str());
        return nullptr;
    }
    // The callback captures the stream, which has to stay alive until the build ends.
    return buildMeshes(d, kind, [&](const char* picture) { return stream.loadImage(&stream, picture); });
}

}  // namespace

GLObjects* meshLoader(MeshStream& stream, int mode, int kind) { return loadNamed(stream, mode, kind, "in memory"); }

GLObjects* loadMesh(DRZipFile& zip, const char* name, int kind) {
    if (!name) return nullptr;
    // The name is searched, not just its ending, and ".3ds" wins when both occur.
    const int mode = std::strstr(name, ".3ds") ? 0 : std::strstr(name, ".obj") ? 1 : -1;
    if (mode < 0 || !zip.readEntry(name)) return nullptr;
    uint8_t* bytes = zip.entryData;
    const int32_t size = int32_t(zip.entrySize);
    // Closed without giving up the buffer: bytes stays with this function, which frees it after
    // the build, since the stream reads from it until then.
    zip.closeEntry(false);
    MeshStream stream(&zip, bytes, size);
    GLObjects* group = loadNamed(stream, mode, kind, name);
    std::free(bytes);
    return group;
}

namespace {

GLBasicMesh* firstMeshAlone(GLObjects* group) {
    if (!group) return nullptr;
    GLBasicMesh* first = dynamic_cast<GLBasicMesh*>(group->children.firstObject());
    // The clone must be made before the group is deleted. A group without meshes gives null.
    GLBasicMesh* clone = first ? first->clone() : nullptr;
    delete group;
    return clone;
}

}  // namespace

GLBasicMesh* loadBasicMesh(DRZipFile& zip, const char* name) { return firstMeshAlone(loadMesh(zip, name, 0)); }

GLMesh* loadShaderMesh(DRZipFile& zip, const char* name) {
    // Kind 1, like kind 2 below, builds GLMesh objects, which the cast depends on.
    return static_cast<GLMesh*>(firstMeshAlone(loadMesh(zip, name, 1)));
}

GLMesh* loadMaterialMesh(DRZipFile& zip, const char* name) {
    return static_cast<GLMesh*>(firstMeshAlone(loadMesh(zip, name, 2)));
}
