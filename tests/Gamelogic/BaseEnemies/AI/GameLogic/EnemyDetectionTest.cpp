// The enemy's sight: a scripted hero walks through a room with one enemy,
// and each sight check, ray answer, wake-up throw and seen bit is followed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReactionRig.h"

namespace EnemyDetectionTest_cpp {

namespace {

class EnemyDetectionTest : public ReactionRig {
protected:
    static constexpr float kStep = 0.05f;

    GOGameObj* Room(const VisionSpec& vision)
    {
        AddResource(kVisionName, {VisionBlock(vision)});
        AddVisionList({kVisionName});
        AddEnemyPackage();
        GOGameObj* object = Ready();
        AsEnemy(object, [](FixtureEnemy& e) {
            e.mDetection.muiVisionBone = kEyeBone;
            e.mDetection.SetVisionParamsFromOwner();
            e.mDetection.SetCurrentVisionState(Enums::VISIONSTATE_PATROL);
            e.mDetection.mfCheckTimer = 0.0f;
        });
        return object;
    }

    // The hero at the point, the enemy's distance to him kept in its bank.
    void PlaceHero(GOGameObj* object, const BUVector3& point)
    {
        mvHeroPoint = point;
        GLAPIGameObj::SetPos(PlayerData::smPlayerInfo.mhHero, nullptr, nullptr, nullptr, &point);
        const BUVector3 d(point.x - mvEye.x, point.y - mvEye.y, point.z - mvEye.z);
        Enemy(object)->mEnemyBank.mfDistanceToHeroSq = d.x * d.x + d.y * d.y + d.z * d.z;
    }

    // Frames of the detection with the rays answered after each; the seen
    // mask after every frame.
    std::string Frames(GOGameObj* object, int count, bool wall)
    {
        std::string masks;
        for (int i = 0; i < count; ++i) {
            ++muiFrame;
            AsEnemy(object, [](FixtureEnemy& e) { e.mDetection.UpdateActive(kStep); });
            AnswerRays(object, wall);
            masks += std::to_string(Enemy(object)->mDetection.muiSeenMask);
        }
        return masks;
    }
};

TEST_F(EnemyDetectionTest, AScriptedHeroPathThroughTheRoom)
{
    GOGameObj* object = Room({});
    FixtureEnemy& enemy = *Enemy(object);
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    enemy.mAIBank.mhTarget = hero;

    // Far away: nothing is seen and no ray is asked for.
    PlaceHero(object, {0.0f, 0.0f, 30.0f});
    EXPECT_EQ(Frames(object, 4, false), "0000");
    EXPECT_EQ(TakeEventPosts(BaseEnemy::EVENT_WAKE_UP).first, 0u);

    // In front: seen on the first check frame after the ray comes back clear,
    // the wake-up thrown once and its delay set by the distance (6 of 10 m).
    PlaceHero(object, {0.0f, 0.0f, 6.0f});
    EXPECT_EQ(Frames(object, 4, false), "1111");
    EXPECT_EQ(TakeEventPosts(BaseEnemy::EVENT_WAKE_UP).first, 1u);
    EXPECT_FLOAT_EQ(enemy.mWakeUp.mfWakeUpDelay, 0.5f + 1.5f * 0.6f);
    EXPECT_EQ(ListsFired(), std::vector<uint32_t>{});

    // Behind, inside the close range, walking: still seen, without new rays.
    PlaceHero(object, {0.0f, 0.0f, -1.5f});
    Frames(object, 4, false);
    EXPECT_EQ(enemy.mDetection.muiSeenMask, 1u);

    // Gone far, then back behind within the close range walking: not seen.
    PlaceHero(object, {0.0f, 0.0f, 30.0f});
    EXPECT_EQ(Frames(object, 2, false), "00");
    PlaceHero(object, {0.0f, 0.0f, -1.5f});
    EXPECT_EQ(Frames(object, 4, false), "0000");
    EXPECT_TRUE(mRays.empty());

    // Running there while targeted: seen after the ray, and the still
    // unaware enemy is woken again.
    PlayerData::muiAnimState = 3;
    EXPECT_EQ(Frames(object, 4, false), "1111");
    EXPECT_EQ(TakeEventPosts(BaseEnemy::EVENT_WAKE_UP).first, 1u);
    PlayerData::muiAnimState = 0;

    // Behind a wall in front: the ray is blocked and the bit goes.
    PlaceHero(object, {0.0f, 0.0f, 6.0f});
    EXPECT_EQ(Frames(object, 4, true), "0000");
    EXPECT_EQ(TakeEventPosts(BaseEnemy::EVENT_WAKE_UP).first, 0u);

    // An aware enemy sets its bit but throws nothing.
    enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAwareOfHero;
    EXPECT_EQ(Frames(object, 2, false), "11");
    EXPECT_EQ(TakeEventPosts(BaseEnemy::EVENT_WAKE_UP).first, 0u);
}

TEST_F(EnemyDetectionTest, TwoVisionsThrowTheWakeUpOnce)
{
    AddResource(kVisionName + 1, {VisionBlock({})});
    GOGameObj* object = nullptr;
    {
        AddResource(kVisionName, {VisionBlock({})});
        AddVisionList({kVisionName, 0xFFFFFFFFu, kVisionName + 1});
        AddEnemyPackage();
        object = Ready();
    }
    AsEnemy(object, [](FixtureEnemy& e) {
        e.mDetection.muiVisionBone = kEyeBone;
        e.mDetection.SetVisionParamsFromOwner();
        e.mDetection.SetCurrentVisionState(Enums::VISIONSTATE_PATROL);
        e.mDetection.mfCheckTimer = 0.0f;
    });
    EXPECT_EQ(Enemy(object)->mDetection.mVisions.GetCount(), 2u);
    PlaceHero(object, {0.0f, 0.0f, 6.0f});
    EXPECT_EQ(Frames(object, 2, false), "33");
    EXPECT_EQ(TakeEventPosts(BaseEnemy::EVENT_WAKE_UP).first, 1u);

    // Vision state 8 switches every vision off and clears their bits.
    AsEnemy(object, [](FixtureEnemy& e) { e.mDetection.SetCurrentVisionState(Enums::VISIONSTATE_OFF); });
    EXPECT_EQ(Enemy(object)->mDetection.muiSeenMask, 0u);
    EXPECT_EQ(Frames(object, 2, false), "00");
    EXPECT_TRUE(mRays.empty());
}

TEST_F(EnemyDetectionTest, AFightingEnemySeenThroughARayCountsAsTheHero)
{
    GOGameObj* object = Room({});
    GOGameObj* fighter = Built("fighter");
    const BUVector3 inFront(0.0f, 0.0f, 5.0f);
    GLAPIGameObj::SetPos(fighter->GetHandle(), nullptr, nullptr, nullptr, &inFront);
    PlaceHero(object, {0.0f, 0.0f, 30.0f});
    DetectionManager::smDetectableArray.PushBack({fighter->GetHandle(), Enums::DETECTABLETYPE_SYNCFIGHT, 255});
    Frames(object, 1, false);
    EXPECT_EQ(TakeEventPosts(BaseEnemy::EVENT_WAKE_UP).first, 1u);
    EXPECT_EQ(Enemy(object)->mDetection.muiSeenMask, 1u);
}

TEST_F(EnemyDetectionTest, WithoutRaysObjectsAreReportedAtOnceOrRemoved)
{
    VisionSpec noRay;
    noRay.noRay = 1;
    noRay.targetKind = 2;
    GOGameObj* object = Room(noRay);
    GOGameObj* body = Built("body");
    GOGameObj* fighter = Built("fighter");
    const BUVector3 inFront(0.0f, 0.0f, 5.0f);
    GLAPIGameObj::SetPos(body->GetHandle(), nullptr, nullptr, nullptr, &inFront);
    GLAPIGameObj::SetPos(fighter->GetHandle(), nullptr, nullptr, nullptr, &inFront);
    PlaceHero(object, {0.0f, 0.0f, 6.0f});
    DetectionManager::smDetectableArray.PushBack({body->GetHandle(), Enums::DETECTABLETYPE_DEADBODY, 255});
    DetectionManager::smDetectableArray.PushBack({fighter->GetHandle(), Enums::DETECTABLETYPE_SYNCFIGHT, 255});
    // A vision for objects only: the hero is not looked for.
    EXPECT_EQ(Frames(object, 1, false), "0");
    EXPECT_TRUE(mRays.empty());
    std::vector<GameObjHandle> reported;
    for (uint32_t phase = ENGINE_STATE_FLUSH_PHASE_0; phase <= ENGINE_STATE_FLUSH_PHASE_2; ++phase)
        for (GLPostedMessage* it = mLogicMgr->GetPhaseList(phase).GetHead(); it != nullptr; it = it->mpNext)
            if (it->muiId == EnemyDetection::kMsgObjectDetected)
                reported.push_back(*static_cast<const GameObjHandle*>(it->mpPayload));
    EXPECT_EQ(reported, (std::vector<GameObjHandle>{body->GetHandle(), fighter->GetHandle()}));
    FlushAll();

    // A removing vision takes what it sees off the list and reports nothing.
    VisionSpec removing = noRay;
    removing.targetKind = 1;
    AddResource(kVisionName, {VisionBlock(removing)});
    AsEnemy(object, [](FixtureEnemy& e) { e.mDetection.RedoVisionInitialization(); });
    Frames(object, 2, false);
    EXPECT_EQ(DetectionManager::smDetectableArray.GetCount(), 0u);
    FlushAll();
}

// A vision whose build stops is not recorded; one built keeps its cones
// until the visions are killed.
TEST_F(EnemyDetectionTest, ConeObjectsLiveAndDieWithTheirVision)
{
    GOGameObj* cone = Built("cone");
    constexpr uint32_t kConeName = 0xC0E;
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kConeName, cone->GetHandle());
    VisionSpec cones;
    cones.objects = {kConeName, kConeName};
    AddResource(kVisionName, {VisionBlock(cones)});
    AddVisionList({kVisionName});
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [](FixtureEnemy& e) {
        e.mDetection.muiVisionBone = EnemyDetection::kNoBone;
        e.mDetection.SetVisionParamsFromOwner();
        EXPECT_EQ(e.mDetection.mVisions.GetCount(), 0u);

        e.mDetection.muiVisionBone = kEyeBone;
        e.mDetection.SetVisionParamsFromOwner();
        ASSERT_EQ(e.mDetection.mVisions.GetCount(), 1u);
        const auto objects = e.mDetection.mVisions[0].mObjects;
        for (GameObjHandle copy : objects)
            EXPECT_FALSE(GLAPIGameObj::IsKilled(copy, nullptr));
        e.mDetection.KillAllVisions();
        EXPECT_EQ(e.mDetection.mVisions.GetCount(), 0u);
        for (GameObjHandle copy : objects)
            EXPECT_TRUE(GLAPIGameObj::IsKilled(copy, nullptr));
    });
    FlushAll();
}

TEST_F(EnemyDetectionTest, TheAimPointSnapsWhenNearAndBlendsWhenFar)
{
    GOGameObj* object = Room({});
    AsEnemy(object, [](FixtureEnemy& e) {
        float first[3] = {1.0f, 0.0f, 0.0f};
        e.mDetection.HandleMessage(EnemyDetection::kMsgAimPoint, first);
        EXPECT_FLOAT_EQ(e.mDetection.mvAimPoint.x, 1.0f);
        float near[3] = {1.01f, 0.0f, 0.0f};
        e.mDetection.HandleMessage(EnemyDetection::kMsgAimPoint, near);
        EXPECT_FLOAT_EQ(e.mDetection.mvAimPoint.x, 1.01f);
        float far[3] = {3.01f, 0.0f, 0.0f};
        e.mDetection.HandleMessage(EnemyDetection::kMsgAimPoint, far);
        EXPECT_FLOAT_EQ(e.mDetection.mvAimPoint.x, 1.01f);
        e.mDetection.UpdateActive(0.0625f);
        EXPECT_FLOAT_EQ(e.mDetection.mvAimPoint.x, 2.01f);
        e.mDetection.HandleMessage(EnemyDetection::kMsgAimPoint, nullptr);
        EXPECT_FALSE(e.mDetection.IsAimPointSet());
    });
    FlushAll();
}

} // namespace

} // namespace EnemyDetectionTest_cpp
