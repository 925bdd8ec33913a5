/*
 * Draws a textured box around the origin of its matrix, one display list and one texture per face.
 * A constructor first stores the textures and reserves the lists through setFaceTextures, then
 * compiles a shape into each list; the index i ties texture, list and shape together. The
 * protected constructors stop before compiling, which lets each subclass choose its own shapes.
 * Drawing goes through drawFaces, either over the whole picture with the depth test off or only
 * into pixels still at the far depth.
 */
#include "world/GLSkybox.h"

namespace {

struct Corner {
    float s, t, x, y, z;
};

// The half box's faces, each one quad seen from inside: the top, then x+, z+, x-, z-.
const Corner kHalfFaces[5][4] = {
    {{0, 1, -100, 100, -100}, {0, 0, 100, 100, -100}, {1, 0, 100, 100, 100}, {1, 1, -100, 100, 100}},
    {{1, 1, 100, 100, 100}, {0, 1, 100, 100, -100}, {0, 0, 100, 0, -100}, {1, 0, 100, 0, 100}},
    {{0, 1, 100, 100, 100}, {0, 0, 100, 0, 100}, {1, 0, -100, 0, 100}, {1, 1, -100, 100, 100}},
    {{0, 1, -100, 100, 100}, {0, 0, -100, 0, 100}, {1, 0, -100, 0, -100}, {1, 1, -100, 100, -100}},
    {{1, 1, 100, 100, -100}, {0, 1, -100, 100, -100}, {0, 0, -100, 0, -100}, {1, 0, 100, 0, -100}},
};

const Corner kBottomFace[4] = {
    {1, 1, 100, -100, 100}, {0, 1, 100, -100, -100}, {0, 0, -100, -100, -100}, {1, 0, -100, -100, 100}};

void emitQuad(const Corner* corners) {
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(corners[i].s, corners[i].t);
        glVertex3f(corners[i].x, corners[i].y, corners[i].z);
    }
}

// One face per list; mirrored adds the face with y negated, corners reversed.
void compileFace(uint32_t list, const Corner* corners, bool mirrored) {
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    emitQuad(corners);
    // Negating y reverses the winding, so the corners are taken backwards to keep the copy facing
    // inward. A side from 0 to 100 gains a copy from 0 to -100, and the two meet at the horizon.
    if (mirrored) {
        Corner image[4];
        for (int i = 0; i < 4; ++i) {
            image[i] = corners[3 - i];
            image[i].y = -image[i].y;
        }
        emitQuad(image);
    }
    glEnd();
    glEndList();
}

}  // namespace

GLSkybox::GLSkybox(int count, GLTexture** textures, GLenum source, GLenum destination)
    : GLBackground(1, 1, 1, 1, source, destination), GLDisplayLists(0) {
    setFaceTextures(count, textures);
}

GLSkybox::GLSkybox(GLTexture** textures) : GLSkybox(6, textures, GL_ONE, GL_ZERO) {
    for (int i = 0; i < 4; ++i) {
        Corner side[4];
        for (int k = 0; k < 4; ++k) {
            side[k] = kHalfFaces[i + 1][k];
            // The half box's sides end at y = 0. Lowering just those corners stretches the same
            // texture over the full side, from -100 to 100.
            if (side[k].y == 0) side[k].y = -100;
        }
        compileFace(base + uint32_t(i), side, false);
    }
    // The top comes fifth here but first in the half box, so textures must be passed as x+, z+,
    // x-, z-, top, bottom.
    compileFace(base + 4, kHalfFaces[0], false);
    compileFace(base + 5, kBottomFace, false);
}

uint32_t GLSkybox::setFaceTextures(int n, GLTexture** textures) {
    if (n < 0) n = 0;
    faceTextures.clear();
    for (int i = 0; i < n; ++i) {
        // A null entry is still added, since skipping it would shift later textures onto the wrong
        // faces.
        GLTexture* t = textures ? textures[i] : nullptr;
        faceTextures.add(t ? t->acquire() : nullptr);
    }
    faceCount = n;
    return reserve(n);
}

void GLSkybox::draw(bool blended) { drawFaces(blended, false); }

void GLSkybox::drawFaces(bool blended, bool behind) {
    glPushMatrix();
    glMultMatrixf(m);
    GLint depthFunc = GL_LEQUAL;
    if (behind) {
        // Every face at the far plane: it passes only where nothing nearer was drawn.
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Every fragment gets depth 1, whatever the box's size. That equals a buffer cleared to 1,
        // so GL_LEQUAL lets it pass where GL_LESS would not.
        glDepthRange(1, 1);
        glDepthMask(GL_FALSE);
    } else {
        // With the test off GL writes no depth either, so the box cannot hide what is drawn later.
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_LIGHTING);
    // Fog would colour the faces by their distance; it comes back on only if it was on.
    bool fog = glIsEnabled(GL_FOG);
    if (fog) glDisable(GL_FOG);
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(blendSource, blendDestination);
    }
    glColor3f(color[0], color[1], color[2]);
    for (int i = 0; i < faceCount; ++i) {
        // A missing texture draws its face in the plain colour.
        if (GLTexture* t = faceTextures.at(i))
            t->bind();
        else
            glBindTexture(GL_TEXTURE_2D, 0);
        if (base != 0) glCallList(base + uint32_t(i));
    }
    if (blended) glDisable(GL_BLEND);
    if (fog) glEnable(GL_FOG);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    if (behind) {
        glDepthMask(GL_TRUE);
        glDepthRange(0, 1);
        glDepthFunc(GLenum(depthFunc));
    }
    glPopMatrix();
}

// Compiles nothing, so GLPanorama can ask for four lists and fill them differently.
GLHalfSkybox::GLHalfSkybox(int n, GLTexture** textures, GLenum source, GLenum destination)
    : GLSkybox(n, textures, source, destination) {}

GLHalfSkybox::GLHalfSkybox(GLTexture** textures, GLenum source, GLenum destination)
    : GLHalfSkybox(5, textures, source, destination) {
    for (int i = 0; i < 5; ++i) compileFace(base + uint32_t(i), kHalfFaces[i], false);
}

// Reports the same colour that draw clears to: alpha is 1 whatever groundColor[3] holds.
bool GLHalfSkybox::clearsTo(float rgba[4]) const {
    for (int i = 0; i < 3; ++i) rgba[i] = groundColor[i];
    rgba[3] = 1;
    return true;
}

void GLHalfSkybox::draw(bool blended) {
    // A blended layer must not clear, or it would wipe out the layers beneath it.
    if (!blended) {
        glClearColor(groundColor[0], groundColor[1], groundColor[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    GLSkybox::draw(blended);
}

GLPanorama::GLPanorama(GLTexture** textures, GLenum source, GLenum destination)
    : GLHalfSkybox(4, textures, source, destination) {
    // The + 1 skips the top face, so the ground colour shows above the sides as well as below
    // them.
    for (int i = 0; i < 4; ++i) compileFace(base + uint32_t(i), kHalfFaces[i + 1], false);
}

GLMirroredSkybox::GLMirroredSkybox(GLTexture** textures, GLenum source, GLenum destination)
    : GLSkybox(5, textures, source, destination) {
    for (int i = 0; i < 5; ++i) compileFace(base + uint32_t(i), kHalfFaces[i], true);
}
