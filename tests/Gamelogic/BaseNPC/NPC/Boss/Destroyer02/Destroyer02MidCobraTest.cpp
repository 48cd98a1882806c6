// The second destroyer's geometry helpers: the relaxation of the cobra
// chain against bones the test moves, the cobra bone messages without a
// chain, the camera assist's thresholds and lock, the pan request's ray and
// the mash framing.
#include <gtest/gtest.h>

#include <cmath>

#include "Destroyer02Rig.h"

namespace Destroyer02MidCobraTest_cpp {

using namespace Destroyer02Rig;

constexpr uint32_t kFirstChainBone = 20;
constexpr float kSegment = 2.0f;
constexpr uint32_t kBodyPartBone = 40;

class Destroyer02MidCobraTest : public Destroyer02TestRig {
protected:
    // A chain of the boss's own bones along +y, kSegment apart.
    void BuildChain()
    {
        for (uint32_t i = 0; i < Destroyer02Tentacle::kBoneCount; ++i) {
            mBoneNames[Destroyer02Tentacle::kBoneNames[i]] = kFirstChainBone + i;
            PlaceBone(mBoss->GetHandle(), kFirstChainBone + i, BXVector3(0.0f, kSegment * i, 0.0f));
        }
        mChain.Initialize(mBoss->GetHandle());
        Boss().SetCobraChain(mChain.GetNodes(), mChain.GetNodeCount());
    }

    void MoveBone(uint32_t node, const BXVector3& offset)
    {
        const uint32_t bone = kFirstChainBone + node;
        PlaceBone(mBoss->GetHandle(), bone, BoneFrame(mBoss->GetHandle(), bone).GetTranslation() + offset);
    }

    // A weak spot whose body part's bone is at the position.
    void WeakSpotAt(const BXVector3& position)
    {
        D02::WeakSpot spot;
        spot.muiBodyPart = Boss().GetWeakSpotCount();
        ASSERT_TRUE(Boss().AddWeakSpot(spot));
        const uint32_t bone = kBodyPartBone + spot.muiBodyPart;
        ASSERT_TRUE(Boss().SetBodyPart(spot.muiBodyPart, bone, kNoGameObjHandle));
        PlaceBone(mBoss->GetHandle(), bone, position);
    }

    void ReferenceAt(const BXVector3& position) { PlaceBone(mBoss->GetHandle(), kReferenceBone, position); }

    void Cam(float dt) { Send(mBoss, D02::kMsgUpdateCobraCam, &dt); }

    Destroyer02Tentacle mChain;
};

TEST_F(Destroyer02MidCobraTest, ChainsOfFewerThanFourNodesAreLeftAlone)
{
    Make(Args());
    float dt = kStep;
    Send(mBoss, D02::kMsgUpdateCobraPose, &dt);
    Send(mBoss, D02::kMsgCobraBones, nullptr);
    Destroyer02ChainNode nodes[3];
    Boss().SetCobraChain(nodes, 3);
    Send(mBoss, D02::kMsgUpdateCobraPose, &dt);
    Boss().SetCobraChain(nodes, 1);
    Send(mBoss, D02::kMsgCobraBones, nullptr);
    EXPECT_TRUE(mBoneWrites.empty());
    Boss().SetCobraChain(nodes, 2);
    Send(mBoss, D02::kMsgCobraBones, nullptr);
    EXPECT_EQ(mBoneWrites.size(), 3u);
    EXPECT_EQ(mMultiBoneUpdates, 0);
}

// The ends are dragged sideways over a few steps: the pinned nodes stay on
// their bones, and the body keeps its segments near their built lengths.
TEST_F(Destroyer02MidCobraTest, RelaxationFollowsThePinnedEndsAndKeepsSegments)
{
    Make(Args());
    BuildChain();
    const uint32_t n = mChain.GetNodeCount();
    for (int step = 0; step < 8; ++step) {
        for (uint32_t node : {0u, 1u})
            MoveBone(node, BXVector3(0.5f, 0.0f, 0.0f));
        float dt = kStep;
        Send(mBoss, D02::kMsgUpdateCobraPose, &dt);
        EXPECT_EQ(mMultiBoneUpdates, 0);
        for (uint32_t node : {0u, 1u, n - 2, n - 1}) {
            const BXVector3 bone = BoneFrame(mBoss->GetHandle(), kFirstChainBone + node).GetTranslation();
            const BXVector3 at = mChain.GetNode(node).mPosition;
            EXPECT_EQ(at.x, bone.x);
            EXPECT_EQ(at.y, bone.y);
            EXPECT_EQ(at.z, bone.z);
        }
    }
    for (uint32_t i = 1; i + 2 < n; ++i) {
        const float length = (mChain.GetNode(i + 1).mPosition - mChain.GetNode(i).mPosition).Length();
        // The soft passes let segments stretch a little; collapsing segments
        // (rest lengths of 0) would end far below.
        EXPECT_NEAR(length, kSegment, 0.25f * kSegment) << "segment " << i;
    }
    // Unpinned bones are written with their nodes' positions; pinned ones
    // (but the second, which is only turned) are left to their animation.
    for (uint32_t i = 2; i + 2 < n; ++i) {
        const BXVector3 written = mBonePositionWrites[kFirstChainBone + i];
        EXPECT_FLOAT_EQ(written.x, mChain.GetNode(i).mPosition.x);
    }
    EXPECT_EQ(mBonePositionWrites.count(kFirstChainBone), 0u);
    EXPECT_EQ(mBonePositionWrites.count(kFirstChainBone + 1), 0u);
    EXPECT_EQ(mBonePositionWrites.count(kFirstChainBone + n - 1), 0u);
}

// Idle means both stick axes at most 0.05.
TEST_F(Destroyer02MidCobraTest, StickDeadZoneTable)
{
    Make(Args());
    ReferenceAt(BXVector3(0, 0, 1000));
    struct Case {
        float x;
        float y;
        bool idle;
    };
    for (const Case& c :
         {Case{0.05f, 0.0f, true}, Case{-0.05f, 0.05f, true}, Case{0.0501f, 0.0f, false}, Case{0.0f, -0.06f, false}}) {
        mfStickX = c.x;
        mfStickY = c.y;
        Cam(0.5f);
        Cam(0.5f);
        EXPECT_FLOAT_EQ(Boss().GetCameraIdleTime(), c.idle ? 1.0f : 0.0f) << c.x << " " << c.y;
        mfStickX = 0.1f;
        Cam(0.5f);
    }
}

// A weak spot exactly 350 away is still in reach; the reference bone must
// be nearer than 350.
TEST_F(Destroyer02MidCobraTest, AssistReachAt350)
{
    Make(Args());
    ReferenceAt(BXVector3(0, 0, 350));
    Cam(1.1f);
    EXPECT_TRUE(mPans.empty());
    EXPECT_EQ(Boss().GetBossFlags() & D02::kFlagCobraLocked, 0u);

    WeakSpotAt(BXVector3(0, 0, 350));
    Cam(0.1f);
    ASSERT_EQ(mPans.size(), 1u);
    EXPECT_FLOAT_EQ(mPans[0].z, 350.0f);
    EXPECT_EQ(Boss().GetCobraTarget(), 0u);

    ReferenceAt(BXVector3(0, 0, 349));
    mPans.clear();
    Boss().Invulnerable(true);
    Cam(0.1f);
    ASSERT_EQ(mPans.size(), 1u);
    EXPECT_FLOAT_EQ(mPans[0].z, 349.0f);
    EXPECT_EQ(Boss().GetCobraTarget(), D02::kNoIndex);
}

// Locked on the boss, idle steps keep panning to it while it stays within
// 45 degrees and 350 units; turned away, the lock goes.
TEST_F(Destroyer02MidCobraTest, LockIsKeptWhileTheTargetStaysInView)
{
    Make(Args());
    ReferenceAt(BXVector3(0, 0, 100));
    Cam(0.5f);
    EXPECT_TRUE(mPans.empty());
    Cam(0.6f);
    Cam(0.1f);
    ASSERT_EQ(mPans.size(), 2u);
    EXPECT_NE(Boss().GetBossFlags() & D02::kFlagCobraLocked, 0u);
    // 30 degrees off: too far for a new snap (20), near enough to stay locked.
    PlaceCamera(BXVector3(0, 0, 0), BXVector3(std::sin(0.5236f), 0, std::cos(0.5236f)));
    Cam(0.1f);
    EXPECT_EQ(mPans.size(), 3u);
    PlaceCamera(BXVector3(0, 0, 0), BXVector3(std::sin(0.87f), 0, std::cos(0.87f)));
    Cam(0.1f);
    EXPECT_EQ(mPans.size(), 3u);
    EXPECT_EQ(Boss().GetBossFlags() & D02::kFlagCobraLocked, 0u);
}

TEST_F(Destroyer02MidCobraTest, PanNeedsAClearRayAndAClosedSelector)
{
    Make(Args());
    PlaceCamera(BXVector3(1, 2, 3), BXVector3(0, 0, 1));
    Boss().FocusCamToPoint(BXVector3(1, 2, 13), D02::kfFocusRateNear);
    ASSERT_EQ(mRays.size(), 1u);
    EXPECT_FLOAT_EQ(mRays[0].rayVector.z, 10.0f);
    EXPECT_EQ(mRays[0].ignoredObject, mBoss->GetHandle());
    EXPECT_EQ(mPans.size(), 1u);
    mbWall = true;
    Boss().FocusCamToPoint(BXVector3(1, 2, 13), D02::kfFocusRateNear);
    EXPECT_EQ(mPans.size(), 1u);
    mbWall = false;
    PlayerData::mbIsWebRushSelectorActive = true;
    Boss().FocusCamToPoint(BXVector3(1, 2, 13), D02::kfFocusRateNear);
    EXPECT_EQ(mRays.size(), 2u);
    EXPECT_EQ(mPans.size(), 1u);
}

TEST_F(Destroyer02MidCobraTest, MashFramingAsksTheHeroAndResets)
{
    Make(Args());
    Boss().ActivateMashingFocusCam(0);
    EXPECT_TRUE(mMashFocus.empty());
    muiMashCue = 0x77;
    const BUVector3 up(0, 1, 0), at(0, 0, 1), heroPos(0, 0, 0);
    GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &at, &heroPos);
    mBoneNames[D02::kHeroStruggleBone] = 5;
    PlaceBone(mHero->GetHandle(), 5, BXVector3(0, 1, 0));
    Boss().ActivateMashingFocusCam(0);
    ASSERT_EQ(mMashFocus.size(), 1u);
    EXPECT_FLOAT_EQ(mMashFocus[0].mOffset.y, -1.0f);
    Boss().DeactivateMashingFocusCam();
    ASSERT_EQ(mMashFocus.size(), 2u);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(mMashFocus[1].mFrame.m[row][column], row == column ? 1.0f : 0.0f);
    EXPECT_EQ(mMashFocus[1].mOffset.SquaredLength(), 0.0f);
}

} // namespace Destroyer02MidCobraTest_cpp
