// The simple keyframe layout on any bytes: read it, then decode every frame
// through the walk, run every animation row and count the walk's corners.
#include <cstdint>

#include "core/GLApp.h"
#include "core/GLFrame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/GLBasicModel.h"
#include "world/GLMD2Bone.h"

// Reads the bytes into a bone, gives it to a model and drives both, trapping when a result breaks
// a bound. Input the reader refuses ends the run early. The animation part moves gElapsedTime by
// hand, so it goes back to 0 before each row.
GLApp* createApplication(const char*) { return nullptr; }

namespace {
constexpr int kMaxFrames = 256;

void checkFrames(const GLBasicModel& model) {
    const int n = model.bone->frameCount;
    // -1 is the value set before an animation starts, so it passes; anything lower, or at or past
    // the frame count, traps.
    if (model.currentFrame >= n || model.nextFrame >= n || model.currentFrame < -1 || model.nextFrame < -1)
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietBoxes();
    GLMD2Bone* bone = readMd2(data, size);
    if (!bone) return 0;
    GLBasicModel model;
    model.setBone(bone);
    if (bone->frameCount < 1 || bone->geometry.commands[bone->geometry.commandCount - 1] != 0) __builtin_trap();
    volatile float sink = model.computeRadius();
    int64_t corners = 0;
    for (int f = 0; f < bone->frameCount && f < kMaxFrames; ++f)
        bone->geometry.walk([](bool, int32_t) {},
                            [&](float s, float t, int32_t i) {
                                if (i < 0 || i >= bone->geometry.vertexCount) __builtin_trap();
                                const GLMD2Vertex& v = bone->vertex(f, i);
                                if (v.normal >= kMd2NormalCount) __builtin_trap();
                                // The volatile sum keeps the optimizer from dropping the reads.
                                sink = sink + v.x + v.y + v.z + gMd2NormalTable[v.normal][0] + s + t;
                                ++corners;
                            },
                            [] {});
    if (corners > int64_t(bone->geometry.commandCount) * kMaxFrames) __builtin_trap();
    const float steps[] = {0.01f, 0.3f, 7.5f, 1000.0f, 0.0f};
    // Rows -1 and kMd2AnimationCount lie just outside the table, so startAnimation must cope with
    // both.
    for (int row = -1; row <= kMd2AnimationCount; ++row) {
        gElapsedTime = 0;
        model.currentFrame = model.nextFrame = -1;
        model.startAnimation(row, row & 1);
        for (float step : steps) {
            gElapsedTime += step;
            model.advanceAnimation();
            checkFrames(model);
        }
    }
    (void)sink;
    return 0;
}
