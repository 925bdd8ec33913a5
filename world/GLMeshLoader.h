// Static scenery from the 3DS chunk layout and the OBJ text with its MTL
// material libraries: read into a plain description, then built into a group
// of meshes over shared vertex arrays. Kind 0 builds basic materials, vertex
// arrays, shapes and basic meshes; kind 1 shader materials (no program),
// shader vertex arrays and shapes, and meshes; kind 2 rich materials, vertex
// arrays, shapes and meshes; any other kind builds like 0. A bad file gives
// no group.
#pragma once
#include <functional>

#include "world/MeshDescription.h"

class DRImage;
class DRZipFile;
class GLBasicMesh;
class GLMesh;
class GLObjects;
class MeshStream;

// A new group of visible, stripified meshes, one per material group with
// faces, its radius the largest of theirs; images come from loadImage.
GLObjects* buildMeshes(const MeshDescription& description, int kind,
                       const std::function<DRImage*(const char*)>& loadImage);

// Mode 0 reads 3DS, mode 1 OBJ; null for another mode or a bad file.
GLObjects* meshLoader(MeshStream& stream, int mode, int kind);

// The entry read as 3DS when its name holds ".3ds", else as OBJ when it
// holds ".obj"; null otherwise, for a missing entry or a bad file.
GLObjects* loadMesh(DRZipFile& zip, const char* name, int kind);
// The first mesh of loadMesh with kind 0, 1 or 2 on its own; null when the
// file gives none.
GLBasicMesh* loadBasicMesh(DRZipFile& zip, const char* name);
GLMesh* loadShaderMesh(DRZipFile& zip, const char* name);
GLMesh* loadMaterialMesh(DRZipFile& zip, const char* name);
