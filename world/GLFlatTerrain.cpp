/*
 * Compiles the ground grid once into a display list and replays it centred under the camera. The
 * grid moves with the camera's x and z while the texture matrix shifts by the same distance in
 * texture units, so the two motions cancel. valid is set once a list name exists, and draw does
 * nothing without it.
 */
#include "world/GLFlatTerrain.h"

#include "core/GLCamera.h"
#include "core/GLGround.h"
#include "core/GLHeaders.h"

namespace {
constexpr int kCells = 8;
}  // namespace

GLFlatTerrain::GLFlatTerrain(GLBasicMaterial* m, float size, int repeat)
    : GLTerrain(false, false, false), GLBasicMaterialOwner(m), terrainSize(size), textureRepeat(repeat) {
    if (!(size > 0)) return;
    name = glGenLists(1);
    if (name == 0) return;
    valid = 1;
    glNewList(name, GL_COMPILE);
    drawGridStrips(size, kCells, -float(repeat) / 2, float(repeat) / kCells);
    glEndList();
}

void GLFlatTerrain::draw(GLCamera* camera) {
    if (!valid || !(terrainSize > 0)) return;
    // Texture units per world unit: with 4 repeats over a size of 100, k is 0.04, so moving the
    // camera 25 units shifts the texture by one whole repeat.
    const float k = float(textureRepeat) / terrainSize;
    const float cx = camera->m[12], cy = camera->m[13], cz = camera->m[14];
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(cx * k, cz * k, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(cx, 0, cz);

    // What was drawn before (the mirrored pass, or the objects) shows through.
    const bool over = mirrored || drawAfterObjects;
    if (over) beginSeeThroughGround();
    material->bind();
    glCallList(name);
    material->unbind();

    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glColor4f(1, 1, 1, 1);
    // Five vertical edges, the last equal to the first, close four walls from y = -1 up to the
    // camera's height.
    const float h = terrainSize / 2;
    const float band[10][3] = {{-h, -1, -h}, {-h, cy, -h}, {-h, -1, h}, {-h, cy, h},  {h, -1, h},
                               {h, cy, h},   {h, -1, -h},  {h, cy, -h}, {-h, -1, -h}, {-h, cy, -h}};
    glVertexPointer(3, GL_FLOAT, 0, band);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 10);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    if (over) endSeeThroughGround();

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
