#include <vector>

#include <gtest/gtest.h>

#include "../Manager/PeripheryFixture.h"
#include "Gamelogic/BaseGameplay/FX/FXEnvForceFieldManager.h"
#include "Gamelogic/Common/Util/VFXUtilStandIn.h"

namespace FXEnvForceFieldManagerTest_cpp {

namespace {

using FF = FXEnvForceFieldManager;

constexpr uint32_t kWallAlternative = 0xE1;
constexpr uint32_t kWall = 0xE2;
constexpr uint32_t kFloor = 0xE3;

class FXEnvForceFieldManagerTest : public PeripheryFixture, public VFXUtilStandIn::Hooks {
protected:
    void SetUp() override
    {
        PeripheryFixture::SetUp();
        VFXUtilStandIn::SetHooks(this);
        mhWallAlternative = Named("wall effect 1", GAMEOBJ_EMITTER, kWallAlternative);
        mhWall = Named("wall effect", GAMEOBJ_EMITTER, kWall);
        mhFloor = Named("floor effect", GAMEOBJ_EMITTER, kFloor);
        mpManager = BuiltManager("FXEnvForceFieldManager", PeripheryArgs(32)
                                                               .U32(FF::kArgWallTemplateAlternative, kWallAlternative)
                                                               .U32(FF::kArgWallTemplate, kWall)
                                                               .F32(FF::kArgWallTime, 0.5f)
                                                               .U32(FF::kArgFloorTemplate, kFloor)
                                                               .F32(FF::kArgFloorTime, 2.0f));
    }

    void TearDown() override
    {
        VFXUtilStandIn::SetHooks(nullptr);
        PeripheryFixture::TearDown();
    }

    void SpawnObject(const VFXUtilStandIn::SpawnObjectParams& params, GameObjHandle owner) override
    {
        mSpawns.push_back(params);
        mOwners.push_back(owner);
    }

    // A hit of the kind at x; returns the effects spawned by it.
    std::vector<GameObjHandle> Hit(uint8_t kind, float x = 1.0f)
    {
        ForceFieldColInfo collision{BXVector3(x, 0.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f),
                                    kind};
        Send(mpManager, FF::kMsgCollision, &collision);
        mSpawns.clear();
        Flush();
        std::vector<GameObjHandle> effects;
        for (const VFXUtilStandIn::SpawnObjectParams& spawn : mSpawns)
            effects.push_back(spawn.mhEffect);
        return effects;
    }

    GOGameObj* mpManager = nullptr;
    GameObjHandle mhWallAlternative = kNoGameObjHandle;
    GameObjHandle mhWall = kNoGameObjHandle;
    GameObjHandle mhFloor = kNoGameObjHandle;
    std::vector<VFXUtilStandIn::SpawnObjectParams> mSpawns;
    std::vector<GameObjHandle> mOwners;
};

TEST_F(FXEnvForceFieldManagerTest, OneWallAndOneFloorEffectAtATime)
{
    EXPECT_EQ(FF::smhManagerHandle, mpManager->GetHandle());
    EXPECT_EQ(Hit(ForceFieldColInfo::kKindFloor, 4.0f), std::vector<GameObjHandle>{mhFloor});
    ASSERT_EQ(mSpawns.size(), 1u);
    EXPECT_FLOAT_EQ(mSpawns[0].mOffset.x, 4.0f);
    EXPECT_FLOAT_EQ(mSpawns[0].mUp.y, 1.0f);
    EXPECT_FLOAT_EQ(mSpawns[0].mFront.z, 1.0f);
    EXPECT_EQ(mOwners.back(), mpManager->GetHandle());

    EXPECT_TRUE(Hit(ForceFieldColInfo::kKindFloor).empty());
    EXPECT_EQ(Hit(0), std::vector<GameObjHandle>{mhWall});
    EXPECT_TRUE(Hit(ForceFieldColInfo::kKindWallAlternative).empty());
    EXPECT_EQ(As<FF>(mpManager)->GetFlags(), FF::kFlagWall | FF::kFlagFloor);

    // Each kind's timer frees only its own kind.
    FireTimer(mpManager, FF::kTimerWall);
    EXPECT_TRUE(Hit(ForceFieldColInfo::kKindFloor).empty());
    EXPECT_EQ(Hit(ForceFieldColInfo::kKindWallAlternative), std::vector<GameObjHandle>{mhWallAlternative});
    FireTimer(mpManager, FF::kTimerFloor);
    EXPECT_EQ(As<FF>(mpManager)->GetFlags(), FF::kFlagWall);
    EXPECT_EQ(Hit(ForceFieldColInfo::kKindFloor), std::vector<GameObjHandle>{mhFloor});
}

TEST_F(FXEnvForceFieldManagerTest, ANullHitIsRefusedAndTheEffectTimerFreesTheKind)
{
    Send(mpManager, FF::kMsgCollision, nullptr);
    EXPECT_EQ(As<FF>(mpManager)->GetFlags(), 0u);
    EXPECT_TRUE(mPosts.empty());

    // The engine's one-shot timers of the effects: the wall's 0.5 s, the floor's 2 s.
    Hit(0);
    Hit(ForceFieldColInfo::kKindFloor);
    std::vector<uint32_t> flags;
    for (int frame = 0; frame < 4; ++frame) {
        mpManager->UpdateTimers(0.2f);
        flags.push_back(As<FF>(mpManager)->GetFlags());
    }
    EXPECT_EQ(flags, (std::vector<uint32_t>{3, 3, 2, 2}));
    EXPECT_EQ(Hit(0), std::vector<GameObjHandle>{mhWall});
}

} // namespace

} // namespace FXEnvForceFieldManagerTest_cpp
