// The pubs of the stand-in town as a player meets them: he walks up to the
// counter and on against it, stops there on the bar strip, and the barman,
// busy with a customer when he comes, serves him all the same.
#include <memory>
#include <string>
#include <vector>

#include "ai/AIBarman.h"
#include "core/DRZipFile.h"
#include "platform/Headless.h"
#include "tests/game/SceneRules.h"
#include "tests/town/VenueTestSupport.h"
#include "town/PubRecord.h"
#include "town/TownGeometry.h"
#include "town/TownPeople.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"

namespace {

constexpr float kFrame = 0.05f;

struct PubCase {
    int district, pub;
};

std::string caseName(const ::testing::TestParamInfo<PubCase>& info) {
    return "District" + std::to_string(info.param.district) + "Pub" + std::to_string(info.param.pub);
}

class BarCounter : public venuetest::FreshTownGraph<scenerules::SceneRules>,
                   public ::testing::WithParamInterface<PubCase> {
protected:
    void SetUp() override {
        FreshTownGraph::SetUp();
        DRZipFile zip(SALLOWMERE_STANDIN_ARCHIVE);
        level_.reset(loadBsp(zip, "maps/kob_full_map.bsp", 2.5f, nullptr));
        ASSERT_NE(level_, nullptr);
        scene.level = level_.get();
        const PubCase c = GetParam();
        const PubSite& site = kPubSites[c.district][c.pub];
        pub_ = std::make_unique<PubRecord>(c.district, c.pub, 1, site.cell.column, site.cell.row, site.shift);
        scene.pubs[c.district][c.pub] = pub_.get();
        scene.currentDistrict = gPlayerDistrict = c.district;
        const BarmanEntry& own = kBarmen[c.district * kPubsPerDistrict + c.pub];
        barman_ = std::make_unique<AIBarman>(nullptr, nullptr, own.name, c.district, pub_.get(), &population, lists.all,
                                             own.kind);
        // Neutral: he is called when the player steps to the bar, not before.
        barman_->setAttitude(AIBarman::NEUTRAL, false, false);
        barman_->startWork();
        ASSERT_TRUE(runUntil([&] { return barman_->state == AIBarman::STATE_WAITING; }, 30));
        gPlayerMoney = 1000;
    }
    void TearDown() override {
        for (auto& district : scene.pubs)
            for (PubRecord*& p : district) p = nullptr;
        scene.level = nullptr;
        FreshTownGraph::TearDown();
    }

    const TownRect& strip() const { return kBarStrips[GetParam().district][GetParam().pub]; }

    // Inside the pub, well short of the bar, facing the counter (+x).
    void standBeforeTheBar(float z) {
        gPlayerModel->copyFrom(M3tMatrixf());
        gPlayerModel->multiplyRotation(*gPlayerModel, M3tRotationX<float>(-1.5707963f));
        gPlayerPos.set(float(strip().xFrom) - 120, 29, z);
        gPlayerModel->m[12] = gPlayerPos.x, gPlayerModel->m[13] = gPlayerPos.y, gPlayerModel->m[14] = gPlayerPos.z;
    }
    // Frames of the player and the barman, the wall clock following, until
    // done or the seconds are up.
    template <class Done>
    bool runUntil(Done done, float seconds) {
        for (int i = 0; i < int(seconds / kFrame); ++i) {
            if (done()) return true;
            if (++frames_ % 20 == 0) pf::headless::advanceWallClock(1);
            if (scene.level) scene.updatePlayer(&app, &camera, kFrame);
            barman_->update(nullptr, kFrame);
            expireMessages();
        }
        return done();
    }
    // W held until he has stood still for half a second.
    void walkUpToTheCounter() {
        app.keys['W'] = 1;
        float lastX = gPlayerPos.x;
        int still = 0;
        runUntil(
            [&] {
                still = gPlayerPos.x - lastX < 0.01f ? still + 1 : 0;
                lastX = gPlayerPos.x;
                return still >= 10;
            },
            10);
    }

    std::unique_ptr<GLBsp> level_;
    std::unique_ptr<PubRecord> pub_;
    std::unique_ptr<AIBarman> barman_;
    int frames_ = 0;
};

// Anywhere along the bar, the seats' gaps in the counter's top included, the
// walk ends on the strip and holds there.
TEST_P(BarCounter, AWalkAgainstTheCounterEndsOnTheBarStrip) {
    std::vector<float> lanes = {float(strip().zFrom) + 1, 0.5f * float(strip().zFrom + strip().zTo),
                                float(strip().zTo) - 1};
    for (const PubSeat& seat : pub_->seats)
        if (seat.place && strip().strictlyInside(float(strip().xFrom) + 1, seat.place->z))
            lanes.push_back(seat.place->z);
    EXPECT_GE(lanes.size(), 7u) << "the seats along the bar";
    for (float z : lanes) {
        SCOPED_TRACE("z " + std::to_string(z));
        standBeforeTheBar(z);
        walkUpToTheCounter();
        app.keys['W'] = 0;
        EXPECT_TRUE(strip().strictlyInside(gPlayerPos.x, gPlayerPos.z)) << gPlayerPos.x << " " << gPlayerPos.z;
        EXPECT_TRUE(pub_->playerAtBar);
    }
}

// The barman is serving a customer when the player comes; once done he walks
// over and makes his offer, which the status line shows.
TEST_P(BarCounter, ABusyBarmanComesToThePlayerAtTheCounterWithHisOffer) {
    pf::scriptRandom({99});  // no money found
    pub_->markSeat(0);
    ASSERT_TRUE(runUntil([&] { return barman_->state != AIBarman::STATE_WAITING; }, 5));
    standBeforeTheBar(0.5f * float(strip().zFrom + strip().zTo));
    walkUpToTheCounter();
    EXPECT_TRUE(pub_->playerAtBar);
    EXPECT_TRUE(pub_->barmanCalled || barman_->state == AIBarman::STATE_AT_PLAYER);
    EXPECT_TRUE(runUntil([&] { return scene.pubCounter.promptShown && pub_->talked; }, 30))
        << "barman state " << describeState(*barman_);
    EXPECT_TRUE(pub_->playerAtBar);
}

INSTANTIATE_TEST_SUITE_P(StandinTown, BarCounter,
                         ::testing::Values(PubCase{0, 0}, PubCase{0, 1}, PubCase{0, 2}, PubCase{1, 0}, PubCase{1, 1},
                                           PubCase{1, 2}, PubCase{2, 0}, PubCase{2, 1}, PubCase{2, 2}, PubCase{3, 0},
                                           PubCase{3, 1}, PubCase{3, 2}),
                         caseName);

}  // namespace
