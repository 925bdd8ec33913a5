// An application on the headless backend that records what the frame does.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/GLApp.h"

namespace test {

struct EventLog {
    std::vector<std::string> events;
    void add(const std::string& e) { events.push_back(e); }
};

class RecordingScene : public Scene {
public:
    RecordingScene(EventLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    int next = 0;  // what update returns
    bool enter(GLApp*) override {
        log_.add(name_ + ".enter");
        return true;
    }
    void exit(GLApp*) override { log_.add(name_ + ".exit"); }
    int update(GLApp*) override {
        log_.add(name_ + ".update");
        return next;
    }
    void keyDown(GLApp*, int key) override { log_.add(name_ + ".key " + std::to_string(key)); }

private:
    EventLog& log_;
    std::string name_;
};

class TestApp : public GLApp {
public:
    EventLog log;
    bool initResult = true;
    const char* title() override { return "Sallowmere"; }
    bool initScene() override {
        log.add("initScene");
        return initResult;
    }
    void shutdown() override {
        log.add("shutdown");
        if (GLScene* s = currentScene()) s->exit(this);
    }
    // The 2-D pass asks this once a frame: a marker of the render.
    bool hasOverlayText() override {
        log.add("render");
        return false;
    }
    // Installs scenes as an application does: the placeholder goes.
    void installScenes(std::vector<GLScene*> list) {
        scenes.clear();
        list.push_back(nullptr);
        addScenes(list.data());
        current = 0;
    }
};

// What the test program's createApplication returns.
extern std::function<GLApp*()> gMakeApplication;

}  // namespace test
