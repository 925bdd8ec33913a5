// Reusable geometry: vertex arrays (interleaved, or one array per attribute)
// and indexed shapes drawn from a display list compiled once or straight from
// their arrays. A shape's triangle list can be turned into strips first.
#pragma once
#include <cstdint>

#include "core/DMReference.h"
#include "core/GLDisplayList.h"

// count x 8 floats a vertex: texture s, t, normal x, y, z, position x, y, z.
class GLVertices : public DMReference {
public:
    enum { FLOATS = 8, NORMAL = 2, POSITION = 5 };

    uint32_t count = 0;
    float* data = nullptr;  // owned

    GLVertices() = default;
    // Adopts an interleaved array of count vertices.
    GLVertices(uint32_t count, float* interleaved);
    // Interleaves copies of the arrays; missing normals or coordinates are zeros.
    GLVertices(uint32_t count, const float* positions, const float* normals, const float* texCoords);

    void destroy() override;
    virtual float* positionPointer(uint32_t i);
    virtual float getX(uint32_t i);
    virtual float getY(uint32_t i);
    virtual float getZ(uint32_t i);
    virtual void setX(uint32_t i, float value);
    virtual void setY(uint32_t i, float value);
    virtual void setZ(uint32_t i, float value);
    virtual float* normalPointer(uint32_t i);
    virtual float getNormalX(uint32_t i);
    virtual float getNormalY(uint32_t i);
    virtual float getNormalZ(uint32_t i);
    virtual void setNormalX(uint32_t i, float value);
    virtual void setNormalY(uint32_t i, float value);
    virtual void setNormalZ(uint32_t i, float value);

    GLVertices* acquire() {
        ++DMReference::count;
        return this;
    }

protected:
    ~GLVertices() override;
};

// One owned array per attribute; data holds the positions.
class GLShaderVertices : public GLVertices {
public:
    uint16_t positionComponents = 3;  // 3 or 4
    float* normals = nullptr;         // 3 a vertex
    uint16_t colorComponents = 3;
    uint8_t* colors = nullptr;
    uint8_t* secondaryColors = nullptr;  // 3 a vertex; drawn only with shader objects
    float* fogCoords = nullptr;          // drawn only with shader objects
    int16_t texSetCount = 0;
    uint16_t* setComponents = nullptr;
    float** texSets = nullptr;

    GLShaderVertices() = default;
    // Adopts the arrays; null normals or coordinates leave them out.
    GLShaderVertices(uint32_t count, float* positions, float* normals, float* texCoords);

    void setPositions(uint32_t count, float* positions, uint16_t components);
    void setNormals(float* normals);
    void setColors(uint8_t* colors, uint16_t components);
    void setSecondaryColors(uint8_t* colors);
    void setFogCoords(float* coords);
    // Adopts the table of set arrays and the table of their components.
    void setTexCoordSets(int16_t count, float** sets, uint16_t* components);
    void setTexCoords(float* coords, uint16_t components);

    void destroy() override;
    float* positionPointer(uint32_t i) override;
    float getX(uint32_t i) override;
    float getY(uint32_t i) override;
    float getZ(uint32_t i) override;
    void setX(uint32_t i, float value) override;
    void setY(uint32_t i, float value) override;
    void setZ(uint32_t i, float value) override;
    // Without normals: null, zeros, and writes that go nowhere.
    float* normalPointer(uint32_t i) override;
    float getNormalX(uint32_t i) override;
    float getNormalY(uint32_t i) override;
    float getNormalZ(uint32_t i) override;
    void setNormalX(uint32_t i, float value) override;
    void setNormalY(uint32_t i, float value) override;
    void setNormalZ(uint32_t i, float value) override;
    // The fourth position component, 1 when positions have three.
    virtual float getW(uint32_t i);
    virtual void setW(uint32_t i, float value);

protected:
    ~GLShaderVertices() override;

private:
    void freeTexSets();
};

// The indices of a shape, as a triangle list (triangle count above 0), a grid
// (triangle count 0, indices beginning with width and height) or, after
// stripify, groups of strips, then fans, then lists.
class GLShapeIndices {
public:
    uint32_t triangleCount;
    uint16_t* indices;  // owned
    int32_t groupCount = 0, stripGroupCount = 0, fanGroupCount = 0;
    int32_t* groupIndexCounts = nullptr;  // owned
    uint16_t** groupIndices = nullptr;    // owned, and every array in it

    // Takes the array over. A grid needs at least two rows and all its
    // vertices below vertexCount (and 65,536): otherwise it draws nothing.
    GLShapeIndices(uint32_t triangleCount, uint16_t* indices, uint32_t vertexCount = 65536);
    ~GLShapeIndices();
    GLShapeIndices(const GLShapeIndices&) = delete;
    GLShapeIndices& operator=(const GLShapeIndices&) = delete;

    bool isGrid() const { return triangleCount == 0; }
    // Strips of a usable grid (0 for none), each of 2 x width indices.
    int32_t gridStrips() const { return gridStrips_; }
    int32_t gridWidth() const { return gridStrips_ ? indices[0] : 0; }

    void stripify();

private:
    int32_t gridStrips_ = 0;
};

class GLShape : public DMReference, public GLDisplayList {
public:
    GLShapeIndices indices;
    GLVertices* vertices = nullptr;  // held
    float radius = 0.0f;
    uint8_t dynamic = 0;   // no display list: drawn from the arrays every time
    uint8_t twoSided = 0;  // drawn with face culling off

    // Each takes the index array over and holds the vertex array.
    GLShape(GLVertices* vertices, uint32_t triangleCount, uint16_t* indices, bool dynamic, bool twoSided);
    GLShape(uint32_t count, float* interleaved, uint32_t triangleCount, uint16_t* indices, bool dynamic, bool twoSided);
    // Without normals, smooth ones are computed.
    GLShape(uint32_t count, const float* positions, const float* normals, const float* texCoords,
            uint32_t triangleCount, uint16_t* indices, bool dynamic, bool twoSided);

    void destroy() override;
    virtual void enableArrays();
    virtual void disableArrays();

    void drawElements();
    void compileList();
    void computeRadius();
    // The display list, or for a dynamic shape the arrays the caller enabled.
    void draw();
    void generateNormals();

    GLShape* acquire() {
        ++DMReference::count;
        return this;
    }

protected:
    ~GLShape() override;
};

class GLShaderShape : public GLShape {
public:
    GLShaderShape(GLShaderVertices* vertices, uint32_t triangleCount, uint16_t* indices, bool dynamic, bool twoSided);
    // Adopts the arrays; without normals, an array of them is made and computed.
    GLShaderShape(uint32_t count, float* positions, float* normals, float* texCoords, uint32_t triangleCount,
                  uint16_t* indices, bool dynamic, bool twoSided);

    void destroy() override;
    void enableArrays() override;
    void disableArrays() override;

protected:
    ~GLShaderShape() override = default;

private:
    GLShaderVertices* shaderVertices() const;
};
