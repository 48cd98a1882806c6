/*
 * Runs the logic manager frame by frame and checks which state handlers ran, in what order and
 * with what time step. Running builds an object with one state, registers its instance and
 * requests that state; Frame then updates the list and works off the post-logic entries. Handlers
 * write to a log that TakeLog hands over and empties, so each comparison covers what happened
 * since the last one. The tests also look at the update list and the instance flags, which decide
 * whether an instance runs again.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GEEngineMgrBC.h"
#include "GLStateMachineFixture.h"

namespace GLLogicMgrFrameTest_cpp {

namespace {

using namespace statetest;
using Log = std::vector<std::string>;
using Flags = GLLogicInstanceBC;

constexpr float kStep = 1.0f / 60.0f;

// The engine values the frame update reads.
class FrameEngine : public GEEngineMgrBC {
public:
    void SetTimeScale(float scale) { mfTimeScale = scale; }
};

class GLLogicMgrFrameTest : public GLStateMachineFixture {
protected:
    void SetUp() override
    {
        GLStateMachineFixture::SetUp();
        GLLogicMgrBC::smpEngine = &mEngine;
    }

    void TearDown() override
    {
        // smpEngine is static while mEngine is a member of the fixture, so the pointer has to go
        // before the fixture does.
        GLLogicMgrBC::smpEngine = nullptr;
        GLStateMachineFixture::TearDown();
    }

    // A registered object whose logic asks for the state (its first frame
    // enters it).
    GOGameObj* Running(const char* name, uint32_t state, unsigned handlers)
    {
        GOGameObj* object = StateObject(name);
        Machine(object)->Define(state, kNone, handlers);
        // Registering here makes the order of Running calls the order in which the instances run.
        mLogicMgr->Register(Instance(object));
        Request(object, state);
        return object;
    }

    // Post-logic is a second pass after the whole update walk, so these two calls must keep this
    // order.
    void Frame()
    {
        mLogicMgr->Update(kStep);
        mLogicMgr->ProcessPostLogicUpdates();
    }

    FrameEngine mEngine;
};

TEST_F(GLLogicMgrFrameTest, AFrameAppliesTheRequestThenRunsTheStateAndItsPostLogic)
{
    GOGameObj* object = Running("L", A, kEnter | kUpdate | kPostLogic);
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"L: enter A<-", "L: update A", "L: postlogic A"}));
    EXPECT_FALSE(Instance(object)->HasFlags(Flags::kFlagStateChangePending));
    EXPECT_EQ(Machine(object)->mfLastStep, kStep);
    // The request was used up by the first frame, so the state is not entered again.
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"L: update A", "L: postlogic A"}));
    EXPECT_EQ(UpdateList(), (std::vector<GLLogicInstance*>{Instance(object)}));
}

TEST_F(GLLogicMgrFrameTest, InstancesRunInRegistrationOrderAndPostLogicFollowsThatOrder)
{
    Running("L1", A, kUpdate | kPostLogic);
    Running("L2", A, kUpdate);
    Running("L3", A, kUpdate | kPostLogic);
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"L1: update A", "L2: update A", "L3: update A", "L1: postlogic A", "L3: postlogic A"}));
}

TEST_F(GLLogicMgrFrameTest, AnInstanceWithoutUpdateHandlerRunsOnceThenWaitsForARequest)
{
    // State A has no update handler, so nothing is left to do for it after its first frame.
    GOGameObj* object = Running("L", A, kPre);
    Machine(object)->Define(B, kNone, kUpdate);
    GLLogicInstance* instance = Instance(object);
    Frame();
    // Dropped at the end of the frame it still ran in.
    EXPECT_EQ(TakeLog(), (Log{"L: pre A"}));
    EXPECT_TRUE(UpdateList().empty());
    // The drop does not exit the state: A stays current, and the flag records that the instance
    // left the list that way.
    EXPECT_TRUE(instance->HasFlags(Flags::kFlagLeftWithoutExit));
    EXPECT_EQ(Machine(object)->GetCurrentState(0), A);
    Frame();
    EXPECT_TRUE(TakeLog().empty());

    // The request also puts the instance back on the list. B has an update handler, so this time
    // it stays there for both frames.
    Request(object, B);
    EXPECT_EQ(UpdateList(), (std::vector<GLLogicInstance*>{instance}));
    Frame();
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"L: update B", "L: update B"}));
    EXPECT_EQ(UpdateList(), (std::vector<GLLogicInstance*>{instance}));
}

TEST_F(GLLogicMgrFrameTest, AtMost2048InstancesAreDroppedInOneFrame)
{
    // One more than the drop list holds: 2049 instances, none with an update handler, so all of
    // them are due to be dropped in the first frame.
    constexpr uint32_t kCount = GLLogicMgrBC::kDropListCapacity + 1;
    std::vector<std::unique_ptr<GOGameObj>> objects;
    for (uint32_t i = 0; i < kCount; ++i) {
        objects.push_back(std::make_unique<GOGameObj>(0, GAMEOBJ_BASE));
        objects.back()->flags = GOGameObj::kFlagsFullyActive;
        GLLogicInstance* instance = NewInstance(objects.back().get());
        // Without this flag and an active object the instance would be skipped, and a skipped
        // instance keeps its place in the list.
        instance->AddFlags(Flags::kFlagInitialised);
        mLogicMgr->Register(instance);
    }
    GLLogicInstance* last = mLogicMgr->GetUpdateHead();
    while (last->mpNext != nullptr)
        last = last->mpNext;
    mLogicMgr->Update(kStep);
    // The first 2048 fill the drop list; number 2049 stays listed and goes in the next update.
    EXPECT_EQ(UpdateList(), (std::vector<GLLogicInstance*>{last}));
    mLogicMgr->Update(kStep);
    EXPECT_TRUE(UpdateList().empty());
    // The objects are locals and die before the fixture's TearDown, while the instances live on,
    // so the owner pointers must not be left dangling.
    for (GLLogicInstance* instance : mInstances)
        instance->mpOwner = nullptr;
}

TEST_F(GLLogicMgrFrameTest, InstancesThatMayNotRunAreSkipped)
{
    struct Case {
        const char* name;
        uint32_t instanceFlags;
        uint32_t objectFlags;
    };
    const Case cases[] = {
        {"runs", Flags::kFlagInitialised, GOGameObj::kFlagsFullyActive},
        {"module inactive", Flags::kFlagInitialised | Flags::kFlagModuleInactive, GOGameObj::kFlagsFullyActive},
        {"killed", Flags::kFlagInitialised | Flags::kFlagKilled, GOGameObj::kFlagsFullyActive},
        {"not initialised", 0, GOGameObj::kFlagsFullyActive},
        {"object not active", Flags::kFlagInitialised, GOGameObj::kFlagInRange},
        {"object not in range", Flags::kFlagInitialised, GOGameObj::kFlagActive},
        {"object being killed", Flags::kFlagInitialised, GOGameObj::kFlagsFullyActive | GOGameObj::kFlagKilled},
    };
    for (const Case& c : cases) {
        GOGameObj* object = Running("L", A, kEnter | kUpdate);
        GLLogicInstance* instance = Instance(object);
        // Cleared first so that the flags of the case alone decide; the object's flags are masked
        // below for the same reason.
        instance->RemoveFlags(Flags::kFlagInitialised);
        instance->AddFlags(c.instanceFlags);
        const uint32_t flags = object->flags;
        object->flags = (flags & ~(GOGameObj::kFlagsFullyActive | GOGameObj::kFlagKilled)) | c.objectFlags;
        // The std::string makes this a comparison of text, not of pointers.
        const bool runs = c.name == std::string("runs");
        Frame();
        EXPECT_EQ(TakeLog(), runs ? (Log{"L: enter A<-", "L: update A"}) : Log{}) << c.name;
        // A skipped instance keeps its request and its place.
        EXPECT_EQ(instance->HasFlags(Flags::kFlagStateChangePending), !runs) << c.name;
        EXPECT_TRUE(instance->HasFlags(Flags::kFlagInUpdateList)) << c.name;
        // Takes the instance out so that the next case's frame runs its own object alone.
        mLogicMgr->Unregister(instance, true);
        object->flags = flags;
    }
}

TEST_F(GLLogicMgrFrameTest, AnObjectSwitchedOffByItsTransitionDoesNotUpdate)
{
    GOGameObj* object = Running("L", A, kEnter | kUpdate);
    // The hook sees the event without the "L: " that the log puts in front. It clears the active
    // flag during the enter handler, so the manager has to look at the object again between the
    // transition and the update.
    Machine(object)->mOnEvent = [object](auto&, const std::string& event) {
        if (event == "enter A<-")
            object->flags &= ~GOGameObj::kFlagActive;
    };
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"L: enter A<-"}));
}

TEST_F(GLLogicMgrFrameTest, TheWalkSurvivesHandlersThatChangeTheUpdateList)
{
    GOGameObj* first = Running("L1", A, kUpdate);
    GOGameObj* second = Running("L2", A, kUpdate);
    GOGameObj* third = Running("L3", A, kUpdate);
    GOGameObj* late = StateObject("L4");
    Machine(late)->Define(A, kNone, kUpdate);
    Frame();
    TakeLog();

    // L1 takes the next one out; L3, the last, brings in a new one, which
    // runs in the same frame.
    Machine(first)->mOnEvent = [&](auto&, const std::string&) { mLogicMgr->Unregister(Instance(second), true); };
    Machine(third)->mOnEvent = [&](auto&, const std::string&) { mLogicMgr->Register(Instance(late)); };
    // Sets up the request by hand, because Request would put L4 on the list before the frame
    // starts.
    Machine(late)->SetNextState(A, 0);
    Instance(late)->AddFlags(Flags::kFlagStateChangePending);
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"L1: update A", "L3: update A", "L4: update A"}));
    EXPECT_EQ(UpdateList(), (std::vector<GLLogicInstance*>{Instance(first), Instance(third), Instance(late)}));
}

TEST_F(GLLogicMgrFrameTest, ADroppedInstanceThatLeavesTheListInTheFrameIsNotTouchedAgain)
{
    // L1 runs first and is noted for dropping, since it has no update handler; L2 then removes it
    // before the end-of-frame drop.
    GOGameObj* dropped = Running("L1", A, kPre);
    GOGameObj* other = Running("L2", A, kUpdate);
    // Taken out (states exited) by a later instance of the same frame.
    Machine(other)->mOnEvent = [&](auto&, const std::string&) { mLogicMgr->Unregister(Instance(dropped), false); };
    Frame();
    // Unregister with false exits the states and leaves this flag clear. A late drop of the same
    // instance would set it.
    EXPECT_FALSE(Instance(dropped)->HasFlags(Flags::kFlagLeftWithoutExit));
    EXPECT_EQ(UpdateList(), (std::vector<GLLogicInstance*>{Instance(other)}));
}

TEST_F(GLLogicMgrFrameTest, TheStepFollowsTheObjectsTimeFactors)
{
    struct Case {
        const char* name;
        float objectTimeScale;
        uint32_t objectFlags;
        float expected;
    };
    // The step given to Update counts as already scaled by this 0.5, so the first case expects it
    // unchanged. The object's own factor multiplies it, and kFlagNoEngineTimeScale divides the
    // engine's scale out again: (1/60) / 0.5 = 1/30.
    mEngine.SetTimeScale(0.5f);
    const Case cases[] = {
        {"the frame's step", 1.0f, 0, kStep},
        {"the object's own factor", 2.0f, 0, 2.0f * kStep},
        {"without the engine's time scale", 1.0f, GOGameObj::kFlagNoEngineTimeScale, kStep / 0.5f},
    };
    for (const Case& c : cases) {
        GOGameObj* object = Running("L", A, kUpdate);
        object->timeScale = c.objectTimeScale;
        object->flags |= c.objectFlags;
        Frame();
        EXPECT_FLOAT_EQ(Machine(object)->mfLastStep, c.expected) << c.name;
        mLogicMgr->Unregister(Instance(object), true);
    }
}

} // namespace

} // namespace GLLogicMgrFrameTest_cpp
