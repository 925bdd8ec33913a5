// The scene object of a keyframe model: one shared GLBone, its own animation
// state on the animation clock, a material, the objects hung on its tags and
// two turn angles. Frames are blended on the processor into a scratch buffer,
// or on the card by the frame-blend program once a vertex buffer is built.
#pragma once
#include <cstdint>
#include <functional>

#include "core/DMReference.h"
#include "core/GLMaterial.h"
#include "core/GLObject.h"
#include "world/GLAnimationSteps.h"

class GLBone;
class GLDrawRun;
class GLVertexBuffer;

class GLModel : public GLObject, public GLBasicMaterialOwner, public GLKeyframeAnimation {
public:
    DMCache* ownScratch = nullptr;  // null: gModelScratch
    GLVertexBuffer* vertexBuffer = nullptr;
    GLBone* bone = nullptr;
    GLObject** attachments = nullptr;  // one per tag, null for none; not owned
    float scale = 1.0f / 64.0f;        // model units per packed unit
    float turnAboutZ = 0.0f;           // pitch
    float turnAboutY = 0.0f;           // yaw

    explicit GLModel(bool ownScratch);
    // A copy at the origin, unturned, sharing bone and material, with the same
    // animation state and the same objects on its tags.
    GLModel(const GLModel& other);
    ~GLModel() override;
    GLModel& operator=(const GLModel&) = delete;

    // Holds the bone, with an empty attachment per tag. A one-frame bone shows
    // its frame at once.
    void setBone(GLBone* newBone);
    void createOwnScratch();
    void acquireSharedScratch();
    // Keeps a radius that is not 0; otherwise the largest extent over every frame.
    float computeRadius();

    // An index outside the bone's animations is ignored.
    void startAnimation(int index, bool reversed);
    void advanceAnimation();

    // On the first tag of that name (compared after the leading "tag_"); null takes it off.
    void attach(const char* tagName, GLObject* object);
    // The index of the first tag of that name, or -1.
    int tagIndex(const char* tagName) const;
    // The transform of a tag at the current blend; identity for no tag.
    void tagTransform(int tag, M3tMatrixf& out) const;

    bool findTag(const char* tagName, M3tMatrixf& matrix) override;
    void drawShadowAttached(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                            const M3tMatrixf* parent) override;
    void drawShadowGeometry() override;
    void drawShadowVolume(const M3tVectorf&) override {}  // models cast no volume
    void drawAttached(GLCamera* camera) override;
    void draw(GLCamera* camera) override;

    void drawSurfaces(GLCamera* camera);
    // With reuse the scratch still holds this frame from the first pass.
    void drawFrame(bool reuse);
    void drawInterpolated(bool reuse);
    // Moves every frame to the card when the renderer has buffers and programs.
    void buildVertexBuffer();

    // Decodes every surface of frame a, blended towards frame b by t, into the
    // scratch buffer: 6 floats a vertex (normal, then position), surface after
    // surface. Positions only leaves the normals as they were. Null without data.
    float* decodeFrames(int a, int b, float t, bool positionsOnly);
    // A frame index inside the bone: -1 and below give 0.
    int shownFrame(int frame) const;

    // Returns the amount cut off by the limits (0 when none was).
    float turnY(float delta, float upper, float lower);
    float turnZ(float delta, float upper, float lower);
    void updateTurnMatrix();
    void rescale(float factor);

private:
    DMCache* scratch() const;
    void releaseScratch();
    void releaseVertexBuffer();
    bool turned() const { return turnAboutZ != 0.0f || turnAboutY != 0.0f; }
    void drawVertexBuffer(int frame, int blendTo);
    void drawArrays(const float* vertices, bool withTexCoords);
    // The same, with the arrays the run keeps on: only their pointers are set.
    void drawArraysInRun(const float* vertices, bool secondUnit);
    // The run the model's surfaces are drawn in, while they are; null otherwise.
    GLDrawRun* run_ = nullptr;
    // True once a draw has left this model's frame in its own scratch buffer.
    uint8_t ownScratchFilled = 0;
};

// Tag names match from their fifth character on ("tag_" is not compared),
// with exact case; a name shorter than four characters only matches itself.
bool tagNamesMatch(const char* a, const char* b);

// The passes of a model's material around its frame, with the cull face
// turned for the models' winding: a reflective material's base and
// reflection passes, else one pass (blended when translucent). reuse is true
// for a pass that draws the same frame again.
void drawSurfacePasses(GLBasicMaterial* material, bool translucent,
                       const std::function<void(bool reuse)>& drawInterpolated);
