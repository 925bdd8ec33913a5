// A character body: the legs are the body's own model, the torso hangs on the
// legs' "tag_torso" and the head on the torso's "tag_head". Legs and torso run
// animations of their own; the body is advanced when it is drawn or asked for a tag.
#pragma once
#include "world/GLModel.h"

class GLBot : public GLModel {
public:
    GLModel* head = nullptr;   // owned
    GLModel* torso = nullptr;  // owned

    explicit GLBot(bool ownScratch);
    // New torso and head copied from the other body's, hung on the copy.
    GLBot(const GLBot& other);
    ~GLBot() override;
    GLBot& operator=(const GLBot&) = delete;

    // Each deletes the part held and hangs the new one on its tag.
    void setTorso(GLModel* model);
    void setHead(GLModel* model);
    void buildVertexBuffers();

    void draw(GLCamera* camera) override;
    void drawShadowTransformed(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                               const M3tMatrixf* parent) override;
    // The world transform of a tag of any part, after advancing the parts.
    bool tagMatrix(const char* tagName, M3tMatrixf& matrix);
    // -1 without a torso.
    int torsoAnimation() const;
    void startAnimationWithTorso(int index, bool reversed);

private:
    void advanceParts();
};
