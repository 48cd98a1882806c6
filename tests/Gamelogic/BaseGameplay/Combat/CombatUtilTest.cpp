/*
 * Checks the clearance cast and the placing of an object on its bone against a recorder that
 * stands in for the engine. The fixture sets up a source and a target 10 ahead, a test chooses
 * what the ray meets, and CombatUtil's calls are then read back from mRays, mPlacements and
 * mBoneSets. The hero's place comes from the static player data, which the fixture saves and
 * restores.
 */
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"

#include <gtest/gtest.h>

#include "../Physics/EngineApiRecorder.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace CombatUtilTest_cpp {

namespace {

constexpr GameObjHandle kFrom = 0x10;
constexpr GameObjHandle kTarget = 0x20;
constexpr unsigned kNoBone = CombatUtil::kNoBone;

class CombatUtilTest : public EngineApiRecorder {
protected:
    void SetUp() override
    {
        EngineApiRecorder::SetUp();
        // These statics are shared by the whole program, so they are saved before a test changes
        // them and put back in TearDown.
        mSavedPlayer = PlayerData::smPlayerInfo;
        mSavedHeroPos = PlayerData::smHeroPos;
        // A 3D object whose sphere is centred 1 above the ground, and a
        // plain object 10 ahead.
        mObjects[kFrom].type = GAMEOBJ_3DOBJ;
        mObjects[kFrom].centre = BUVector3(0.0f, 1.0f, 0.0f);
        mObjects[kTarget].frame.position = BUVector3(0.0f, 0.0f, 10.0f);
        // Objects of the same group count as parts of the target. The cast test gives its part
        // group 5 too and the stranger 6.
        mObjects[kTarget].groupId = 5;
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo = mSavedPlayer;
        PlayerData::smHeroPos = mSavedHeroPos;
        EngineApiRecorder::TearDown();
    }

    // Keeps the masks and flags the same for all the tests: 0x30 and 0x44 are the values looked
    // for in the recorded cast.
    bool Check(float radius, BXVector3* offset = nullptr, GameObjHandle target = kTarget, unsigned fromBone = kNoBone)
    {
        return CombatUtil::CheckClearanceToTarget(kFrom, target, fromBone, kNoBone, radius, offset, 0x30, 0x44, true,
                                                  false);
    }

    PlayerDataInfo mSavedPlayer;
    BXMatrix4 mSavedHeroPos;
};

TEST_F(CombatUtilTest, MissingObjectsAreNeverClear)
{
    EXPECT_FALSE(CombatUtil::CheckClearanceToTarget(kNoGameObjHandle, kTarget, kNoBone, kNoBone, 1.0f, nullptr, 0, 0,
                                                    false, false));
    EXPECT_FALSE(CombatUtil::CheckClearanceToTarget(kFrom, kNoGameObjHandle, kNoBone, kNoBone, 1.0f, nullptr, 0, 0,
                                                    false, false));
    // The missing handle is turned down before any ray is cast.
    EXPECT_TRUE(mRays.empty());
}

TEST_F(CombatUtilTest, ATargetWithinTheRadiusIsClearWithoutACast)
{
    mObjects[kTarget].frame.position = BUVector3(0.0f, 0.0f, 1.5f);
    // The limit is inclusive: a target exactly 1.5 away is within a radius of 1.5.
    EXPECT_TRUE(Check(1.5f));
    EXPECT_TRUE(Check(2.0f));
    EXPECT_TRUE(mRays.empty());
}

TEST_F(CombatUtilTest, TheCastStopsAtTheRadiusAndIgnoresTheTargetsOwnParts)
{
    struct Case {
        const char* what;
        unsigned int result;
        GameObjHandle hit;
        bool clear;
    };
    const GameObjHandle part = 0x21;
    const GameObjHandle stranger = 0x30;
    mObjects[part].groupId = 5;
    mObjects[stranger].groupId = 6;
    const Case cases[] = {
        {"nothing met", PSRayIntersectionOut::kResultNone, kNoGameObjHandle, true},
        {"the world", PSRayIntersectionOut::kResultEnvironment, kNoGameObjHandle, false},
        {"the target", PSRayIntersectionOut::kResultObject, kTarget, true},
        {"a part of the target", PSRayIntersectionOut::kResultObject, part, true},
        {"another object", PSRayIntersectionOut::kResultObject, stranger, false},
    };
    for (const Case& c : cases) {
        // Sets what the recorder will report for the next ray, so it has to come before Check.
        muiRayResult = c.result;
        mhRayObject = c.hit;
        EXPECT_EQ(Check(1.0f), c.clear) << c.what;
    }
    // One ray per case, all cast with the same arguments, so looking at the first is enough.
    ASSERT_EQ(mRays.size(), 5u);
    const PSRayIntersectionIn& cast = mRays[0];
    EXPECT_EQ(cast.start.y, 1.0f);
    EXPECT_EQ(cast.start.z, 0.0f);
    // The target is 10 ahead and the ray stops one radius short: 10 - 1 = 9. Its height stays
    // level because both ends are 1 above the ground.
    EXPECT_FLOAT_EQ(cast.rayVector.z, 9.0f);
    EXPECT_EQ(cast.rayVector.y, 0.0f);
    EXPECT_EQ(cast.radius, 1.0f);
    EXPECT_EQ(cast.environmentMask, 1u);
    EXPECT_EQ(cast.ignoredObject, kFrom);
    // The 0x30 passed in plus one bit that CombatUtil adds itself.
    EXPECT_EQ(cast.objectMask, 0x1000030u);
    EXPECT_EQ(cast.objectDisableMask, 0x44u);
    EXPECT_EQ(cast.objectExclusionMask, 0u);
    EXPECT_EQ(cast.environmentExclusionMask, 128u);
}

TEST_F(CombatUtilTest, TheHeroIsAimedAtThroughThePlayerData)
{
    const GameObjHandle hero = 0x40;
    // The hero gets no position among the recorder's objects, so the 20 expected below can come
    // only from the player data.
    PlayerData::smPlayerInfo.mhHero = hero;
    PlayerData::smHeroPos.SetTranslation(BXVector3(0.0f, 0.0f, 20.0f));
    Frame bone;
    bone.position = BUVector3(0.0f, 2.0f, 0.0f);
    mObjects[kFrom].bones[3] = bone;
    BXVector3 offset(0.0f, 1.0f, 0.0f);
    // A radius of 0 shortens nothing, so the ray keeps its full length of 20. In height, 0 + 1 + 1
    // for the hero less 2 for the bone gives 0.
    EXPECT_TRUE(Check(0.0f, &offset, hero, 3));
    ASSERT_EQ(mRays.size(), 1u);
    // From the bone (not raised) to the hero raised by 1, plus the offset.
    EXPECT_EQ(mRays[0].start.y, 2.0f);
    EXPECT_FLOAT_EQ(mRays[0].rayVector.y, 0.0f);
    EXPECT_FLOAT_EQ(mRays[0].rayVector.z, 20.0f);
}

TEST_F(CombatUtilTest, TheObjectJoinsItsBoneAndTheBoneStays)
{
    Frame bone;
    bone.up = BUVector3(0.0f, 0.0f, 1.0f);
    bone.at = BUVector3(0.0f, -1.0f, 0.0f);
    bone.position = BUVector3(3.0f, 4.0f, 5.0f);
    // The axes are turned and all three coordinates differ, so a mixed-up axis or component would
    // show in the checks.
    mObjects[mhSelf].bones[4] = bone;
    CombatUtil::SetObjectToMasterBasePosition(4);
    ASSERT_EQ(mPlacements.size(), 1u);
    EXPECT_TRUE(mPlacements[0].safe);
    EXPECT_EQ(mPlacements[0].up.z, 1.0f);
    EXPECT_EQ(mPlacements[0].at.y, -1.0f);
    EXPECT_EQ(mPlacements[0].position.x, 3.0f);
    // The bone is written back with its old world frame, because moving the object would otherwise
    // carry the bone along.
    ASSERT_EQ(mBoneSets.size(), 1u);
    EXPECT_EQ(mBoneSets[0].object, kSelf);
    EXPECT_EQ(mBoneSets[0].position.z, 5.0f);
    EXPECT_EQ(mBoneSets[0].up.z, 1.0f);
}

} // namespace

} // namespace CombatUtilTest_cpp
