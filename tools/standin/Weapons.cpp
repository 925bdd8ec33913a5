/*
 * Builds the two guns as still models, each a single surface of boxes in one frame plus a muzzle
 * tag. Boxes are added to an empty model, the tag follows, and the bounds are computed last, once
 * the geometry is complete. The barrel's end and the tag come from the same muzzle point, so
 * moving it moves both.
 */
#include "tools/standin/Weapons.h"

#include "tools/model/Shapes.h"

namespace standin {
namespace {

using namespace modelwriter;

const M3tVectorf kPistolMuzzle(8.0f, 0, 2.6f);
const M3tVectorf kRifleMuzzle(33.0f, 0, 1.5f);

Pose muzzleTag(const M3tVectorf& muzzle) {
    // The shift is 4 - 30 = -26: the pistol's tag sits at x = -18, and the flash, 30 further on,
    // appears at 12, which is 4 ahead of the muzzle at 8.
    return Pose::translation(muzzle + M3tVectorf(kFlashLead - kFlashOffset, 0, 0));
}

// A box whose top face spans [topX0, topX1] at topZ and whose bottom face
// spans [bottomX0, bottomX1] at bottomZ: a slanted grip or stock.
Mesh slanted(float topX0, float topX1, float topZ, float bottomX0, float bottomX1, float bottomZ, float halfWidth) {
    BoxCorners c = boxCorners({topX0, -halfWidth, bottomZ}, {topX1, halfWidth, topZ});
    // Corners 0 to 3 are the bottom face, and an odd index means the larger x. Only x changes, so
    // both faces stay level.
    for (int k = 0; k < 4; ++k) c[k].x = (k & 1) ? bottomX1 : bottomX0;
    return shapedBox(c);
}

Model weapon(const char* name, const char* skin) {
    Model m;
    m.name = name;
    m.frames.resize(1);
    // The surface starts without geometry; it is index 0 in the addPart calls.
    m.surfaces.push_back({name, {skin}, {}, {}, {}});
    return m;
}

}  // namespace

Pose pistolMuzzleTag() { return muzzleTag(kPistolMuzzle); }
Pose rifleMuzzleTag() { return muzzleTag(kRifleMuzzle); }

Model makePistol() {
    Model m = weapon("pistol", "models/pistol/blackmetal.jpg");
    addPart(m, 0, box({-1.8f, -0.85f, 1.7f}, {kPistolMuzzle.x, 0.85f, 3.5f}));  // slide
    addPart(m, 0, box({-1.2f, -0.75f, 0.9f}, {7.2f, 0.75f, 1.8f}));             // frame
    addPart(m, 0, slanted(-1.6f, 1.0f, 1.0f, -2.8f, -0.2f, -3.8f, 0.9f));       // grip
    addPart(m, 0, box({1.0f, -0.35f, -0.6f}, {3.2f, 0.35f, 0.9f}));             // trigger guard
    addPart(m, 0, box({6.8f, -0.25f, 3.5f}, {7.6f, 0.25f, 4.0f}));              // sight
    addTag(m, "tag_gun", [](int) { return pistolMuzzleTag(); });
    computeBounds(m);
    return m;
}

Model makeRifle() {
    Model m = weapon("rifle", "models/rifle/blackmetal.jpg");
    BoxCorners stock = boxCorners({-13, -1.1f, -3.5f}, {-1.5f, 1.1f, 2.0f});
    // Corners 1 and 3 are the lower front ones, so the stock is 2.5 high at the receiver and 5.3
    // at the butt.
    for (int k : {1, 3}) stock[k].z = -0.5f;  // the butt is deep, the neck slim
    stock[4].z = stock[6].z = 1.8f;
    addPart(m, 0, shapedBox(stock));
    addPart(m, 0, box({-1.5f, -1.1f, 0.0f}, {9.0f, 1.1f, 2.8f}));              // receiver
    addPart(m, 0, slanted(-1.0f, 1.0f, 0.0f, -2.2f, -0.2f, -4.0f, 0.8f));      // grip
    addPart(m, 0, slanted(3.5f, 6.0f, 0.0f, 4.3f, 6.6f, -4.5f, 0.7f));         // magazine
    addPart(m, 0, box({9.0f, -1.0f, 0.3f}, {21.0f, 1.0f, 2.4f}));              // hand guard
    addPart(m, 0, box({21.0f, -0.45f, 1.0f}, {kRifleMuzzle.x, 0.45f, 2.0f}));  // barrel
    addPart(m, 0, box({1.0f, -0.8f, 2.8f}, {9.0f, 0.8f, 4.6f}));               // sight
    addTag(m, "tag_rifle", [](int) { return rifleMuzzleTag(); });
    computeBounds(m);
    return m;
}

}  // namespace standin
