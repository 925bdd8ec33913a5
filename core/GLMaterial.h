// Materials: how a surface is coloured and textured. The drawing code binds a
// material before it emits geometry and unbinds it after; unbinding leaves
// lighting and 2-D texturing on, as the world pass expects.
#pragma once
#include <cstdint>

#include "core/DMReference.h"
#include "core/DSContainers.h"
#include "core/GLTexture.h"

class GLProgram;
class GLShaderProgram;

class GLBasicMaterial : public DMReference {
public:
    uint8_t lit = 1;  // unlit: lighting off, drawn in the emission colour
    float ambient[4] = {1, 1, 1, 1};
    float diffuse[4] = {1, 1, 1, 1};
    float specular[4] = {0, 0, 0, 1};
    float emission[4] = {0, 0, 0, 1};
    float shininess = 10.0f;
    GLTexture* texture = nullptr;  // base texture, unit 0

    GLBasicMaterial() = default;

    void destroy() override { delete this; }
    virtual void bind();
    virtual void unbind();

    void setTexture(GLTexture* t);
    void applyColours();

protected:
    ~GLBasicMaterial() override;
    // 2-D texturing off, then the base texture's own target on with it bound.
    void bindBaseTexture();
    // Takes down what bindBaseTexture set up: 2-D texturing back on.
    void unbindBaseTexture();
};

// An array of materials holds one reference to each and lets go of it.
template <>
struct DSDisposal<GLBasicMaterial> {
    static void dispose(GLBasicMaterial* m) { m->release(); }
};

class GLMaterial : public GLBasicMaterial {
public:
    float reflectivity = -1.0f;  // alpha of the reflection pass; 0 or less: none
    GLTexture* secondTexture = nullptr;
    GLTexture* environmentTexture = nullptr;  // a cube map, else a sphere map

    GLMaterial() = default;

    // The caller draws its geometry again between these two, blended additively.
    void beginReflection();
    void endReflection();

protected:
    ~GLMaterial() override;
    bool reflectsCubeMap() const;
};

// Second, environment and extra textures on units 1 and up, and the programs.
class GLProgramMaterial : public GLMaterial {
public:
    GLProgram* vertexProgram = nullptr;
    GLProgram* fragmentProgram = nullptr;
    DSArray<GLTexture> extraTextures{1};  // one reference each, taken by whoever adds it

    GLProgramMaterial(GLProgram* vertex, GLProgram* fragment);

    void bind() override;
    void unbind() override;

protected:
    ~GLProgramMaterial() override;
};

class GLShaderMaterial : public GLMaterial {
public:
    GLShaderProgram* program = nullptr;
    DSArray<GLTexture> extraTextures{1};  // one reference each, taken by whoever adds it

    explicit GLShaderMaterial(GLShaderProgram* program);

    void bind() override;
    void unbind() override;

protected:
    ~GLShaderMaterial() override;
};

// The one material a drawable object keeps; never null.
class GLBasicMaterialOwner {
public:
    GLBasicMaterial* material = nullptr;

    // Null gives a fresh default GLMaterial.
    explicit GLBasicMaterialOwner(GLBasicMaterial* m = nullptr);
    ~GLBasicMaterialOwner();
    GLBasicMaterialOwner(const GLBasicMaterialOwner&) = delete;
    GLBasicMaterialOwner& operator=(const GLBasicMaterialOwner&) = delete;

    // A null material is ignored.
    void setMaterial(GLBasicMaterial* m);
};
