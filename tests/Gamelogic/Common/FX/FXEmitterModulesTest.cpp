// The emitter's event, physics, light and copy-killer modules: timed
// actions in an emission period, event lists whose records are too short,
// the first contact of an activation, and copy-kill broadcasts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FXEmitterFixture.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/FX/FXEmitterModuleCopyKiller.h"
#include "Gamelogic/Common/FX/FXEmitterModuleEvents.h"
#include "Gamelogic/Common/FX/FXEmitterModulePhysics.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRigidBodyGO.h"

namespace FXEmitterModulesTest_cpp {

namespace {

// A quarter second is exact in binary floating point, so sums of steps meet event times such as
// 1.0 or 1.5 without rounding error.
constexpr float kStep = 0.25f;
constexpr uint32_t kTargetName = 0x7A;
// The target logs action ids as upper-case hex without a prefix, so kStart shows up in the
// expectations as "5A", kA as "A" and kHit as "41".
constexpr uint32_t kStart = 0x5A, kEnd = 0xE0, kA = 0xA, kB = 0xB, kC = 0xC, kHit = 0x41;
constexpr uint32_t kGroup = 9;
using LifeTime = FXEmitterModuleLifeTime;
using Events = FXEmitterModuleEvents;

// The modules' timed actions are aimed at a target object whose message hook appends their ids to
// mFired. A test therefore checks both which actions fired and in which order by comparing one
// list.
class FXEmitterModulesTest : public FXEmitterFixture {
protected:
    void SetUp() override
    {
        FXEmitterFixture::SetUp();
        mTarget = Built("Target");
        mTarget->nameCrc = kTargetName;
        // The action lists name their target by kTargetName, so the handle has to be registered
        // under that name for them to reach this object.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kTargetName, mTarget->GetHandle());
        Logic(mTarget)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // Other messages are answered with 0 and leave the log alone, so mFired holds nothing
            // but actions.
            if (id != TriggerUtil::kMsgDoAction)
                return 0;
            const auto* context = static_cast<const ActionContext*>(data);
            char text[16];
            std::snprintf(text, sizeof(text), "%X", context->mpAction->muiTypeId);
            mFired.push_back(text);
            return 1;
        };
    }

    // An emitter that starts after one step and emits for the duration.
    GOGameObj* WithBlock(const FXRecord& block, float duration = 2.0f, uint32_t name = kEmitterName)
    {
        return Make(EmitterArgs(kStep, duration, 0.5f, 0.0f, 1, false, false, 0.0f), {block}, name);
    }

    void Run(GOGameObj* object, int frames)
    {
        for (int i = 0; i < frames; ++i)
            Step(object, kStep);
    }

    // The start actions, end actions and event list go into one block. The stride is the byte size
    // of one event record, and a test passes a smaller one to cut the records short.
    static FXRecord EventBlock(const std::vector<std::pair<float, uint32_t>>& events, uint32_t stride = 20)
    {
        FXRecord block(FXEmitter::kBlockEvents, 24);
        block.Actions(Events::kArgStartActions, {{kTargetName, kStart}});
        block.Actions(Events::kArgEndActions, {{kTargetName, kEnd}});
        block.Events(Events::kArgEvents, events, kTargetName, stride);
        return block;
    }

    GOGameObj* mTarget = nullptr;
    std::vector<std::string> mFired;
};

using Fired = std::vector<std::string>;

// Two steps, 0.5 s in total, fire nothing. The third runs the start action and then the event of
// time 0, in that order.
TEST_F(FXEmitterModulesTest, EventsAtTimeZeroFireOnTheFirstUpdateAfterTheStartActions)
{
    GOGameObj* object = WithBlock(EventBlock({{0.0f, kA}}));
    Run(object, 2);
    EXPECT_TRUE(mFired.empty());
    Run(object, 1);
    EXPECT_EQ(mFired, (Fired{"5A", "A"}));
}

// Step 4 comes 0.25 s after the first firing, so kC's time has been reached, but kB stands before
// it in the list and is not due until 1.0. Step 7 is 1.0 s after step 3: kB fires and kC follows
// it. Events fire in list order, not sorted by time.
TEST_F(FXEmitterModulesTest, AnOutOfOrderListStopsAtTheFirstEventNotYetDue)
{
    GOGameObj* object = WithBlock(EventBlock({{0.0f, kA}, {1.0f, kB}, {0.25f, kC}}));
    Run(object, 4);
    EXPECT_EQ(mFired, (Fired{"5A", "A"}));
    Run(object, 3);
    EXPECT_EQ(mFired, (Fired{"5A", "A", "B", "C"}));
}

// The 0.5 s emission has ended by step 6, hence "E0". The event at 1.5 still fires by step 9, six
// steps of 0.25 s after step 3, so the event clock runs on past the end of emission.
TEST_F(FXEmitterModulesTest, StoppingBeforeTheLastEventDoesNotCancelIt)
{
    GOGameObj* object = WithBlock(EventBlock({{0.0f, kA}, {1.5f, kB}}), 0.5f);
    Run(object, 6);
    EXPECT_EQ(mFired, (Fired{"5A", "A", "E0"}));
    Run(object, 3);
    EXPECT_EQ(mFired, (Fired{"5A", "A", "E0", "B"}));
}

// Records of 16 bytes end before the action list each event needs: the
// list counts as empty instead of reading the next record as actions.
TEST_F(FXEmitterModulesTest, EventRecordsShorterThanTheirFieldsAreIgnored)
{
    GOGameObj* object = WithBlock(EventBlock({{0.0f, kA}, {0.25f, kB}}, 16));
    Run(object, 6);
    // The start action still fires because its list is stored apart from the event records.
    EXPECT_EQ(mFired, (Fired{"5A"}));
    EXPECT_EQ(Emitter(object)->GetEvents()->GetNextEvent(), 0u);
}

// Object and environment contacts share one latch: after the first of either kind, the second adds
// nothing to the log until a new activation.
TEST_F(FXEmitterModulesTest, OnlyTheFirstContactOfAnActivationFires)
{
    FXRecord block(FXEmitter::kBlockPhysics, 20);
    block.U(FXEmitterModulePhysics::kArgStopOnContact, 1);
    block.Actions(FXEmitterModulePhysics::kArgContactActions, {{kTargetName, kHit}});
    GOGameObj* object = WithBlock(block);
    Run(object, 2);
    Send(object, FXEmitterModulePhysics::kMsgContactObject, nullptr);
    // Actions are delivered by the flush, so each contact is flushed before the next is sent.
    Flush();
    Send(object, FXEmitterModulePhysics::kMsgContactEnvironment, nullptr);
    Flush();
    EXPECT_EQ(mFired, (Fired{"41"}));
    // kArgStopOnContact is 1 in this block, so the contact also puts the emitter into its stopping
    // state.
    EXPECT_NE(Emitter(object)->GetLifeTime().GetLifeFlags() & LifeTime::kFlagStopping, 0);

    // Activating again clears the latch, and two more steps bring the emitter back to where the
    // first contact found it.
    Send(object, FXEmitter::kMsgActivate, nullptr);
    Run(object, 2);
    Send(object, FXEmitterModulePhysics::kMsgContactEnvironment, nullptr);
    Flush();
    EXPECT_EQ(mFired, (Fired{"41", "41"}));
}

// The physics family of the start test: a body of two primitives, and every
// flag and activation change it is asked for.
struct StartCalls {
    // The physics functions that write here capture nothing, so they need a log reachable without
    // an object. It outlives a single case and has to be cleared between cases.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    static void Add(const char* what, unsigned int a, unsigned int b)
    {
        Log().push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
    }
};

// The emission's start turns each primitive of the emitter's body on
// against the environment and keeps the body awake; an emitter without a
// body asks physics nothing.
TEST_F(FXEmitterModulesTest, TheStartTurnsThePrimitivesOnOnlyWhenTheEmitterHasABody)
{
    // Being constexpr, the count can be returned by the lambda below without a capture.
    constexpr unsigned int kPrims = 2;
    // Bodies come from their pool.
    static const bool pools = (PSRigidBodyGO::StaticInit(), true);
    (void)pools;
    GLAPIPhysic family;
    family.Init();
    // The table is copied, so replacing four of its functions leaves the family's own table as
    // Init set it up.
    APIPhysic physic = *family.GetAPI();
    physic.ColPrimGetNb = [](GameObjHandle, GetObjParams*) { return kPrims; };
    physic.ColPrimCollisionFlagsEnvAdd = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int flags) {
        StartCalls::Add("env", prim, flags);
    };
    physic.ColPrimFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int flags) {
        StartCalls::Add("prim", prim, flags);
    };
    physic.SetBodyActivationState = [](GameObjHandle, GetObjParams*, PSBody::ActivationState state) {
        StartCalls::Add("awake", static_cast<unsigned int>(state), 0);
    };
    // The global is pointed at a local table and must be put back before this function returns, or
    // it would dangle. Use EXPECT rather than ASSERT in between, because a failing ASSERT returns
    // early.
    APIPhysic* previous = gpAPIPhysic;
    gpAPIPhysic = &physic;

    for (const bool body : {true, false}) {
        StartCalls::Log().clear();
        GOGameObj* object = WithBlock(FXRecord(FXEmitter::kBlockPhysics, 20), 2.0f, kEmitterName + (body ? 1 : 2));
        // The body is attached before the first step, since the emission's start looks for it.
        if (body)
            object->physicBody = new PSRigidBodyGO;
        Run(object, 3);
        // Both calls for primitive 0 come before those for primitive 1, and the activation change
        // comes last. Flags are logged in decimal, and the final 0 is just the unused second
        // number.
        const Fired expected = body ? Fired{"env 0 1", "prim 0 81", "env 1 1", "prim 1 81", "awake 3 0"} : Fired{};
        EXPECT_EQ(StartCalls::Log(), expected) << (body ? "with a body" : "without one");
    }
    gpAPIPhysic = previous;
}

// kStopped means the emitter still exists with its stopping flag set, while kRemoved means it was
// killed.
enum class Outcome { kNone, kRemoved, kStopped };

struct CopyKillCase {
    const char* what;
    bool named;
    uint32_t group;
    // This wins over anySource, because the test overwrites the message's source handle after
    // building it.
    bool fromOtherSource;
    bool anySource;
    uint8_t matchInstance;
    uint32_t instance;
    uint8_t remove;
    Outcome outcome;
};

TEST_F(FXEmitterModulesTest, CopyKillEndsOnlyMatchingCopies)
{
    constexpr uint32_t kInstance = 77;
    // Each row varies one condition against a group match, so a wrong outcome points to the
    // condition that was misjudged.
    const CopyKillCase cases[] = {
        {"named emitter ignores it", true, kGroup, false, true, 0, 0, 1, Outcome::kNone},
        {"other group", false, kGroup + 1, false, true, 0, 0, 1, Outcome::kNone},
        {"same source removed", false, kGroup, false, false, 0, 0, 1, Outcome::kRemoved},
        {"other source", false, kGroup, true, false, 0, 0, 1, Outcome::kNone},
        {"instance matches", false, kGroup, false, true, 1, kInstance, 1, Outcome::kRemoved},
        {"instance differs", false, kGroup, false, true, 1, kInstance + 1, 1, Outcome::kNone},
        {"deactivated, not removed", false, kGroup, false, true, 0, 0, 0, Outcome::kStopped},
    };
    GOGameObj* source = Built("Template");
    for (const CopyKillCase& c : cases) {
        SCOPED_TRACE(c.what);
        FXRecord block(FXEmitter::kBlockCopyKiller, 16);
        block.U(FXEmitterModuleCopyKiller::kArgGroupId, kGroup);
        GOGameObj* object = WithBlock(block, 2.0f, c.named ? kEmitterName : kNoName);
        object->sourceHandle = source->GetHandle();
        uint32_t instance = kInstance;
        EXPECT_EQ(Send(object, FXEmitterModuleCopyKiller::kMsgInstanceId, &instance), 2u);
        EXPECT_EQ(Emitter(object)->GetCopyKiller()->GetInstanceId(), kInstance);
        Run(object, 2);

        // An empty source handle stands for any source. The message lives on the stack, so it has
        // to be flushed within the same pass of the loop.
        FXCopyKill_MsgData kill{c.group, c.anySource ? kNoGameObjHandle : source->GetHandle(), c.instance,
                                c.matchInstance, c.remove};
        if (c.fromOtherSource)
            kill.mhSource = mTarget->GetHandle();
        Send(object, FXEmitterModuleCopyKiller::kMsgCopyKill, &kill);
        Flush();
        EXPECT_EQ(Killed(object), c.outcome == Outcome::kRemoved);
        // A removed emitter's life flags are not read. For the others the flag is checked both
        // ways, so an ignored broadcast must not stop the emitter either.
        if (c.outcome == Outcome::kRemoved)
            continue;
        const bool stopping = (Emitter(object)->GetLifeTime().GetLifeFlags() & LifeTime::kFlagStopping) != 0;
        EXPECT_EQ(stopping, c.outcome == Outcome::kStopped);
    }
}

// Copies 0 and 2 come from the first template, 1 and 3 from the second. Copies 0 to 2 share kGroup
// and die despite their different sources, while copy 3 survives by its group alone.
TEST_F(FXEmitterModulesTest, AnySourceWithoutInstanceMatchEndsEveryCopyOfTheGroup)
{
    std::vector<GOGameObj*> copies;
    GOGameObj* templates[] = {Built("First"), Built("Second")};
    for (int i = 0; i < 4; ++i) {
        FXRecord block(FXEmitter::kBlockCopyKiller, 16);
        block.U(FXEmitterModuleCopyKiller::kArgGroupId, i < 3 ? kGroup : kGroup + 1);
        copies.push_back(WithBlock(block, 2.0f, kNoName));
        copies.back()->sourceHandle = templates[i % 2]->GetHandle();
    }
    FXCopyKill_MsgData kill{kGroup, kNoGameObjHandle, 0, 0, 1};
    for (GOGameObj* copy : copies)
        Send(copy, FXEmitterModuleCopyKiller::kMsgCopyKill, &kill);
    Flush();
    EXPECT_TRUE(Killed(copies[0]));
    EXPECT_TRUE(Killed(copies[1]));
    EXPECT_TRUE(Killed(copies[2]));
    EXPECT_FALSE(Killed(copies[3]));
}

} // namespace

} // namespace FXEmitterModulesTest_cpp
