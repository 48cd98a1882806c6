/*
 * Checks how HandleStateTransition brings a slot from its current state or module to the requested
 * one, and which events that produces. Tests set the starting point with PutIn or in the slot's
 * BaseObjectStateInfo, store a request, run the transition and compare the log and the fields left
 * behind. The old side is left before the new one is entered. Further tests cover leaving states
 * through FakeExitState, Unregister and Terminate, and the ancestor chains that give the common
 * parent.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLStateMachineFixture.h"

namespace GLStateTransitionTest_cpp {

namespace {

using namespace statetest;
using Log = std::vector<std::string>;

class GLStateTransitionTest : public GLStateMachineFixture {};

TEST_F(GLStateTransitionTest, ExitsUpToTheCommonParentAndEntersDownFromIt)
{
    struct Case {
        const char* name;
        uint32_t from;
        uint32_t to;
        bool reEnter;
        Log expected;
    };
    // For C to D the ancestries are C, B, A and D, A: C and B are exited, D is entered and the
    // shared A is not touched. Handlers receive the far end of the move, not the neighbour in the
    // tree, so B's exit is told D.
    const Case cases[] = {
        {"C to D", C, D, false, {"L: exit C>D", "L: exit B>D", "L: enter D<C"}},
        {"B to its child C", B, C, false, {"L: enter C<B"}},
        {"C to its ancestor B", C, B, false, {"L: exit C>B"}},
        {"D to C", D, C, false, {"L: exit D>C", "L: enter B<D", "L: enter C<D"}},
        {"C entered again", C, C, true, {"L: exit C>C", "L: enter C<C"}},
        {"no state to C", kNone, C, false, {"L: enter A<-", "L: enter B<-", "L: enter C<-"}},
        {"C to no state", C, kNone, false, {"L: exit C>-", "L: exit B>-", "L: exit A>-"}},
        {"same state, no request", C, C, false, {}},
    };
    for (const Case& c : cases) {
        GOGameObj* object = StateObject("L");
        StateLogic& logic = *Machine(object);
        DefineTree(logic);
        PutIn(logic, c.from);
        BaseObjectStateInfo* info = logic.GetStateInfo(0);
        info->muiNextState = static_cast<uint16_t>(c.to);
        // Without this flag a request for the current state does nothing. With it C alone is
        // exited and entered again, and the transition clears the flag.
        if (c.reEnter)
            info->muiFlags |= BaseObjectStateInfo::kFlagReEnter;
        LogicLog().clear();
        Instance(object)->HandleStateTransition();
        EXPECT_EQ(TakeLog(), c.expected) << c.name;
        EXPECT_EQ(info->muiCurrentState, c.to) << c.name;
        EXPECT_EQ(info->muiFlags, 0u) << c.name;
        EXPECT_FALSE(logic.HasFlags(BaseObject::kFlagInTransition)) << c.name;
        EXPECT_EQ(StackDepth(), 0u) << c.name;
    }
}

TEST_F(GLStateTransitionTest, HandlersRunWithTheInstanceCurrentAndTheSlotBeingProcessed)
{
    StateLogic::suiSlotCount = 2;
    GOGameObj* object = StateObject("L");
    StateLogic& logic = *Machine(object);
    DefineTree(logic, kEnter | kExit);
    std::vector<uint32_t> slots;
    std::vector<GLLogicInstance*> running;
    // Slot and running instance are sampled inside the handler, because the executing slot is back
    // at 0 once the transition ends.
    logic.mOnEvent = [&](auto& self, const std::string&) {
        slots.push_back(self.GetExecutingSlot());
        running.push_back(GLLogicMgrBC::GetCurrentLogicInstance());
    };
    logic.GetStateInfo(0)->muiNextState = B;
    logic.GetStateInfo(1)->muiNextState = D;
    Instance(object)->HandleStateTransition();
    // Slots hold separate states, so A is entered twice, once on the way to B in slot 0 and once
    // on the way to D in slot 1.
    EXPECT_EQ(TakeLog(), (Log{"L: enter A<-", "L: enter B<-", "L: enter A<-", "L: enter D<-"}));
    EXPECT_EQ(slots, (std::vector<uint32_t>{0, 0, 1, 1}));
    EXPECT_EQ(running, std::vector<GLLogicInstance*>(4, Instance(object)));
    EXPECT_EQ(logic.GetExecutingSlot(), 0u);
    EXPECT_EQ(StackDepth(), 0u);
}

TEST_F(GLStateTransitionTest, ARequestFromAHandlerIsServedInTheSameCall)
{
    StateLogic::suiSlotCount = 2;
    GOGameObj* object = StateObject("L");
    StateLogic& logic = *Machine(object);
    DefineTree(logic, kEnter | kExit);
    // D's enter handler asks for C on the slot being processed.
    logic.mOnEvent = [](auto& self, const std::string& event) {
        // The match includes the previous state and fires once: the way back exits D and enters B
        // and C, so no further request is made and the transition ends.
        if (event == "enter D<C")
            self.SetNextState(C, BaseObject::kExecutingSlot);
    };
    PutIn(logic, C, 1);
    logic.GetStateInfo(1)->muiNextState = D;
    Instance(object)->HandleStateTransition();
    const Log expected{"L: exit C>D", "L: exit B>D", "L: enter D<C", "L: exit D>C", "L: enter B<D", "L: enter C<D"};
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_EQ(logic.GetCurrentState(1), C);
    // kExecutingSlot meant slot 1 during the handler, so slot 0 still has neither a state nor a
    // request.
    EXPECT_EQ(logic.GetCurrentState(0), kNone);
    EXPECT_EQ(logic.GetNextState(0), kNone);
}

TEST_F(GLStateTransitionTest, ModulesAreSwitchedWithMessages128And129)
{
    GOGameObj* object = StateObject("L");
    GLLogicInstance* instance = Instance(object);
    StateLogic& logic = *Machine(object);
    DefineTree(logic, kEnter | kExit);
    StateModule& m1 = NewModule("M1");
    StateModule& m2 = NewModule("M2");
    DefineTree(m1, kEnter | kExit);
    instance->RegisterModule(&m1, nullptr, "");
    instance->RegisterModule(&m2, nullptr, "");
    GLLogicInstance* m1Instance = instance->GetModuleRecursive(&m1);
    PutIn(logic, A);
    // M1 is already in C with no other request, so switching it on logs the message but no enter
    // event.
    PutIn(m1, C);
    BaseObjectStateInfo* info = logic.GetStateInfo(0);

    // The slot leaves A before M1 is told that it is on. NameOf writes "state" for a null module
    // pointer, here because the slot ran the owner's own state before.
    info->mpNextModule = &m1;
    info->muiNextState = kNone;
    instance->HandleStateTransition();
    EXPECT_EQ(TakeLog(), (Log{"L: exit A>-", "M1: on, before state"}));
    EXPECT_EQ(info->mpCurrentModule, &m1);
    EXPECT_EQ(info->muiCurrentState, kNone);
    EXPECT_TRUE(m1.HasFlags(BaseObject::kFlagActive));
    EXPECT_FALSE(m1Instance->HasFlags(GLLogicInstance::kFlagModuleInactive));

    logic.SetNextModule(&m2, 0);
    instance->HandleStateTransition();
    EXPECT_EQ(TakeLog(),
              (Log{"M1: exit C>-", "M1: exit B>-", "M1: exit A>-", "M1: off, next M2", "M2: on, before M1"}));
    EXPECT_FALSE(m1.HasFlags(BaseObject::kFlagActive));
    EXPECT_TRUE(m1Instance->HasFlags(GLLogicInstance::kFlagModuleInactive));
    // M1 left its states but kept its request.
    EXPECT_EQ(m1.GetCurrentState(0), kNone);
    EXPECT_EQ(m1.GetNextState(0), C);

    // The kept request now takes effect: M1 has no current state, so A, B and C are entered after
    // its "on" message.
    logic.SetNextModule(&m1, 0);
    instance->HandleStateTransition();
    EXPECT_EQ(TakeLog(),
              (Log{"M2: off, next M1", "M1: on, before M2", "M1: enter A<-", "M1: enter B<-", "M1: enter C<-"}));

    // A state request on the owner also ends the module's turn: M1 exits its states and gets "off"
    // before the owner enters A and D.
    logic.SetNextState(D, 0);
    instance->HandleStateTransition();
    EXPECT_EQ(TakeLog(), (Log{"M1: exit C>-", "M1: exit B>-", "M1: exit A>-", "M1: off, next state", "L: enter A<-",
                              "L: enter D<-"}));
    EXPECT_EQ(info->mpCurrentModule, nullptr);
    EXPECT_EQ(info->muiCurrentState, D);
    EXPECT_EQ(StackDepth(), 0u);
}

TEST_F(GLStateTransitionTest, AnUnregisteredModuleIsNotEnteredAndNothingIsExitedTwice)
{
    struct Case {
        const char* name;
        bool fromModule;
        Log expected;
    };
    // X is named in M's "off" message but gets no "on" event: the old side is left first, and the
    // switch to X then comes to nothing.
    const Case cases[] = {
        {"from the root state", false, {"L: exit A>-"}},
        {"from a module", true, {"M: off, next X"}},
    };
    for (const Case& c : cases) {
        GOGameObj* object = StateObject("L");
        GLLogicInstance* instance = Instance(object);
        StateLogic& logic = *Machine(object);
        DefineTree(logic, kEnter | kExit);
        StateModule& running = NewModule("M");
        StateModule& unregistered = NewModule("X");
        instance->RegisterModule(&running, nullptr, "");
        BaseObjectStateInfo* info = logic.GetStateInfo(0);
        if (c.fromModule) {
            // Equal current and next entries mean that nothing is pending until SetNextModule asks
            // for X.
            info->mpCurrentModule = &running;
            info->mpNextModule = &running;
            info->muiCurrentState = kNone;
            info->muiNextState = kNone;
        } else {
            PutIn(logic, A);
        }
        ASSERT_TRUE(instance->BeginCall());
        logic.SetNextModule(&unregistered, 0);
        instance->EndCall();
        // Cleared so that the check after the transition shows HandleStateTransition raising the
        // flag itself.
        instance->RemoveFlags(GLLogicInstance::kFlagStateChangePending);
        LogicLog().clear();

        instance->HandleStateTransition();
        EXPECT_EQ(TakeLog(), c.expected) << c.name;
        EXPECT_EQ(info->muiCurrentState, kNone) << c.name;
        EXPECT_EQ(info->mpCurrentModule, nullptr) << c.name;
        EXPECT_EQ(info->muiNextState, kNone) << c.name;
        EXPECT_EQ(info->mpNextModule, nullptr) << c.name;
        EXPECT_TRUE(instance->HasFlags(GLLogicInstance::kFlagStateChangePending)) << c.name;
        // Nothing is left to do on the next transition.
        instance->HandleStateTransition();
        EXPECT_TRUE(TakeLog().empty()) << c.name;
        mLogicMgr->Unregister(instance, true);
    }
}

TEST_F(GLStateTransitionTest, FakeExitLeavesEverySlotButKeepsTheRequests)
{
    StateLogic::suiSlotCount = 2;
    GOGameObj* object = StateObject("L");
    GLLogicInstance* instance = Instance(object);
    StateLogic& logic = *Machine(object);
    DefineTree(logic, kEnter | kExit);
    PutIn(logic, C, 0);
    // D is pending while slot 0 is in C, yet the exit handlers are told "-", not D.
    logic.GetStateInfo(0)->muiNextState = D;
    PutIn(logic, D, 1);
    // B's exit in slot 1 has no say: only C's exit makes a new request.
    logic.mOnEvent = [](auto& self, const std::string& event) {
        if (event == "exit C>-")
            self.SetNextState(B, BaseObject::kExecutingSlot);
    };
    instance->FakeExitState();
    EXPECT_EQ(TakeLog(), (Log{"L: exit C>-", "L: exit B>-", "L: exit A>-", "L: exit D>-", "L: exit A>-"}));
    for (uint32_t slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(logic.GetCurrentState(slot), kNone) << slot;
        EXPECT_EQ(logic.GetCurrentModule(slot), nullptr) << slot;
    }
    // Slot 0 keeps the exit handler's request, slot 1 the one it had.
    EXPECT_EQ(logic.GetNextState(0), B);
    EXPECT_EQ(logic.GetNextState(1), D);
    // The kept requests are served now: slot 0 reaches B and slot 1 reaches D, both from no state
    // and through A.
    instance->HandleStateTransition();
    EXPECT_EQ(TakeLog(), (Log{"L: enter A<-", "L: enter B<-", "L: enter A<-", "L: enter D<-"}));
    EXPECT_EQ(StackDepth(), 0u);
}

TEST_F(GLStateTransitionTest, LeavingTheUpdateListExitsTheStatesAtOnceOrAtTermination)
{
    struct Case {
        const char* name;
        bool keepStates;
        Log afterUnregister;
        Log afterTerminate;
    };
    // The second argument of Unregister moves the exits of B and A from that call to Terminate.
    // Either way they run once, so one of the two logs is empty.
    const Case cases[] = {
        {"states exited at once", false, {"L: exit B>-", "L: exit A>-"}, {}},
        {"states kept until termination", true, {}, {"L: exit B>-", "L: exit A>-"}},
    };
    for (const Case& c : cases) {
        GOGameObj* object = StateObject("L");
        GLLogicInstance* instance = Instance(object);
        DefineTree(*Machine(object), kExit);
        PutIn(*Machine(object), B);
        mLogicMgr->Register(instance);
        mLogicMgr->Unregister(instance, c.keepStates);
        EXPECT_EQ(TakeLog(), c.afterUnregister) << c.name;
        instance->Terminate();
        EXPECT_EQ(TakeLog(), c.afterTerminate) << c.name;
        // TearDown relies on this null to skip objects whose logic has gone.
        EXPECT_EQ(instance->GetLogic(), nullptr) << c.name;
        EXPECT_FALSE(instance->HasFlags(GLLogicInstance::kFlagLeftWithoutExit)) << c.name;
    }
}

TEST_F(GLStateTransitionTest, CommonParentComesFromTheTwoAncestries)
{
    GOGameObj* object = StateObject("L");
    StateLogic& logic = *Machine(object);
    DefineTree(logic, 0);
    GLLogicInstance* instance = Instance(object);
    struct Case {
        uint32_t a;
        uint32_t b;
        uint32_t common;
        std::vector<uint32_t> chainA;
    };
    // A state counts as part of its own ancestry, so B and C give B. The numbers 300 and 7 both
    // leave a chain with just the terminator, but 300 comes back as the result while 7 gives
    // kNone.
    const Case cases[] = {
        {C, D, A, {C, B, A, kNone}},
        {B, C, B, {B, A, kNone}},
        {C, B, B, {C, B, A, kNone}},
        {C, kNone, kNone, {C, B, A, kNone}},
        {kNone, C, kNone, {kNone}},
        {300, C, 300, {kNone}},
        // Outside the state table: no ancestry.
        {7, C, kNone, {kNone}},
    };
    for (const Case& c : cases) {
        uint32_t chainA[GLLogicInstance::kStateChainSize];
        uint32_t chainB[GLLogicInstance::kStateChainSize];
        EXPECT_EQ(instance->FindCommonParentState(c.a, chainA, c.b, chainB), c.common) << c.a << " " << c.b;
        // The comparison stops at the kNone that ends the chain; entries after it are not part of
        // the result.
        EXPECT_EQ(std::vector<uint32_t>(chainA, chainA + c.chainA.size()), c.chainA) << c.a << " " << c.b;
    }
}

TEST_F(GLStateTransitionTest, AParentLoopGivesAnAncestryOfAtMostSixteenStates)
{
    GOGameObj* object = StateObject("L");
    StateLogic& logic = *Machine(object);
    // A and B name each other as parent, so the walk upwards never meets kNone and needs a limit
    // to end.
    logic.Define(A, B, 0);
    logic.Define(B, A, 0);
    uint32_t chain[GLLogicInstance::kStateChainSize];
    EXPECT_EQ(Instance(object)->BuildStateChain(A, chain), GLLogicInstance::kMaxStateChain);
    // Starting from A, even indices hold A and odd ones B, so index 15, the sixteenth entry, is B.
    // The terminator at index 16 needs one entry beyond the limit.
    EXPECT_EQ(chain[15], B);
    EXPECT_EQ(chain[16], kNone);
}

} // namespace

} // namespace GLStateTransitionTest_cpp
