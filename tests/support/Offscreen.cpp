/*
 * Builds a window, its device context and a GL context in turn and leaves that context current.
 * The free functions take no context: they act on whichever one is current, so a test must hold a
 * live OffscreenContext for which ok() is true before calling those that touch GL. savePicture
 * goes through readPixels and outputDirectory, while fragmentsWritten runs the caller's drawing
 * inside a query.
 */
#include "tests/support/Offscreen.h"

#include <sys/stat.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace test {
namespace {
pf::LResult plainProc(pf::WindowHandle, uint32_t, pf::WParam, pf::LParam) { return 0; }
}  // namespace

OffscreenContext::OffscreenContext(int width, int height, int depthBits, int stencilBits)
    : width_(width), height_(height) {
    pf::registerWindowClass("offscreen", plainProc, 0);
    window_ = pf::createWindow("offscreen", "test", width, height, false, nullptr);
    dc_ = pf::getDeviceContext(window_);
    pf::PixelFormatRequest request;
    request.depthBits = depthBits;
    request.stencilBits = stencilBits;
    int format = pf::choosePixelFormat(dc_, request);
    pf::setPixelFormat(dc_, format);
    context_ = pf::createContext(dc_);
    // A context that cannot be made current is dropped at once, so ok() is false for this failure
    // just as when none was created.
    if (context_ && !pf::makeCurrent(dc_, context_)) {
        pf::deleteContext(context_);
        context_ = nullptr;
    }
    if (context_) glViewport(0, 0, width, height);
}

OffscreenContext::~OffscreenContext() {
    if (context_) {
        // Unbound first, since GL must not be left current on a context about to be deleted; the
        // rest goes in reverse order of creation.
        pf::makeCurrent(nullptr, nullptr);
        pf::deleteContext(context_);
    }
    if (dc_) pf::releaseDeviceContext(window_, dc_);
    if (window_) pf::destroyWindow(window_);
    pf::unregisterWindowClass("offscreen");
}

std::vector<Rgba> readPixels(int width, int height) {
    std::vector<Rgba> pixels(size_t(width) * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgba pixelAt(int x, int y) {
    Rgba p{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

std::string outputDirectory() {
    const char* env = std::getenv("SALLOWMERE_TEST_OUTPUT");
    // A variable set but empty counts as unset. The mkdir result is ignored, so an existing folder
    // is fine, but missing parent folders are not made.
    std::string dir = env && *env ? env : "test-output";
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

std::string savePicture(const std::string& name, int width, int height) {
    std::vector<Rgba> pixels = readPixels(width, height);
    // PNG rows run top first.
    std::vector<Rgba> flipped(pixels.size());
    // With height 64, GL's row 0 lands in row 63 and row 63 in row 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            flipped[size_t(height - 1 - y) * size_t(width) + size_t(x)] = pixels[size_t(y) * size_t(width) + size_t(x)];
    std::string path = outputDirectory() + "/" + name + ".png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, flipped.data(), 0, nullptr)) return std::string();
    return path;
}

uint64_t fragmentsWritten(const std::function<void()>& draw) {
    auto gen = reinterpret_cast<PFNGLGENQUERIESARBPROC>(pf::getProcAddress("glGenQueriesARB"));
    auto begin = reinterpret_cast<PFNGLBEGINQUERYARBPROC>(pf::getProcAddress("glBeginQueryARB"));
    auto end = reinterpret_cast<PFNGLENDQUERYARBPROC>(pf::getProcAddress("glEndQueryARB"));
    auto result = reinterpret_cast<PFNGLGETQUERYOBJECTUIVARBPROC>(pf::getProcAddress("glGetQueryObjectuivARB"));
    auto remove = reinterpret_cast<PFNGLDELETEQUERIESARBPROC>(pf::getProcAddress("glDeleteQueriesARB"));
    // On this path draw is never called, so callers cannot count on its effects.
    if (!gen || !begin || !end || !result || !remove) return 0;
    GLuint query = 0, samples = 0;
    gen(1, &query);
    begin(GL_SAMPLES_PASSED_ARB, query);
    draw();
    end(GL_SAMPLES_PASSED_ARB);
    // Asking for the result waits until the GL has finished counting.
    result(query, GL_QUERY_RESULT_ARB, &samples);
    remove(1, &query);
    return samples;
}

}  // namespace test
