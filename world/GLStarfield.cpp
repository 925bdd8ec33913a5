/*
 * Builds a random star field once, in the constructor, as display lists that draw replays, so the
 * stars keep their places from frame to frame. List base holds the points; base + 1 holds the
 * textured quads and is compiled and called only when there is a texture. draw leaves lighting,
 * texturing and depth writes on, but fog only if it was on before.
 */
#include "world/GLStarfield.h"

#include <cmath>

#include "core/M3tMath.h"
#include "platform/Random.h"

namespace {

float unitRandom() { return float(pf::rand()) / float(pf::RANDOM_MAX); }

// A random direction, longitude drawn first.
M3tVectorf randomDirection() {
    float longitude = (unitRandom() - 0.5f) * 2 * kPi;
    // The sine of the latitude is uniform from -1 to 1, which spreads directions evenly over the
    // sphere; a uniform latitude would crowd the poles.
    float latitude = std::asin((unitRandom() - 0.5f) * 2);
    return M3tVectorf(std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                      std::cos(latitude) * std::sin(longitude));
}

void emitStars(int n, float radius, bool keepColor) {
    glBegin(GL_POINTS);
    for (int i = 0; i < n; ++i) {
        if (!keepColor) {
            float u = unitRandom();
            // Squaring favours dim stars: 0.5 becomes 0.25.
            float grey = u * u;
            glColor3f(grey, grey, grey);
        }
        // The cube root fills the ball evenly by volume: a draw of 0.125 lands at half the radius,
        // which encloses an eighth of it.
        float r = radius * std::pow(unitRandom(), 0.33333f);
        M3tVectorf p = randomDirection() * r;
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
}

}  // namespace

GLStarfield::GLStarfield(float radius, int n, GLTexture* texture, float spriteSize, bool keepColor)
    : GLBackground(1, 1, 1, 1, GL_ONE, GL_ZERO), GLDisplayLists(2) {
    if (n < 0) n = 0;
    if (texture) {
        starTexture = texture->acquire();
        glNewList(base + 1, GL_COMPILE);
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                M3tVectorf p = randomDirection() * radius;
                M3tVectorf a, b;
                p.orthonormalBasis(a, b);
                a = a * spriteSize;
                b = b * spriteSize;
                float s0 = i / 4.0f, s1 = (i + 1) / 4.0f, t0 = j / 4.0f, t1 = (j + 1) / 4.0f;
                M3tVectorf corners[4] = {p, p + a, p + a + b, p + b};
                const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
                for (int k = 0; k < 4; ++k) {
                    glTexCoord2f(st[k][0], st[k][1]);
                    glVertex3f(corners[k].x, corners[k].y, corners[k].z);
                }
            }
        }
        glEnd();
        glEndList();
    }
    glNewList(base, GL_COMPILE);
    glPointSize(2.0f);
    // The shares are integer divisions, so a count of 10 gives 2 + 2 + 5 = 9 stars.
    emitStars(n / 4, radius, keepColor);
    glPointSize(1.5f);
    emitStars(n / 4, radius, keepColor);
    glPointSize(1.0f);
    emitStars(n / 2, radius, keepColor);
    glEndList();
}

GLStarfield::~GLStarfield() { dmRelease(starTexture); }

void GLStarfield::draw(bool blended) {
    if (!blended) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glPushMatrix();
    glMultMatrixf(m);
    bool fog = glIsEnabled(GL_FOG);
    if (fog) glDisable(GL_FOG);
    // The stars leave no depth behind, so they cannot hide what is drawn later.
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glEnable(GL_POINT_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    glColor4fv(color);
    glCallList(base);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_POINT_SMOOTH);
    if (starTexture) {
        glBlendFunc(GL_ONE, GL_ONE);
        glEnable(GL_BLEND);
        starTexture->bind();
        // Set again, because the star list can leave the last star's grey as the current colour.
        glColor4fv(color);
        glCallList(base + 1);
        glDisable(GL_BLEND);
    }
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
    if (fog) glEnable(GL_FOG);
    glPopMatrix();
}
