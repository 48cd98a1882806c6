// Inertia chains: a soft body per chain with a pinned root particle and
// links in creation order, link lengths taken from the bones the pose holds,
// particles pulled halfway to the animation at half weight or held at the
// bind pose by their limit, bones turned toward the next particle, chains
// that cannot be simulated left alone, and the soft bodies destroyed with
// the procedural.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Engine/Animation/AnimType/Procedural/ANProceduralInertia.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcInertia.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/Physic/PSSoftBody.h"
#include "Engine/Physic/SBSoftBodyMgr.h"
#include "ANPlacedObjectChecks.h"
#include "ANProcFixture.h"

namespace ANProcInertiaTest_cpp {

namespace {

constexpr float kTolerance = 1e-4f;

// Lets the tests start and weight the procedural directly, with no cue or tree between. PlayProc
// is opened up, and the weight is written straight into mfProcWeight.
class InertiaProbe : public ANProceduralInertia {
public:
    using ANProceduralInertia::PlayProc;
    void SetWeight(float weight) { mfProcWeight = weight; }
    // Looks the body up through its handle on each call, so a chain whose body was not made, or
    // has been destroyed, gives null instead of a stale pointer.
    PSSoftBody* Body(unsigned int chain) const { return SBSoftBodyMgr::GetSoftBody(GetChain(chain).mhSoftBody); }
};

class ANProcInertiaTest : public ANProcFixture {
protected:
    void SetUp() override
    {
        ANProcFixture::SetUp();
        // SetUp runs once per test but the pools must be set up once per process; the
        // function-local static runs the comma expression the first time only. The same pattern
        // serves GO3dObj below.
        static const bool pools = (PSSoftBody::StaticInit(), true);
        (void)pools;
        // A fresh manager for each test, so that GetLiveCount starts from zero. The global has to
        // point at it before a record is played, because the static GetSoftBody lookup takes no
        // manager.
        mSoftBodies = std::make_unique<SBSoftBodyMgr>();
        gpSoftBodyMgrPtr = mSoftBodies.get();
        // The animated object at the origin: root particles anchor to it.
        static const bool objects = (GO3dObj::StaticInit(), true);
        (void)objects;
        mpObject = std::make_unique<GO3dObj>(0);
        BUMatrix origin;
        origin.SetIdentity();
        mpObject->SetPos(origin, true, true, false);
        mpObject->GetHandle();
        mHandler.SetObject(mpObject.get());
        // The input pose is the bind pose: bones 1, 2 and 3 stand at x = 1, 2 and 3. An evaluation
        // without an input of its own therefore pulls particles toward these points.
        for (unsigned int bone = 0; bone < kProcBones; ++bone)
            mIn.Set(bone, mpProcSkeleton->GetNodeTransforms()[bone]);
    }

    void TearDown() override
    {
        // Probes are locals of the test bodies, so their soft bodies have already gone while the
        // manager was alive. The global is cleared before the manager dies, and the handler drops
        // the object before the object is destroyed.
        gpSoftBodyMgrPtr = nullptr;
        mSoftBodies.reset();
        mHandler.SetObject(nullptr);
        mpObject.reset();
        ANProcFixture::TearDown();
    }

    // One record over the chains given, every chain with the same radius and limits.
    AnimCueProcInertia Record(const std::vector<std::vector<uint32_t>>& chains, float limit = 0.0f,
                              uint32_t options = 0)
    {
        // The record holds bare pointers, so the arrays behind it live in the fixture. A record
        // stays usable until the next call of Record, which overwrites them all.
        mChains = chains;
        mCounts.clear();
        mBones.clear();
        // One entry more than the longest chain allowed, so that the chain of kMaxChainBones + 1
        // bones in the last test also has a limit for each bone.
        mLimits.assign(chains.size(), std::vector<float>(ANProceduralInertia::kMaxChainBones + 1, limit));
        mLimitPointers.clear();
        // mChains and mLimits have their final size by now, so the inner data pointers collected
        // here stay valid.
        for (unsigned int i = 0; i < chains.size(); ++i) {
            mCounts.push_back(static_cast<uint32_t>(mChains[i].size()));
            mBones.push_back(mChains[i].data());
            mLimitPointers.push_back(mLimits[i].data());
        }
        mRadii.assign(chains.size(), kRadius);
        AnimCueProcInertia record;
        record.muiOptions = options;
        record.muiChainCount = static_cast<uint32_t>(chains.size());
        // The outer pointers are taken only after the loop, since each push_back may move the
        // vector it grows.
        record.mpBoneCounts = mCounts.data();
        record.mppBones = mBones.data();
        record.mppLimitRadii = mLimitPointers.data();
        record.mpParticleRadius = mRadii.data();
        return record;
    }

    // One chain played; its soft body.
    PSSoftBody* PlayChain(InertiaProbe& inertia, const std::vector<uint32_t>& bones, float limit = 0.0f)
    {
        // The record itself may end with this call, as its arrays are fixture members. The result
        // is null when the chain got no body, so callers assert on it first.
        const AnimCueProcInertia record = Record({bones}, limit);
        inertia.PlayProc(mHandler, &record, 1);
        return inertia.Body(0);
    }

    static constexpr float kRadius = 0.25f;

    std::unique_ptr<SBSoftBodyMgr> mSoftBodies;
    std::unique_ptr<GO3dObj> mpObject;
    std::vector<std::vector<uint32_t>> mChains;
    std::vector<uint32_t> mCounts;
    std::vector<const uint32_t*> mBones;
    std::vector<std::vector<float>> mLimits;
    std::vector<const float*> mLimitPointers;
    std::vector<float> mRadii;
};

void ExpectNear(const BUVector3& a, const BUVector3& b, const char* what)
{
    ExpectNearVector(a, b, kTolerance, what);
}

TEST_F(ANProcInertiaTest, AChainIsASoftBodyPinnedAtItsRootWithLinksInCreationOrder)
{
    InertiaProbe inertia;
    const AnimCueProcInertia record = Record({{5}, {0, 1, 2, 3}});
    inertia.PlayProc(mHandler, &record, 1);
    ASSERT_EQ(inertia.GetChainCount(), 2u);

    PSSoftBody* single = inertia.Body(0);
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(single->GetParticleCount(), 1u);
    EXPECT_EQ(single->Particle(0).inverseMass, 0.0f) << "pinned";
    EXPECT_EQ(single->GetLinkCount(), 0u);
    EXPECT_EQ(single->GetAnchorCount(), 0u) << "a single bone has no anchor";

    PSSoftBody* chain = inertia.Body(1);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->GetParticleCount(), 4u);
    // Mass 0 marks the pinned root, as the zero inverse mass of the single-bone chain does; the
    // last particle has a mass of its own.
    const float masses[] = {0.0f, 1.0f, 1.0f, ANProceduralInertia::kLastMass};
    for (unsigned int k = 0; k < 4; ++k) {
        EXPECT_EQ(chain->Particle(k).mass, masses[k]) << k;
        ExpectNear(chain->Particle(k).position, BUVector3(static_cast<float>(k), 0.0f, 0.0f), "at its bone");
    }
    // Each particle is linked to the one before it and then to the one before that: particle 2
    // adds (1, 2) and (0, 2), particle 3 adds (2, 3) and (1, 3). Four particles give 3 + 2 = 5
    // links. Other tests index links by this order.
    const uint32_t links[][2] = {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {1, 3}};
    ASSERT_EQ(chain->GetLinkCount(), 5u);
    for (unsigned int i = 0; i < 5; ++i) {
        EXPECT_EQ(chain->Link(i).particleA, links[i][0]) << i;
        EXPECT_EQ(chain->Link(i).particleB, links[i][1]) << i;
    }
    EXPECT_EQ(chain->GetAnchorCount(), 1u) << "the root particle is anchored";
    EXPECT_EQ(chain->muiIterations, 1u);
    EXPECT_EQ(chain->mfParticleRadius, kRadius);

    // The one-bone chain only copies the input.
    EXPECT_EQ(Evaluate(inertia, 0.1f), 1);
    EXPECT_TRUE(mOut->IsPresent(5));
    // The translation is relative to bone 4, so the one unit along z comes through unchanged.
    EXPECT_EQ(mOut->mpTransforms[5].mafTranslation[2], 1.0f);
}

TEST_F(ANProcInertiaTest, LinkLengthsFollowTheBonesThePoseHoldsAndKeepTheOthers)
{
    InertiaProbe inertia;
    PSSoftBody* body = PlayChain(inertia, {1, 2, 3});
    ASSERT_NE(body, nullptr);
    // Copied out before the evaluation, because the links are rewritten in place. Link 0 joins
    // bones 1 and 2, link 1 bones 2 and 3, link 2 bones 1 and 3.
    const float before[] = {body->Link(0).restLengthSq, body->Link(1).restLengthSq, body->Link(2).restLengthSq};
    // Bone 2 stretched to two units from bone 1; bone 3 missing.
    TestPose pose{kProcBones, 0};
    for (unsigned int bone : {0u, 1u})
        pose.Set(bone, mpProcSkeleton->GetNodeTransforms()[bone]);
    CMTransforms stretched = mpProcSkeleton->GetNodeTransforms()[2];
    // The links store squared lengths, so a distance of 2 has to appear as 4.
    stretched.mafTranslation[0] = 2.0f;
    pose.Set(2, stretched);
    inertia.SetWeight(1.0f);
    Evaluate(inertia, 0.1f, pose.Get());
    EXPECT_NEAR(body->Link(0).restLengthSq, 4.0f, kTolerance) << "(1, 2) from the pose";
    EXPECT_EQ(body->Link(1).restLengthSq, before[1]) << "(2, 3) kept";
    EXPECT_EQ(body->Link(2).restLengthSq, before[2]) << "(1, 3) kept";
    // Guards the first check: had the link started at 4, it would pass without the pose being
    // read.
    EXPECT_NE(before[0], 4.0f);
}

TEST_F(ANProcInertiaTest, HalfWeightMovesParticlesHalfwayAndALimitHoldsThemAtTheBindPose)
{
    struct Case {
        const char* name;
        float weight;
        float limit;
        BUVector3 expected;
    };
    const BUVector3 away(2.0f, 2.0f, 0.0f);
    // Particle 1 belongs to bone 2, which the animation holds at (2, 0, 0). From y = 2, weight 0.5
    // leaves 0.5 * 2 = 1 and weight 0.25 leaves 0.5. A limit of 0 means no limit, while one equal
    // to the particle radius allows no travel even at full weight.
    const Case cases[] = {
        {"half weight", 0.5f, 0.0f, BUVector3(2.0f, 1.0f, 0.0f)},
        {"a quarter weight: three quarters of the way", 0.25f, 0.0f, BUVector3(2.0f, 0.5f, 0.0f)},
        {"limit of the particle's radius", 1.0f, kRadius, BUVector3(2.0f, 0.0f, 0.0f)},
        {"full weight, no limit", 1.0f, 0.0f, away},
    };
    for (const Case& c : cases) {
        // A new probe for each case, so no particle state carries over; the body of the case
        // before is destroyed with its probe.
        InertiaProbe inertia;
        PSSoftBody* body = PlayChain(inertia, {1, 2, 3}, c.limit);
        ASSERT_NE(body, nullptr);
        body->Particle(1).position = away;
        // A velocity to get rid of: at partial weight the previous position must end up equal to
        // the new one, or the particle would go on moving after the pull.
        body->Particle(1).velocity = BUVector3(0.0f, 3.0f, 0.0f);
        inertia.SetWeight(c.weight);
        Evaluate(inertia, 0.1f);
        ExpectNear(body->Particle(1).position, c.expected, c.name);
        if (c.weight < 1.0f)
            ExpectNear(body->Particle(1).previous, c.expected, "no velocity left");
    }
}

TEST_F(ANProcInertiaTest, EachBoneTurnsTowardTheNextParticleAndTheLastCopiesItsParent)
{
    InertiaProbe inertia;
    PSSoftBody* body = PlayChain(inertia, {1, 2, 3});
    ASSERT_NE(body, nullptr);
    // The particle of bone 2 straight above bone 1, that of bone 3 beyond it.
    body->Particle(1).position = BUVector3(1.0f, 1.0f, 0.0f);
    // Particle 0 stays at bone 1, (1, 0, 0), so the direction to particle 1 is (0, 1, 0), which
    // bone 1's x axis has to take.
    body->Particle(2).position = BUVector3(1.0f, 2.0f, 0.0f);
    inertia.SetWeight(1.0f);
    EXPECT_EQ(Evaluate(inertia, 0.1f), 1);
    ExpectNear(OutWorld(1).GetRow(0), BUVector3(0.0f, 1.0f, 0.0f), "bone 1 points up");
    // The z axis stays put, so the bone made a plain quarter turn about z with no added twist.
    ExpectNear(OutWorld(1).GetRow(2), BUVector3(0.0f, 0.0f, 1.0f), "about z");
    const CMTransforms& last = mOut->mpTransforms[3];
    const CMTransforms& before = mOut->mpTransforms[2];
    // Bone 3 has no particle after it to aim at. Its local rotation is a copy of bone 2's, hence
    // the exact comparison.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(last.mafRotation[i], before.mafRotation[i]) << i;
    EXPECT_TRUE(mOut->IsPresent(3));
}

TEST_F(ANProcInertiaTest, ChainsThatCannotBeSimulatedAreLeftAloneAndTheRestDieWithTheProcedural)
{
    std::vector<uint32_t> tooLong(ANProceduralInertia::kMaxChainBones + 1, 1);
    // Declared outside the inner scope so that the handle can be looked up again once the
    // procedural is gone.
    SoftBodyHandle kept = kNoSoftBodyHandle;
    {
        InertiaProbe inertia;
        // An empty chain, one bone too many, a bone index past the skeleton's six, and a valid
        // chain. The valid one comes last to show that those before it do not stop the record.
        const AnimCueProcInertia record = Record({{}, tooLong, {1, 9}, {1, 2}});
        inertia.PlayProc(mHandler, &record, 1);
        ASSERT_EQ(inertia.GetChainCount(), 4u);
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_EQ(inertia.GetChain(i).mhSoftBody, kNoSoftBodyHandle) << i;
        kept = inertia.GetChain(3).mhSoftBody;
        ASSERT_NE(SBSoftBodyMgr::GetSoftBody(kept), nullptr);
        EXPECT_EQ(mSoftBodies->GetLiveCount(), 1u);
        inertia.SetWeight(1.0f);
        // The three chains without a body must not upset the evaluation, which still writes a
        // pose.
        EXPECT_EQ(Evaluate(inertia, 0.1f), 1);
    }
    EXPECT_EQ(SBSoftBodyMgr::GetSoftBody(kept), nullptr) << "destroyed with the procedural";
    EXPECT_EQ(mSoftBodies->GetLiveCount(), 0u);
}

} // namespace

} // namespace ANProcInertiaTest_cpp
