/*
 * Draws world objects that pair a shape with a material, in one or more passes under the object's
 * placing matrix. For a mesh, beginDraw and endDraw bracket the passes, and inside them the
 * material is bound before the shape is drawn and unbound after it. GLMesh blends its further
 * passes over the body. The shadow methods send positions alone and rely on the matrix and state
 * that the GLObject shadow calls have set. GLFlat records its grid in a display list once and
 * replays it.
 */
#include "core/GLMesh.h"

#include <algorithm>
#include <cmath>

#include "core/GLCamera.h"
#include "core/GLGround.h"
#include "core/GLHeaders.h"
#include "core/GLRenderer.h"

namespace {

// Shadows read positions from the interleaved layout, which shader shapes lack.
bool interleaved(const GLShape* shape) { return !dynamic_cast<const GLShaderShape*>(shape); }

}  // namespace

// ---- GLBasicMesh ----------------------------------------------------------------------------

GLBasicMesh::GLBasicMesh(GLShape* s, GLBasicMaterial* m, bool stripify) : GLBasicMaterialOwner(m) {
    dmHold(shape, s);
    if (!shape) return;
    // Strips come first, so that a list compiled below records them. A static shape that is
    // already valid, such as one shared with a clone, is not compiled again.
    if (stripify) shape->indices.stripify();
    if (shape->dynamic)
        shape->computeRadius();
    else if (!shape->valid)
        shape->compileList();
    boundingRadius = shape->radius;
}

GLBasicMesh::~GLBasicMesh() { dmRelease(shape); }

// The clone shares shape and material, so a change to either shows in both. Placing, visibility
// and translucency start at their defaults.
GLBasicMesh* GLBasicMesh::clone() { return new GLBasicMesh(shape, material, true); }

void GLBasicMesh::beginDraw(GLCamera* camera) {
    pushPlacing();
    if (shape->twoSided) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glDisable(GL_CULL_FACE);
        // Culling is off, but winding still tells two-sided lighting which side is seen, and
        // mirroring reverses the winding.
        if (camera && camera->mirroredPass) glFrontFace(GL_CW);
    }
    if (shape->dynamic) shape->enableArrays();
}

// Tests the same flags as beginDraw, so twoSided, dynamic and mirroredPass must not change between
// the two calls.
void GLBasicMesh::endDraw(GLCamera* camera) {
    if (shape->twoSided) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        glEnable(GL_CULL_FACE);
        if (camera && camera->mirroredPass) glFrontFace(GL_CCW);
    }
    if (shape->dynamic) shape->disableArrays();
    glPopMatrix();
}

void GLBasicMesh::drawShape() { shape->draw(); }

namespace {

void beginTranslucent() {
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void endTranslucent() {
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace

void GLBasicMesh::draw(GLCamera* camera) {
    if (!shape) return;
    beginDraw(camera);
    if (translucent) beginTranslucent();
    material->bind();
    drawShape();
    material->unbind();
    if (translucent) endTranslucent();
    endDraw(camera);
}

// Does without beginDraw: drawShadowTransformed has already applied the placing matrix, and a
// second time would displace the shadow.
void GLBasicMesh::drawShadowGeometry() {
    if (!shape || !shape->vertices) return;
    const bool flat = interleaved(shape);
    if (!flat && shape->dynamic) return;  // a dynamic shader shape has no list to fall back on
    if (shape->twoSided) glDisable(GL_CULL_FACE);
    if (flat) {
        glVertexPointer(3, GL_FLOAT, GLVertices::FLOATS * sizeof(float), shape->vertices->data + GLVertices::POSITION);
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    drawShape();
    if (flat) glDisableClientState(GL_VERTEX_ARRAY);
    if (shape->twoSided) glEnable(GL_CULL_FACE);
}

void GLBasicMesh::drawShadowVolume(const M3tVectorf& d) {
    if (!shape || !shape->vertices || !interleaved(shape) || shape->indices.isGrid()) return;
    const GLShapeIndices& block = shape->indices;
    const uint32_t n = shape->vertices->count;
    glVertexPointer(3, GL_FLOAT, GLVertices::FLOATS * sizeof(float), shape->vertices->data + GLVertices::POSITION);
    glEnableClientState(GL_VERTEX_ARRAY);
    // GL_INCR and GL_DECR clamp, so the whole mesh is incremented first: a count of 0 decremented
    // stays 0, and a later increment would leave 1 instead of 0.
    for (GLenum op : {GL_INCR, GL_DECR}) {
        glStencilOp(GL_KEEP, GL_KEEP, op);
        const uint16_t* t = block.indices;
        for (uint32_t k = 0; k < block.triangleCount; ++k, t += 3) {
            if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
            // The sides of the triangle's shadow, out to the point at infinity.
            const uint16_t order[2][4] = {{t[0], t[2], t[1], t[0]}, {t[0], t[1], t[2], t[0]}};
            // Triangle 0, 1, 2 gives sides over the edges 0-2, 2-1 and 1-0 in the first pass, and
            // the same sides wound the other way in the second. With culling on, each pass
            // therefore counts the sides that the other leaves out.
            glBegin(GL_TRIANGLE_FAN);
            glVertex4f(d.x, d.y, d.z, 0.0f);
            for (uint16_t i : order[op == GL_DECR]) glArrayElement(i);
            glEnd();
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

// ---- GLMesh ---------------------------------------------------------------------------------

GLMesh::GLMesh(GLShape* s, GLBasicMaterial* m, bool stripify) : GLBasicMesh(s, m, stripify) {}

GLBasicMesh* GLMesh::clone() { return new GLMesh(shape, material, true); }

void GLMesh::drawShell(GLMaterial* reflecting) {
    glEnable(GL_BLEND);
    // Adds the colour times its alpha to the frame. Without a reflection, the default shellColor
    // of 0, 0, 0 adds nothing.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (reflecting)
        reflecting->beginReflection();
    else
        glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor4fv(shellColor);
    // Through the accessors, so that either vertex layout is read within its arrays.
    GLVertices& v = *shape->vertices;
    const GLShapeIndices& block = shape->indices;
    glBegin(GL_TRIANGLES);
    const uint16_t* t = block.indices;
    for (uint32_t k = 0; !block.isGrid() && k < block.triangleCount; ++k, t += 3) {
        if (t[0] >= v.count || t[1] >= v.count || t[2] >= v.count) continue;
        for (int c = 0; c < 3; ++c) {
            const uint32_t i = t[c];
            const float nx = v.getNormalX(i), ny = v.getNormalY(i), nz = v.getNormalZ(i);
            glNormal3f(nx, ny, nz);
            // A vertex at y = 2 with normal 0, 1, 0 and thickness 0.5 lands at y = 2.5. The offset
            // grows with the normal's length.
            glVertex3f(v.getX(i) + nx * shellThickness, v.getY(i) + ny * shellThickness,
                       v.getZ(i) + nz * shellThickness);
        }
    }
    glEnd();
    glEnable(GL_LIGHTING);
    if (reflecting)
        reflecting->endReflection();
    else
        glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GLMesh::draw(GLCamera* camera) {
    if (!shape) return;
    const bool shell = shellThickness > 0;
    beginDraw(camera);
    // With a shell the body is drawn opaque even when translucent; only the shell is blended.
    if (translucent && !shell) beginTranslucent();
    material->bind();
    drawShape();
    material->unbind();
    if (translucent && !shell) endTranslucent();

    GLMaterial* m = dynamic_cast<GLMaterial*>(material);
    const bool reflective = m && m->environmentTexture && m->reflectivity > 0;
    if (shell && shape->vertices) {
        drawShell(reflective ? m : nullptr);
    } else if (reflective) {
        material->bind();
        drawShape();
        material->unbind();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        const bool secondUnit = gHasMultitexture && gMaxTextureUnits > 1 && ext::glActiveTextureARB;
        // With a second unit, the reflection is multiplied by the second texture before it is
        // added, in one pass. Otherwise the second texture needs a pass of its own.
        if (m->secondTexture && gHasTextureEnvAdd && secondUnit) {
            m->beginReflection();
            ext::glActiveTextureARB(GL_TEXTURE1_ARB);
            glEnable(GL_TEXTURE_2D);
            m->secondTexture->bind();
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            ext::glActiveTextureARB(GL_TEXTURE0_ARB);
            drawShape();
            ext::glActiveTextureARB(GL_TEXTURE1_ARB);
            glDisable(GL_TEXTURE_2D);
            ext::glActiveTextureARB(GL_TEXTURE0_ARB);
            m->endReflection();
        } else {
            m->beginReflection();
            drawShape();
            m->endReflection();
            if (m->secondTexture) {
                // Multiplies what the frame already holds, body included: a source of 0.5 over 0.8
                // leaves 0.4.
                glBlendFunc(GL_DST_COLOR, GL_ZERO);
                m->secondTexture->bind();
                drawShape();
            }
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_BLEND);
    }
    endDraw(camera);
}

// ---- GLFlat ---------------------------------------------------------------------------------

GLFlat::GLFlat(GLBasicMaterial* m, float size, int subdivisions, int repeat)
    : GLBasicMaterialOwner(m), textureRepeat(repeat) {
    const int n = std::max(1, subdivisions);
    half = size / 2;
    step = 1.0f / float(n);
    // The whole diagonal, about 14.14 for a size of 10, which reaches the far corner from any
    // point of the square.
    boundingRadius = size * std::sqrt(2.0f);
    name = glGenLists(1);
    glNewList(name, GL_COMPILE);
    // Texture step per cell: 4 repeats over 8 cells give 0.5. It is baked into the list, so
    // changing textureRepeat later has no effect on the drawing.
    drawGridStrips(size, n, 0, float(repeat) / float(n));
    glEndList();
    valid = 1;
}

void GLFlat::draw(GLCamera*) {
    pushPlacing();
    if (translucent) beginSeeThroughGround();
    material->bind();
    glCallList(name);
    material->unbind();
    if (translucent) endSeeThroughGround();
    glPopMatrix();
}
