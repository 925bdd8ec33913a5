// Captures what a draw sends to the rasteriser (GL feedback mode), and a view
// from above whose window coordinates map back to world x, y and z.
#pragma once
#include <cmath>
#include <functional>
#include <vector>

#include "core/GLHeaders.h"
#include "core/M3tMath.h"

namespace worldtest {

struct FeedbackVertex {
    float x, y, z;  // window
    float rgba[4];
    float stpq[4];  // after the texture matrix
};
using FeedbackPolygon = std::vector<FeedbackVertex>;

// The polygons the draw produced, after clipping; points and lines are skipped.
inline std::vector<FeedbackPolygon> capturePolygons(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int used = glRenderMode(GL_RENDER);
    std::vector<FeedbackPolygon> polygons;
    const int stride = 11;
    auto vertexAt = [&](int i) {
        FeedbackVertex v;
        const GLfloat* f = &buffer[size_t(i)];
        v.x = f[0], v.y = f[1], v.z = f[2];
        for (int k = 0; k < 4; ++k) v.rgba[k] = f[3 + k], v.stpq[k] = f[7 + k];
        return v;
    };
    for (int i = 0; i < used;) {
        const GLenum token = GLenum(buffer[size_t(i)]);
        if (token == GL_POLYGON_TOKEN) {
            const int n = int(buffer[size_t(i) + 1]);
            FeedbackPolygon p;
            for (int k = 0; k < n; ++k) p.push_back(vertexAt(i + 2 + stride * k));
            polygons.push_back(p);
            i += 2 + stride * n;
        } else if (token == GL_POINT_TOKEN) {
            i += 1 + stride;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 1 + 2 * stride;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 2;
        } else {
            i += 1;
        }
    }
    return polygons;
}

// Twice the area a triangle covers in the window (0 for one seen edge on or degenerate).
inline float windowArea(const FeedbackPolygon& p) {
    if (p.size() < 3) return 0;
    const float ax = p[1].x - p[0].x, ay = p[1].y - p[0].y, bx = p[2].x - p[0].x, by = p[2].y - p[0].y;
    return std::fabs(ax * by - ay * bx);
}

// Maps window coordinates back to the world through the matrices current when made.
class CurrentView {
public:
    CurrentView() { capture(); }
    M3tVectorf world(const FeedbackVertex& v) const {
        double x, y, z;
        gluUnProject(v.x, v.y, v.z, modelView_, projection_, viewport_, &x, &y, &z);
        return M3tVectorf(float(x), float(y), float(z));
    }

protected:
    void capture() {
        glGetDoublev(GL_PROJECTION_MATRIX, projection_);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
    }

private:
    double projection_[16], modelView_[16];
    GLint viewport_[4];
};

// Orthographic, looking down the y axis (tilted about the (1, 0, 1) axis by
// tilt degrees): with no tilt window x follows world x and window up is world
// -z. Half the window's width is halfWidth units, heights within +-1000.
class ViewFromAbove : public CurrentView {
public:
    explicit ViewFromAbove(float halfWidth, float tiltDegrees = 0) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-halfWidth, halfWidth, -halfWidth, halfWidth, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(90, 1, 0, 0);
        glRotatef(tiltDegrees, 1, 0, 1);
        capture();
    }
};

}  // namespace worldtest
