// Stand-ins for what the world pass draws: each records its calls in a shared
// log, and the items can paint a coloured square so that the drawing order
// shows in the pixels.
#pragma once
#include <string>
#include <vector>

#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "world/GLBackground.h"
#include "world/GLCloudLayer.h"
#include "world/GLLight.h"
#include "world/GLScenery.h"
#include "world/GLTerrain.h"

namespace worldtest {

// Replaces the objects of the world pass with recorders that append short words to one shared log,
// so a test can compare the order of calls as a single string. Each recorder keeps a reference to
// that log, which therefore has to outlive it. The lights log their index and then run the real
// base code, while terrain, clouds and furniture only log. Items log their name first and may then
// paint a square in window coordinates, so the order can be checked in the pixels as well as in
// the text.
struct Log {
    std::vector<std::string> calls;
    void add(const std::string& s) { calls.push_back(s); }
    std::string joined() const {
        std::string all;
        // The space goes in only once something has been written, so the calls "level" and
        // "opaque" give "level opaque" with no space at either end.
        for (const std::string& c : calls) all += (all.empty() ? "" : " ") + c;
        return all;
    }
};

// A square over the left or the right half of the window, drawn without depth
// test so that the last one drawn shows.
inline void paintSquare(const float rgb[3], bool left) {
    // Saves the enable flags only. The matrices are pushed and popped by hand, the current colour
    // stays changed, and the matrix mode is left at modelview whatever it was before.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // Without culling the square shows in a mirrored pass too, where the culled side may be the
    // other one.
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // With both matrices at identity the coordinates are those of the viewport, -1 to 1, so the
    // camera has no effect on where the square lands.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3fv(rgb);
    if (left)
        glRectf(-0.9f, -0.5f, -0.1f, 0.5f);
    else
        glRectf(0.1f, -0.5f, 0.9f, 0.5f);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// An object with a place, a name and an optional colour. Opaque items paint the left half and
// translucent ones the right, so only items of the same kind cover each other.
class Item : public GLObject {
public:
    Log& log;
    std::string name;
    float rgb[3] = {-1, 0, 0};  // red below 0: paints nothing; opaque items paint the left half

    Item(Log& l, const std::string& n, float x, float y, float z, bool isTranslucent = false) : log(l), name(n) {
        // Elements 12 to 14 are the translation column of a column-major matrix, so this places
        // the item in the world.
        m[12] = x, m[13] = y, m[14] = z;
        translucent = isTranslucent;
        visible = 1;
        boundingRadius = 0.5f;
    }
    // Red must be 0 or more for the item to paint at all; black (0, 0, 0) does paint.
    void paint(float r, float g, float b) { rgb[0] = r, rgb[1] = g, rgb[2] = b; }
    void draw(GLCamera* camera) override {
        std::string suffix;
        if (camera->mirroredPass) {
            // A mirror reverses the winding of the faces, so the mirrored pass has to cull front
            // faces. The culling mode is read back from GL, and a wrong one shows up in the log as
            // a different suffix.
            GLint cull = 0;
            glGetIntegerv(GL_CULL_FACE_MODE, &cull);
            suffix = cull == GL_FRONT ? "(m)" : "(m, back faces culled)";
        }
        log.add(name + suffix);
        if (rgb[0] >= 0) paintSquare(rgb, !translucent);
    }
    void drawShadowTransformed(int, const M3tVectorf&, GLShadowedDelegate*, const M3tMatrixf*) override {
        log.add("shadow " + name);
    }
};

// Logs the stages of the scenery and lets a test choose what is hidden and whether the translucent
// part is split off.
class Scenery : public GLScenery {
public:
    Log& log;
    bool split = false;
    // Compared by address only and not deleted here; the objects remain the test's to free.
    std::vector<GLObject*> hidden;

    explicit Scenery(Log& l) : log(l) { visible = 1; }
    bool splitsTranslucent() override { return split; }
    void setupLighting(GLCamera*) override { log.add("setup"); }
    void lightAt(GLCamera*, float, float, float) override { log.add("light"); }
    // Passes straight on to the object without logging, so an item appears in the log once per
    // draw, under its own name.
    void drawObject(GLCamera* camera, GLObject* object) override { object->draw(camera); }
    void drawLevel(GLCamera*) override { log.add("level"); }
    void drawOpaque(GLCamera*) override { log.add("opaque"); }
    void drawTranslucent(GLCamera*) override { log.add("translucent"); }
    bool isPointVisible(GLCamera*, float, float, float) override { return true; }
    bool isObjectVisible(GLCamera* camera, GLObject* object) override {
        for (GLObject* o : hidden)
            if (o == object) return false;
        // Objects not listed as hidden still go through the real visibility test, so an item
        // outside the view can be refused without being listed.
        return GLScenery::isObjectVisible(camera, object);
    }
};

class Furniture : public GLFurniture {
public:
    Log& log;
    explicit Furniture(Log& l) : log(l) {}
    void prepare(GLCamera*, GLScenery*) override { log.add("prepare"); }
    void draw(GLCamera*, GLScenery*) override { log.add("furnish"); }
};

class Terrain : public GLTerrain {
public:
    Log& log;
    Terrain(Log& l, bool mirror, bool afterObjects, bool shadows) : GLTerrain(mirror, afterObjects, shadows), log(l) {
        visible = 1;
    }
    void draw(GLCamera*) override { log.add("terrain"); }
};

class Cloud : public GLCloudLayer {
public:
    Log& log;
    explicit Cloud(Log& l) : GLCloudLayer(nullptr, 1, 1, 1), log(l) { visible = 1; }
    void draw(GLCamera* camera) override { log.add(std::string("cloud") + (camera->mirroredPass ? "(m)" : "")); }
};

// A lamp at a given place. Its log entries tell which GL light index it was given, for example
// "apply 1 lamp".
class Light : public GLLight {
public:
    Log& log;
    std::string name;
    Light(Log& l, const std::string& n, float x, float y, float z) : GLLight(nullptr, 0.5f), log(l), name(n) {
        m[12] = x, m[13] = y, m[14] = z;
        visible = 1;
    }
    void apply(int index) override {
        log.add("apply " + std::to_string(index) + " " + name);
        // The qualified call runs the base version after logging, so the GL light state is really
        // set; an unqualified call would recurse without end.
        GLLight::apply(index);
    }
    void draw(GLCamera*) override { log.add("halo " + name); }
};

// Logs under the fixed name "moon", so two moons in one log can be told apart only by their index.
class Moon : public GLMoonLight {
public:
    Log& log;
    Moon(Log& l, const M3tVectorf& towards) : GLMoonLight(nullptr, 0.01f, towards, 50), log(l) { visible = 1; }
    void apply(int index) override {
        log.add("apply " + std::to_string(index) + " moon");
        // Goes directly to GLLight, passing over any version the moon class may have in between.
        GLLight::apply(index);
    }
    void draw(GLCamera*) override { log.add("moon"); }
};

class Sun : public GLSunLight {
public:
    Log& log;
    Sun(Log& l, const M3tVectorf& towards) : GLSunLight(nullptr, 0.01f, towards, nullptr, 4, 1, 50, false), log(l) {
        visible = 1;
    }
    void apply(int index) override {
        log.add("apply " + std::to_string(index) + " sun");
        GLLight::apply(index);
    }
    void draw(GLCamera*) override {
        // An occluded sun leaves no entry for the disc, nor for the glow below, so their absence
        // from the log shows that occlusion was set before drawing.
        if (!occluded) log.add("sun");
    }
    void drawGlow(GLCamera*) override {
        if (!occluded) log.add("glow");
    }
};

// A layer that counts its deletion and records how it was drawn.
class Layer : public GLBackground {
public:
    Log& log;
    std::string name;
    Layer(Log& l, const std::string& n) : GLBackground(1, 1, 1, 1, GL_ONE, GL_ZERO), log(l), name(n) {}
    // The log is written during destruction, so it must still exist when the owner of the layer
    // frees it.
    ~Layer() override { log.add("~" + name); }
    void draw(bool blended) override { log.add(name + (blended ? " blended" : "")); }
};

}  // namespace worldtest
