// A tentacle's chain built from its thirteen bones: positions, offsets in
// the previous bone's frame, both ends pinned, and segments that keep their
// built lengths; the boss builds one chain per tentacle it names.
#include <gtest/gtest.h>

#include "Destroyer02Rig.h"

namespace Destroyer02TentacleTest_cpp {

using namespace Destroyer02Rig;

constexpr uint32_t kFirstBone = 60;

class Destroyer02TentacleTest : public Destroyer02TestRig {
protected:
    // The tentacle's bones bend: every step goes up by i + 1 units.
    void Bones(GameObjHandle tentacle)
    {
        float height = 0.0f;
        for (uint32_t i = 0; i < Destroyer02Tentacle::kBoneCount; ++i) {
            mBoneNames[Destroyer02Tentacle::kBoneNames[i]] = kFirstBone + i;
            PlaceBone(tentacle, kFirstBone + i, BXVector3(1.0f, height, 0.0f));
            height += static_cast<float>(i + 1);
        }
    }
};

TEST_F(Destroyer02TentacleTest, ChainFollowsTheBonesAndPinsItsEnds)
{
    const GameObjHandle tentacle = mTentacles[0]->GetHandle();
    const BUVector3 up(0, 1, 0), at(0, 0, 1), position(1, 0, 0);
    GLAPIGameObj::SetPos(tentacle, nullptr, &up, &at, &position);
    Bones(tentacle);
    Destroyer02Tentacle chain;
    chain.Initialize(tentacle);
    ASSERT_EQ(chain.GetNodeCount(), Destroyer02Tentacle::kBoneCount);
    EXPECT_EQ(chain.GetObject(), tentacle);
    for (uint32_t i = 0; i < chain.GetNodeCount(); ++i) {
        const Destroyer02ChainNode& node = chain.GetNode(i);
        EXPECT_EQ(node.muiBone, kFirstBone + i);
        const bool pinned = i < 2 || i + 2 >= chain.GetNodeCount();
        EXPECT_EQ(node.mbPinned != 0, pinned) << i;
        // Each bone sits straight above the previous one (the object for the
        // first).
        EXPECT_FLOAT_EQ(node.mLocalOffset.x, 0.0f);
        EXPECT_FLOAT_EQ(node.mLocalOffset.y, i == 0 ? 0.0f : static_cast<float>(i));
        if (i + 1 < chain.GetNodeCount()) {
            EXPECT_FLOAT_EQ(node.mfRestLength, static_cast<float>(i + 1)) << i;
        }
    }
    chain.Initialize(tentacle);
    EXPECT_EQ(chain.GetNodeCount(), Destroyer02Tentacle::kBoneCount);
}

TEST_F(Destroyer02TentacleTest, BossBuildsAChainPerTentacle)
{
    for (GOGameObj* tentacle : mTentacles)
        Bones(tentacle->GetHandle());
    TriggerArgs args = Args();
    args.Values(D02::kArgTentacles, {kFirstTentacleName, kFirstTentacleName + 1, 0xBAD, kFirstTentacleName + 3,
                                     kFirstTentacleName + 4, kFirstTentacleName + 2});
    Make(args);
    ASSERT_EQ(Boss().GetTentacleCount(), D02::kMaxTentacles);
    EXPECT_EQ(Boss().GetTentacle(1).GetNodeCount(), Destroyer02Tentacle::kBoneCount);
    EXPECT_EQ(Boss().GetTentacle(2).GetNodeCount(), 0u);
    EXPECT_EQ(Boss().GetTentacle(4).GetObject(), mTentacles[4]->GetHandle());
}

} // namespace Destroyer02TentacleTest_cpp
