// A picture drawn straight to the window, as the title screens are.
#include <cmath>

#include "core/DRImage.h"
#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "core/GLWin.h"
#include "platform/Timing.h"

void DRImage::showSplash(float seconds) {
    // The viewport may still be the one the context was made with: a window
    // that the screen maximized since has drawn no frame that set it.
    int scale = 1;
    if (gWindow) {
        glViewport(0, 0, gWindow->width, gWindow->height);
        scale = gWindow->overlayScale();
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (gWindow && gWindow->camera) {
        gWindow->camera->setOrthographic(1.0f);
        gWindow->camera->applyOrthographic();
    }
    // The centre of the window is always a valid raster position; the move to
    // the corner keeps it valid when the picture is larger than the window.
    // On a large window the picture grows by the HUD's whole-number scale.
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0, 0, float(-(width * scale / 2)), float(-(height * scale / 2)), nullptr);
    glPixelZoom(float(scale), float(scale));
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    if (data && width > 0 && height > 0) {
        GLenum format = channels() == 1 ? GL_LUMINANCE : channels() == 4 ? GL_RGBA : GL_RGB;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(width, height, format, GL_UNSIGNED_BYTE, data);
    }
    glPixelZoom(1, 1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    if (gWindow) pf::swapBuffers(gWindow->deviceContext);
    double ms = double(seconds) * 1000.0;
    if (ms > 0) pf::sleepMilliseconds(ms < 4.0e9 ? unsigned(ms) : 4000000000u);
}
