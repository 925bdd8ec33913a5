/*
 * Builds a flat disc of 13 points once and draws it centred on the camera. The constructor scales
 * the unit pattern into positions and texture coordinates and has setColor fill the vertex
 * colours; draw only reads these arrays and moves two matrices. Changing cloudSize, cloudHeight or
 * textureRepeat later does not rebuild them.
 */
#include "world/GLCloudLayer.h"

#include "core/GLCamera.h"
#include "core/GLFrame.h"
#include "core/GLHeaders.h"

namespace {

// Vertex i at (x, z) times the half size.
const float kUnitPattern[13][2] = {
    {0, 0},
    {0.667f, 0},
    {0.3335f, 0.578289f},
    {-0.3335f, 0.578289f},
    {-0.667f, 0},
    {-0.3335f, -0.578289f},
    {0.3335f, -0.578289f},
    {1, 0},
    {0.5f, 0.867f},
    {-0.5f, 0.867f},
    {-1, 0},
    {-0.5f, -0.867f},
    {0.5f, -0.867f},
};

}  // namespace

GLCloudLayer::GLCloudLayer(GLBasicMaterial* m, float size, float height, int repeat)
    : GLBasicMaterialOwner(m), cloudHeight(height), cloudSize(size), textureRepeat(repeat) {
    material->lit = 0;
    const float h = size / 2, th = float(repeat) / 2;
    for (int i = 0; i < 13; ++i) {
        positions[i][0] = kUnitPattern[i][0] * h;
        positions[i][1] = height;
        positions[i][2] = kUnitPattern[i][1] * h;
        texCoords[i][0] = kUnitPattern[i][0] * th;
        texCoords[i][1] = kUnitPattern[i][1] * th;
    }
    const float* e = material->emission;
    setColor(e[0], e[1], e[2], e[3]);
}

void GLCloudLayer::setColor(float r, float g, float b, float a) {
    setFloat4(material->emission, r, g, b, a);
    // Centre and inner hexagon (0 to 6) keep the alpha and the rim gets 0, so the fade runs across
    // the outer ring alone.
    for (int i = 0; i < 13; ++i) setFloat4(colors[i], r, g, b, i < 7 ? a : 0);
}

void GLCloudLayer::draw(GLCamera* camera) {
    if (!(cloudSize > 0)) return;
    // Texture repeats per world unit, the ratio the constructor used, so the clouds do not slide
    // along with the camera: at size 1000 and repeat 4, a camera move of 250 shifts the texture by
    // one repeat.
    const float k = float(textureRepeat) / cloudSize;
    const float cx = camera->m[12], cz = camera->m[14], now = gElapsedTime;
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef((windX * now + cx) * k, (windZ * now + cz) * k, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Only x and z follow the camera; the height is already in the vertices.
    glTranslatef(cx, 0, cz);

    // Saves the fog state alone; culling, depth writes and blending end at fixed values, whatever
    // the caller had.
    glPushAttrib(GL_FOG_BIT);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    material->bind();
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glColorPointer(4, GL_FLOAT, 0, colors);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawElements(GL_TRIANGLE_FAN, 8, GL_UNSIGNED_SHORT, fanIndices);
    glDrawElements(GL_TRIANGLE_STRIP, 14, GL_UNSIGNED_SHORT, ringIndices);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    material->unbind();
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glPopAttrib();

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
