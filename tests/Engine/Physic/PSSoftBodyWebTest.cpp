// Webs of soft bodies: one web through the particles per soft body (a
// second texture replaces it), moved to the particles after each physics
// frame without new arrays, and removed with the soft body.
#include <gtest/gtest.h>

#include <memory>

#include "Engine/Graphics/FX/GRWebBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"
#include "SoftBodyFixture.h"

namespace PSSoftBodyWebTest_cpp {

namespace {

// A web manager is created for each test and published through gpWebMgrPtr, and SetTexture on a
// soft body answers with the handle of a web held there. Physics updates move the particles and
// the web's anchors with them, while the web's samples are rebuilt by the manager's own Update, so
// a test that reads samples runs physics first and the manager second. Webs are looked up by
// handle, because a web can go away before or together with its soft body.
constexpr ResourceHandle kTexture = 0x00040001u;
constexpr ResourceHandle kOtherTexture = 0x00050001u;
constexpr float kStep = PSPhysicMgr::kDefaultStepLength;

class PSSoftBodyWebTest : public SoftBodyFixture {
protected:
    void SetUp() override
    {
        SoftBodyFixture::SetUp();
        ASSERT_TRUE(mPhysics->Init());
        mWebs = std::make_unique<GRWebMgrBC>();
        gpWebMgrPtr = mWebs.get();
    }
    void TearDown() override
    {
        // The base teardown runs while the manager is still alive and published, so soft bodies
        // destroyed there can still reach their webs. The pointer is cleared before the manager is
        // freed and never dangles.
        SoftBodyFixture::TearDown();
        gpWebMgrPtr = nullptr;
        mWebs.reset();
    }
    void ExpectStripOnParticles(PSSoftBody& body)
    {
        const GRWebBC* web = mWebs->GetWeb(body.GetWeb());
        ASSERT_NE(web, nullptr);
        // Equal counts keep the loop's index inside the anchor array. A failed ASSERT leaves only
        // this helper, and the calling test goes on.
        ASSERT_EQ(web->GetAnchorCount(), body.GetParticleCount());
        for (unsigned i = 0; i < body.GetParticleCount(); ++i)
            EXPECT_EQ(web->GetAnchors()[i], body.Particle(i).position) << i;
    }

    std::unique_ptr<GRWebMgrBC> mWebs;
};

} // namespace

TEST_F(PSSoftBodyWebTest, OneStripThroughTheParticles)
{
    PSSoftBody* rope = Rope(BUVector3(0, 5, 0), BUVector3(3, 5, 0), 2, 0);
    EXPECT_EQ(rope->SetTexture(kNoResourceHandle), PSSoftBody::kNoWeb);
    EXPECT_EQ(mWebs->GetWebCount(), 0u);

    const int32_t first = rope->SetTexture(kTexture);
    ASSERT_NE(first, PSSoftBody::kNoWeb);
    EXPECT_EQ(rope->GetWeb(), first);
    ExpectStripOnParticles(*rope);
    EXPECT_EQ(mWebs->GetWeb(first)->GetWidth(), PSSoftBody::kWebWidth);

    // A second texture replaces the strip; no texture keeps it.
    const int32_t second = rope->SetTexture(kOtherTexture);
    // A count of one shows that the first web was removed and not merely left unused.
    EXPECT_EQ(mWebs->GetWebCount(), 1u);
    ASSERT_NE(mWebs->GetWeb(second), nullptr);
    EXPECT_EQ(rope->SetTexture(kNoResourceHandle), PSSoftBody::kNoWeb);
    EXPECT_EQ(rope->GetWeb(), second);
    EXPECT_EQ(mWebs->GetWebCount(), 1u);

    // A soft body without two particles gets no strip.
    PSSoftBody* plain = Create(SB_SPRINGSYSTEM_PLAIN, nullptr, 0);
    EXPECT_EQ(plain->SetTexture(kTexture), PSSoftBody::kNoWeb);
    EXPECT_EQ(mWebs->GetWebCount(), 1u);
}

TEST_F(PSSoftBodyWebTest, StripsFollowTheParticlesEachFrame)
{
    PSSoftBody* every = Rope(BUVector3(0, 5, 0), BUVector3(2, 5, 0), 1, 0x1, PSSoftBody::kFlagDetached);
    PSSoftBody* once = Rope(BUVector3(0, 8, 0), BUVector3(2, 8, 0), 1, 0x1, PSSoftBody::kFlagDetached);
    once->muiSoftFlags = PSSoftBody::kSoftFlagOncePerFrame;
    ASSERT_NE(every->SetTexture(kTexture), PSSoftBody::kNoWeb);
    ASSERT_NE(once->SetTexture(kTexture), PSSoftBody::kNoWeb);
    // The extra 0.1% keeps rounding from leaving a frame just short of a full step. Four frames
    // add only 0.004 of a step, so no additional step slips in.
    for (int frame = 0; frame < 4; ++frame)
        mPhysics->Update(kStep * 1.001f, 1.0f);
    // Both ropes must have moved, or a web that never follows would pass the comparison below.
    ASSERT_LT(every->Particle(2).position.y, 5.0f);
    ASSERT_LT(once->Particle(2).position.y, 8.0f);
    ExpectStripOnParticles(*every);
    ExpectStripOnParticles(*once);

    // A strip removed behind the soft body's back is ignored.
    mWebs->RemoveWeb(every->GetWeb());
    mPhysics->Update(kStep, 1.0f);
    every->DrawSystem();
    // The one web left belongs to the other rope; neither the update nor the draw made a new one.
    EXPECT_EQ(mWebs->GetWebCount(), 1u);
}

// A rope drawn as a web for 100 frames: the web follows every frame and
// rebuilds into the arrays it already has.
TEST_F(PSSoftBodyWebTest, ARopeWebFollowsFor100FramesWithoutNewArrays)
{
    PSSoftBody* rope = Rope(BUVector3(0, 5, 0), BUVector3(3, 5, 0), 6, 0x1, PSSoftBody::kFlagDetached);
    GRWebBC* web = mWebs->GetWeb(rope->SetTexture(kTexture));
    ASSERT_NE(web, nullptr);
    // The first update builds the samples, so the pointers to compare with are taken after it.
    mWebs->Update(kStep);
    const BUVector3* anchors = web->GetAnchors();
    const BUVector3* samples = web->GetSamples();
    ASSERT_NE(samples, nullptr);
    for (int frame = 0; frame < 100; ++frame) {
        mPhysics->Update(kStep * 1.001f, 1.0f);
        mWebs->Update(kStep);
        ASSERT_EQ(web->GetAnchors(), anchors) << frame;
        ASSERT_EQ(web->GetSamples(), samples) << frame;
        ASSERT_GE(web->GetSampleCount(), 2u) << frame;
    }
    ASSERT_LT(rope->Particle(3).position.y, 5.0f) << "the rope sagged";
    ExpectStripOnParticles(*rope);
    EXPECT_EQ(web->GetSamples()[web->GetSampleCount() - 1], rope->Particle(rope->GetParticleCount() - 1).position)
        << "the samples end on the last particle";
}

TEST_F(PSSoftBodyWebTest, DestroyedSoftBodyTakesItsStrip)
{
    SoftBodyHandle handle = 0;
    PSSoftBody* rope = Rope(BUVector3(0, 5, 0), BUVector3(2, 5, 0), 1, 0, 0, &handle);
    const int32_t web = rope->SetTexture(kTexture);
    ASSERT_NE(mWebs->GetWeb(web), nullptr);
    // The web's handle was saved earlier, so nothing has to read the rope after this call.
    mSoftBodies->DestroySpringSystem(handle);
    EXPECT_EQ(mWebs->GetWeb(web), nullptr);
    EXPECT_EQ(mWebs->GetWebCount(), 0u);
}

} // namespace PSSoftBodyWebTest_cpp
