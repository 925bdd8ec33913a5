/*
 * Draws a flat textured grid in immediate mode and switches culling and blending for see-through
 * ground.
 */
#include "core/GLGround.h"

#include "core/GLHeaders.h"

void drawGridStrips(float size, int cells, float textureStart, float textureStep) {
    // Size 100 with 4 cells gives cell 25 and strips starting at z = -50, -25, 0 and 25, 10
    // vertices each.
    const float half = size / 2, cell = size / float(cells);
    glNormal3f(0, 1, 0);
    for (int row = 0; row < cells; ++row) {
        const float z = -half + float(row) * cell, t = textureStart + float(row) * textureStep;
        glBegin(GL_TRIANGLE_STRIP);
        for (int column = 0; column <= cells; ++column) {
            const float x = -half + float(column) * cell, s = textureStart + float(column) * textureStep;
            glTexCoord2f(s, t);
            glVertex3f(x, 0, z);
            glTexCoord2f(s, t + textureStep);
            glVertex3f(x, 0, z + cell);
        }
        glEnd();
    }
}

void beginSeeThroughGround() {
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // A ground of 0.25 over 0.8 gives 0.25 + 0.8 * 0.25 = 0.45.
    glBlendFunc(GL_ONE, GL_SRC_COLOR);
}

void endSeeThroughGround() {
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
}
