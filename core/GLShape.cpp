/*
 * Stores vertex and index arrays and draws them with fixed-function vertex arrays or a display
 * list. The index object first turns a grid header into strips, or on request a triangle list into
 * groups; drawElements then picks the draw call that fits the form found. A static shape must go
 * through compileList before draw shows anything, while a dynamic one needs its arrays enabled by
 * the caller around each draw. Vertex access goes through virtual getters and setters, so the
 * radius and normal computations work on both the interleaved and the separate layout.
 */
#include "core/GLShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/GLHeaders.h"
#include "core/GLRenderer.h"
#include "core/StripGenerator.h"

namespace {

// 8 floats of 4 bytes put 32 bytes between one vertex and the next.
constexpr GLsizei kStride = GLVertices::FLOATS * sizeof(float);

// Both the extension flag and the entry point are tested, since the call goes through a pointer
// that must not be null.
bool multiDraw() { return gHasMultiDrawArrays && ext::glMultiDrawElementsEXT; }
bool rangedDraw() { return gHasDrawRangeElements && ext::glDrawRangeElementsEXT; }
bool clientUnits() { return gHasMultitexture && ext::glClientActiveTextureARB; }

// Draws n index arrays of one primitive type, in a single call where the driver can and otherwise
// one by one. Callers may pass an n of 0, as a shape often lacks one kind of group.
void drawGroups(GLenum mode, const int32_t* counts, uint16_t* const* arrays, int32_t n) {
    if (n <= 0) return;
    if (multiDraw()) {
        ext::glMultiDrawElementsEXT(mode, counts, GL_UNSIGNED_SHORT, reinterpret_cast<const void* const*>(arrays), n);
        return;
    }
    for (int32_t g = 0; g < n; ++g) glDrawElements(mode, counts[g], GL_UNSIGNED_SHORT, arrays[g]);
}

}  // namespace

// ---- GLVertices ---------------------------------------------------------------------------

GLVertices::GLVertices(uint32_t n, float* interleaved) : count(n), data(interleaved) {}

GLVertices::GLVertices(uint32_t n, const float* positions, const float* normals, const float* texCoords)
    : count(n), data(new float[size_t(n) * FLOATS]()) {
    for (uint32_t i = 0; i < n; ++i) {
        // The index is widened to size_t before the multiplication, so that a large vertex number
        // cannot overflow 32 bits.
        float* v = data + size_t(i) * FLOATS;
        if (texCoords) v[0] = texCoords[2 * i], v[1] = texCoords[2 * i + 1];
        if (normals) std::memcpy(v + NORMAL, normals + 3 * size_t(i), 3 * sizeof(float));
        if (positions) std::memcpy(v + POSITION, positions + 3 * size_t(i), 3 * sizeof(float));
    }
}

GLVertices::~GLVertices() { delete[] data; }

void GLVertices::destroy() { delete this; }

float* GLVertices::positionPointer(uint32_t i) { return data + size_t(i) * FLOATS + POSITION; }
float GLVertices::getX(uint32_t i) { return positionPointer(i)[0]; }
float GLVertices::getY(uint32_t i) { return positionPointer(i)[1]; }
float GLVertices::getZ(uint32_t i) { return positionPointer(i)[2]; }
void GLVertices::setX(uint32_t i, float value) { positionPointer(i)[0] = value; }
void GLVertices::setY(uint32_t i, float value) { positionPointer(i)[1] = value; }
void GLVertices::setZ(uint32_t i, float value) { positionPointer(i)[2] = value; }
float* GLVertices::normalPointer(uint32_t i) { return data + size_t(i) * FLOATS + NORMAL; }
float GLVertices::getNormalX(uint32_t i) { return normalPointer(i)[0]; }
float GLVertices::getNormalY(uint32_t i) { return normalPointer(i)[1]; }
float GLVertices::getNormalZ(uint32_t i) { return normalPointer(i)[2]; }
void GLVertices::setNormalX(uint32_t i, float value) { normalPointer(i)[0] = value; }
void GLVertices::setNormalY(uint32_t i, float value) { normalPointer(i)[1] = value; }
void GLVertices::setNormalZ(uint32_t i, float value) { normalPointer(i)[2] = value; }

// ---- GLShaderVertices -----------------------------------------------------------------------

GLShaderVertices::GLShaderVertices(uint32_t n, float* positions, float* normalArray, float* texCoords) {
    setPositions(n, positions, 3);
    setNormals(normalArray);
    setTexCoords(texCoords, 2);
}

// The positions are missing here because they live in data, which the base destructor deletes.
GLShaderVertices::~GLShaderVertices() {
    delete[] normals;
    delete[] colors;
    delete[] secondaryColors;
    delete[] fogCoords;
    freeTexSets();
}

void GLShaderVertices::destroy() { delete this; }

void GLShaderVertices::setPositions(uint32_t n, float* positions, uint16_t components) {
    // Passing the current array again keeps it, which allows changing only the count or the number
    // of components. Any other array replaces the old one and becomes owned, so it must come from
    // new[].
    if (positions != data) delete[] data;
    data = positions;
    // This is the number of vertices; it hides the reference count of the same name in
    // DMReference.
    count = n;
    positionComponents = components;
}

void GLShaderVertices::setNormals(float* array) {
    if (array != normals) delete[] normals;
    normals = array;
}

void GLShaderVertices::setColors(uint8_t* array, uint16_t components) {
    if (array != colors) delete[] colors;
    colors = array;
    colorComponents = components;
}

void GLShaderVertices::setSecondaryColors(uint8_t* array) {
    if (array != secondaryColors) delete[] secondaryColors;
    secondaryColors = array;
}

void GLShaderVertices::setFogCoords(float* array) {
    if (array != fogCoords) delete[] fogCoords;
    fogCoords = array;
}

// Deletes the arrays before the table that points to them, then resets the fields so that a second
// call, or the destructor after it, finds nothing to delete.
void GLShaderVertices::freeTexSets() {
    for (int k = 0; texSets && k < texSetCount; ++k) delete[] texSets[k];
    delete[] texSets;
    delete[] setComponents;
    texSets = nullptr;
    setComponents = nullptr;
    texSetCount = 0;
}

void GLShaderVertices::setTexCoordSets(int16_t n, float** sets, uint16_t* components) {
    // The old sets go before the new ones are stored, with no test for identical pointers as in
    // the other setters. The caller must therefore pass tables and arrays that this object does
    // not already own.
    freeTexSets();
    texSetCount = sets && components && n > 0 ? n : 0;
    texSets = sets;
    setComponents = components;
}

void GLShaderVertices::setTexCoords(float* coords, uint16_t components) {
    if (!coords) {
        freeTexSets();
        return;
    }
    // A single set still needs both tables, as freeTexSets deletes them with delete[].
    setTexCoordSets(
        1, new float* [1] { coords }, new uint16_t[1]{components});
}

// Positions are packed without gaps, so the step is 3 or 4 floats: with 4 components, vertex 2
// begins at float 8.
float* GLShaderVertices::positionPointer(uint32_t i) { return data + size_t(i) * positionComponents; }
float GLShaderVertices::getX(uint32_t i) { return positionPointer(i)[0]; }
float GLShaderVertices::getY(uint32_t i) { return positionPointer(i)[1]; }
float GLShaderVertices::getZ(uint32_t i) { return positionPointer(i)[2]; }
void GLShaderVertices::setX(uint32_t i, float value) { positionPointer(i)[0] = value; }
void GLShaderVertices::setY(uint32_t i, float value) { positionPointer(i)[1] = value; }
void GLShaderVertices::setZ(uint32_t i, float value) { positionPointer(i)[2] = value; }
float GLShaderVertices::getW(uint32_t i) { return positionComponents > 3 ? positionPointer(i)[3] : 1.0f; }
void GLShaderVertices::setW(uint32_t i, float value) {
    if (positionComponents > 3) positionPointer(i)[3] = value;
}
float* GLShaderVertices::normalPointer(uint32_t i) { return normals ? normals + 3 * size_t(i) : nullptr; }
float GLShaderVertices::getNormalX(uint32_t i) { return normals ? normals[3 * size_t(i)] : 0.0f; }
float GLShaderVertices::getNormalY(uint32_t i) { return normals ? normals[3 * size_t(i) + 1] : 0.0f; }
float GLShaderVertices::getNormalZ(uint32_t i) { return normals ? normals[3 * size_t(i) + 2] : 0.0f; }
void GLShaderVertices::setNormalX(uint32_t i, float value) {
    if (normals) normals[3 * size_t(i)] = value;
}
void GLShaderVertices::setNormalY(uint32_t i, float value) {
    if (normals) normals[3 * size_t(i) + 1] = value;
}
void GLShaderVertices::setNormalZ(uint32_t i, float value) {
    if (normals) normals[3 * size_t(i) + 2] = value;
}

// ---- GLShapeIndices ---------------------------------------------------------------------------

GLShapeIndices::GLShapeIndices(uint32_t triangles, uint16_t* array, uint32_t vertexCount)
    : triangleCount(triangles), indices(array) {
    // A positive triangle count means a plain list, which is kept as it came. Otherwise the array
    // must hold at least the two header entries read next.
    if (triangleCount > 0 || !indices) return;
    const uint32_t w = indices[0], h = indices[1];
    // The product is taken in 64 bits and limited to what 16-bit indices can address: 256 x 256 =
    // 65536 passes, with 65535 as its last index. A rejected grid keeps gridStrips_ at 0, which is
    // what makes drawElements skip it.
    if (h < 2 || w < 1 || uint64_t(w) * h > std::min<uint64_t>(vertexCount, 65536)) return;
    gridStrips_ = int32_t(h - 1);
    // The strips follow the header; with multi-draw each also gets an array of its own.
    const size_t length = 2 * size_t(w);
    // Only the header of the incoming array is used; the strips are generated from it. A grid of
    // width 3 and height 2 becomes 3, 2, 0, 3, 1, 4, 2, 5: the header, then one strip of 2 x 3
    // indices.
    uint16_t* rebuilt = new uint16_t[2 + size_t(gridStrips_) * length];
    rebuilt[0] = uint16_t(w), rebuilt[1] = uint16_t(h);
    for (uint32_t r = 0; r + 1 < h; ++r)
        for (uint32_t c = 0; c < w; ++c) {
            // Each column adds a vertex of row r and the one below it in row r + 1, so that the
            // strip zigzags between the two rows.
            uint16_t* pair = rebuilt + 2 + r * length + 2 * c;
            pair[0] = uint16_t(r * w + c);
            pair[1] = uint16_t(r * w + c + w);
        }
    delete[] indices;
    indices = rebuilt;
    // Without multi-draw the group arrays stay null, and drawElements walks the strips inside
    // indices instead.
    if (!gHasMultiDrawArrays) return;
    groupCount = stripGroupCount = gridStrips_;
    groupIndexCounts = new int32_t[size_t(gridStrips_)];
    groupIndices = new uint16_t*[size_t(gridStrips_)];
    for (int32_t r = 0; r < gridStrips_; ++r) {
        groupIndexCounts[r] = int32_t(length);
        groupIndices[r] = new uint16_t[length];
        std::memcpy(groupIndices[r], indices + 2 + size_t(r) * length, length * sizeof(uint16_t));
    }
}

GLShapeIndices::~GLShapeIndices() {
    delete[] indices;
    for (int32_t g = 0; groupIndices && g < groupCount; ++g) delete[] groupIndices[g];
    delete[] groupIndices;
    delete[] groupIndexCounts;
}

// Does nothing for a grid or for a shape that already has groups, so a repeated call cannot leak
// the first set of groups.
void GLShapeIndices::stripify() {
    if (groupCount > 0 || isGrid()) return;
    setStripCacheSize(24);
    StripGroup* groups = nullptr;
    int n = 0;
    buildStrips(indices, 3 * triangleCount, groups, n, false);
    // With no groups built, groupCount stays 0 and the shape goes on being drawn as a plain
    // triangle list.
    if (n == 0) return;
    groupCount = n;
    groupIndexCounts = new int32_t[size_t(n)];
    groupIndices = new uint16_t*[size_t(n)];
    int32_t next = 0;
    // One pass for each kind sorts the groups into strips, fans and lists, the order drawElements
    // relies on for its offsets. Groups of kinds LIST, STRIP, FAN, STRIP are stored as strip,
    // strip, fan, list, with stripGroupCount 2 and fanGroupCount 1; the number of lists is what
    // remains of groupCount.
    for (int32_t kind : {int32_t(StripGroup::STRIP), int32_t(StripGroup::FAN), int32_t(StripGroup::LIST)}) {
        int32_t ofKind = 0;
        for (int g = 0; g < n; ++g) {
            if (groups[g].kind != kind) continue;
            groupIndexCounts[next] = int32_t(groups[g].indexCount);
            groupIndices[next++] = groups[g].indices;
            // The index array now belongs to groupIndices, so it is taken out of the group before
            // deleteStripGroups runs.
            groups[g].indices = nullptr;
            ++ofKind;
        }
        if (kind == StripGroup::STRIP) stripGroupCount = ofKind;
        if (kind == StripGroup::FAN) fanGroupCount = ofKind;
    }
    deleteStripGroups(groups, n);
}

// ---- GLShape ------------------------------------------------------------------------------------

GLShape::GLShape(GLVertices* v, uint32_t triangleCount, uint16_t* array, bool isDynamic, bool isTwoSided)
    : indices(triangleCount, array, v ? v->count : 0), dynamic(isDynamic), twoSided(isTwoSided) {
    // A null v gave the index object a vertex count of 0, so a grid without vertices has no strips
    // to draw.
    dmHold(vertices, v);
}

GLShape::GLShape(uint32_t n, float* interleaved, uint32_t triangleCount, uint16_t* array, bool isDynamic,
                 bool isTwoSided)
    : GLShape(new GLVertices(n, interleaved), triangleCount, array, isDynamic, isTwoSided) {}

GLShape::GLShape(uint32_t n, const float* positions, const float* normals, const float* texCoords,
                 uint32_t triangleCount, uint16_t* array, bool isDynamic, bool isTwoSided)
    : GLShape(new GLVertices(n, positions, normals, texCoords), triangleCount, array, isDynamic, isTwoSided) {
    // This has to wait until the vertices are held, because the normals are written into them.
    if (!normals) generateNormals();
}

GLShape::~GLShape() { dmRelease(vertices); }

void GLShape::destroy() { delete this; }

// Sets GL pointers into the vertex data without copying it, so the array must stay alive and in
// place until drawing is finished. Where there is a second texture unit, it receives the same
// coordinates as the first.
void GLShape::enableArrays() {
    const float* d = vertices->data;
    if (clientUnits() && gMaxTextureUnits > 1) {
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, kStride, d);
        // Texture coordinate calls act on the active client unit, so unit 0 has to be selected
        // again before its own pointer is set below.
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glTexCoordPointer(2, GL_FLOAT, kStride, d);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glNormalPointer(GL_FLOAT, kStride, d + GLVertices::NORMAL);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, d + GLVertices::POSITION);
    glEnableClientState(GL_VERTEX_ARRAY);
}

// Tests the same condition as enableArrays, so that the second unit is switched off wherever it
// was switched on.
void GLShape::disableArrays() {
    if (clientUnits() && gMaxTextureUnits > 1) {
        ext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Issues only the draw calls; the matching arrays must already be enabled.
void GLShape::drawElements() {
    const GLShapeIndices& b = indices;
    if (b.isGrid()) {
        const int32_t strips = b.gridStrips();
        if (strips == 0) return;
        if (multiDraw() && b.groupIndices) {
            drawGroups(GL_TRIANGLE_STRIP, b.groupIndexCounts, b.groupIndices, b.stripGroupCount);
            return;
        }
        const GLsizei length = 2 * b.gridWidth();
        for (int32_t r = 0; r < strips; ++r) {
            // Skips the two header entries and the strips before this one. For width 3, strip 1
            // holds 3, 6, 4, 7, 5, 8 and starts at entry 8; its range is 3 to 8.
            const uint16_t* strip = b.indices + 2 + size_t(r) * size_t(length);
            if (rangedDraw()) {
                // The strip's lowest index is its first, its highest its last.
                ext::glDrawRangeElementsEXT(GL_TRIANGLE_STRIP, strip[0], strip[length - 1], length, GL_UNSIGNED_SHORT,
                                            strip);
            } else {
                glDrawElements(GL_TRIANGLE_STRIP, length, GL_UNSIGNED_SHORT, strip);
            }
        }
        return;
    }
    if (b.groupCount == 0) {
        glDrawElements(GL_TRIANGLES, GLsizei(3 * b.triangleCount), GL_UNSIGNED_SHORT, b.indices);
        return;
    }
    const int32_t strips = b.stripGroupCount, fans = b.fanGroupCount;
    // The three calls cut one array of groups into consecutive parts. With 5 groups, 2 of them
    // strips and 1 a fan, the fan is at position 2 and the 2 lists start at position 3.
    drawGroups(GL_TRIANGLE_STRIP, b.groupIndexCounts, b.groupIndices, strips);
    drawGroups(GL_TRIANGLE_FAN, b.groupIndexCounts + strips, b.groupIndices + strips, fans);
    drawGroups(GL_TRIANGLES, b.groupIndexCounts + strips + fans, b.groupIndices + strips + fans,
               b.groupCount - strips - fans);
}

// Needs a current GL context. The list captures the array contents as drawElements runs, so later
// changes to the vertices or indices show only after another call. The client state calls are
// executed at once rather than recorded, which is why the arrays are disabled again before the
// list ends.
void GLShape::compileList() {
    // The previous list is deleted first, as its name is about to be overwritten.
    if (valid) glDeleteLists(name, 1);
    name = glGenLists(1);
    glNewList(name, GL_COMPILE);
    enableArrays();
    drawElements();
    disableArrays();
    glEndList();
    valid = 1;
    computeRadius();
}

// Finds the distance from the origin to the farthest vertex. Squares are compared and one root is
// taken at the end: (3, 4, 0) gives 25 and a radius of 5. Without vertices the radius is 0.
void GLShape::computeRadius() {
    float largest = 0.0f;
    for (uint32_t i = 0; vertices && i < vertices->count; ++i) {
        const float x = vertices->getX(i), y = vertices->getY(i), z = vertices->getZ(i);
        largest = std::max(largest, x * x + y * y + z * z);
    }
    radius = std::sqrt(largest);
}

void GLShape::draw() {
    // A static shape whose list has not been compiled draws nothing.
    if (dynamic)
        drawElements();
    else if (valid)
        glCallList(name);
}

// Builds smooth normals from the triangle list alone; the groups made by stripify are not
// consulted. Existing normals are overwritten.
void GLShape::generateNormals() {
    if (!vertices) return;
    GLVertices& v = *vertices;
    const uint32_t n = v.count;
    // Each vertex sums the unit normals of its triangles, in triangle order.
    std::vector<float> sums(size_t(n) * 3, 0.0f);
    const uint16_t* t = indices.indices;
    for (uint32_t k = 0; k < indices.triangleCount; ++k, t += 3) {
        const uint32_t a = t[0], b = t[1], c = t[2];
        // A triangle that names a vertex outside the array is left out, which keeps the reads and
        // the sums within bounds.
        if (a >= n || b >= n || c >= n) continue;
        const float ax = v.getX(a), ay = v.getY(a), az = v.getZ(a);
        const float ux = v.getX(b) - ax, uy = v.getY(b) - ay, uz = v.getZ(b) - az;
        const float wx = v.getX(c) - ax, wy = v.getY(c) - ay, wz = v.getZ(c) - az;
        // The cross product of the edges a-b and a-c, so the winding decides the side: (0, 0, 0),
        // (1, 0, 0), (0, 1, 0) gives (0, 0, 1).
        float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // Skips triangles without area, which have no direction and would divide by zero. Written
        // as a negation, the test also rejects a NaN length.
        if (!(length > 0.0f)) continue;
        // Scaling to unit length gives large and small triangles the same weight at a shared
        // vertex.
        nx /= length, ny /= length, nz /= length;
        for (uint32_t corner : {a, b, c}) {
            float* s = &sums[size_t(corner) * 3];
            s[0] += nx, s[1] += ny, s[2] += nz;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        float* s = &sums[size_t(i) * 3];
        const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // Sums of (0, 0, 1) and (1, 0, 0) give (1, 0, 1), which becomes about (0.707, 0, 0.707). A
        // vertex without usable triangles, or whose normals cancel out, keeps a zero normal.
        if (length > 0.0f) s[0] /= length, s[1] /= length, s[2] /= length;
        v.setNormalX(i, s[0]);
        v.setNormalY(i, s[1]);
        v.setNormalZ(i, s[2]);
    }
}

// ---- GLShaderShape --------------------------------------------------------------------------------

GLShaderShape::GLShaderShape(GLShaderVertices* v, uint32_t triangleCount, uint16_t* array, bool isDynamic,
                             bool isTwoSided)
    : GLShape(v, triangleCount, array, isDynamic, isTwoSided) {}

GLShaderShape::GLShaderShape(uint32_t n, float* positions, float* normals, float* texCoords, uint32_t triangleCount,
                             uint16_t* array, bool isDynamic, bool isTwoSided)
    : GLShape(new GLShaderVertices(n, positions, normals ? normals : new float[size_t(n) * 3](), texCoords),
              triangleCount, array, isDynamic, isTwoSided) {
    // The parameter is still null even though the vertices were given a zeroed array above. That
    // array is needed because the normal setters drop their values when there is none.
    if (!normals) generateNormals();
}

void GLShaderShape::destroy() { delete this; }

// The cast holds because both constructors accept or create only GLShaderVertices; code that
// replaces vertices must keep to that type.
GLShaderVertices* GLShaderShape::shaderVertices() const { return static_cast<GLShaderVertices*>(vertices); }

// A stride of 0 tells GL that each array is tightly packed. Optional attributes are enabled only
// when their array is present.
void GLShaderShape::enableArrays() {
    GLShaderVertices* v = shaderVertices();
    glVertexPointer(v->positionComponents, GL_FLOAT, 0, v->data);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (v->normals) {
        glNormalPointer(GL_FLOAT, 0, v->normals);
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    if (v->colors) {
        glColorPointer(v->colorComponents, GL_UNSIGNED_BYTE, 0, v->colors);
        glEnableClientState(GL_COLOR_ARRAY);
    }
    // The entry point is tested as well as the flag, since shader objects alone do not guarantee
    // this call.
    if (gHasShaderObjects && v->secondaryColors && ext::glSecondaryColorPointer) {
        ext::glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, 0, v->secondaryColors);
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    if (gHasShaderObjects && v->fogCoords && ext::glFogCoordPointer) {
        ext::glFogCoordPointer(GL_FLOAT, 0, v->fogCoords);
        glEnableClientState(GL_FOG_COORD_ARRAY);
    }
    if (v->texSetCount <= 0) return;
    if (clientUnits()) {
        // Sets beyond the driver's units have nowhere to go.
        for (int k = std::min<int>(v->texSetCount, gMaxTextureUnits) - 1; k >= 1; --k) {
            // The loop runs from the highest usable unit down to 1 and leaves unit 0 to the code
            // below. With 4 sets and 2 units, k starts at min(4, 2) - 1 = 1, so sets 2 and 3 are
            // not bound.
            ext::glClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + k));
            glTexCoordPointer(v->setComponents[k], GL_FLOAT, 0, v->texSets[k]);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    // Set 0 is handled outside the loop, so it also works on drivers without multitexturing.
    glTexCoordPointer(v->setComponents[0], GL_FLOAT, 0, v->texSets[0]);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void GLShaderShape::disableArrays() {
    GLShaderVertices* v = shaderVertices();
    if (clientUnits()) {
        // Uses the same bound as enableArrays, so the number of sets must not change between the
        // two calls, or a unit could stay enabled.
        for (int k = std::min<int>(v->texSetCount, gMaxTextureUnits) - 1; k >= 1; --k) {
            ext::glClientActiveTextureARB(GLenum(GL_TEXTURE0_ARB + k));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    // From here the arrays are disabled without checking which ones were enabled; GL ignores
    // disabling one that is already off.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (gHasShaderObjects) {
        glDisableClientState(GL_FOG_COORD_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
