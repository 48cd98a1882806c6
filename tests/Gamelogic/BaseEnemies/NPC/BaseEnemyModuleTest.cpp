/*
 * Checks how an enemy reaction module routes animation and set-up messages, and how the enemies'
 * control object is set up. A stub module logs each hook call into the shared rig, and the tests
 * compare that log in call order. An animation event the stub declines is posted, then returns
 * through the owner object's message hook when the logic manager flushes its queue.
 */
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

#include <gtest/gtest.h>

#include "../EnemyRig.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Gamelogic/BaseEnemies/Control/BaseEnemiesControl.h"

namespace BaseEnemyModuleTest_cpp {

namespace {

// A reaction module that uses the events whose id it is told and notes
// every call.
class NotingModule : public BaseEnemyModule {
public:
    NotingModule() : BaseEnemyModule(0) {}

    bool HandleAnimEvent(AnimEvent_MsgData* data) override
    {
        EnemyRig::Rig()->Note("event " + EnemyRig::Hex(data->muiId));
        // The result decides the event's path: with the default id of 1, event 1 is used up here,
        // while event 2 returns false and is posted for later.
        return data->muiId == muiUsedId;
    }
    bool HandlePostAnimEvent(AnimEvent_MsgData* data) override
    {
        // The suffix compares addresses, so it appears only if the posted record still points at
        // this module's own block.
        EnemyRig::Rig()->Note("posted event " + EnemyRig::Hex(data->muiId) + (data->mpValue == &mBlock ? " same" : ""));
        return true;
    }
    void InitAnimHandle() override { EnemyRig::Rig()->Note("anim handles"); }
    void InitSFXHandle() override { EnemyRig::Rig()->Note("sound handles"); }

    uint32_t muiUsedId = 1;
    GLParamBlock mBlock;
};

class BaseEnemyModuleTest : public EnemyRig {};

TEST_F(BaseEnemyModuleTest, AnUnusedAnimationEventComesBackAtTheNextFlushAsAPostedEvent)
{
    // The message lambda captures nothing, so it reaches the local module through this static
    // pointer, which must be set before the flush delivers anything.
    static NotingModule* sModule;
    NotingModule module;
    sModule = &module;
    GOGameObj* owner = Built("owner");
    // The owner hands its messages to the running module, as a slot would.
    Logic(owner)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        return sModule->HandleMessageWhenActive(id, data);
    };

    // The owner is the current logic instance while the module handles the three messages, and the
    // posted event later arrives through its hook. The push needs the matching pop below.
    GLLogicMgrBC::PushLogicInstance(Instance(owner));
    AnimEvent_MsgData used{0, 1, 0, &module.mBlock, 0.0f};
    AnimEvent_MsgData unused{0, 2, 0, &module.mBlock, 0.5f};
    EXPECT_EQ(module.HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEvent, &used), 1u);
    EXPECT_EQ(module.HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEvent, &unused), 0u);
    // An animation end carries no data here; it returns 0 and adds neither a log line nor a posted
    // message.
    EXPECT_EQ(module.HandleMessageWhenActive(BaseEnemyModule::kMsgAnimEnd, nullptr), 0u);
    GLLogicMgrBC::PopLogicInstance();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"event 00000001", "event 00000002"}));

    const std::vector<GLPostedMessage*> posted = Posted();
    // Only event 2 may be queued; the assertion stops the test before posted[0] is read from an
    // empty list.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, BaseEnemyModule::kMsgPostAnimEvent);
    EXPECT_EQ(posted[0]->muiLength, sizeof(AnimEvent_MsgData));
    mLogicMgr->ProcessPostedMessages(mLogicMgr->GetNextPhase());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"posted event 00000002 same"}));
}

TEST_F(BaseEnemyModuleTest, SetUpMessagesAskForHandlesWhateverTheModuleRuns)
{
    NotingModule module;
    // These go through HandleMessage, not HandleMessageWhenActive, and return 0 even though the
    // hooks run.
    EXPECT_EQ(module.HandleMessage(BaseEnemyModule::kMsgInitAnimHandle, nullptr), 0u);
    EXPECT_EQ(module.HandleMessage(BaseEnemyModule::kMsgInitSFXHandle, nullptr), 0u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"anim handles", "sound handles"}));
}

TEST_F(BaseEnemyModuleTest, TheControlObjectRunsOneIdleStateInItsGroup)
{
    TestLogicClasses::Add("BaseEnemiesControl", &GLInstanciateBaseEnemiesControl);
    GOGameObj* control = Game("BaseEnemiesControl");
    BaseObject* logic = Instance(control)->GetLogic();
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(GLAPIGameObj::GetGroupId(control->GetHandle(), nullptr), BaseEnemiesControl::kObjectGroup);
    EXPECT_EQ(logic->GetStateCount(), 1u);
    ASSERT_NE(logic->GetStateEntry(BaseEnemiesControl::kStateActive), nullptr);
    // State 0 has no successor, so the single state does not lead on to another.
    EXPECT_EQ(logic->GetNextState(0), BaseObject::kNoState);
}

} // namespace

} // namespace BaseEnemyModuleTest_cpp
