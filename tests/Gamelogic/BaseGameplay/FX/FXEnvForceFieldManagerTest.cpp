/*
 * Drives a force field effect manager with wall and floor hits and checks which effect template
 * each hit spawns. A hit goes in as a collision message; the copies that appear during the
 * following flush are matched to their templates and kept in mSpawns, where a test can check their
 * placement and spawner. Both wall kinds share one flag and the floor has its own, so further hits
 * on a busy group spawn nothing until that group's timer runs out.
 */
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/Util/EffectCopies.h"
#include "../Manager/PeripheryFixture.h"
#include "Gamelogic/BaseGameplay/FX/FXEnvForceFieldManager.h"
#include "Gamelogic/Common/Util/VFXUtil.h"

namespace FXEnvForceFieldManagerTest_cpp {

namespace {

using FF = FXEnvForceFieldManager;

// Three different hashes, so the template of a spawned copy tells which argument the manager used.
constexpr uint32_t kWallAlternative = 0xE1;
constexpr uint32_t kWall = 0xE2;
constexpr uint32_t kFloor = 0xE3;

class FXEnvForceFieldManagerTest : public PeripheryFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last; the effect copies are installed and
        // uninstalled inside its lifetime. The templates are registered before the manager is
        // built with the same hashes in its arguments.
        PeripheryFixture::SetUp();
        mEffectCopies.Install();
        mhWallAlternative = Template(kWallAlternative);
        mhWall = Template(kWall);
        mhFloor = Template(kFloor);
        mpManager = BuiltManager("FXEnvForceFieldManager", PeripheryArgs(32)
                                                               .U32(FF::kArgWallTemplateAlternative, kWallAlternative)
                                                               .U32(FF::kArgWallTemplate, kWall)
                                                               .F32(FF::kArgWallTime, 0.5f)
                                                               .U32(FF::kArgFloorTemplate, kFloor)
                                                               .F32(FF::kArgFloorTime, 2.0f));
    }

    void TearDown() override
    {
        mEffectCopies.Uninstall();
        PeripheryFixture::TearDown();
    }

    // An effect template found by its name hash among the emitters.
    GameObjHandle Template(uint32_t hash)
    {
        const GameObjHandle h = EffectCopies::Template(hash, GAMEOBJ_EMITTER);
        mNamed[{GAMEOBJ_EMITTER, hash}] = h;
        return h;
    }

    // A hit of the kind at x; returns the templates of the effects spawned
    // by it, and keeps the copies.
    std::vector<GameObjHandle> Hit(uint8_t kind, float x = 1.0f)
    {
        // The first test expects the second vector back as the copy's up and the third as its at.
        ForceFieldColInfo collision{BXVector3(x, 0.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f),
                                    kind};
        Send(mpManager, FF::kMsgCollision, &collision);
        const GameObjHandle templates[] = {mhWallAlternative, mhWall, mhFloor};
        // Counted after the send but before the flush, so the copies already there from earlier
        // hits are left out and only those the flush adds are reported.
        size_t before[std::size(templates)];
        for (size_t i = 0; i < std::size(templates); ++i)
            before[i] = EffectCopies::Of(templates[i]).size();
        Flush();
        mSpawns.clear();
        std::vector<GameObjHandle> effects;
        // Results come in the order of the templates array, not in spawning order. The returned
        // list and mSpawns run in parallel: entry i of one is the template of entry i of the
        // other.
        for (size_t i = 0; i < std::size(templates); ++i) {
            const std::vector<GameObjHandle> copies = EffectCopies::Of(templates[i]);
            for (size_t c = before[i]; c < copies.size(); ++c) {
                effects.push_back(templates[i]);
                mSpawns.push_back(copies[c]);
            }
        }
        return effects;
    }

    // The object a copy was told spawned it.
    GameObjHandle SpawnerOf(GameObjHandle copy) const
    {
        const auto told = PostedTo(copy, VFXUtil::kMsgSpawnedBy);
        // The last message wins if a copy was told more than once; a copy never told gives
        // kNoGameObjHandle.
        return told.empty() ? kNoGameObjHandle : Payload<VFXUtil::SpawnedBy_MsgData>(told.back()).mhSpawner;
    }

    GOGameObj* mpManager = nullptr;
    GameObjHandle mhWallAlternative = kNoGameObjHandle;
    GameObjHandle mhWall = kNoGameObjHandle;
    GameObjHandle mhFloor = kNoGameObjHandle;
    // The copies the last hit spawned.
    std::vector<GameObjHandle> mSpawns;
    EffectCopies mEffectCopies;
};

TEST_F(FXEnvForceFieldManagerTest, OneWallAndOneFloorEffectAtATime)
{
    EXPECT_EQ(FF::smhManagerHandle, mpManager->GetHandle());
    EXPECT_EQ(Hit(ForceFieldColInfo::kKindFloor, 4.0f), std::vector<GameObjHandle>{mhFloor});
    ASSERT_EQ(mSpawns.size(), 1u);
    const EffectCopies::Placement placed = EffectCopies::PlacementOf(mSpawns[0]);
    EXPECT_FLOAT_EQ(placed.mPosition.x, 4.0f);
    EXPECT_FLOAT_EQ(placed.mUp.y, 1.0f);
    EXPECT_FLOAT_EQ(placed.mAt.z, 1.0f);
    EXPECT_EQ(SpawnerOf(mSpawns[0]), mpManager->GetHandle());

    // The floor is still busy, so its second hit gives nothing. Kind 0 takes the plain wall
    // template, and the alternative wall is then refused because the wall flag is already set.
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
    // A null payload must set no flag and post nothing.
    Send(mpManager, FF::kMsgCollision, nullptr);
    EXPECT_EQ(As<FF>(mpManager)->GetFlags(), 0u);
    EXPECT_TRUE(mPosts.empty());

    // The engine's one-shot timers of the effects: the wall's 0.5 s, the floor's 2 s.
    Hit(0);
    Hit(ForceFieldColInfo::kKindFloor);
    std::vector<uint32_t> flags;
    // Four frames of 0.2 s reach 0.2, 0.4, 0.6 and 0.8 s. The wall's 0.5 s is over in the third
    // frame, so the flags drop from 3 (wall and floor) to 2 (floor alone), and the floor's 2 s is
    // still running at the end.
    for (int frame = 0; frame < 4; ++frame) {
        mpManager->UpdateTimers(0.2f);
        flags.push_back(As<FF>(mpManager)->GetFlags());
    }
    EXPECT_EQ(flags, (std::vector<uint32_t>{3, 3, 2, 2}));
    EXPECT_EQ(Hit(0), std::vector<GameObjHandle>{mhWall});
}

} // namespace

} // namespace FXEnvForceFieldManagerTest_cpp
