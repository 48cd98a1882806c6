/*
 * Sends messages to a small BaseLogic subclass and checks both the result, 1 for handled and 0 for
 * not, and what the message leaves behind. Some messages act at once on flags or counters, while
 * others put a message into a phase list. The tests read that list without flushing it and send
 * the follow-up message by hand, so the two halves of a deferred call can be checked apart.
 */
#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLLogicObjFixture.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace BaseLogicTest_cpp {

namespace {

struct Counter : BaseLogic {
    explicit Counter(const BaseArgs* args) : BaseLogic(0, args) {}
    void Tick(float step)
    {
        ++muiTicks;
        mfStep = step;
    }
    void Poke() { ++muiPokes; }
    uint32_t muiTicks = 0;
    uint32_t muiPokes = 0;
    // Starts at a value no test passes, so a step of 0 shows that Tick() really ran.
    float mfStep = -1.0f;
};

class BaseLogicTest : public GLLogicObjFixture {
protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        TestLogicClasses::Add("Counter", &GLInstanciate<Counter>);
        mObject = Object("Counter");
        Instance(mObject)->Constructor();
        Instance(mObject)->Init();
        mCounter = static_cast<Counter*>(Instance(mObject)->GetLogic());
    }

    uint32_t Send(uint32_t id, void* data) { return Instance(mObject)->SendMessageFromGL(id, data); }

    // The messages waiting for the next flush, as (id, target).
    std::vector<std::pair<uint32_t, GameObjHandle>> Posted() const
    {
        std::vector<std::pair<uint32_t, GameObjHandle>> posted;
        // Reads the list in place; nothing is delivered or removed by looking.
        const GLPostedMessageList& list = mLogicMgr->GetPhaseList(mLogicMgr->GetNextPhase());
        for (GLPostedMessage* it = list.GetHead(); it != nullptr; it = it->mpNext)
            posted.emplace_back(it->muiId, it->mhTarget);
        return posted;
    }

    GOGameObj* mObject = nullptr;
    Counter* mCounter = nullptr;
};

TEST_F(BaseLogicTest, KillMessageKillsAtOnceFallingOutOfTheWorldAtTheNextFlush)
{
    // Message 103 does not kill directly: it posts kMsgKillSelf to its own object, which stays
    // unflagged until that message arrives.
    EXPECT_EQ(Send(103, nullptr), 1u);
    EXPECT_FALSE(Instance(mObject)->HasFlags(GLLogicInstance::kFlagKilled));
    const std::vector<std::pair<uint32_t, GameObjHandle>> expected{{BaseLogic::kMsgKillSelf, 0x80000001}};
    EXPECT_EQ(Posted(), expected);

    EXPECT_EQ(Send(BaseLogic::kMsgKillSelf, nullptr), 1u);
    EXPECT_TRUE(Instance(mObject)->HasFlags(GLLogicInstance::kFlagKilled));
    // Killed: nothing more reaches it.
    EXPECT_EQ(Send(BaseLogic::kMsgKillSelf, nullptr), 0u);
}

TEST_F(BaseLogicTest, MemberCallMessagesCallTheirMember)
{
    // The cast to a base member pointer is valid because the object it is later called on really
    // is a Counter. The message data is the address of this pointer, not the pointer itself.
    BaseObject::StepFn tick = static_cast<BaseObject::StepFn>(&Counter::Tick);
    BaseObject::CallFn poke = static_cast<BaseObject::CallFn>(&Counter::Poke);
    EXPECT_EQ(Send(BaseLogic::kMsgPostUpdate, &tick), 1u);
    EXPECT_EQ(Send(BaseLogic::kMsgDeferredCall, &poke), 1u);
    EXPECT_EQ(mCounter->muiTicks, 1u);
    // The message carries no time step, so the member receives 0.
    EXPECT_EQ(mCounter->mfStep, 0.0f);
    EXPECT_EQ(mCounter->muiPokes, 1u);
}

TEST_F(BaseLogicTest, CallPostUpdatePostsACopyOfTheMemberToItself)
{
    // The call is made with the object's instance on the logic stack, as it would be from its own
    // running logic.
    GLLogicMgrBC::PushLogicInstance(Instance(mObject));
    {
        // The pointer lives only in this block, while the payload is used after it; the message
        // must therefore hold its own copy.
        BaseObject::StepFn tick = static_cast<BaseObject::StepFn>(&Counter::Tick);
        mCounter->CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, tick);
    }
    GLLogicMgrBC::PopLogicInstance();
    const GLPostedMessage* posted = mLogicMgr->GetPhaseList(2).GetHead();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->muiId, BaseLogic::kMsgPostUpdate);
    EXPECT_EQ(posted->mhTarget, 0x80000001u);
    EXPECT_EQ(Send(posted->muiId, posted->mpPayload), 1u);
    EXPECT_EQ(mCounter->muiTicks, 1u);
}

TEST_F(BaseLogicTest, ActivationActionsAndOtherMessages)
{
    // An action without parameters: the header alone, whose type id selects what the object does.
    BaseArgs action{BaseArgs::kHeaderSize, BaseLogic::kActionDeactivate, 1};
    ActionContext context(0x80000001, 0);
    context.mpAction = &action;
    EXPECT_EQ(Send(BaseLogic::kMsgDoAction, &context), 1u);
    EXPECT_FALSE(mObject->IsActive());
    action.muiTypeId = BaseLogic::kActionActivate;
    EXPECT_EQ(Send(BaseLogic::kMsgDoAction, &context), 1u);
    EXPECT_TRUE(mObject->IsActive());
    // A type BaseLogic does not know is reported as unhandled, which leaves it to others.
    action.muiTypeId = 0x1234;
    EXPECT_EQ(Send(BaseLogic::kMsgDoAction, &context), 0u);

    // The sound cue message is acknowledged even with null data, whereas the two ids below are not
    // handled.
    EXPECT_EQ(Send(BaseLogic::kMsgSoundCueStarted, nullptr), 1u);
    EXPECT_EQ(Send(0xCC7564CB, nullptr), 0u);
    EXPECT_EQ(Send(6, nullptr), 0u);
}

} // namespace

} // namespace BaseLogicTest_cpp
