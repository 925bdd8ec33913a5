// A real map (Debian's OpenArena packages) loaded as the game sets a level up,
// its textures from the package's texture archive, drawn by the world pass at
// 640 x 480 (or the size asked for) from its spawn points and read back. Owns its offscreen context:
// make one at a time.
#pragma once
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLTexture.h"
#include "platform/Headless.h"
#include "tests/support/GLFixture.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"
#include "tests/world/RealMaps.h"
#include "tests/world/SpawnView.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"
#include "world/GLWorld.h"

namespace realmaps {

// The archive of the textures the maps name; empty when it is not installed.
inline std::string textureArchivePath() {
    const std::string path = std::string(folder()) + "/baseoa/pak4-textures.pk3";
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

class TexturedMapView {
public:
    static constexpr int kWidth = 640, kHeight = 480;

    explicit TexturedMapView(const MapEntry& map, int width = kWidth, int height = kHeight)
        : width_(width), height_(height), context_{width, height}, zip_(map.archive.c_str()) {
        if (!context_.ok()) {
            failure_ = "no offscreen context";
            return;
        }
        pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});  // textures that fail to decode
        window_ = std::make_unique<test::RendererWindow>(width_, height_);
        const std::string textures = textureArchivePath();
        if (!textures.empty()) textureZip_ = std::make_unique<DRZipFile>(textures.c_str());
        if (zip_.readEntry(map.name.c_str())) {
            spawns_ = allSpawns(zip_.entryData, zip_.entrySize);
            readContents(zip_.entryData, zip_.entrySize);
            zip_.closeEntry(true);
        }
        GLBspLoader loader(zip_, 2.5f, textureZip_.get());
        level_ = loader.load(map.name.c_str());
        if (!level_) {
            failure_ = loader.failure() ? loader.failure() : "no level";
            return;
        }
        // As the game sets it up, with a grey stand-in for its asphalt as the fallback.
        level_->showBareMeshes = level_->showBarePatches = 1;
        const uint8_t grey[12] = {110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110};
        dmHold(level_->fallbackTexture, new GLTexture(grey, 2, 2, true, false));
        level_->visible = 1;
        world_.setScenery(level_);
        setFloat4(world_.ambient, 0.2f, 0.2f, 0.2f, 1);
        camera().setPerspective(60, 3, 12000);
    }
    ~TexturedMapView() {
        world_.clear();
        window_.reset();
    }
    TexturedMapView(const TexturedMapView&) = delete;
    TexturedMapView& operator=(const TexturedMapView&) = delete;

    bool ok() const { return level_ != nullptr; }
    const std::string& failure() const { return failure_; }
    bool texturesOpen() const { return textureZip_ && textureZip_->archive; }
    GLBsp& level() { return *level_; }
    GLWorld& world() { return world_; }
    GLCamera& camera() { return *window_->camera; }
    const std::vector<Spawn>& spawns() const { return spawns_; }

    // One frame of the world pass from the spawn, read back.
    std::vector<test::Rgba> draw(const Spawn& spawn) {
        spawn.placeEye(camera());
        world_.render(window_->camera);
        glFinish();
        return test::readPixels(width_, height_);
    }

    // The same with the visibility data set aside: every leaf in the frustum.
    std::vector<test::Rgba> drawAllVisible(const Spawn& spawn) {
        uint8_t* bits = std::exchange(level_->visBits, nullptr);
        std::vector<test::Rgba> picture = draw(spawn);
        level_->visBits = bits;
        return picture;
    }

    // The depth buffer of the last frame, rows bottom first.
    std::vector<float> depths() const {
        std::vector<float> depth(size_t(width_) * size_t(height_));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        return depth;
    }

    // The world point a pixel of the last frame shows, from its depth.
    M3tVectorf surfacePoint(int x, int y, float depth) {
        const GLCamera& c = camera();
        const M3tVectorf eye(c.m[12], c.m[13], c.m[14]), forward(c.m[8], c.m[9], c.m[10]), up(c.m[4], c.m[5], c.m[6]);
        const M3tVectorf right = forward.cross(up);
        const float n = c.nearDistance, f = c.farDistance;
        const float along = 2 * n * f / (f + n - (2 * depth - 1) * (f - n));
        const float h = std::tan(c.fieldOfView * kPi / 360);
        const float sx = ((x + 0.5f) / width_ * 2 - 1) * h * width_ / height_, sy = ((y + 0.5f) / height_ * 2 - 1) * h;
        return eye + (forward + right * sx + up * sy) * along;
    }

    // Whether a solid wall one cannot see through (sky, stone; not clip or
    // glass) stands between the eye and the point, by the level's ray trace
    // against those brushes alone. Stops short of the point, so that the
    // wall the point lies on does not count.
    bool wallBetween(const M3tVectorf& eye, const M3tVectorf& point) {
        const M3tVectorf d = point - eye;
        const float length = std::sqrt(d.dot(d));
        if (length <= kShortOfPoint) return false;
        std::swap(level_->solidTextures.words, opaque_.words);
        std::swap(level_->solidTextures.wordCount, opaque_.wordCount);
        level_->traceRay(eye, eye + d * ((length - kShortOfPoint) / length));
        std::swap(level_->solidTextures.words, opaque_.words);
        std::swap(level_->solidTextures.wordCount, opaque_.wordCount);
        return level_->trace.fraction < 1;
    }

    // The cluster of the air just in front of a surface point, seen from the eye.
    int32_t clusterInFront(const M3tVectorf& eye, const M3tVectorf& point) const {
        const M3tVectorf d = point - eye;
        const float length = std::sqrt(d.dot(d));
        const M3tVectorf front = length > 1 ? eye + d * ((length - 1) / length) : eye;
        const int leaf = level_->findLeaf(front.x, front.y, front.z);
        return leaf >= 0 ? level_->leaves[leaf].cluster : -1;
    }

private:
    static constexpr float kShortOfPoint = 4;
    static constexpr int32_t kSolid = 1, kTranslucent = 0x20000000;

    // The texture records' contents (lump 1, 72 bytes each), for wallBetween.
    void readContents(const uint8_t* file, uint32_t size) {
        uint32_t offset = 0, length = 0;
        if (size < 24) return;
        std::memcpy(&offset, file + 16, 4);
        std::memcpy(&length, file + 20, 4);
        if (offset > size || length > size - offset) return;
        const int32_t count = int32_t(length / 72);
        if (!opaque_.size(count)) return;
        for (int32_t i = 0; i < count; ++i) {
            int32_t contents;
            std::memcpy(&contents, file + offset + size_t(i) * 72 + 68, 4);
            if ((contents & kSolid) && !(contents & kTranslucent)) opaque_.set(i);
        }
    }

    int width_, height_;
    test::OffscreenContext context_;
    test::CapabilityFlags flags_;
    std::unique_ptr<test::RendererWindow> window_;
    DRZipFile zip_;
    std::unique_ptr<DRZipFile> textureZip_;
    std::vector<Spawn> spawns_;
    GLBsp* level_ = nullptr;  // the world's
    GLWorld world_;
    std::string failure_;
    GLBspBitSet opaque_;  // textures of walls that block the view
};

}  // namespace realmaps
