/*
 * Runs a body of up to three models as one: the legs are this object, and torso and head are owned
 * parts attached by tag name. Drawing and tag queries advance the parts first; shadow drawing does
 * not, so it uses the animation state as it stands.
 */
#include "world/GLBot.h"

#include "core/GLHeaders.h"

GLBot::GLBot(bool ownScratch) : GLModel(ownScratch) {}

GLBot::GLBot(const GLBot& other) : GLModel(other) {
    // Torso before head: setHead hangs the head only on a torso that is already there.
    if (other.torso) setTorso(new GLModel(*other.torso));
    if (other.head) setHead(new GLModel(*other.head));
}

GLBot::~GLBot() {
    delete torso;
    delete head;
}

void GLBot::setTorso(GLModel* model) {
    if (model != torso) delete torso;
    torso = model;
    attach("tag_torso", torso);
}

void GLBot::setHead(GLModel* model) {
    if (model != head) delete head;
    head = model;
    if (torso) torso->attach("tag_head", head);
}

void GLBot::buildVertexBuffers() {
    buildVertexBuffer();
    if (torso) torso->buildVertexBuffer();
}

void GLBot::advanceParts() {
    advanceAnimation();
    if (torso) torso->advanceAnimation();
    if (head) head->advanceAnimation();
}

void GLBot::draw(GLCamera* camera) {
    advanceParts();
    pushPlacing();
    drawAttached(camera);
    glPopMatrix();
}

void GLBot::drawShadowTransformed(int mode, const M3tVectorf& light, GLShadowedDelegate* receiver,
                                  const M3tMatrixf* parent) {
    pushPlacing();
    drawShadowAttached(mode, light, receiver, parent);
    glPopMatrix();
}

// The search starts from the body's own placing, so matrix is overwritten even when no tag is
// found.
bool GLBot::tagMatrix(const char* tagName, M3tMatrixf& matrix) {
    advanceParts();
    matrix.copyFrom(*this);
    return findTag(tagName, matrix);
}

int GLBot::torsoAnimation() const { return torso ? torso->animation : -1; }

void GLBot::startAnimationWithTorso(int index, bool reversed) {
    startAnimation(index, reversed);
    if (torso) torso->startAnimation(index, reversed);
}
