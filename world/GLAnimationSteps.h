// Keyframe animation stepping on the animation clock, shared by the model
// kinds: a range is clamped into the model's frames before every use, so no
// table can send a model to a frame it does not have.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/GLFrame.h"
#include "world/GLBone.h"

// The animation state every keyframe model kind carries.
struct GLKeyframeAnimation {
    uint8_t reverse = 0;
    int32_t currentFrame = -1;  // -1: none chosen yet
    int32_t nextFrame = -1;
    float frameStart = 0.0f;  // clock time at which the current frame began
    float fraction = 0.0f;    // blend from current (0) to next (1)
    int32_t animation = -1;
    int32_t finishedAnimation = -1;

    // A copy's state: the same frames and animation, nothing finished yet.
    void copyAnimation(const GLKeyframeAnimation& o) {
        reverse = o.reverse;
        currentFrame = o.currentFrame;
        nextFrame = o.nextFrame;
        frameStart = o.frameStart;
        fraction = o.fraction;
        animation = o.animation;
        finishedAnimation = -1;
    }
    // A frame index inside frameCount frames: -1 and below give 0.
    static int frameInside(int frame, int frameCount) {
        if (frame <= 0 || frameCount <= 0) return 0;
        return frame < frameCount ? frame : frameCount - 1;
    }
};

// An animation as the steps use it: clamped into the model's frames.
struct GLAnimationSteps {
    int64_t first, end, loop;
    float fps, period;
    bool reversed;

    GLAnimationSteps(const GLAnimationRange& stored, int frameCount, bool reverseFlag) {
        const GLAnimationRange r = stored.clampedTo(frameCount);
        first = r.first;
        end = r.last < 0 ? -int64_t(r.last) : r.last;
        loop = r.loop;
        fps = float(r.fps);
        period = r.period;
        reversed = (reverseFlag && stored.last > 0) || (!reverseFlag && stored.last < 0);
    }

    void start(GLKeyframeAnimation& m, int index, bool reverseFlag) const {
        m.reverse = reverseFlag;
        m.animation = index;
        m.finishedAnimation = -1;
        m.frameStart = gElapsedTime;
        const int64_t from = reversed ? end : first;
        int64_t after = from + (reversed ? -1 : 1);
        if (after > end || after < first) after = from;
        if (m.currentFrame >= 0) {
            m.nextFrame = int(m.currentFrame == from ? after : from);
        } else {
            m.currentFrame = int(from);
            m.nextFrame = int(after);
        }
    }

    void advance(GLKeyframeAnimation& m) const {
        auto finish = [&](int64_t frame) {
            m.currentFrame = m.nextFrame = int(frame);
            m.finishedAnimation = m.animation;
            m.animation = -1;
        };
        // Chooses the frame after the current one, or ends at the end frame.
        auto step = [&]() {
            if (!reversed) {
                if (m.currentFrame < end)
                    m.nextFrame = m.currentFrame + 1;
                else if (loop > 0)
                    m.nextFrame = int(end - loop);
                else
                    finish(end);
            } else {
                if (m.currentFrame > first)
                    m.nextFrame = m.currentFrame - 1;
                else if (loop > 0)
                    m.nextFrame = int(first + loop);
                else
                    finish(first);
            }
        };

        const float now = gElapsedTime;
        float t = now - m.frameStart;
        if (t < period) {
            m.fraction = t * fps;
            return;
        }
        t -= period;
        if (t < period) {
            m.currentFrame = m.nextFrame;
            step();
        } else {
            // A huge rate or a long pause: the landing only needs the count modulo the loop.
            double k = std::trunc(double(fps) * double(t) + 1.0);
            if (!(k >= 1.0)) k = 1.0;
            if (k > 1e12) k = 1e12;
            // The first boundary reaches the next frame, which after a switch is
            // the new animation's start rather than the old frame plus one.
            const int64_t rest = int64_t(k) - 1;
            const int64_t moved = int64_t(m.nextFrame) + (reversed ? -rest : rest);
            t = std::fmod(t, period);
            if (!reversed && moved > end) {
                if (loop == 0) {
                    finish(end);
                } else {
                    m.currentFrame = int(end - loop + (moved - end - 1) % (loop + 1));
                    step();
                }
            } else if (reversed && moved < first) {
                if (loop == 0) {
                    finish(first);
                } else {
                    m.currentFrame = int(first + loop - (first - moved - 1) % (loop + 1));
                    step();
                }
            } else {
                m.currentFrame = int(moved);
                step();
            }
        }
        m.frameStart = now - t;
        m.fraction = t * fps;
    }
};
