/*
 * Follows a module from registration with an owner, through switching and message delivery, to its
 * removal from the owner's instance tree. Messages go to the object's logic first and reach its
 * modules when the logic answers 0. What was called, and in which order, is read from the shared
 * LogicLog(), so that log has to be empty when a test starts. Modules created inside a test must
 * be unregistered before they go out of scope, since the object's tree refers to them.
 */
#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicObjFixture.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace BaseModuleTest_cpp {

namespace {

// Writes each callback to the shared log under its own name, so that several modules can be told
// apart. mpSeen keeps the neighbouring module passed with the last switch.
class RecordingModule : public BaseModule {
public:
    explicit RecordingModule(const char* name) : BaseModule(1), mName(name) {}

    void Activate(LogicModuleEnabled_MsgData& data) override
    {
        LogicLog().push_back(mName + " on");
        mpSeen = data.mpPreviousModule;
    }
    void Deactivate(LogicModuleDisabled_MsgData& data) override
    {
        LogicLog().push_back(mName + " off");
        mpSeen = data.mpNextModule;
    }
    uint32_t HandleMessageWhenActive(uint32_t id, void*) override
    {
        LogicLog().push_back(mName + " active " + std::to_string(id));
        return 1;
    }
    void Tick(float) { LogicLog().push_back(mName + " tick"); }

    std::string mName;
    BaseObject* mpSeen = nullptr;
};

// A logic class with a member module registered while it initialises.
class OwnerLogic : public BaseLogic {
public:
    explicit OwnerLogic(const BaseArgs* args) : BaseLogic(0, args) {}
    // Registers from within the owner's own initialisation, where the instance is already the
    // running one and needs no push by the test.
    void Init() override { mModule.RegisterOwner(this, nullptr, 0x80000001); }

    RecordingModule mModule{"member"};
};

class BaseModuleTest : public GLLogicObjFixture {
protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        mObject = Built("L");
        // The logic declines every message; answering anything else would keep it from the
        // modules.
        Logic(mObject)->mOnMessage = [](TestLogic&, uint32_t, void*) { return 0u; };
        Instance(mObject)->Init();
        // Building and initialising also write to the log, and the tests compare it whole.
        LogicLog().clear();
    }

    // Registers with the object as its logic would.
    void Own(RecordingModule& module)
    {
        // Registration takes place with the object's instance on the stack; the pop keeps later
        // calls from running in its name.
        GLLogicMgrBC::PushLogicInstance(Instance(mObject));
        module.RegisterOwner(Logic(mObject), nullptr, 0x80000001);
        GLLogicMgrBC::PopLogicInstance();
    }

    uint32_t Send(uint32_t id, void* data) { return Instance(mObject)->SendMessageFromGL(id, data); }

    GOGameObj* mObject = nullptr;
};

TEST_F(BaseModuleTest, WithoutAnOwnerAModuleAnswersNothing)
{
    RecordingModule module("m");
    LogicModuleEnabled_MsgData on{nullptr};
    EXPECT_EQ(module.HandleMessage(128, &on), 0u);
    // Being active is not enough: without an owner the message is still refused and no callback
    // runs.
    module.AddFlags(BaseObject::kFlagActive);
    EXPECT_EQ(module.HandleMessage(5, nullptr), 0u);
    EXPECT_TRUE(LogicLog().empty());
}

TEST_F(BaseModuleTest, AnOwnedModuleIsSwitchedAndHearsItsOwnerOnlyWhileActive)
{
    RecordingModule module("m");
    RecordingModule previous("p");
    Own(module);
    GLLogicInstance* instance = Instance(mObject)->GetModuleRecursive(&module);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->HasFlags(GLLogicInstance::kFlagModuleReceivesMessages));
    EXPECT_EQ(module.GetOwner(), Logic(mObject));
    EXPECT_EQ(module.GetMessageOwner(), Logic(mObject));

    // The logic hears the message, but the inactive module does not, so the result is 0.
    EXPECT_EQ(Send(5, nullptr), 0u);
    LogicModuleEnabled_MsgData on{&previous};
    // 128 switches a module on and 129 switches it off; each hands over the neighbouring module,
    // which may be null.
    EXPECT_EQ(module.HandleMessage(128, &on), 1u);
    EXPECT_EQ(module.mpSeen, &previous);
    // The test sets the flag itself, as Activate() here only records.
    module.AddFlags(BaseObject::kFlagActive);
    EXPECT_EQ(Send(5, nullptr), 1u);
    LogicModuleDisabled_MsgData off{nullptr};
    EXPECT_EQ(module.HandleMessage(129, &off), 1u);
    EXPECT_EQ(module.mpSeen, nullptr);

    // "Message L 5" stands there twice, once per send, but only the second is followed by the
    // module.
    const std::vector<std::string> expected{"Message L 5", "m on", "Message L 5", "m active 5", "m off"};
    EXPECT_EQ(LogicLog(), expected);

    // Unregistering undoes both sides: the object's tree loses the instance and the module loses
    // its owner.
    module.UnregisterOwner(mObject->GetHandle());
    EXPECT_EQ(Instance(mObject)->GetModuleRecursive(&module), nullptr);
    EXPECT_EQ(module.GetOwner(), nullptr);
    EXPECT_FALSE(module.IsRegisteredWithOwner());
}

TEST_F(BaseModuleTest, APostUpdateCallbackTravelsToItsModule)
{
    RecordingModule target("target");
    RecordingModule other("other");
    Own(target);
    Own(other);
    // The module's instance is on the stack this time, not the object's. The message is still
    // posted to the object, and its payload has to tell which module is meant.
    GLLogicMgrBC::PushLogicInstance(Instance(mObject)->GetModuleRecursive(&target));
    target.CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, static_cast<BaseObject::StepFn>(&RecordingModule::Tick));
    GLLogicMgrBC::PopLogicInstance();
    const GLPostedMessage* posted = mLogicMgr->GetPhaseList(2).GetHead();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->muiId, BaseModule::kMsgModulePostUpdate);
    EXPECT_EQ(posted->mhTarget, 0x80000001u);

    // "other" was registered last, so it is offered the message first.
    EXPECT_EQ(other.HandleMessage(posted->muiId, posted->mpPayload), 0u);
    EXPECT_EQ(Send(posted->muiId, posted->mpPayload), 1u);
    // One tick and no line from "other": the callback ran once, on the module that posted it.
    const std::vector<std::string> expected{"Message L " + std::to_string(BaseModule::kMsgModulePostUpdate),
                                            "target tick"};
    EXPECT_EQ(LogicLog(), expected);
    target.UnregisterOwner(mObject->GetHandle());
    other.UnregisterOwner(mObject->GetHandle());
}

TEST_F(BaseModuleTest, AMemberModuleLeavesTheTreeWhenItsOwnerIsDestroyed)
{
    TestLogicClasses::Add("OwnerLogic", &GLInstanciate<OwnerLogic>);
    GOGameObj* object = Object("OwnerLogic");
    GLLogicInstance* instance = Instance(object);
    instance->Constructor();
    instance->Init();
    auto* owner = static_cast<OwnerLogic*>(instance->GetLogic());
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(instance->GetModuleRecursive(&owner->mModule), nullptr);
    EXPECT_TRUE(owner->mModule.IsRegisteredWithOwner());

    // The module is a member of the logic destroyed here and was never unregistered by hand. From
    // here on owner must not be used, so the checks look at the instance alone.
    instance->Terminate();
    EXPECT_EQ(instance->mpFirstChild, nullptr);
    EXPECT_EQ(instance->GetLogic(), nullptr);
}

} // namespace

} // namespace BaseModuleTest_cpp
