// The scene object of the simple keyframe layout: one shared GLMD2Bone, its
// own animation state on the animation clock over the fixed table of 20
// ranges, and a material. Drawn in immediate mode from the bone's strips and
// fans; unlike GLModel it advances its animation itself when drawn.
#pragma once
#include <cstdint>

#include "core/GLMaterial.h"
#include "core/GLObject.h"
#include "world/GLAnimationSteps.h"
#include "world/GLBone.h"

class GLMD2Bone;

constexpr int kMd2AnimationCount = 20;
// The rows every model of the layout animates by (period 1 / rate).
extern const GLAnimationRange animationRanges[kMd2AnimationCount];

class GLBasicModel : public GLObject, public GLBasicMaterialOwner, public GLKeyframeAnimation {
public:
    GLMD2Bone* bone = nullptr;
    float scale = 1.0f / 128.0f;  // model units per stored unit

    GLBasicModel() = default;
    // A copy at the origin sharing bone and material, with the same animation state.
    GLBasicModel(const GLBasicModel& other);
    ~GLBasicModel() override;
    GLBasicModel& operator=(const GLBasicModel&) = delete;

    void setBone(GLMD2Bone* newBone);
    // Keeps a radius that is not 0; otherwise the largest extent over every frame.
    float computeRadius();
    // A row outside the table is ignored; rows are clamped to the bone's frames.
    void startAnimation(int row, bool reversed);
    void advanceAnimation();
    // A frame index inside the bone: -1 and below give 0.
    int shownFrame(int frame) const;

    void drawFrame();
    void drawInterpolated();
    void draw(GLCamera* camera) override;
    void drawShadowGeometry() override;
    void drawShadowVolume(const M3tVectorf&) override {}
    void rescale(float factor);
};
