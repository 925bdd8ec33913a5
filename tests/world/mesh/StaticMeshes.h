// Reading the 3DS and OBJ fixtures, and looking into the groups built from them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GLMesh.h"
#include "core/GLObject.h"
#include "world/GLMeshLoader.h"
#include "world/MeshDescription.h"
#include "world/MeshStream.h"

namespace meshtest {

inline bool read3dsBytes(const std::vector<uint8_t>& bytes, MeshDescription& d) {
    MeshStream stream(nullptr, bytes.data(), int32_t(bytes.size()));
    return read3ds(stream, d);
}

// Without a library, or with the one text for any name.
inline bool readObjText(const std::string& obj, MeshDescription& d, const std::string& mtl = "") {
    return readObj(
        reinterpret_cast<const uint8_t*>(obj.data()), obj.size(),
        [&](const std::string&) { return std::vector<uint8_t>(mtl.begin(), mtl.end()); }, d);
}

inline std::vector<GLBasicMesh*> meshesOf(GLObjects& group) {
    std::vector<GLBasicMesh*> meshes;
    for (GLObject* o = group.children.firstObject(); o; o = group.children.nextObject())
        meshes.push_back(dynamic_cast<GLBasicMesh*>(o));
    return meshes;
}

// Every index of every group inside its object's vertices.
inline bool indicesInRange(const MeshDescription& d) {
    for (const MeshObjectDescription& o : d.objects) {
        if (o.texCoords.size() && o.texCoords.size() != size_t(o.vertexCount()) * 2) return false;
        for (const MeshGroupDescription& g : o.groups) {
            if (g.faces.size() % 3 || g.material >= d.materials.size()) return false;
            for (uint16_t i : g.faces)
                if (i >= o.vertexCount()) return false;
        }
    }
    return true;
}

using GroupPtr = std::unique_ptr<GLObjects>;

}  // namespace meshtest
