/*
 * Feeds lights to the fixed OpenGL pipeline and draws their halos and the sun's flare as additive
 * quads turned to the viewer. apply sets a light's colours and then calls uploadPosition, which
 * can also be called alone when the model-view matrix has changed. The sun's visibility runs one
 * frame behind: sampleDepth reads the finished frame, testVisibility turns the reading into
 * occluded, and both the disc and the flare obey that flag. Flares of all suns are built in one
 * shared buffer.
 */
#include "world/GLLight.h"

#include "core/GLCamera.h"
#include "core/GLFrame.h"
#include "core/GLHeaders.h"
#include "platform/Random.h"

DMCache* gSunScratch = nullptr;

namespace {

// One vertex of the interleaved T2F_C3F_V3F layout.
struct GlowVertex {
    float s, t;
    float r, g, b;
    float x, y, z;
};
static_assert(sizeof(GlowVertex) == 32, "T2F_C3F_V3F is 32 bytes a vertex");
constexpr uint32_t kGlowQuadBytes = 4 * sizeof(GlowVertex);
// The glow's buffer size must stay a 32-bit count of bytes.
constexpr int32_t kMaxGlows = int32_t(UINT32_MAX / kGlowQuadBytes);

float unitRandom() { return float(pf::rand()) / float(pf::RANDOM_MAX); }

// The camera's right and up axes in the frame of the model-view matrix m.
void viewAxes(const float* m, float size, M3tVectorf& right, M3tVectorf& up) {
    right.set(m[0] * size, m[4] * size, m[8] * size);
    up.set(m[1] * size, m[5] * size, m[9] * size);
}

}  // namespace

GLLight::GLLight(GLTexture* halo, float radius) : haloSize(radius) {
    translucent = 1;
    boundingRadius = radius;
    dmHold(haloTexture, halo);
}

GLLight::~GLLight() { dmRelease(haloTexture); }

void GLLight::draw(GLCamera*) {
    if (!haloTexture) return;
    glPushMatrix();
    glMultMatrixf(m);
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    M3tVectorf right, up;
    viewAxes(mv, haloSize, right, up);
    // The fog state is saved because it may be on or off; lighting, blending and depth writes are
    // set to fixed values afterwards.
    glPushAttrib(GL_FOG_BIT);
    glDisable(GL_FOG);
    // Depth is still tested but not written. The sun's disc is drawn here too, and a written depth
    // would make sampleDepth take the sun for something in front of itself.
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4fv(color);
    haloTexture->bind();
    const M3tVectorf corners[4] = {right * -1 - up, right - up, up - right, right + up};
    const float st[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    float strip[4][5];
    for (int i = 0; i < 4; ++i) {
        strip[i][0] = st[i][0], strip[i][1] = st[i][1];
        strip[i][2] = corners[i].x, strip[i][3] = corners[i].y, strip[i][4] = corners[i].z;
    }
    glInterleavedArrays(GL_T2F_V3F, 0, strip);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glPopAttrib();
    glPopMatrix();
}

void GLLight::apply(int index) {
    GLint most = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &most);
    // An index beyond the driver's limit is ignored, so the light simply has no effect.
    if (index < 0 || index >= most) return;
    const GLenum light = GLenum(GL_LIGHT0 + index);
    const float black[4] = {0, 0, 0, 1};
    glEnable(light);
    glLightf(light, GL_SPOT_CUTOFF, float(spotCutoff));
    glLightf(light, GL_SPOT_EXPONENT, spotExponent);
    glLightf(light, GL_CONSTANT_ATTENUATION, constantAttenuation);
    glLightf(light, GL_LINEAR_ATTENUATION, linearAttenuation);
    glLightf(light, GL_QUADRATIC_ATTENUATION, quadraticAttenuation);
    glLightfv(light, GL_AMBIENT, black);
    glLightfv(light, GL_DIFFUSE, color);
    glLightfv(light, GL_SPECULAR, color);
    uploadPosition(index);
}

// OpenGL transforms the position by the matrix current at this call, so the view must already be
// loaded. The index is not checked here as it is in apply.
void GLLight::uploadPosition(int index) {
    const GLenum light = GLenum(GL_LIGHT0 + index);
    if (directional) {
        // A w of 0 marks a direction. It skips m, so moving or turning the light object does not
        // change it.
        const float position[4] = {direction.x, direction.y, direction.z, 0};
        glLightfv(light, GL_POSITION, position);
        return;
    }
    const float origin[4] = {0, 0, 0, 1};
    glPushMatrix();
    glMultMatrixf(m);
    // With m applied, the origin lands at the light's own position, and the spot axis is likewise
    // read in the light's frame.
    glLightfv(light, GL_POSITION, origin);
    if (spotCutoff != 180) {
        const float axis[3] = {direction.x, direction.y, direction.z};
        glLightfv(light, GL_SPOT_DIRECTION, axis);
    }
    glPopMatrix();
}

// Between changes the last colour is sent again. Each channel gets its own random share: a base of
// 0.5 with a range of 0.2 gives 0.5 to 0.7.
void GLFireLight::apply(int index) {
    const float now = gElapsedTime;
    if (now - lastFlicker > 0.04f) {
        lastFlicker = now;
        for (int c = 2; c >= 0; --c) color[c] = baseColor[c] + unitRandom() * flickerRange[c];
        color[3] = 1;
    }
    GLLight::apply(index);
}

GLMoonLight::GLMoonLight(GLTexture* halo, float radius, const M3tVectorf& towards, float d)
    : GLLight(halo, radius * d), distance(d) {
    direction = towards;
    direction.normalize();
    directional = 1;
}

GLSunLight::GLSunLight(GLTexture* disc, float radius, const M3tVectorf& towards, GLTexture* glow, int count, float size,
                       float d, bool depth)
    : GLMoonLight(disc, radius, towards, d),
      depthTest(depth),
      glowCount(count < 0           ? 0
                : count > kMaxGlows ? kMaxGlows
                                    : count),
      glowSize(size * d) {
    boundingRadius = 0;
    dmHold(glowTexture, glow);
    if (!gSunScratch) gSunScratch = new DMCache(1024);
    gSunScratch->acquire();
    // With no glows n is 0, but the loop that divides by it does not run.
    const float n = float(glowCount);
    for (int i = 0; i < glowCount; ++i) {
        GLGlowRecord r;
        // Spreads the flares evenly along the axis, ending at 2: eight glows stand at 0.25, 0.5
        // and so on.
        r.position = float(2 + 2 * i) / n;
        const float u = unitRandom();
        // Even flares tend to grow along the axis and odd ones to shrink. With 8 glows, number 4
        // gets u + 0.25 and number 5 gets u / 2 + 0.1875.
        r.size = i % 2 == 0 ? u + 0.5f * float(i) / n : u / 2 + 0.5f * float(glowCount - i) / n;
        for (int c = 2; c >= 0; --c) r.color[c] = 1 - unitRandom() / 2;
        r.color[3] = 1;
        glows.add(r);
    }
}

GLSunLight::~GLSunLight() {
    // The pointer is cleared when release reports true, so that the next sun creates a new buffer.
    if (gSunScratch && gSunScratch->release()) gSunScratch = nullptr;
    dmRelease(glowTexture);
}

void GLSunLight::draw(GLCamera* camera) {
    if (!occluded) GLMoonLight::draw(camera);
}

void GLSunLight::sampleDepth(GLCamera* camera) {
    if (!glowOn || glowCount < 1 || !depthTest) return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    double x, y, z;
    if (!gluProject(m[12], m[13], m[14], camera->modelView, camera->projection, viewport, &x, &y, &z)) {
        // With no reading, testVisibility leaves occluded as it was.
        sampledOcclusion = -1;
        return;
    }
    // Off the picture, or behind the eye, there is no pixel of the sun to look at.
    const bool inPicture = x >= viewport[0] && x < viewport[0] + viewport[2] && y >= viewport[1] &&
                           y < viewport[1] + viewport[3] && z >= 0 && z <= 1;
    if (!inPicture) {
        sampledOcclusion = 1;
        return;
    }
    // Starting at 0 makes a failed read count as hidden. A depth of exactly 1 is the far end of
    // the range, where nothing nearer was drawn.
    float depth = 0;
    glReadPixels(int(x), int(y), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    sampledOcclusion = depth != 1.0f;
}

void GLSunLight::testVisibility(GLCamera*) {
    // Switching the glow off hides the disc as well, since draw checks the same flag.
    if (!glowOn || glowCount < 1) {
        occluded = 1;
        return;
    }
    if (!depthTest) {
        occluded = 0;
        return;
    }
    if (sampledOcclusion >= 0) occluded = uint8_t(sampledOcclusion);
}

// Lays the flares on a line from the sun through the centre of the view. glowCount must not exceed
// the records made in the constructor, because it alone bounds the reads from glows.
void GLSunLight::drawGlow(GLCamera* camera) {
    if (occluded || !glowTexture || glowCount < 1) return;
    const M3tVectorf& a = direction;
    const M3tVectorf b(camera->m[8], camera->m[9], camera->m[10]);
    const float k = a.dot(b);
    // A sun beside or behind the viewer has no flare axis in front of him.
    if (!(k > 0)) return;

    glPushMatrix();
    glMultMatrixf(m);
    float mv[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glPopMatrix();
    glPushMatrix();
    // From here positions are relative to the camera, so the flare keeps its distance as the
    // viewer moves.
    glTranslatef(camera->m[12], camera->m[13], camera->m[14]);
    glPushAttrib(GL_FOG_BIT);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);

    // k is the cosine of the angle between sun and view axis, so the flare fades as the viewer
    // turns away: 0.333 straight on, about 0.167 at 60 degrees.
    const float brightness = k * 0.333f;
    // Stretches the sun's direction until it meets the plane at distance along the view axis: with
    // k = 0.5 and a distance of 100, p is 200 long. Adding d once reaches the view's centre, and
    // twice the mirrored point.
    const M3tVectorf p = a * (distance / k);
    const M3tVectorf d = b * distance - p;
    glowTexture->bind();
    const uint32_t needed = uint32_t(glowCount) * kGlowQuadBytes;
    if (gSunScratch->size < needed) gSunScratch->resize(needed, false);
    // Taken after the resize, which may move the data.
    GlowVertex* out = reinterpret_cast<GlowVertex*>(gSunScratch->data);
    const float cells[4][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < glowCount; ++i) {
        const GLGlowRecord& r = glows.data[i];
        // The texture is a 2 x 2 atlas used in turn: flare 5 takes cell 1, with s from 0.5 to 1
        // and t from 0 to 0.5.
        const float s0 = cells[i % 4][0], t0 = cells[i % 4][1];
        float rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = color[c] * r.color[c] * brightness;
        M3tVectorf right, up;
        viewAxes(mv, r.size * glowSize, right, up);
        const M3tVectorf centre = p + d * r.position;
        const M3tVectorf corners[4] = {centre - right - up, centre + right - up, centre + right + up,
                                       centre - right + up};
        const float st[4][2] = {{s0, t0 + 0.5f}, {s0 + 0.5f, t0 + 0.5f}, {s0 + 0.5f, t0}, {s0, t0}};
        for (int v = 0; v < 4; ++v) {
            GlowVertex& o = out[4 * i + v];
            o.s = st[v][0], o.t = st[v][1];
            o.r = rgb[0], o.g = rgb[1], o.b = rgb[2];
            o.x = corners[v].x, o.y = corners[v].y, o.z = corners[v].z;
        }
    }
    glInterleavedArrays(GL_T2F_C3F_V3F, 0, out);
    glDrawArrays(GL_QUADS, 0, glowCount * 4);
    glEnable(GL_DEPTH_TEST);
    // glInterleavedArrays switched these arrays on; left enabled, they would make later draws read
    // this buffer.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glPopAttrib();
    glPopMatrix();
}
