/*
 * Checks how the number of debris chunks is kept down. AddChunk puts a chunk into the big or small
 * ring by its radius, and a full ring evicts its oldest entry, either killing it or stripping its
 * physics and moving it to a third ring. GetChunkSlots separately limits how many chunks may be
 * made within a span of frames. Rings, indices and the frame window are statics, cleared around
 * each test by the fixture.
 */
#include "Gamelogic/BaseGameplay/Debris/DestructibleChunkManager.h"

#include <gtest/gtest.h>

#include "DebrisFixture.h"

namespace DestructibleChunkManagerTest_cpp {

namespace {

using Manager = DestructibleChunkManager;
// The comparison is order-sensitive: kMsgKill has to reach the chunk before kMsgKilled.
const std::vector<uint32_t> kKilled = {Manager::kMsgKill, Manager::kMsgKilled};

class DestructibleChunkManagerTest : public DebrisFixture {};

// Filling a ring sends nothing; one chunk more kills the first and takes place 0. The big case
// uses the limit radius itself, so a chunk exactly at the limit counts as big.
TEST_F(DestructibleChunkManagerTest, AFullRingKillsItsOldestChunk)
{
    struct Case {
        const char* what;
        float radius;
        uint32_t size;
        const GameObjHandle* ring;
    };
    const Case cases[] = {
        {"big", Manager::kfBigChunkRadius, Manager::kBigChunkCount, Manager::smhBigChunkList},
        {"small", 0.5f, Manager::kSmallChunkCount, Manager::smhSmallChunkList},
    };
    for (const Case& c : cases) {
        ResetStatics();
        mSent.clear();
        const GameObjHandle first = 0x1000;
        for (uint32_t i = 0; i < c.size; ++i)
            Manager::AddChunk(Chunk(first + i, c.radius));
        EXPECT_TRUE(mSent.empty()) << c.what;
        Manager::AddChunk(Chunk(first + c.size, c.radius));
        EXPECT_EQ(IdsTo(first), kKilled) << c.what;
        EXPECT_EQ(mSent.size(), 2u) << c.what;
        EXPECT_EQ(c.ring[0], first + c.size) << c.what;
    }
}

TEST_F(DestructibleChunkManagerTest, AChunkAlreadyKilledIsReplacedQuietly)
{
    for (uint32_t i = 0; i < Manager::kBigChunkCount; ++i)
        Manager::AddChunk(Chunk(0x1000 + i, 2.0f));
    // The oldest chunk is already gone, so its place is reused without messages. The index had
    // wrapped to 0 after the ring was filled and moves on to 1.
    mObjects[0x1000].killed = true;
    Manager::AddChunk(Chunk(0x2000, 2.0f));
    EXPECT_TRUE(mSent.empty());
    EXPECT_EQ(Manager::smhBigChunkList[0], 0x2000u);
    EXPECT_EQ(Manager::smuiBigCycleIndex, 1u);
}

TEST_F(DestructibleChunkManagerTest, WithoutKillingTheEvictedChunkLosesItsPhysics)
{
    GameObjHandle ring[2] = {kNoGameObjHandle, kNoGameObjHandle};
    uint32_t index = 0;
    Manager::AddChunkToList(0x10, false, ring, 2, index);
    Manager::AddChunkToList(0x11, false, ring, 2, index);
    // The ring of two has wrapped to index 0, so 0x12 evicts 0x10. As the kill argument is false,
    // 0x10 loses its physics and moves into the physics-free ring.
    Manager::AddChunkToList(0x12, false, ring, 2, index);
    EXPECT_EQ(IdsTo(0x10), std::vector<uint32_t>{Manager::kMsgDeactivatePhysic});
    EXPECT_EQ(Manager::smhPhysicFreeChunkList[0], 0x10u);
    EXPECT_EQ(ring[0], 0x12u);
    EXPECT_EQ(index, 1u);

    // The physics-free ring kills what it evicts.
    Manager::smuiPhysicFreeCycleIndex = 0;
    Manager::AddChunkToList(0x13, false, Manager::smhPhysicFreeChunkList, Manager::kPhysicFreeChunkCount,
                            Manager::smuiPhysicFreeCycleIndex);
    EXPECT_EQ(IdsTo(0x10),
              (std::vector<uint32_t>{Manager::kMsgDeactivatePhysic, Manager::kMsgKill, Manager::kMsgKilled}));
}

// The window opened at frame 100 covers frames up to 119. Grants of 4 and 4 leave 2, so the third
// request is cut to 2 and the next gets 0. At frame 120, 20 frames have passed and a new window
// opens with the full allowance.
TEST_F(DestructibleChunkManagerTest, TenChunksAreGrantedPerTwentyFrames)
{
    muiFrame = 100;
    EXPECT_EQ(Manager::GetChunkSlots(4), 4u);
    muiFrame = 110;
    EXPECT_EQ(Manager::GetChunkSlots(4), 4u);
    muiFrame = 119;
    EXPECT_EQ(Manager::GetChunkSlots(4), 2u);
    EXPECT_EQ(Manager::GetChunkSlots(4), 0u);
    muiFrame = 120;
    EXPECT_EQ(Manager::GetChunkSlots(4), 4u);
    EXPECT_EQ(Manager::smuiChunkAddFrame, 120u);
}

TEST_F(DestructibleChunkManagerTest, KillingAllChunksEmptiesEveryRing)
{
    Manager::AddChunk(Chunk(0x1, 2.0f));
    Manager::AddChunk(Chunk(0x2, 0.5f));
    Manager::AddChunk(Chunk(0x3, 0.5f));
    mObjects[0x3].killed = true;
    Manager::smhPhysicFreeChunkList[5] = 0x4;
    // Unlike in the small ring, a chunk marked killed still gets both messages when it sits in the
    // physics-free ring.
    mObjects[0x4].killed = true;
    Manager::KillAllChunck();
    EXPECT_EQ(IdsTo(0x1), kKilled);
    EXPECT_EQ(IdsTo(0x2), kKilled);
    EXPECT_TRUE(IdsTo(0x3).empty());
    EXPECT_EQ(IdsTo(0x4), kKilled);
    for (GameObjHandle chunk : Manager::smhBigChunkList)
        EXPECT_EQ(chunk, kNoGameObjHandle);
    for (GameObjHandle chunk : Manager::smhPhysicFreeChunkList)
        EXPECT_EQ(chunk, kNoGameObjHandle);
    EXPECT_EQ(Manager::smuiSmallCycleIndex, 0u);
}

TEST_F(DestructibleChunkManagerTest, TheLevelObjectClearsTheRingsAndKillsEveryChunkOnRespawn)
{
    // Stale entries stand in for an earlier level; constructing the manager must wipe them and
    // reset the index.
    Manager::smhBigChunkList[3] = 0x9;
    Manager::smuiBigCycleIndex = 4;
    Manager manager(nullptr);
    EXPECT_EQ(Manager::smhBigChunkList[3], kNoGameObjHandle);
    EXPECT_EQ(Manager::smuiBigCycleIndex, 0u);
    // Membership of the respawn group is set up by the constructor, so that the respawn message
    // can be addressed to this object.
    EXPECT_EQ(mObjects[mhSelf].groupMask, Manager::kGroupLevelRespawn);

    Manager::AddChunk(Chunk(0x1, 2.0f));
    EXPECT_EQ(manager.HandleMessage(Manager::kMsgLevelRespawn, nullptr), 1u);
    EXPECT_EQ(IdsTo(0x1), kKilled);
    EXPECT_EQ(Manager::smhBigChunkList[0], kNoGameObjHandle);
}

} // namespace

} // namespace DestructibleChunkManagerTest_cpp
