/*
 * Builds the animated bodies: for each kind a legs, a torso and a head model made of shaped boxes,
 * a painted skin, and a text definition that ties them together. layOut turns lists of motions
 * into frames and animation ranges; the legs and torso builders solve one pose for each frame and
 * attach each box through a function from frame number to pose. makeBody joins the models and the
 * definition and checks the ranges, and addBody writes the result as archive entries. Legs and
 * torso are both laid out with the shared motions first, so one set of shared ranges fits both.
 */
#include "tools/standin/Body.h"

#include <algorithm>

#include "tools/model/ModelFile.h"
#include "tools/model/Shapes.h"
#include "tools/standin/Pictures.h"
#include "tools/standin/Rig.h"
#include "tools/standin/Weapons.h"

namespace standin {
namespace {

using namespace modelwriter;

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The order is back, front, the two sides, bottom, top, and both sides show the same region.
std::array<TexRect, 6> faces(Region back, Region front, Region sides, Region bottom, Region top) {
    return {region(back), region(front), region(sides), region(sides), region(bottom), region(top)};
}

// A limb from its joint at z = 0 down its length, tapering from (thick0,
// wide0) to (thick1, wide1); it reaches past both joints so that a bend
// leaves no gap.
Mesh limb(float length, float thick0, float wide0, float thick1, float wide1, Region sides, Region top, Region bottom,
          float overlap) {
    // The bits of a corner's number say where it is: 1 is the front (x), 2 the side of greater y,
    // 4 the top. Corner 5 is thus top, front and lesser y. The code below picks corners of other
    // boxes by the same bits.
    BoxCorners c;
    for (int k = 0; k < 8; ++k) {
        // Inside the loop this hides the region parameter of the same name; the call after the
        // loop sees the region again.
        const bool top = k & 4;
        const float thick = top ? thick0 : thick1, wide = top ? wide0 : wide1;
        // The overlap is added at both ends: a limb of length 20 with overlap 1 runs from z = 1
        // down to -21.
        c[k].set(k & 1 ? thick / 2 : -thick / 2, k & 2 ? wide / 2 : -wide / 2, top ? overlap : -length - overlap);
    }
    return shapedBox(c, faces(sides, sides, sides, bottom, top));
}

Mesh scaledBox(const M3tVectorf& mins, const M3tVectorf& maxs, float scale, const std::array<TexRect, 6>& rects) {
    // Both corners are scaled from the origin, so the box moves outwards as it grows and keeps its
    // place on a taller body.
    return shapedBox(boxCorners(mins * scale, maxs * scale), rects);
}

// Frames of a model laid out motion by motion: the shared motions first,
// then the model's own; holds and reversed motions reuse frames, and a
// motion marked last goes after all the others.
struct Layout {
    // One frame: the motion it belongs to and how far into the motion it is, from 0 to 1. The
    // pointer goes into the vectors given to layOut, which must outlive the layout.
    struct At {
        const Motion* motion;
        float phase;
    };
    // The index here is the frame's number in the model. The two lists below keep the order of the
    // motions, whatever order their frames were placed in.
    std::vector<At> frames;
    std::vector<BodyAnimation> shared, own;
};

// Works in two passes, first placing the frames and then recording the ranges, so a hold or a
// reversed motion may come before the one it refers to.
Layout layOut(const std::vector<Motion>& shared, const std::vector<Motion>& own) {
    Layout layout;
    std::vector<int> sharedFirst(shared.size(), 0), ownFirst(own.size(), 0);
    auto place = [&](const Motion& m) {
        const int first = int(layout.frames.size());
        for (int k = 0; k < m.frames; ++k) {
            // A loop stops one step short of 1, since phase 1 would repeat phase 0: four frames
            // give 0, 0.25, 0.5 and 0.75. A motion that does not loop ends on 1 exactly, so four
            // frames give 0, 1/3, 2/3 and 1. The test for a single frame avoids a division by
            // zero.
            const float phase = m.loops        ? float(k) / float(m.frames)
                                : m.frames > 1 ? float(k) / float(m.frames - 1)
                                               : 0;
            layout.frames.push_back({&m, phase});
        }
        return first;
    };
    // A hold gets no frames and its start stays 0, so holdOf must name a motion with frames of its
    // own and not another hold.
    for (size_t i = 0; i < shared.size(); ++i)
        if (shared[i].holdOf < 0) sharedFirst[i] = place(shared[i]);
    // The first round places the ordinary motions and the second those marked last; reversed ones
    // are skipped in both.
    for (bool last : {false, true})
        for (size_t i = 0; i < own.size(); ++i)
            if (own[i].reverseOf < 0 && own[i].last == last) ownFirst[i] = place(own[i]);

    // The third value is the number of frames that repeat: the whole motion for a loop, 0 for one
    // that plays once.
    auto record = [](const Motion& m, int first) {
        return BodyAnimation{first, m.frames, m.loops ? m.frames : 0, m.fps};
    };
    for (size_t i = 0; i < shared.size(); ++i) {
        const Motion& m = shared[i];
        if (m.holdOf >= 0) {
            const Motion& held = shared[size_t(m.holdOf)];
            // Only the last frame of the held motion is used: one that starts at 10 and has 8
            // frames is held at frame 17.
            layout.shared.push_back({sharedFirst[size_t(m.holdOf)] + held.frames - 1, 1, 0, m.fps});
        } else {
            layout.shared.push_back(record(m, sharedFirst[i]));
        }
    }
    for (size_t i = 0; i < own.size(); ++i) {
        const Motion& m = own[i];
        if (m.reverseOf >= 0) {
            // The range of the forward motion with its count negated: 8 frames from 20 become a
            // count of -8 from 20. Only the speed comes from the reversed motion itself.
            BodyAnimation a = record(own[size_t(m.reverseOf)], ownFirst[size_t(m.reverseOf)]);
            a.count = -a.count;
            a.fps = m.fps;
            layout.own.push_back(a);
        } else {
            layout.own.push_back(record(m, ownFirst[i]));
        }
    }
    return layout;
}

Model frameModel(const char* name, const Layout& layout, const std::string& skin) {
    Model m;
    m.name = name;
    // The frames are set up and the one empty surface is added before any part is, since the parts
    // go into surface 0 and ask for a pose by frame number.
    m.frames.resize(layout.frames.size());
    for (size_t f = 0; f < layout.frames.size(); ++f) m.frames[f].name = layout.frames[f].motion->name;
    m.surfaces.push_back({name, {skin}, {}, {}, {}});
    return m;
}

Model makeLegs(const BodyKind& kind, const Dimensions& d, const Layout& layout, const std::string& skin) {
    // Solved once for each frame and then shared: the functions given to addPart and addTag below
    // only look up their joint in this list.
    std::vector<LegsFrame> at;
    for (const Layout::At& f : layout.frames) {
        LegsPose pose = f.motion->legs(f.phase);
        // The motions give their pivots for a body of scale 1, so they are widened with this one:
        // a pivotX of 10 becomes 11 at a girth of 1.1.
        pose.pivotX *= kind.girth;
        pose.pivotY *= kind.shoulders;
        at.push_back(solveLegs(d, pose));
    }
    Model m = frameModel("legs", layout, skin);
    const float h = kind.height, g = kind.girth, w = kind.hips;
    BoxCorners pelvis = boxCorners({-4.4f * g, -8.0f * w, -4.0f * h}, {4.4f * g, 8.0f * w, 4.6f * h});
    // Corners 0 to 3 are the bottom ones, so the pelvis narrows downwards from 8.0 to 6.8 times
    // the hips on either side.
    for (int k = 0; k < 4; ++k) pelvis[k].y *= 0.85f;
    addPart(
        m, 0,
        shapedBox(pelvis, faces(Region::PelvisBack, Region::Pelvis, Region::PelvisBack, Region::Legs, Region::Legs)),
        [&](int f) { return at[size_t(f)].root; });
    for (int k = 0; k < 2; ++k) {
        // The thigh ends at about the thickness the shin starts with, 1.05 times s against s, so
        // that the knee shows no step.
        const float t = d.thighThickness, s = d.shinThickness;
        addPart(m, 0, limb(d.thigh, t, t * 1.08f, s * 1.05f, s * 1.1f, Region::Thigh, Region::Legs, Region::Legs, 1.2f),
                [&, k](int f) { return at[size_t(f)].thigh[k]; });
        addPart(m, 0, limb(d.shin, s, s * 1.05f, s * 0.78f, s * 0.82f, Region::Shin, Region::Legs, Region::Legs, 1.0f),
                [&, k](int f) { return at[size_t(f)].shin[k]; });
        // The foot is built around the ankle joint, so the sole lies the ankle's height below the
        // origin and the heel behind it.
        BoxCorners foot = boxCorners({-d.heel, -2.3f * g, -d.ankle}, {d.toe, 2.3f * g, 1.2f * h});
        // Corners 5 and 7 have both the top and the front bit, which puts the toe 2.0 * h lower
        // than the top at the heel.
        foot[5].z = foot[7].z = -0.8f * h;  // the top slopes down to the toe
        addPart(m, 0, shapedBox(foot, faces(Region::Shoe, Region::Shoe, Region::Shoe, Region::Sole, Region::Shoe)),
                [&, k](int f) { return at[size_t(f)].foot[k]; });
    }
    if (kind.tails != Tails::None) {
        // Skirts and coat tails in two halves that follow the thighs part of
        // the way; an apron is one panel in front, pushed by the forward leg.
        const float length = kind.tailLength * h;
        // The share of the leg's swing that the cloth takes: for a swing of 30 a skirt turns by
        // 16.5. The last value is the apron's.
        const float follow = kind.tails == Tails::Skirt ? 0.55f : kind.tails == Tails::Coat ? 0.6f : 0.5f;
        const auto cloth = faces(Region::Skirt, Region::Skirt, Region::Skirt, Region::Skirt, Region::Skirt);
        if (kind.tails == Tails::Apron) {
            addPart(m, 0, shapedBox(boxCorners({4.5f * g, -6.5f * w, -length}, {5.2f * g, 6.5f * w, 3.0f * h}), cloth),
                    [&, follow](int f) {
                        const LegsFrame& l = at[size_t(f)];
                        // The zero keeps the apron hanging straight down when neither leg is
                        // forward, so that it does not swing back into the body.
                        const float swing = std::max({l.swing[0], l.swing[1], 0.0f});
                        return l.root * Pose::rotation({0, 1, 0}, -follow * swing);
                    });
        } else {
            const float flare = kind.tails == Tails::Skirt ? 1.35f : 1.15f;
            for (int k = 0; k < 2; ++k) {
                // Half k must lie on the same side as thigh k, whose swing it follows. The halves
                // meet at y = 0, and the flare below multiplies y, so their inner edges stay
                // together.
                const float y0 = k == 0 ? -8.6f * w : 0.0f, y1 = k == 0 ? 0.0f : 8.6f * w;
                BoxCorners c = boxCorners({-5.0f * g, y0, -length}, {5.0f * g, y1, 4.4f * h});
                // Only the bottom corners are spread: for a skirt the hem reaches 6.75 * g in
                // front where the waist has 5.0 * g.
                for (int j = 0; j < 4; ++j) {
                    c[j].x *= flare;
                    c[j].y *= flare;
                }
                addPart(m, 0, shapedBox(c, cloth), [&, k, follow](int f) {
                    const LegsFrame& l = at[size_t(f)];
                    return l.root * Pose::rotation({0, 1, 0}, -follow * l.swing[k]);
                });
            }
        }
    }
    addTag(m, "tag_torso", [&](int f) { return at[size_t(f)].torso; });
    // Done last, because the bounds depend on all the parts added above.
    computeBounds(m);
    return m;
}

Model makeTorso(const BodyKind& kind, const Dimensions& d, const Layout& layout, const std::string& skin) {
    std::vector<TorsoFrame> at;
    for (const Layout::At& f : layout.frames) at.push_back(solveTorso(d, f.motion->torso(f.phase)));
    Model m = frameModel("torso", layout, skin);
    const float h = kind.height, g = kind.girth;
    BoxCorners chest = boxCorners({-d.chestBack, -(d.shoulderHalf + 1.0f), -1.5f * h},
                                  {d.chestFront, d.shoulderHalf + 1.0f, d.shoulderHeight + 2.5f * h});
    // The waist is set from the hips while the top keeps the shoulders' width, and the belly
    // pushes only the front corners out. The barman, with hips of 1.1, gets 8.14 on either side
    // and a front 3 further forward.
    for (int k = 0; k < 4; ++k) {
        chest[k].y = (k & 2 ? 7.4f : -7.4f) * kind.hips;
        if (k & 1) chest[k].x += kind.belly;
    }
    addPart(m, 0,
            shapedBox(chest, faces(Region::ChestBack, Region::ChestFront, Region::ChestSide, Region::Top, Region::Top)),
            [&](int f) { return at[size_t(f)].chest; });
    for (int k = 0; k < 2; ++k) {
        // Each piece of the arm starts near the thickness at which the one above it ends, 4.2 * g
        // at the elbow, and the overlaps cover the joints when they bend.
        addPart(
            m, 0,
            limb(d.upperArm, 5.0f * g, 5.0f * g, 4.2f * g, 4.2f * g, Region::Sleeve, Region::Top, Region::Top, 1.2f),
            [&, k](int f) { return at[size_t(f)].upperArm[k]; });
        addPart(
            m, 0,
            limb(d.forearm, 4.2f * g, 4.3f * g, 3.4f * g, 3.6f * g, Region::Forearm, Region::Top, Region::Hand, 0.8f),
            [&, k](int f) { return at[size_t(f)].forearm[k]; });
        addPart(m, 0,
                limb(d.hand, 2.6f * g, 3.4f * g, 2.2f * g, 3.0f * g, Region::Hand, Region::Hand, Region::Hand, 0.3f),
                [&, k](int f) { return at[size_t(f)].hand[k]; });
    }
    // Tag order matters: a weapon hung on "tag_weapon" is searched before
    // the body's own muzzle tags, which stand in when the hand is empty.
    addTag(m, "tag_head", [&](int f) { return at[size_t(f)].head; });
    addTag(m, "tag_weapon", [&](int f) { return at[size_t(f)].weapon; });
    // The pose of the hand times that of the muzzle within the pistol gives the muzzle in the
    // torso's own space, so it follows the hand in each frame. The rifle's tag below works the
    // same way.
    addTag(m, "tag_gun", [&](int f) { return at[size_t(f)].weapon * pistolMuzzleTag(); });
    addTag(m, "tag_rifle", [&](int f) { return at[size_t(f)].weapon * rifleMuzzleTag(); });
    computeBounds(m);
    return m;
}

Model makeHead(const BodyKind& kind, const std::string& skin) {
    const Look& look = kind.look;
    const float h = kind.height;
    Model m;
    m.name = "head";
    // The head has a single frame and its parts take no pose function; it gets its movement from
    // the torso's "tag_head".
    m.frames.resize(1);
    m.surfaces.push_back({"head", {skin}, {}, {}, {}});
    const auto all = [](Region r) { return faces(r, r, r, r, r); };
    addPart(m, 0, scaledBox({-2.3f, -2.3f, -1.5f}, {2.3f, 2.3f, 3.6f}, h, all(Region::Neck)));
    BoxCorners skull = boxCorners(M3tVectorf(-5.0f, -4.6f, 2.8f) * h, M3tVectorf(5.0f, 4.6f, 14.3f) * h);
    for (int k = 0; k < 4; ++k) {
        skull[k].y *= 0.86f;  // a narrower jaw
        // Of the bottom corners only the back ones, without the front bit, are drawn in, from -5.0
        // * h to -4.0 * h. The front stays flat at 5.0 * h.
        if (!(k & 1)) skull[k].x *= 0.8f;
    }
    addPart(m, 0,
            shapedBox(skull, faces(Region::HeadBack, Region::Face, Region::HeadSide, Region::Neck, Region::HeadTop)));
    // Starts at 4.8, just inside the front of the skull at 5.0, so that no gap shows between them.
    addPart(m, 0, scaledBox({4.8f, -0.9f, 6.4f}, {6.1f, 0.9f, 9.0f}, h, all(Region::Skin)));
    // The box is a little larger than the skull, 4.9 against 4.6 at the sides, so it covers it,
    // but it ends at x = 4.6 and leaves the face free. A bald head gets no box.
    if (look.style == Hair::Short || look.style == Hair::Long || look.style == Hair::Slick) {
        const float top = look.style == Hair::Slick ? 14.8f : 15.3f;
        addPart(m, 0, scaledBox({-5.3f, -4.9f, 12.0f}, {4.6f, 4.9f, top}, h, all(Region::Hair)));
    }
    if (look.style == Hair::Long)
        addPart(m, 0, scaledBox({-6.2f, -5.1f, 0.5f}, {-3.6f, 5.1f, 13.5f}, h, all(Region::Hair)));
    if (look.cap) {
        // Larger than the hair box on each side and on top, 17.0 against 15.3, so hair can show
        // only below the cap's edge at 12.6.
        addPart(m, 0,
                scaledBox({-5.6f, -5.2f, 12.6f}, {5.6f, 5.2f, 17.0f}, h,
                          faces(Region::Cap, Region::CapFront, Region::Cap, Region::Dark, Region::Cap)));
        BoxCorners visor = boxCorners(M3tVectorf(5.0f, -4.4f, 12.1f) * h, M3tVectorf(9.6f, 4.4f, 12.9f) * h);
        // The odd corners are the front ones. Top and bottom drop by the same amount, so the visor
        // keeps its thickness.
        for (int k : {1, 3, 5, 7}) visor[k].z -= 1.2f * h;  // sloping down at the front
        addPart(m, 0, shapedBox(visor, all(Region::Dark)));
    }
    computeBounds(m);
    return m;
}

}  // namespace

const std::vector<BodyKind>& bodyKinds() {
    // Built on the first call and kept until the program ends, so references to a kind stay valid.
    // makeContent adds the bodies in this order, and a field that is not set below keeps its
    // default from BodyKind.
    static const std::vector<BodyKind> kinds = [] {
        std::vector<BodyKind> k(7);
        k[0].name = "player";  // a brown leather jacket and jeans
        k[0].shoulders = 1.05f;
        k[0].look = dressed(rgb(225, 180, 150), rgb(60, 40, 28), rgb(104, 64, 38), rgb(104, 64, 38), rgb(52, 72, 112),
                            rgb(222, 222, 216), rgb(40, 30, 25));
        k[0].look.front = Front::Jacket;

        k[1].name = "man";  // a pale blue shirt, grey trousers
        k[1].height = 0.99f;
        // Makes makeBody take the civilian torso motions; the legs use the same motions for all
        // kinds.
        k[1].civilian = true;
        k[1].look = dressed(rgb(230, 190, 160), rgb(122, 86, 50), rgb(140, 176, 216), rgb(140, 176, 216),
                            rgb(96, 96, 102), rgb(84, 52, 30), rgb(24, 24, 24));

        k[2].name = "woman";  // slim, long fair hair, a red top and a navy skirt
        k[2].height = 0.94f, k[2].shoulders = 0.86f, k[2].hips = 1.08f, k[2].girth = 0.88f;
        // The length is for a body of height 1: makeLegs multiplies it by the height, so 15
        // becomes 14.1 here.
        k[2].tails = Tails::Skirt, k[2].tailLength = 15;
        k[2].civilian = true;
        k[2].look = dressed(rgb(240, 202, 176), rgb(226, 190, 110), rgb(192, 40, 52), rgb(192, 40, 52), rgb(0, 0, 0),
                            rgb(32, 26, 26), rgb(40, 45, 82));
        k[2].look.style = Hair::Long, k[2].look.front = Front::Top;
        k[2].look.bareLegs = true, k[2].look.bareArms = true, k[2].look.skirt = rgb(40, 45, 82);

        k[3].name = "barman";  // portly, grey moustache, black waistcoat over a white shirt, white apron
        k[3].height = 0.98f, k[3].shoulders = 1.05f, k[3].hips = 1.1f, k[3].girth = 1.1f, k[3].belly = 3.0f;
        k[3].tails = Tails::Apron, k[3].tailLength = 20;
        k[3].look = dressed(rgb(230, 182, 150), rgb(150, 150, 150), rgb(30, 30, 34), rgb(236, 236, 230),
                            rgb(36, 36, 40), rgb(18, 18, 20), rgb(20, 20, 20), rgb(236, 236, 230));
        k[3].look.style = Hair::Slick, k[3].look.front = Front::Waistcoat, k[3].look.moustache = true;
        k[3].look.skirt = rgb(240, 240, 234);

        k[4].name = "policeman";  // navy uniform, peaked cap, white belt
        k[4].height = 1.03f, k[4].shoulders = 1.1f, k[4].girth = 1.05f;
        k[4].look = dressed(rgb(220, 176, 146), rgb(50, 40, 30), rgb(28, 34, 72), rgb(28, 34, 72), rgb(24, 28, 58),
                            rgb(14, 14, 18), rgb(226, 226, 226), rgb(150, 180, 222));
        k[4].look.front = Front::Uniform, k[4].look.cap = true;

        k[5].name = "skinhead";  // stocky, bald, green bomber jacket, bleached jeans, boots
        k[5].height = 0.98f, k[5].shoulders = 1.15f, k[5].girth = 1.15f;
        k[5].look = dressed(rgb(236, 192, 166), rgb(0, 0, 0), rgb(62, 82, 52), rgb(62, 82, 52), rgb(112, 132, 164),
                            rgb(72, 20, 20), rgb(20, 20, 20));
        k[5].look.style = Hair::Bald, k[5].look.front = Front::Jacket, k[5].look.boots = true;

        k[6].name = "draxo";  // tall, pale, dark glasses, a long black coat
        k[6].height = 1.06f, k[6].shoulders = 1.05f;
        k[6].tails = Tails::Coat, k[6].tailLength = 25;
        k[6].look = dressed(rgb(216, 200, 190), rgb(20, 20, 22), rgb(28, 28, 32), rgb(28, 28, 32), rgb(40, 40, 44),
                            rgb(12, 12, 14), rgb(16, 16, 16), rgb(226, 226, 226));
        k[6].look.style = Hair::Slick, k[6].look.front = Front::Coat, k[6].look.sunglasses = true;
        k[6].look.skirt = rgb(28, 28, 32);
        return k;
    }();
    return kinds;
}

bool makeBody(const BodyKind& kind, BodyModels& out, std::string* error) {
    const std::string folder = std::string("models/") + kind.name + "/";
    // The three models name this one picture, and addBody stores it under the same path, so the
    // two must change together.
    const std::string skin = folder + kind.name + ".jpg";
    const Dimensions d = Dimensions::of(kind.height, kind.shoulders, kind.hips, kind.girth);
    const Layout legs = layOut(sharedMotions(), legsMotions());
    const Layout torso = layOut(sharedMotions(), kind.civilian ? civilianTorsoMotions() : torsoMotions());
    out.legs = makeLegs(kind, d, legs, skin);
    out.torso = makeTorso(kind, d, torso, skin);
    out.head = makeHead(kind, skin);

    BodyDefinition& def = out.definition;
    // Cleared first, so that a BodyModels used before carries no animations over into this body.
    def = BodyDefinition{};
    def.legsModel = folder + "legs.md3";
    def.legsSkin = skin;
    def.torsoModel = folder + "torso.md3";
    def.torsoSkin = "*";
    def.headModel = folder + "head.md3";
    def.headSkin = "*";
    // Taken from the legs but valid for the torso too, since both layouts place the same shared
    // motions first and so give them the same frames.
    def.shared = legs.shared;
    def.legsOnly = legs.own;
    def.torsoOnly = torso.own;
    def.header = false;  // the default table: the body starts standing
    if (!checkBodyAnimations(def, out.legs.frames.size(), out.torso.frames.size(), error)) return false;
    // Index 2 relies on the run being the third of legsMotions; a motion put in before it would
    // make this test look at the wrong range. The run has to contain kRunSyncFrame, its two ends
    // included.
    const Animation run = def.legsOnly[2].range();
    if (run.first > kRunSyncFrame || run.last < kRunSyncFrame)
        return fail(error, std::string(kind.name) + ": the run does not pass frame " + std::to_string(kRunSyncFrame));
    return true;
}

// Adds the entries as it goes, with the definition first, so a model that cannot be written leaves
// the earlier ones in the list.
bool addBody(const BodyKind& kind, std::vector<fixtures::ZipEntry>& entries, std::string* error) {
    BodyModels body;
    if (!makeBody(kind, body, error)) return false;
    std::string text;
    if (!writeBodyDefinition(body.definition, text, error)) return false;
    const std::string folder = std::string("models/") + kind.name + "/";
    entries.push_back({folder + kind.name + ".mdl", fixtures::bytesOf(text), true});
    // Pointers keep the list from copying the models, which stay in body until the loop is done.
    for (const auto& [name, model] : {std::pair<const char*, const Model*>{"legs.md3", &body.legs},
                                      {"torso.md3", &body.torso},
                                      {"head.md3", &body.head}}) {
        std::vector<uint8_t> bytes;
        std::string message;
        if (!writeMd3(*model, bytes, &message)) return fail(error, folder + name + ": " + message);
        entries.push_back({folder + name, std::move(bytes), true});
    }
    entries.push_back({folder + kind.name + ".jpg", jpegOf(paintSkin(kind.look), 95), true});
    return true;
}

}  // namespace standin
