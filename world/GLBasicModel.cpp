/*
 * Animates and draws keyframe models whose frames live in a GLMD2Bone that copies share, while the
 * animation state belongs to the model. A draw first steps the animation by the clock, then places
 * the model and blends the current frame into the next by fraction. The shadow pass draws that
 * same blend as bare vertices and does not advance the animation. Without a bone there is nothing
 * to animate or draw.
 */
#include "world/GLBasicModel.h"

#include <algorithm>
#include <cmath>

#include "core/DMReference.h"
#include "core/GLHeaders.h"
#include "world/GLAnimationSteps.h"
#include "world/GLMD2Bone.h"
#include "world/GLModel.h"

// First frame, last frame, loop and frames per second. At its last frame a row jumps back by loop:
// row 1 goes from 45 to 40. A loop of 0 ends the animation there.
const GLAnimationRange animationRanges[kMd2AnimationCount] = {
    {0, 39, 39, 9},   {40, 45, 5, 10},  {46, 53, 0, 10},   {54, 57, 0, 7},   {58, 61, 0, 7},
    {62, 65, 0, 7},   {66, 71, 0, 7},   {72, 83, 0, 7},    {84, 94, 0, 7},   {95, 111, 0, 10},
    {112, 122, 0, 7}, {123, 134, 0, 6}, {135, 153, 0, 10}, {154, 159, 5, 7}, {160, 168, 0, 10},
    {169, 172, 0, 7}, {173, 177, 0, 5}, {178, 183, 0, 7},  {184, 189, 0, 7}, {190, 197, 0, 7},
};

// The copy holds the same bone and material and continues the same animation, but its GLObject
// part starts at the defaults instead of being copied.
GLBasicModel::GLBasicModel(const GLBasicModel& o) : GLObject(), GLBasicMaterialOwner(o.material) {
    copyAnimation(o);
    dmHold(bone, o.bone);
    translucent = o.translucent;
    boundingRadius = o.boundingRadius;
    scale = o.scale;
}

GLBasicModel::~GLBasicModel() { dmRelease(bone); }

void GLBasicModel::setBone(GLMD2Bone* newBone) { dmHold(bone, newBone); }

float GLBasicModel::computeRadius() {
    // Zero stands for "not computed yet"; any other radius is returned as it is.
    if (boundingRadius != 0.0f || !bone) return boundingRadius;
    float mx = 0, my = 0, mz = 0;
    const int64_t n = int64_t(bone->frameCount) * bone->geometry.vertexCount;
    for (int64_t v = 0; v < n; ++v) {
        const GLMD2Vertex& p = bone->geometry.frameVertices[v];
        mx = std::max(mx, std::fabs(std::trunc(p.x)));
        my = std::max(my, std::fabs(std::trunc(p.y)));
        mz = std::max(mz, std::fabs(std::trunc(p.z)));
    }
    // The radius reaches the corner of a box around all frames, centred on the origin. Largest
    // coordinates of 3, 4 and 12 at scale 2 give 6, 8 and 24, hence 26.
    const float x = mx * scale, y = my * scale, z = mz * scale;
    boundingRadius = std::sqrt(x * x + y * y + z * z);
    return boundingRadius;
}

int GLBasicModel::shownFrame(int frame) const { return frameInside(frame, bone ? bone->frameCount : 0); }

// When a frame is already showing, it stays current and blends into the new animation's start, so
// a switch does not jump.
void GLBasicModel::startAnimation(int row, bool reversed) {
    if (row < 0 || row >= kMd2AnimationCount || !bone) return;
    GLAnimationSteps(animationRanges[row], bone->frameCount, reversed).start(*this, row, reversed);
}

void GLBasicModel::advanceAnimation() {
    // A finished animation has index -1, so the model rests on its final frame.
    if (animation < 0 || animation >= kMd2AnimationCount || !bone) return;
    GLAnimationSteps(animationRanges[animation], bone->frameCount, reverse != 0).advance(*this);
}

namespace {

void beginRun(bool fan, int32_t) { glBegin(fan ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP); }
void endRun() { glEnd(); }

}  // namespace

void GLBasicModel::drawFrame() {
    if (!bone) return;
    const int f = shownFrame(currentFrame);
    bone->geometry.walk(
        beginRun,
        [&](float s, float t, int32_t index) {
            const GLMD2Vertex& v = bone->vertex(f, index);
            glTexCoord2f(s, 1.0f - t);
            glNormal3fv(gMd2NormalTable[v.normal]);
            glVertex3f(v.x * scale, v.y * scale, v.z * scale);
        },
        endRun);
}

void GLBasicModel::drawInterpolated() {
    if (!bone) return;
    const int fa = shownFrame(currentFrame), fb = shownFrame(nextFrame);
    if (fa == fb) return drawFrame();
    const float k = fraction;
    bone->geometry.walk(
        beginRun,
        [&](float s, float t, int32_t index) {
            const GLMD2Vertex& a = bone->vertex(fa, index);
            const GLMD2Vertex& b = bone->vertex(fb, index);
            const float* na = gMd2NormalTable[a.normal];
            const float* nb = gMd2NormalTable[b.normal];
            glTexCoord2f(s, 1.0f - t);
            glNormal3f(na[0] + (nb[0] - na[0]) * k, na[1] + (nb[1] - na[1]) * k, na[2] + (nb[2] - na[2]) * k);
            // With k 0.25, a coordinate going from 8 to 12 is drawn at 9 before scaling.
            glVertex3f((a.x + (b.x - a.x) * k) * scale, (a.y + (b.y - a.y) * k) * scale,
                       (a.z + (b.z - a.z) * k) * scale);
        },
        endRun);
}

void GLBasicModel::draw(GLCamera*) {
    advanceAnimation();
    // Leaves a matrix pushed, which the glPopMatrix below must take off again.
    pushPlacing();
    drawSurfacePasses(material, translucent != 0, [this](bool) { drawInterpolated(); });
    glPopMatrix();
}

void GLBasicModel::drawShadowGeometry() {
    if (!bone) return;
    // Front faces are culled for this pass, and GL_BACK is set at the end for later drawing. No
    // placing is pushed here, so the vertices rely on the caller's matrix.
    glCullFace(GL_FRONT);
    const int fa = shownFrame(currentFrame), fb = shownFrame(nextFrame);
    const float k = fa == fb ? 0.0f : fraction;
    bone->geometry.walk(
        beginRun,
        [&](float, float, int32_t index) {
            const GLMD2Vertex& a = bone->vertex(fa, index);
            const GLMD2Vertex& b = bone->vertex(fb, index);
            glVertex3f((a.x + (b.x - a.x) * k) * scale, (a.y + (b.y - a.y) * k) * scale,
                       (a.z + (b.z - a.z) * k) * scale);
        },
        endRun);
    glCullFace(GL_BACK);
}

void GLBasicModel::rescale(float factor) {
    scale *= factor;
    // Keeps a known radius in step with the scale. A radius still at 0 stays 0, and computeRadius
    // later uses the new scale.
    boundingRadius *= factor;
}
