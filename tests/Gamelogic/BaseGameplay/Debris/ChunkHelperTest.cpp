/*
 * Exercises the path from a hit to flying debris: turning a hit into an impulse, mapping material
 * bits to a physics type, and making a chunk from each usable submodel of a geometry.
 * CreateSubModelChunk first gets slots from DestructibleChunkManager, then copies a template,
 * places and activates the copy and sends it its settings and the throw. The recording engine
 * holds the objects, bones and submodels that go in and the copies, placements and messages that
 * come out. The chunk templates are statics that have to be set before chunks are made.
 */
#include "Gamelogic/BaseGameplay/Debris/ChunkHelper.h"

#include <gtest/gtest.h>

#include "DebrisFixture.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"

namespace ChunkHelperTest_cpp {

namespace {

constexpr ResourceHandle kGeometry = 0x77;
constexpr GameObjHandle kDefault = 0xD0;
constexpr GameObjHandle kPermanent = 0xE0;
// Marks a submodel without a bone, which is then placed relative to the object's own frame.
constexpr uint32_t kNoBoneName = 0xFFFFFFFFu;

class ChunkHelperTest : public DebrisFixture {
protected:
    void SetUp() override
    {
        // The base set-up clears the template handles, so they must be assigned after it.
        DebrisFixture::SetUp();
        Object& self = mObjects[mhSelf];
        self.frame.position = BUVector3(10.0f, 0.0f, 0.0f);
        self.geometry = kGeometry;
        Frame bone;
        // A quarter turn: the bone's right axis points along -z and its at axis along +x. Mixed-up
        // axes or a missed rotation therefore show in the placements.
        bone.right = BUVector3(0.0f, 0.0f, -1.0f);
        bone.at = BUVector3(1.0f, 0.0f, 0.0f);
        bone.position = BUVector3(0.0f, 5.0f, 0.0f);
        self.bones[7] = bone;
        mBoneIndices[0xB0] = 7;
        ChunkHelper::smhDefaultChunk = kDefault;
        ChunkHelper::smhPermanentChunk = kPermanent;
    }

    // Geometry and hierarchy ids are derived from the flags, which ties every recorded resource to
    // the submodel it came from. With flags 0x80008 they are 0x80A08 and 0x80B08.
    static SubModelInfo SubModel(uint32_t flags, const BUVector3& offset, uint32_t bone = kNoBoneName)
    {
        SubModelInfo info;
        info.maVectors[3] = offset;
        info.muiGeometryCRC = 0xA00 + flags;
        info.mauiWords[0] = 0xB00 + flags;
        info.mauiWords[1] = bone;
        info.muiWord = flags;
        return info;
    }
};

// Damage 10 times the scale 0.5 gives a strength of 5. A valid direction wins over the origin and
// adds an upward 5. With the origin alone, the push runs from it to the centre of mass at (10, 1,
// 0): from (10, 1, -2) that is (0, 0, 2), normalized and scaled to (0, 0, 5). An origin on the
// centre has no direction to normalize and still yields a push along +z. Without flags the result
// is zero, even though a direction is filled in.
TEST_F(ChunkHelperTest, AHitThrowsDebrisAlongItsDirectionOrAwayFromItsOrigin)
{
    struct Case {
        const char* what;
        uint32_t flags;
        BXVector3 direction;
        BXVector3 origin;
        BXVector3 impulse;
    };
    const Case cases[] = {
        {"direction", HitData::kFlagDirectionValid | HitData::kFlagOriginValid, BXVector3(0.0f, 0.0f, 1.0f),
         BXVector3(), BXVector3(0.0f, 5.0f, 5.0f)},
        {"origin", HitData::kFlagOriginValid, BXVector3(), BXVector3(10.0f, 1.0f, -2.0f), BXVector3(0.0f, 0.0f, 5.0f)},
        {"origin at the object", HitData::kFlagOriginValid, BXVector3(), BXVector3(10.0f, 1.0f, 0.0f),
         BXVector3(0.0f, 0.0f, 5.0f)},
        {"neither", 0, BXVector3(0.0f, 0.0f, 1.0f), BXVector3(), BXVector3()},
    };
    mCentreOfMass = BUVector3(0.0f, 1.0f, 0.0f);
    for (const Case& c : cases) {
        HitData hit;
        hit.damage = 10;
        hit.flags = c.flags;
        hit.direction = c.direction;
        hit.origin = c.origin;
        const BXVector3 impulse = ChunkHelper::CalculateHit(&hit, 0.5f);
        EXPECT_FLOAT_EQ(impulse.x, c.impulse.x) << c.what;
        EXPECT_FLOAT_EQ(impulse.y, c.impulse.y) << c.what;
        EXPECT_FLOAT_EQ(impulse.z, c.impulse.z) << c.what;
    }
}

// Bits 16 to 21 each select a type. When two are set the lower one decides, as bits 17 and 20 give
// 1, and with none of them, or just bit 22, the type falls back to 1.
TEST_F(ChunkHelperTest, MaterialKindBitsGiveThePhysicsType)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 1},        {1u << 16, 2}, {1u << 17, 1}, {1u << 18, 0},
        {1u << 19, 3}, {1u << 20, 4}, {1u << 21, 5}, {(1u << 17) | (1u << 20), 1},
        {1u << 22, 1},
    };
    for (const auto& [flags, kind] : cases)
        EXPECT_EQ(ChunkHelper::MaterialKind(flags), kind) << std::hex << flags;
}

TEST_F(ChunkHelperTest, EachSubModelBecomesAPlacedThrownChunk)
{
    mSubModels[kGeometry] = {
        SubModel((1u << 19) | ChunkHelper::kSubModelPassedOn, BUVector3(1.0f, 2.0f, 3.0f)),
        SubModel(ChunkHelper::kSubModelSkip, BUVector3()),
        SubModel(ChunkHelper::kSubModelPermanent, BUVector3(1.0f, 0.0f, 0.0f), 0xB0),
    };
    BXVector3 impulse(0.0f, 1.0f, 2.0f);
    unsigned count = 0;
    EXPECT_TRUE(ChunkHelper::CreateSubModelChunk(&impulse, 3.0f, &count, nullptr, true, nullptr, kNoResourceHandle));
    EXPECT_EQ(count, 2u);
    // Slots are taken for all three submodels, including the skipped one, so the window count is 3
    // while the caller is told 2.
    EXPECT_EQ(DestructibleChunkManager::smuiRenderedChunkCount, 3u);

    ASSERT_EQ(mCopies.size(), 2u);
    const GameObjHandle first = mCopies[0].copy;
    const GameObjHandle second = mCopies[1].copy;
    // The permanent flag selects the other template; no template name was given that would
    // override the choice.
    EXPECT_EQ(mCopies[0].chunkTemplate, kDefault);
    EXPECT_EQ(mCopies[0].hierarchy, ResourceOf(CM_RESOURCE_HIERARCHY, 0xB00 + ((1u << 19) | 0x8)));
    EXPECT_EQ(mCopies[1].chunkTemplate, kPermanent);
    EXPECT_EQ(mGeometrySets[first], ResourceOf(CM_RESOURCE_GEOMETRY, 0xA00 + ((1u << 19) | 0x8)));
    EXPECT_EQ(mActivations, (std::vector<std::pair<GameObjHandle, unsigned int>>{{first, 0}, {second, 0}}));
    EXPECT_TRUE(mLightGrid[first]);
    // Only the chunk that is not permanent is handed to the chunk manager.
    EXPECT_EQ(DestructibleChunkManager::smhSmallChunkList[0], first);
    EXPECT_EQ(DestructibleChunkManager::smhSmallChunkList[1], kNoGameObjHandle);

    ASSERT_EQ(mPlacements.size(), 2u);
    // The object's position (10, 0, 0) plus the offset (1, 2, 3).
    EXPECT_EQ(mPlacements[0].position.x, 11.0f);
    EXPECT_EQ(mPlacements[0].position.y, 2.0f);
    EXPECT_EQ(mPlacements[0].position.z, 3.0f);
    // The offset of 1 along the bone's right axis (0, 0, -1), added to the bone position (0, 5,
    // 0), gives y = 5 and z = -1.
    EXPECT_EQ(mPlacements[1].position.y, 5.0f);
    EXPECT_EQ(mPlacements[1].position.z, -1.0f);
    EXPECT_EQ(mPlacements[1].at.x, 1.0f);

    const std::vector<Sent> toFirst = SentTo(first);
    ASSERT_EQ(toFirst.size(), 4u);
    EXPECT_EQ(toFirst[0].id, ChunkHelper::kMsgChunkPhysicType);
    EXPECT_EQ(toFirst[0].payload.size(), sizeof(uint32_t));
    // Bit 19 of the submodel's flags maps to type 3.
    EXPECT_EQ(As<uint32_t>(toFirst[0]), 3u);
    EXPECT_EQ(toFirst[1].id, ChunkHelper::kMsgChunkFlagA);
    EXPECT_EQ(toFirst[1].payload, std::vector<uint8_t>{1});
    EXPECT_EQ(toFirst[2].id, ChunkHelper::kMsgChunkFlagB);
    EXPECT_EQ(toFirst[2].payload, std::vector<uint8_t>{1});
    EXPECT_EQ(toFirst[3].id, ChunkHelper::kMsgChunkThrow);
    // The throw comes last and is posted for a later flush phase, so the chunk has its physics
    // type and flags by the time it is thrown.
    EXPECT_TRUE(toFirst[3].posted);
    EXPECT_EQ(toFirst[3].phase, ENGINE_STATE_FLUSH_PHASE_2);
    const auto thrown = As<ChunkHelper::Throw_MsgData>(toFirst[3]);
    EXPECT_EQ(thrown.mfForce, 3.0f);
    EXPECT_EQ(thrown.mvImpulse.z, 2.0f);

    const std::vector<Sent> toSecond = SentTo(second);
    ASSERT_EQ(toSecond.size(), 4u);
    // The second submodel has no material bit set, so it gets the default type.
    EXPECT_EQ(As<uint32_t>(toSecond[0]), ChunkHelper::kDefaultMaterialKind);
    EXPECT_EQ(toSecond[1].payload, std::vector<uint8_t>{0});
}

TEST_F(ChunkHelperTest, OnlyTheGrantedSubModelsAreVisited)
{
    mSubModels[kGeometry] = {SubModel(0, BUVector3()), SubModel(ChunkHelper::kSubModelSkip, BUVector3()),
                             SubModel(0, BUVector3())};
    // Two slots remain for three submodels. The first becomes a chunk, the second uses up its slot
    // although it is skipped, and the third is not reached, so the count is 1.
    DestructibleChunkManager::smuiRenderedChunkCount = DestructibleChunkManager::kChunksPerWindow - 2;
    // Starts at a wrong value to show that the call overwrites the count rather than adding to it.
    unsigned count = 9;
    EXPECT_TRUE(ChunkHelper::CreateSubModelChunk(nullptr, 1.0f, &count, nullptr, false, nullptr, kNoResourceHandle));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(mCopies.size(), 1u);
    // Without an impulse the chunk is thrown with none.
    const std::vector<Sent> sent = SentTo(mCopies[0].copy);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(As<ChunkHelper::Throw_MsgData>(sent.back()).mvImpulse.SquaredLength(), 0.0f);

    // The window is now used up: no slot is granted, the call reports false and the count is set
    // to 0.
    EXPECT_FALSE(ChunkHelper::CreateSubModelChunk(nullptr, 1.0f, &count, nullptr, false, nullptr, kNoResourceHandle));
    EXPECT_EQ(count, 0u);
}

// An empty submodel list must leave the shared window untouched, or such calls would use up slots
// other debris needs.
TEST_F(ChunkHelperTest, AGeometryWithoutSubModelsTakesNoSlot)
{
    unsigned count = 9;
    EXPECT_FALSE(ChunkHelper::CreateSubModelChunk(nullptr, 1.0f, &count, nullptr, false, nullptr, kNoResourceHandle));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(DestructibleChunkManager::smuiRenderedChunkCount, 0u);
}

TEST_F(ChunkHelperTest, ANamedTemplateAndAnotherObjectsGeometryMayBeGiven)
{
    constexpr ResourceHandle kOther = 0x88;
    const GameObjHandle source = 0x300;
    mObjects[source].frame.position = BUVector3(0.0f, 0.0f, 4.0f);
    mSubModels[kOther] = {SubModel(0, BUVector3()), SubModel(ChunkHelper::kSubModelPermanent, BUVector3())};
    mNamed[0xF00] = 0xF0;
    GameObjHandle from = source;
    unsigned named = 0xF00;
    // A template found by name is used for both submodels, even the permanent one. The count
    // pointer may be null.
    EXPECT_TRUE(ChunkHelper::CreateSubModelChunk(nullptr, 1.0f, nullptr, &named, false, &from, kOther));
    unsigned unknown = 0xF01;
    // A name that finds no object falls back to the choice by flag, default for the first submodel
    // and permanent for the second.
    EXPECT_TRUE(ChunkHelper::CreateSubModelChunk(nullptr, 1.0f, nullptr, &unknown, false, &from, kOther));
    ASSERT_EQ(mCopies.size(), 4u);
    EXPECT_EQ(mCopies[0].chunkTemplate, 0xF0u);
    EXPECT_EQ(mCopies[1].chunkTemplate, 0xF0u);
    EXPECT_EQ(mCopies[2].chunkTemplate, kDefault);
    EXPECT_EQ(mCopies[3].chunkTemplate, kPermanent);
    // The chunks start from the given object at z = 4, not from the calling object, which sits at
    // z = 0.
    EXPECT_EQ(mPlacements[0].position.z, 4.0f);
}

TEST_F(ChunkHelperTest, TheLevelObjectFindsTheTemplatesAndKillsItself)
{
    // Clears the handles set by the fixture, so the values checked below can only come from Init.
    ResetStatics();
    mNamed[ChunkHelper::kDefaultChunkName] = 0x61;
    mNamed[ChunkHelper::kPermanentChunkName] = 0x62;
    ChunkHelper helper(nullptr);
    helper.Init();
    EXPECT_EQ(ChunkHelper::smhDefaultChunk, 0x61u);
    EXPECT_EQ(ChunkHelper::smhPermanentChunk, 0x62u);
    // The found templates live in statics, so the object has nothing left to do after Init and
    // kills itself.
    EXPECT_EQ(mKills, std::vector<GameObjHandle>{mhSelf});
}

} // namespace

} // namespace ChunkHelperTest_cpp
