/*
 * Checks which handlers run when a logic instance is updated, by comparing the exact list of
 * recorded events. A test defines the states' handlers, puts the object in a state directly or
 * through HandleStateTransition, then drives the update and sometimes the post-logic pass.
 * UpdateHandlerFlags comes before the update in the tests that go on to that pass. Later tests put
 * a module in a slot, so that its states run in place of the owner's, and let it unregister itself
 * from inside its own handler.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLStateMachineFixture.h"

namespace GLStateExecutionTest_cpp {

namespace {

using namespace statetest;
using Log = std::vector<std::string>;

class GLStateExecutionTest : public GLStateMachineFixture {};

TEST_F(GLStateExecutionTest, AncestorsFrameTheCurrentStatesUpdate)
{
    GOGameObj* object = StateObject("L");
    GLLogicInstance* instance = Instance(object);
    StateLogic& logic = *Machine(object);
    DefineTree(logic);
    // PutIn makes the current and the next state equal, so no transition is pending.
    PutIn(logic, C);
    instance->UpdateHandlerFlags();
    instance->UpdateState(0.25f);
    const Log expected{"L: pre A", "L: pre B", "L: pre C", "L: update C", "L: post C", "L: post B", "L: post A"};
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_EQ(logic.mfLastStep, 0.25f);
    // The post-logic pass runs the current state's own handler only.
    ASSERT_EQ(mLogicMgr->GetPostLogicCount(), 1u);
    mLogicMgr->ProcessPostLogicUpdates();
    EXPECT_EQ(TakeLog(), (Log{"L: postlogic C"}));
    EXPECT_EQ(StackDepth(), 0u);
}

TEST_F(GLStateExecutionTest, SuspendedSlotsAreSkipped)
{
    // Set before StateObject, because the StateLogic constructor reads the count.
    StateLogic::suiSlotCount = 2;
    GOGameObj* object = StateObject("L");
    GLLogicInstance* instance = Instance(object);
    StateLogic& logic = *Machine(object);
    DefineTree(logic, kUpdate | kPostLogic);
    PutIn(logic, C, 0);
    PutIn(logic, D, 1);
    logic.GetStateInfo(0)->muiFlags |= BaseObjectStateInfo::kFlagSuspended;
    std::vector<uint32_t> slots;
    // The hook runs inside Record, while the handler is still executing. D's update and D's
    // post-logic give the two entries {1, 1}; afterwards the executing slot reads 0 again.
    logic.mOnEvent = [&](auto& self, const std::string&) { slots.push_back(self.GetExecutingSlot()); };
    instance->UpdateHandlerFlags();
    instance->UpdateState(0.1f);
    mLogicMgr->ProcessPostLogicUpdates();
    EXPECT_EQ(TakeLog(), (Log{"L: update D", "L: postlogic D"}));
    EXPECT_EQ(slots, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(logic.GetExecutingSlot(), 0u);
}

TEST_F(GLStateExecutionTest, ASlotRunningAModuleRunsTheModulesStates)
{
    GOGameObj* object = StateObject("L");
    GLLogicInstance* instance = Instance(object);
    StateLogic& logic = *Machine(object);
    StateModule& module = NewModule("M");
    DefineTree(module, kPre | kUpdate | kPostLogic);
    instance->RegisterModule(&module, nullptr, "");
    // Two requests work together: the owner's slot 0 asks for the module and the module's own slot
    // 0 asks for D. One transition on the owner serves both.
    logic.SetNextModule(&module, 0);
    module.SetNextState(D, 0);
    instance->HandleStateTransition();
    instance->UpdateHandlerFlags();
    // Drops the module's "on" event, which the switch has just recorded.
    LogicLog().clear();
    instance->UpdateState(0.1f);
    mLogicMgr->ProcessPostLogicUpdates();
    EXPECT_EQ(TakeLog(), (Log{"M: pre A", "M: pre D", "M: update D", "M: postlogic D"}));
}

TEST_F(GLStateExecutionTest, OnlyTheCurrentStatesOwnHandlersKeepAnInstanceInTheUpdate)
{
    struct Case {
        const char* name;
        unsigned currentHandlers;
        unsigned parentHandlers;
        bool inModule;
        bool update;
        bool postLogic;
    };
    // A post-logic handler alone sets both flags, so the instance stays in the update too. With
    // kUpdate | kPostLogic on the parent A and nothing on the current state B, both flags end up
    // clear.
    const Case cases[] = {
        {"update handler", kUpdate, 0, false, true, false},
        {"post-logic handler", kPostLogic, 0, false, true, true},
        {"pre- and post-update only", kPre | kPost | kEnter | kExit, 0, false, false, false},
        {"parent's update", 0, kUpdate | kPostLogic, false, false, false},
        {"module's post-logic", kPostLogic, 0, true, true, true},
        {"module's pre-update", kPre, 0, true, false, false},
    };
    for (const Case& c : cases) {
        GOGameObj* object = StateObject("L");
        GLLogicInstance* instance = Instance(object);
        StateLogic& logic = *Machine(object);
        StateModule& module = NewModule("M");
        BaseObject& runner = c.inModule ? static_cast<BaseObject&>(module) : logic;
        if (c.inModule) {
            module.Define(A, kNone, c.parentHandlers);
            module.Define(B, A, c.currentHandlers);
        } else {
            logic.Define(A, kNone, c.parentHandlers);
            logic.Define(B, A, c.currentHandlers);
        }
        instance->RegisterModule(&module, nullptr, "");
        if (c.inModule)
            logic.SetNextModule(&module, 0);
        runner.SetNextState(B, 0);
        // Both flags are raised first, so an expected false shows that they were cleared, not that
        // they were never set.
        instance->AddFlags(GLLogicInstance::kFlagHasUpdateHandler | GLLogicInstance::kFlagHasPostLogicHandler);
        instance->HandleStateTransition();
        instance->UpdateHandlerFlags();
        EXPECT_EQ(instance->HasFlags(GLLogicInstance::kFlagHasUpdateHandler), c.update) << c.name;
        EXPECT_EQ(instance->HasFlags(GLLogicInstance::kFlagHasPostLogicHandler), c.postLogic) << c.name;
    }
}

TEST_F(GLStateExecutionTest, AModuleThatUnregistersItselfInItsUpdateStopsThere)
{
    StateLogic::suiSlotCount = 2;
    GOGameObj* object = StateObject("L");
    GLLogicInstance* instance = Instance(object);
    StateLogic& logic = *Machine(object);
    logic.Define(A, kNone, kUpdate);
    StateModule& module = NewModule("M");
    DefineTree(module, kPre | kUpdate | kPost);
    instance->RegisterModule(&module, nullptr, "");
    logic.SetNextModule(&module, 0);
    module.SetNextState(C, 0);
    logic.SetNextState(A, 1);
    instance->HandleStateTransition();
    // Record logs the event before it calls the hook, so "M: update C" still appears. The module
    // is unregistered while its update handler runs, and the post-updates of C, B and A do not
    // follow.
    module.mOnEvent = [](auto& self, const std::string& event) {
        if (event == "update C")
            gpAPILogic->UnregisterObjectModule(0x80000001, nullptr, &self);
    };
    LogicLog().clear();
    instance->UpdateState(0.1f);
    // The owner's other slot still runs.
    EXPECT_EQ(TakeLog(), (Log{"M: pre A", "M: pre B", "M: pre C", "M: update C", "L: update A"}));
    EXPECT_EQ(instance->GetModuleRecursive(&module), nullptr);
    EXPECT_EQ(instance->mpFirstChild, nullptr);
    // The StateModule object is owned by mModules and outlives its instance, so its flags can
    // still be read.
    EXPECT_FALSE(module.HasFlags(BaseObject::kFlagRegistered | BaseObject::kFlagActive));
    EXPECT_EQ(StackDepth(), 0u);
    // The slot still names the module, whose instance has gone: left alone.
    instance->UpdateState(0.1f);
    instance->HandleStateTransition();
    EXPECT_EQ(TakeLog(), (Log{"L: update A"}));
}

TEST_F(GLStateExecutionTest, AModuleThatUnregistersItselfWhenSwitchedOffIsFreedAfterwards)
{
    GOGameObj* object = StateObject("L");
    GLLogicInstance* instance = Instance(object);
    StateLogic& logic = *Machine(object);
    StateModule& module = NewModule("M");
    DefineTree(module, kExit);
    instance->RegisterModule(&module, nullptr, "");
    logic.SetNextModule(&module, 0);
    module.SetNextState(B, 0);
    instance->HandleStateTransition();
    // Requesting A on the owner makes the module leave B for no state, hence the "-".
    // Unregistering at that point stops the exit of the module's state A, which also has a
    // handler.
    module.mOnEvent = [](auto& self, const std::string& event) {
        if (event == "exit B>-")
            gpAPILogic->UnregisterObjectModule(0x80000001, nullptr, &self);
    };
    LogicLog().clear();
    logic.SetNextState(A, 0);
    instance->HandleStateTransition();
    // Once unregistered it runs nothing more, and message 129 finds no
    // module any more.
    EXPECT_EQ(TakeLog(), (Log{"M: exit B>-"}));
    EXPECT_EQ(instance->mpFirstChild, nullptr);
    // The owner's switch still completes; it logs nothing because the owner's states were given no
    // handlers.
    EXPECT_EQ(logic.GetCurrentState(0), A);
    EXPECT_EQ(StackDepth(), 0u);
}

} // namespace

} // namespace GLStateExecutionTest_cpp
