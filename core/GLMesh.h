// World objects that draw a shape with a material: GLBasicMesh draws it once,
// GLMesh adds an environment reflection and an optional shell (the triangles
// pushed out along their normals, drawn additively in one colour). GLFlat is a
// flat, subdivided, textured square compiled into a display list.
#pragma once
#include <cstdint>

#include "core/GLDisplayList.h"
#include "core/GLMaterial.h"
#include "core/GLObject.h"
#include "core/GLShape.h"

class GLBasicMesh : public GLObject, public GLBasicMaterialOwner {
public:
    GLShape* shape = nullptr;  // held

    // A null material gives a default GLMaterial.
    GLBasicMesh(GLShape* shape, GLBasicMaterial* material, bool stripify);
    ~GLBasicMesh() override;

    void drawShadowGeometry() override;
    void drawShadowVolume(const M3tVectorf& travel) override;
    void draw(GLCamera* camera) override;
    // A new mesh over the same shape and material, stripified.
    virtual GLBasicMesh* clone();

protected:
    // Placing matrix and two-sided, dynamic state on; undone by endDraw.
    void beginDraw(GLCamera* camera);
    void endDraw(GLCamera* camera);
    void drawShape();
};

class GLMesh : public GLBasicMesh {
public:
    float shellThickness = -1.0f;  // no shell while 0 or less
    float shellColor[4] = {0, 0, 0, 1};

    GLMesh(GLShape* shape, GLBasicMaterial* material, bool stripify);
    ~GLMesh() override = default;

    void draw(GLCamera* camera) override;
    GLBasicMesh* clone() override;

private:
    void drawShell(GLMaterial* reflecting);
};

class GLFlat : public GLObject, public GLDisplayList, public GLBasicMaterialOwner {
public:
    float half;
    float step;  // 1 / subdivisions
    int32_t textureRepeat;

    // Fewer than one subdivision is taken as one.
    GLFlat(GLBasicMaterial* material, float size, int subdivisions, int textureRepeat);
    ~GLFlat() override = default;

    void draw(GLCamera* camera) override;
};
