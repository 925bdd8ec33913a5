// What a drawing call sends to the rasteriser, captured in feedback mode: the
// triangles with their window positions, and the element draws it made
// through the extension entry points.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "core/GLRenderer.h"

namespace test {

using FedTriangle = std::array<std::array<float, 3>, 3>;

// Triangles drawn by draw, in window coordinates (x, y, depth), in the order drawn;
// those with two equal corners (a driver may join strips with them) left out.
inline std::vector<FedTriangle> feedbackTriangles(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int used = glRenderMode(GL_RENDER);
    std::vector<FedTriangle> out;
    for (int i = 0; i < used;) {
        const GLenum token = GLenum(buffer[size_t(i++)]);
        if (token == GL_POLYGON_TOKEN) {
            const int n = int(buffer[size_t(i++)]);
            for (int k = 2; k < n; ++k) {  // a polygon is a fan of triangles
                FedTriangle t;
                for (int c = 0; c < 3; ++c) {
                    const int corner = c == 0 ? 0 : k - 2 + c;
                    for (int e = 0; e < 3; ++e) t[size_t(c)][size_t(e)] = buffer[size_t(i + 3 * corner + e)];
                }
                if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) out.push_back(t);  // drawing nothing
            }
            i += 3 * n;
        } else if (token == GL_POINT_TOKEN) {
            i += 3;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 6;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            i += 3;  // bitmap, draw-pixel and copy-pixel tokens carry one vertex
        }
    }
    return out;
}

// Projection of window pixels (x, y, and z from -10 to 10), model-view identity.
inline void windowPixelProjection(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Records every element draw made through the extension entry points, then
// passes it on; restores the entry points when it goes.
class DrawRecorder {
public:
    struct Call {
        GLenum mode;
        std::vector<int> counts;  // one per strip of a multi-draw
        bool ranged;
        bool rangeHolds = true;  // a ranged draw's indices lie within its range
    };

    DrawRecorder() {
        multi_ = ext::glMultiDrawElementsEXT;
        ranged_ = ext::glDrawRangeElementsEXT;
        recorder() = this;
        if (multi_) ext::glMultiDrawElementsEXT = &multiDraw;
        if (ranged_) ext::glDrawRangeElementsEXT = &rangedDraw;
    }
    ~DrawRecorder() {
        ext::glMultiDrawElementsEXT = multi_;
        ext::glDrawRangeElementsEXT = ranged_;
        recorder() = nullptr;
    }
    DrawRecorder(const DrawRecorder&) = delete;
    DrawRecorder& operator=(const DrawRecorder&) = delete;

    std::vector<Call> calls;

private:
    static DrawRecorder*& recorder() {
        static DrawRecorder* r = nullptr;
        return r;
    }
    static void APIENTRY multiDraw(GLenum mode, const GLsizei* counts, GLenum type, const void* const* arrays,
                                   GLsizei n) {
        DrawRecorder* r = recorder();
        r->calls.push_back({mode, std::vector<int>(counts, counts + n), false});
        r->multi_(mode, counts, type, arrays, n);
    }
    static void APIENTRY rangedDraw(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                    const void* indices) {
        DrawRecorder* r = recorder();
        Call call{mode, {count}, true};
        const GLushort* list = static_cast<const GLushort*>(indices);
        for (GLsizei i = 0; type == GL_UNSIGNED_SHORT && i < count; ++i)
            if (list[i] < start || list[i] > end) call.rangeHolds = false;
        r->calls.push_back(call);
        r->ranged_(mode, start, end, count, type, indices);
    }
    PFNGLMULTIDRAWELEMENTSEXTPROC multi_;
    PFNGLDRAWRANGEELEMENTSEXTPROC ranged_;
};

}  // namespace test
