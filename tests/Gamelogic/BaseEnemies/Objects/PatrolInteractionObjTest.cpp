// The patrol interaction object: how many enemies it lets interact at once,
// the interaction bone and the level respawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../BaseGameplay/AI/GameLogic/PatrolWorld.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/BaseEnemies/Objects/PatrolInteractionObj.h"

namespace PatrolInteractionObjTest_cpp {

namespace {

// A prop is asked for permission by one enemy after another, and its answer is read back from the
// log of messages the asker received. Make must come first in a test, since Request sends to the
// prop it stores. The prop's count of running interactions carries over from one request to the
// next.
class PatrolInteractionObjTest : public PatrolWorld {
protected:
    void SetUp() override
    {
        PatrolWorld::SetUp();
        TestLogicClasses::Add("RealPatrolInteractionObj", &GLInstanciatePatrolInteractionObj);
        mpFirst = Built("first");
        mpSecond = Built("second");
    }

    PatrolInteractionObj* Make(uint32_t maxInteractions, uint32_t bone)
    {
        // Five words make the 20 bytes given in the first one. They must reach the parameter block
        // before Constructor and Init run.
        mArgs = {20, 0x1A7E, 1, maxInteractions, bone};
        mpProp = Object("RealPatrolInteractionObj");
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(mpProp)->mpParamBlock);
        Instance(mpProp)->Constructor();
        Instance(mpProp)->Init();
        return As<PatrolInteractionObj>(mpProp);
    }

    // The prop's answer to the asker's request.
    uint32_t Request(GOGameObj* asker)
    {
        // An old grant left in the log would be found first and hide a later refusal.
        LogicLog().clear();
        GameObjHandle handle = asker->GetHandle();
        Send(mpProp, PatrolInteractionObj::kMsgRequest, &handle);
        for (uint32_t answer : {PatrolInteractionObj::kMsgGranted, PatrolInteractionObj::kMsgRefused})
            if (std::find(LogicLog().begin(), LogicLog().end(),
                          "Message " + Logic(asker)->mName + " " + std::to_string(answer)) != LogicLog().end())
                return answer;
        // Neither answer was logged for this asker.
        return 0;
    }

    GOGameObj* mpProp = nullptr;
    GOGameObj* mpFirst = nullptr;
    GOGameObj* mpSecond = nullptr;
    std::vector<uint32_t> mArgs;
};

TEST_F(PatrolInteractionObjTest, AMaximumOfOneRefusesASecondEnemyUntilTheFirstEnds)
{
    PatrolInteractionObj* prop = Make(1, PatrolInteractionObj::kNoBoneName);
    EXPECT_EQ(Request(mpFirst), PatrolInteractionObj::kMsgGranted);
    EXPECT_EQ(Request(mpSecond), PatrolInteractionObj::kMsgRefused);
    // The end carries no handle, so the prop counts places and does not check who gives one back.
    Send(mpProp, PatrolInteractionObj::kMsgEndInteraction, nullptr);
    EXPECT_EQ(Request(mpSecond), PatrolInteractionObj::kMsgGranted);

    // Ends never take the count below zero; a respawn frees every place.
    Send(mpProp, PatrolInteractionObj::kMsgEndInteraction, nullptr);
    // The count goes 1, 0 and stays 0. Had it wrapped below zero, the huge value would refuse the
    // next request.
    Send(mpProp, PatrolInteractionObj::kMsgEndInteraction, nullptr);
    EXPECT_EQ(prop->muiInteractionCount, 0u);
    EXPECT_EQ(Request(mpFirst), PatrolInteractionObj::kMsgGranted);
    // The first enemy has not ended its interaction, so the second is granted a place just because
    // the respawn cleared the count.
    Send(mpProp, PatrolInteractionObj::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(Request(mpSecond), PatrolInteractionObj::kMsgGranted);
}

TEST_F(PatrolInteractionObjTest, WithoutAnInteractionBoneTheAskersWordIsLeftAlone)
{
    Make(1, PatrolInteractionObj::kNoBoneName);
    // An arbitrary mark: it survives because the prop writes nothing without a bone, so an asker
    // has to set its word beforehand.
    uint32_t bone = 77;
    Send(mpProp, PatrolInteractionObj::kMsgGetBone, &bone);
    EXPECT_EQ(bone, 77u);
}

} // namespace

} // namespace PatrolInteractionObjTest_cpp
