/*
 * Drives a manager of combat props through its messages and checks its list and what it tells its
 * listener. SetUp registers the listener once, so a test only adds, removes or copies props. The
 * list is read back through the manager's own accessors, while notices to the listener are read
 * from the recorder.
 */
#include "Gamelogic/BaseGameplay/Combat/InteractiveWRCombatObjectManager.h"

#include <gtest/gtest.h>

#include "../Physics/EngineApiRecorder.h"

namespace InteractiveWRCombatObjectManagerTest_cpp {

namespace {

using Manager = InteractiveWRCombatObjectManager;
constexpr GameObjHandle kListener = 0x70;

class InteractiveWRCombatObjectManagerTest : public EngineApiRecorder {
protected:
    void SetUp() override
    {
        EngineApiRecorder::SetUp();
        mPayloadSizes[Manager::kMsgPropRemoved] = sizeof(WebRushCombatPropsData);
        mpManager = std::make_unique<Manager>(nullptr);
        mpManager->Init();
        GameObjHandle listener = kListener;
        mpManager->HandleMessage(Manager::kMsgSetListener, &listener);
    }

    void TearDown() override
    {
        mpManager.reset();
        // The static handle outlives the manager, so it is cleared by hand to keep the next test
        // from seeing this one's.
        Manager::smhInteractiveWRCombatObjectManager = kNoGameObjHandle;
        EngineApiRecorder::TearDown();
    }

    void Add(GameObjHandle prop, uint32_t value)
    {
        WebRushCombatPropsData data{prop, value};
        mpManager->HandleMessage(Manager::kMsgAddProp, &data);
    }

    void Remove(GameObjHandle prop, uint32_t value)
    {
        WebRushCombatPropsData data{prop, value};
        mpManager->HandleMessage(Manager::kMsgRemoveProp, &data);
    }

    std::vector<GameObjHandle> Listed() const
    {
        std::vector<GameObjHandle> props;
        for (unsigned int i = 0; i < mpManager->GetPropCount(); ++i)
            props.push_back(mpManager->GetProp(i).mhProp);
        return props;
    }

    std::unique_ptr<Manager> mpManager;
};

TEST_F(InteractiveWRCombatObjectManagerTest, PropsAreListedOnceUpToSixteen)
{
    EXPECT_EQ(Manager::smhInteractiveWRCombatObjectManager, mhSelf);
    EXPECT_EQ(mpManager->GetListener(), kListener);
    Add(0x1, 10);
    // The second add of a listed prop is ignored as a whole: the value stays 10 and is not updated
    // to 11.
    Add(0x1, 11);
    EXPECT_EQ(Listed(), std::vector<GameObjHandle>{0x1});
    EXPECT_EQ(mpManager->GetProp(0).muiValue, 10u);
    // Offers 31 more props to a list that already holds one of its 16. 0x2 to 0x10 fill the 15
    // free places and the rest are dropped, so the last entry is 0x10.
    for (GameObjHandle prop = 0x2; prop <= 0x20; ++prop)
        Add(prop, 0);
    EXPECT_EQ(mpManager->GetPropCount(), Manager::kMaxProps);
    EXPECT_EQ(Listed().back(), 0x10u);
}

TEST_F(InteractiveWRCombatObjectManagerTest, RemovingAListedPropKeepsTheOrderAndTellsTheListener)
{
    Add(0x1, 10);
    Add(0x2, 20);
    Add(0x3, 30);
    // A prop that was never listed is no removal, so the listener must not hear of it.
    Remove(0x9, 90);
    EXPECT_TRUE(mSent.empty());
    // The handle alone decides the match: the prop was added with 20 and is removed with 21. The
    // listener gets the 21 of the request, not the stored value.
    Remove(0x2, 21);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{0x1, 0x3}));
    ASSERT_EQ(mSent.size(), 1u);
    EXPECT_EQ(mSent[0].target, kListener);
    EXPECT_EQ(mSent[0].id, Manager::kMsgPropRemoved);
    const auto removed = As<WebRushCombatPropsData>(mSent[0]);
    EXPECT_EQ(removed.mhProp, 0x2u);
    EXPECT_EQ(removed.muiValue, 21u);
}

TEST_F(InteractiveWRCombatObjectManagerTest, TheListIsCopiedWhileTheCallersListHasRoom)
{
    Add(0x1, 10);
    Add(0x2, 20);
    Add(0x3, 30);
    WebRushCombatPropsData items[3] = {{0x9, 90}, {}, {}};
    // Room for three entries with one in use. The copy appends behind the caller's own entry, so
    // 0x1 and 0x2 fit, 0x3 is left out and the count ends at 3.
    WebRushCombatPropsList list{3, 1, items};
    mpManager->HandleMessage(Manager::kMsgCopyProps, &list);
    EXPECT_EQ(list.muiCount, 3u);
    EXPECT_EQ(items[0].mhProp, 0x9u);
    EXPECT_EQ(items[1].mhProp, 0x1u);
    EXPECT_EQ(items[2].mhProp, 0x2u);
    EXPECT_EQ(items[2].muiValue, 20u);
}

} // namespace

} // namespace InteractiveWRCombatObjectManagerTest_cpp
