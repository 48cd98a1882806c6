/*
 * Checks the static list of detectable objects: its limit of eight records, how a removal closes
 * the gap, and how requests made while an object is being constructed travel as posted messages
 * instead of changing the list at once. The tests use the static functions as well as the
 * manager's messages, and Listed shows the handles in list order. The list and the manager's
 * handle are shared by all tests, so ResetStatics has to clear both.
 */
#include <vector>

#include <gtest/gtest.h>

#include "CombatManagersFixture.h"
#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"

namespace DetectionManagerTest_cpp {

namespace {

class DetectionManagerTest : public CombatManagersFixture {
protected:
    void SetUp() override
    {
        CombatManagersFixture::SetUp();
        mpDetection = Manager("DetectionManager");
    }

    void ResetStatics() override
    {
        CombatManagersFixture::ResetStatics();
        DetectionManager::smDetectableArray.Clear();
        DetectionManager::smhDetectionManager = kNoGameObjHandle;
    }

    static std::vector<GameObjHandle> Listed()
    {
        std::vector<GameObjHandle> handles;
        for (const DetectableObject& record : DetectionManager::smDetectableArray)
            handles.push_back(record.mhObject);
        return handles;
    }

    GOGameObj* mpDetection = nullptr;
};

TEST_F(DetectionManagerTest, NinthRegistrationIsDroppedAndDuplicatesAreKept)
{
    EXPECT_EQ(DetectionManager::smhDetectionManager, mpDetection->GetHandle());
    EnemyUtil::RegisterAsDetectable(Enums::DETECTABLETYPE_SYNCFIGHT, 7, 100);
    const DetectableObject& first = DetectionManager::smDetectableArray[0];
    EXPECT_EQ(first.mhObject, 100u);
    EXPECT_EQ(first.meType, Enums::DETECTABLETYPE_SYNCFIGHT);
    EXPECT_EQ(first.muiBone, 7);
    EnemyUtil::RegisterAsDetectable(Enums::DETECTABLETYPE_DEADBODY, 1, 200);
    // Handle 100 is registered again with another bone; this adds a second record and leaves the
    // first as it was.
    EnemyUtil::RegisterAsDetectable(Enums::DETECTABLETYPE_DEADBODY, 2, 100);
    // Three records are in and six more are offered: 300 to 304 fill the list to eight, and 305 is
    // dropped.
    for (GameObjHandle h = 300; h < 306; ++h)
        EnemyUtil::RegisterAsDetectable(Enums::DETECTABLETYPE_DEADBODY, 0, h);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{100, 200, 100, 300, 301, 302, 303, 304}));

    // Only the first record of the object goes; the last takes its place.
    DetectionManager::UnregisterDetectableObj(100);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{304, 200, 100, 300, 301, 302, 303}));
    // The bone shows that the whole record moved, not just its handle: 304 came with bone 0, while
    // the record that stood here had 7.
    EXPECT_EQ(DetectionManager::smDetectableArray[0].muiBone, 0);
    // A handle that is not listed removes nothing, so the count stays at 7.
    DetectionManager::UnregisterDetectableObj(999);
    EXPECT_EQ(DetectionManager::smDetectableArray.GetCount(), 7u);

    Send(mpDetection, DetectionManager::kMsgLevelRespawn, nullptr);
    EXPECT_TRUE(DetectionManager::smDetectableArray.IsEmpty());
}

TEST_F(DetectionManagerTest, RegistrationFromAnInitialisationIsPostedWithTheCallersHandle)
{
    GOGameObj* body = Object("TestLogic");
    // Runs inside the body's Constructor, where kSelf has to be turned into the body's handle.
    // Both calls end up as posts, so the list is still empty afterwards.
    TestLogic::sOnConstruct = [](TestLogic&) {
        EnemyUtil::RegisterAsDetectable(Enums::DETECTABLETYPE_DEADBODY, 3, DetectionManager::kSelf);
        DetectionManager::UnregisterDetectableObj(DetectionManager::kSelf);
    };
    Instance(body)->Constructor();
    // The hook is static; left set, it would run again for the next TestLogic constructed.
    TestLogic::sOnConstruct = nullptr;
    EXPECT_TRUE(DetectionManager::smDetectableArray.IsEmpty());
    ASSERT_EQ(mPosts.size(), 2u);
    EXPECT_EQ(mPosts[0].target, mpDetection->GetHandle());
    EXPECT_EQ(mPosts[0].id, DetectionManager::kMsgRegisterDetectable);
    EXPECT_EQ(mPosts[1].id, DetectionManager::kMsgUnregisterDetectable);

    // Drops the posted removal, so that Flush delivers the registration alone and the record can
    // be examined.
    mPosts.resize(1);
    Flush();
    ASSERT_EQ(DetectionManager::smDetectableArray.GetCount(), 1u);
    EXPECT_EQ(DetectionManager::smDetectableArray[0].mhObject, body->GetHandle());
    EXPECT_EQ(DetectionManager::smDetectableArray[0].muiBone, 3);
    GameObjHandle handle = body->GetHandle();
    Send(mpDetection, DetectionManager::kMsgUnregisterDetectable, &handle);
    EXPECT_TRUE(DetectionManager::smDetectableArray.IsEmpty());

    // Registers by message this time, to give kMsgClear a record to remove.
    DetectableObject record{body->GetHandle(), Enums::DETECTABLETYPE_1, 4};
    Send(mpDetection, DetectionManager::kMsgRegisterDetectable, &record);
    Send(mpDetection, DetectionManager::kMsgClear, nullptr);
    EXPECT_TRUE(DetectionManager::smDetectableArray.IsEmpty());

    // Terminated by hand to see the static handle go back to kNoGameObjHandle; the fixture's list
    // is emptied too, so it no longer holds a manager that has ended.
    Instance(mpDetection)->Terminate();
    mManagers.clear();
    EXPECT_EQ(DetectionManager::smhDetectionManager, kNoGameObjHandle);
}

} // namespace

} // namespace DetectionManagerTest_cpp
