// What the 3DS and OBJ targets check on a description, and how they build it.
#pragma once
#include <cstdint>

#include "core/GLMesh.h"
#include "core/GLObject.h"
#include "core/GLShape.h"
#include "tests/support/Offscreen.h"
#include "world/GLMeshLoader.h"
#include "world/MeshDescription.h"

// The offscreen context lives to the end: what the GL library keeps of it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa\nleak:libgallium\nleak:libLLVM\n"; }

namespace fuzz {

// Every index inside its arrays, or a trap; gives the vertices and
// triangles of all objects together.
inline uint32_t checkDescription(const MeshDescription& d) {
    uint32_t vertices = 0, corners = 0;
    for (const MeshObjectDescription& o : d.objects) {
        const uint32_t n = o.vertexCount();
        if (n > kMaxMeshVertices || o.positions.size() % 3 || (!o.texCoords.empty() && o.texCoords.size() != n * 2u) ||
            (!o.normals.empty() && o.normals.size() != n * 3u))
            __builtin_trap();
        for (uint16_t i : o.normalFaces)
            if (i >= n) __builtin_trap();
        for (const MeshGroupDescription& g : o.groups) {
            if (g.material >= d.materials.size() || g.faces.size() % 3) __builtin_trap();
            for (uint16_t i : g.faces)
                if (i >= n) __builtin_trap();
            corners += uint32_t(g.faces.size());
        }
        vertices += n;
    }
    return vertices + corners / 3;
}

// Small descriptions are built, with the kind the input picks, and drawn:
// strips of large ones would take the time from the reader.
inline void buildSmall(const MeshDescription& d, uint32_t size, int kind) {
    static test::OffscreenContext context(8, 8);
    if (!context.ok()) __builtin_trap();
    if (size > 384) return;
    GLObjects* group = buildMeshes(d, kind, nullptr);
    for (GLObject* o = group->children.firstObject(); o; o = group->children.nextObject()) {
        GLBasicMesh* mesh = dynamic_cast<GLBasicMesh*>(o);
        if (!mesh || !mesh->shape || !mesh->visible) __builtin_trap();
        mesh->drawShadowGeometry();
    }
    group->draw(nullptr);
    delete group;
}

}  // namespace fuzz
