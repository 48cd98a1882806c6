/*
 * Tests how a logic object takes requests for its next state or module, slot by slot, and who
 * shares the tables of state handlers. An accepted request is stored in the slot's state info and
 * raises a pending flag on the logic instance; a refused one changes neither. The tables hang on
 * the class's code resource, so objects of one class use the same entries, while each module has
 * its own.
 */
#include <gtest/gtest.h>

#include "Engine/GameLogic/GLLogicObjFixture.h"
#include "Gamelogic/Common/Base/BaseModule.h"

namespace BaseObjectTest_cpp {

namespace {

class BaseObjectTest : public GLLogicObjFixture {
protected:
    // Runs fn with the object's instance current and tells whether it
    // asked for a state change.
    template <class Fn>
    bool Notified(GOGameObj* object, Fn fn)
    {
        // Cleared first, so that only a request made by fn can be the reason the flag is set
        // afterwards.
        Instance(object)->RemoveFlags(GLLogicInstance::kFlagStateChangePending);
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        fn();
        GLLogicMgrBC::PopLogicInstance();
        return Instance(object)->HasFlags(GLLogicInstance::kFlagStateChangePending);
    }
};

TEST_F(BaseObjectTest, StateRequestsOutsideTheObjectAreIgnored)
{
    TestLogic::suiStateCount = 3;
    GOGameObj* object = Built("L");
    TestLogic& logic = *Logic(object);
    struct Case {
        uint32_t state;
        uint32_t slot;
        bool accepted;
    };
    // With three states, 0 to 2 are valid, so 3 and 254 are refused, yet 255 and 0xFFFF are let
    // through as special values. Slot 0xFFFFFFFF means the executing slot, and slot 1 does not
    // exist on a one-slot object.
    const Case cases[] = {{2, 0xFFFFFFFF, true}, {3, 0xFFFFFFFF, false},     {254, 0, false},
                          {255, 0, true},        {0xFFFF, 0xFFFFFFFF, true}, {1, 1, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.state << " in slot " << test.slot);
        // No case requests 7, so finding it again proves that a refused request wrote nothing.
        logic.GetStateInfo(0)->muiNextState = 7;
        EXPECT_EQ(Notified(object, [&] { logic.SetNextState(test.state, test.slot); }), test.accepted);
        EXPECT_EQ(logic.GetNextState(0), test.accepted ? test.state : 7u);
    }
    // One slot: every index reads it.
    EXPECT_EQ(logic.GetStateInfo(5), logic.GetStateInfo(0));
}

TEST_F(BaseObjectTest, AModuleRequestReplacesTheStateRequest)
{
    TestLogic::suiStateCount = 3;
    GOGameObj* object = Built("L");
    TestLogic& logic = *Logic(object);
    BaseModule module(0);
    logic.SetNextState(2, 0);
    EXPECT_TRUE(Notified(object, [&] { logic.SetNextModule(&module, 0); }));
    // The module request overwrites state 2 with 0xFFFF, which is also what a slot without a
    // request reads. The state request below clears the module in turn, so a slot holds one or the
    // other.
    EXPECT_EQ(logic.GetNextState(0), 0xFFFFu);
    EXPECT_EQ(logic.GetNextModule(0), &module);
    logic.SetNextState(1, 0);
    EXPECT_EQ(logic.GetNextModule(0), nullptr);
    EXPECT_FALSE(Notified(object, [&] { logic.SetNextModule(&module, 1); }));
}

TEST_F(BaseObjectTest, SlotsOfAManySlotObject)
{
    TestLogic::suiStateCount = 4;
    struct ThreeSlots : BaseLogic {
        ThreeSlots() : BaseLogic(4, nullptr, 3) {}
    };
    GOGameObj* object = Built("L");
    GLLogicMgrBC::PushLogicInstance(Instance(object));
    {
        ThreeSlots logic;
        ASSERT_EQ(logic.GetSlotCount(), 3u);
        logic.SetExecutingSlot(2);
        // The executing slot is 2, so 0xFFFFFFFF stores state 1 there. Slot 3 is one past the last
        // and its request is dropped, which leaves slot 1 without a request.
        logic.SetNextState(1, 0xFFFFFFFF);
        logic.SetNextState(3, 0);
        logic.SetNextState(2, 3);
        EXPECT_EQ(logic.GetNextState(2), 1u);
        EXPECT_EQ(logic.GetNextState(0xFFFFFFFF), 1u);
        EXPECT_EQ(logic.GetNextState(0), 3u);
        EXPECT_EQ(logic.GetNextState(1), 0xFFFFu);
        EXPECT_EQ(logic.GetStateInfo(3), nullptr);
        EXPECT_EQ(logic.GetNextState(3), 0xFFFFu);
    }
    GLLogicMgrBC::PopLogicInstance();
}

// Six distinct handlers, to see each land in its own column.
struct Recorder : BaseLogic {
    explicit Recorder(const BaseArgs* args) : BaseLogic(2, args) {}
    void Enter(uint32_t) {}
    void Exit(uint32_t) {}
    void Pre(float) {}
    void Update(float) {}
    void Post(float) {}
    void PostLogic(float) {}
};

TEST_F(BaseObjectTest, SetStateFnFillsEachColumnAndObjectsOfAClassShareTheTable)
{
    ASSERT_TRUE(TestLogicClasses::Add("Recorder", &GLInstanciate<Recorder>));
    GOGameObj* first = Object("Recorder");
    Instance(first)->Constructor();
    auto* recorder = static_cast<Recorder*>(Instance(first)->GetLogic());
    ASSERT_NE(recorder, nullptr);
    using Step = BaseObject::StepFn;
    using Transition = BaseObject::TransitionFn;
    GLLogicMgrBC::PushLogicInstance(Instance(first));
    // The arguments run update, enter, exit, post-logic, pre, post, parent, which is not the order
    // of the checks below; each handler is a different function, so a swapped pair would fail.
    recorder->SetStateFn(1, static_cast<Step>(&Recorder::Update), static_cast<Transition>(&Recorder::Enter),
                         static_cast<Transition>(&Recorder::Exit), static_cast<Step>(&Recorder::PostLogic),
                         static_cast<Step>(&Recorder::Pre), static_cast<Step>(&Recorder::Post), 0);
    // Recorder has two states, so row 2 lies past its table and the call must be ignored.
    recorder->SetStateFn(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    GLLogicMgrBC::PopLogicInstance();
    const BaseObjectStateEntry* entry = recorder->GetStateEntry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->mEnter == static_cast<Transition>(&Recorder::Enter));
    EXPECT_TRUE(entry->mExit == static_cast<Transition>(&Recorder::Exit));
    EXPECT_TRUE(entry->mPreUpdate == static_cast<Step>(&Recorder::Pre));
    EXPECT_TRUE(entry->mUpdate == static_cast<Step>(&Recorder::Update));
    EXPECT_TRUE(entry->mPostUpdate == static_cast<Step>(&Recorder::Post));
    EXPECT_TRUE(entry->mPostLogic == static_cast<Step>(&Recorder::PostLogic));
    EXPECT_EQ(entry->muiParent, 0u);
    EXPECT_EQ(recorder->GetStateEntry(0)->muiParent, BaseObjectStateEntry::kNoParent);
    EXPECT_EQ(recorder->GetStateEntry(2), nullptr);

    // A second object of the class, from the same code resource.
    auto* second = new GLLogicInstance;
    // The shared code handle is what leads both objects to one table, so it is set before
    // Constructor().
    second->SetLogicCodeHandle(Instance(first)->mhCode);
    first->AddLogicInstance(second);
    second->Constructor();
    auto* other = static_cast<Recorder*>(second->GetLogic());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetStateEntry(1), entry);

    // Modules own their tables.
    BaseModule a(2);
    BaseModule b(2);
    ASSERT_NE(a.GetStateEntry(1), nullptr);
    EXPECT_NE(a.GetStateEntry(1), b.GetStateEntry(1));
    EXPECT_EQ(a.GetStateEntry(1)->muiParent, BaseObjectStateEntry::kNoParent);
}

TEST_F(BaseObjectTest, AClassTableDoesNotGrowForALargerRequest)
{
    RZLogicCode* code = Code("TestLogic");
    // The first request fixes the size at two rows. A smaller request gets the same table, and a
    // larger one gets null rather than a new table.
    BaseObjectStateEntry* table = code->GetStatePointers(2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(code->GetStatePointers(1), table);
    EXPECT_EQ(code->GetStatePointers(3), nullptr);

    // An object that would overrun the shared table gets none and writes
    // nothing.
    GLLogicInstance* instance = NewInstance();
    instance->SetLogicCodeHandle(code->GetHandle());
    // Five states against a table of two rows: the object gets no table, and the hook then tries
    // to write row 4, which would lie beyond the two.
    TestLogic::suiStateCount = 5;
    TestLogic::sOnConstruct = [](TestLogic& logic) {
        logic.SetStateFn(4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    };
    instance->Constructor();
    ASSERT_NE(instance->GetLogic(), nullptr);
    EXPECT_EQ(instance->GetLogic()->GetStateEntry(4), nullptr);
    EXPECT_EQ(instance->GetParentState(4), 0xFFFFu);
}

} // namespace

} // namespace BaseObjectTest_cpp
