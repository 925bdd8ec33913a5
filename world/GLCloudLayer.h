// A cloud plane above the camera; the world pass draws the visible ones after
// the shadows and before the translucent objects.
#pragma once
#include "core/GLObject.h"
#include "core/Void.h"

class GLCamera;

class GLCloudLayer : public GLVisible, public virtual Void {
public:
    ~GLCloudLayer() override = default;
    virtual void draw(GLCamera* camera) = 0;
};
