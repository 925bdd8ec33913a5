// One scene of the application: the scene manager runs one at a time.
#pragma once

class GLApp;

class GLScene {
public:
    virtual bool enter(GLApp*) { return true; }
    virtual void exit(GLApp*) {}
    // The index of the scene to run next.
    virtual int update(GLApp*) { return 0; }
    virtual void keyDown(GLApp*, int) {}
    virtual ~GLScene() = default;
};

class Scene : public GLScene {
public:
    virtual const char* helpLine(int) { return nullptr; }
};
