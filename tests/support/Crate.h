// A test object: an unlit cube of one colour about its position, drawn under
// the depth test like a body; its bounding sphere holds it.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/GLHeaders.h"
#include "core/GLObject.h"

namespace test {

class Crate : public GLObject {
public:
    Crate(const M3tVectorf& at, float half, uint8_t red) : half_(half), red_(red) {
        m[12] = at.x, m[13] = at.y, m[14] = at.z;
        boundingRadius = half * std::sqrt(3.0f);
        visible = 1;
    }
    void draw(GLCamera*) override {
        pushPlacing();
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3ub(red_, 40, 200);
        const float h = half_;
        const float faces[6][4][3] = {
            {{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}}, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},
            {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}, {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}},
            {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, {{-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}}};
        glBegin(GL_QUADS);
        for (const auto& face : faces)
            for (const auto& v : face) glVertex3fv(v);
        glEnd();
        glPopAttrib();
        glPopMatrix();
    }

private:
    float half_;
    uint8_t red_;
};

}  // namespace test
