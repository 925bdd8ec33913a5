// The bodies of the stand-in archive drawn by the world pass as one run, with the
// states they share set once, against the same bodies drawn each on its own as
// outside a run: the same pixels, whatever the run meets on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/GLCamera.h"
#include "core/GLDrawRun.h"
#include "core/GLFrame.h"
#include "core/GLMaterial.h"
#include "tests/support/Offscreen.h"
#include "tests/tools/standin/GameContext.h"
#include "tests/tools/standin/StandinArchive.h"
#include "world/BotLoader.h"
#include "world/GLBot.h"
#include "world/GLWorld.h"
#include "world/ModelLoader.h"

namespace {

constexpr int kWidth = 256, kHeight = 128;

// An upright quad facing the camera, drawn as the objects that are not keyframe
// models draw: from immediate vertices with the pass's cull face, textures off.
class Marker : public GLObject {
public:
    Marker(float x, float y, float z) {
        m[12] = x, m[13] = y, m[14] = z;
        boundingRadius = 6;
        visible = 1;
    }
    void draw(GLCamera*) override {
        // What it draws in: the states outside a run, or those a run left.
        glGetIntegerv(GL_CULL_FACE_MODE, &cullSeen);
        arraysSeen = glIsEnabled(GL_VERTEX_ARRAY) || glIsEnabled(GL_NORMAL_ARRAY);
        glPushMatrix();
        glMultMatrixf(m);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glColor3f(1, 0.8f, 0);
        glBegin(GL_QUADS);  // facing -x, the camera's side, wound for the pass's GL_BACK
        glVertex3f(0, 4, -4), glVertex3f(0, -4, -4), glVertex3f(0, -4, 4), glVertex3f(0, 4, 4);
        glEnd();
        glColor3f(1, 1, 1);
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glPopMatrix();
    }
    GLint cullSeen = 0;
    bool arraysSeen = false;
};

// An object as the pass met it before the run: not a keyframe model to the
// pass, and drawn without the run, whatever it holds.
class Alone : public GLObject {
public:
    explicit Alone(GLObject* object) : object_(object) {
        copyFrom(*object);
        boundingRadius = object->boundingRadius;
        visible = 1;
    }
    void draw(GLCamera* camera) override {
        GLDrawRun* run = camera->drawRun;
        camera->drawRun = nullptr;
        object_->draw(camera);
        camera->drawRun = run;
    }

private:
    GLObject* object_;
};

// A world that draws the test's objects and gives them back instead of deleting them.
struct LentWorld : GLWorld {
    ~LentWorld() {
        for (DSSortableArray<GLObject>* list : {&opaqueObjects, &transparentObjects})
            while (list->count > 0) list->remove(list->data[0]);
    }
};

class BodyRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        const test::StandinArchive& archive = test::StandinArchive::get();
        ASSERT_TRUE(archive.ok()) << archive.error();
        zip_ = archive.open();
        gElapsedTime = 0;
        // Looking along +x from in front of a row of people who face the camera.
        GLCamera& c = *context_.camera();
        c.setViewport(0, 0, kWidth, kHeight);
        c.setPerspective(40, 1, 1000);
        c.m[0] = 0, c.m[1] = -1, c.m[2] = 0;
        c.m[4] = 0, c.m[5] = 0, c.m[6] = 1;
        c.m[8] = 1, c.m[9] = 0, c.m[10] = 0;
        c.m[12] = -230, c.m[13] = 0, c.m[14] = 30;
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

    GLBot* body(const char* definition, float x, float y) {
        if (!prototypes_.count(definition)) prototypes_[definition].reset(loadBot(*zip_, definition, false));
        GLBot* proto = prototypes_[definition].get();
        if (!proto) return nullptr;
        bodies_.emplace_back(new GLBot(*proto));
        GLBot* b = bodies_.back().get();
        b->m[0] = -1, b->m[5] = -1;  // turned to face -x
        b->m[12] = x, b->m[13] = y;
        b->visible = 1;
        b->computeRadius();
        b->startAnimationWithTorso(8, false);  // running: the frames are blended
        return b;
    }

    std::vector<test::Rgba> render(LentWorld& world) {
        GLCamera* camera = context_.camera();
        camera->applyPerspective();
        camera->lookAt();
        const float light[4] = {-0.5f, 0.3f, 0.8f, 0}, white[4] = {1, 1, 1, 1}, dim[4] = {0.3f, 0.3f, 0.3f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
        glEnable(GL_LIGHT0);
        world.render(camera);
        glDisable(GL_LIGHT0);
        EXPECT_EQ(camera->drawRun, nullptr);
        return test::readPixels(kWidth, kHeight);
    }

    std::unique_ptr<DRZipFile> zip_;
    std::map<std::string, std::unique_ptr<GLBot>> prototypes_;
    std::vector<std::unique_ptr<GLBot>> bodies_;
    std::vector<std::unique_ptr<GLObject>> others_;

private:
    test::GameContext context_{kWidth, kHeight};
};

TEST_F(BodyRun, DrawsTheSamePixelsAsEachBodyAlone) {
    // Different skins, a weapon in a hand, a part of a colour of its own and
    // untextured, a translucent part, a marker hung on a tag and one between the
    // bodies: everything the run must set again or put back on the way.
    GLBot* armed = body("models/policeman/policeman.mdl", 0, -75);
    GLBot* coloured = body("models/woman/woman.mdl", 12, -38);
    GLBot* seeThrough = body("models/man/man.mdl", 24, 0);
    GLBot* plain = body("models/skinhead/skinhead.mdl", 36, 38);
    GLBot* hunter = body("models/draxo/draxo.mdl", 48, 75);
    for (GLBot* b : {armed, coloured, seeThrough, plain, hunter}) ASSERT_NE(b, nullptr);
    for (GLBot* b : {armed, coloured, seeThrough, plain, hunter}) ASSERT_NE(b->torso, nullptr);
    std::unique_ptr<GLModel> pistol(
        loadModel(*zip_, "models/pistol/pistol.md3", "models/pistol/blackmetal.jpg", nullptr, false));
    ASSERT_NE(pistol, nullptr);
    armed->torso->attach("tag_weapon", pistol.get());
    auto* red = new GLMaterial();
    const float redColour[4] = {0.9f, 0.1f, 0.1f, 1};
    std::copy(redColour, redColour + 4, red->diffuse);
    std::copy(redColour, redColour + 4, red->ambient);
    coloured->setMaterial(red);
    seeThrough->torso->translucent = 1;
    others_.emplace_back(new Marker(30, 20, 30));
    Marker hung(0, 0, 0);
    plain->torso->attach("tag_weapon", &hung);
    gElapsedTime = 0.37f;

    LentWorld run, alone;
    for (GLWorld* w : {&run, &alone}) std::fill(w->ambient, w->ambient + 3, 0.2f);
    std::vector<std::unique_ptr<Alone>> wrapped;
    for (GLBot* b : {armed, coloured, seeThrough, plain, hunter}) {
        run.addObject(b);
        wrapped.emplace_back(new Alone(b));
        alone.addObject(wrapped.back().get());
    }
    run.addObject(others_[0].get());
    alone.addObject(others_[0].get());
    // A group that holds a body and then a marker: what it holds draws as outside a run.
    auto* group = new GLObjects;
    group->visible = 1;
    group->children.add(new GLBot(*hunter));
    GLBot* held = static_cast<GLBot*>(group->children.firstObject());
    held->m[0] = -1, held->m[5] = -1, held->m[12] = 60, held->m[13] = -110;
    held->visible = 1;
    held->computeRadius();
    auto* grouped = new Marker(40, -105, 75);
    group->children.add(grouped);
    others_.emplace_back(group);
    run.addObject(group);
    wrapped.emplace_back(new Alone(group));
    alone.addObject(wrapped.back().get());

    const std::vector<test::Rgba> inRun = render(run);
    for (const Marker* marker : {static_cast<Marker*>(others_[0].get()), &hung, grouped}) {
        EXPECT_EQ(marker->cullSeen, GL_BACK);
        EXPECT_FALSE(marker->arraysSeen);
    }
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint cull = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    EXPECT_EQ(cull, GL_BACK);
    const std::vector<test::Rgba> each = render(alone);

    int different = 0, drawn = 0, reddish = 0, marked = 0;
    for (size_t i = 0; i < each.size(); ++i) {
        const test::Rgba& a = inRun[i];
        const test::Rgba& b = each[i];
        different += a.r != b.r || a.g != b.g || a.b != b.b;
        drawn += b.r != each[0].r || b.g != each[0].g || b.b != each[0].b;
        reddish += b.r > 2 * b.g + 20 && b.r > 2 * b.b + 20;
        marked += b.r == 255 && b.g == 204 && b.b == 0;
    }
    EXPECT_EQ(different, 0);
    // The picture holds what the case is about.
    EXPECT_GT(drawn, 1500);
    EXPECT_GT(reddish, 30);
    EXPECT_GT(marked, 20);
    plain->torso->attach("tag_weapon", nullptr);
    armed->torso->attach("tag_weapon", nullptr);
}

}  // namespace
