// A keyframe model file of one layout (FUZZ_LAYOUT, ".md3" or ".mdx") on any
// bytes: read it, then decode every frame, look up every tag and run every
// animation, with one more animation range taken from the input's last bytes.
#include <cstdint>
#include <cstring>

#include "core/GLApp.h"
#include "core/GLFrame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/GLBone.h"
#include "world/GLModel.h"
#include "world/ModelLoader.h"

GLApp* createApplication(const char*) { return nullptr; }

namespace {
constexpr int kMaxFrames = 64, kMaxAnimations = 16;

// Shown frames must stay inside the model whatever the ranges say.
void checkFrames(const GLModel& model) {
    const int n = model.bone->frameCount;
    if (model.currentFrame >= n || model.nextFrame >= n || model.currentFrame < -1 || model.nextFrame < -1)
        __builtin_trap();
}

int32_t i32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    GLModel model(false);
    if (!readModelData(&model, "fuzz" FUZZ_LAYOUT, data, size)) return 0;
    GLBone* bone = model.bone;
    if (!bone || bone->frameCount < 1) __builtin_trap();
    for (int f = 0; f < bone->frameCount && f < kMaxFrames; ++f) model.decodeFrames(f, f + 1, 0.5f, f & 1);

    if (size >= 16) {
        const uint8_t* tail = data + size - 16;
        const int n = bone->animationCount;
        GLAnimationRange* table = new GLAnimationRange[size_t(n) + 1];
        for (int a = 0; a < n; ++a) table[a] = bone->animations[a];
        table[n] = GLAnimationRange(i32(tail), i32(tail + 4), i32(tail + 8), i32(tail + 12));
        bone->setAnimations(table, n + 1);
    }
    const float steps[] = {0.01f, 0.3f, 7.5f, 1000.0f, 0.0f};
    GLModel other(true);
    for (int a = -1; a <= bone->animationCount && a < kMaxAnimations; ++a) {
        gElapsedTime = 0;
        model.startAnimation(a, a & 1);
        checkFrames(model);
        for (float step : steps) {
            gElapsedTime += step;
            model.advanceAnimation();
            checkFrames(model);
            model.decodeFrames(model.currentFrame, model.nextFrame, model.fraction, false);
        }
    }
    for (int t = 0; t < bone->tagCount; ++t) {
        M3tMatrixf m;
        model.attach(bone->tagNames[t], &other);
        model.findTag(bone->tagNames[t], m);
        model.findTag("tag_nowhere", m);
        model.attach(bone->tagNames[t], nullptr);
    }
    GLModel copy(model);
    copy.rescale(2.0f);
    copy.decodeFrames(copy.currentFrame, copy.nextFrame, copy.fraction, true);
    return 0;
}
