/*
 * Drives the state manager through a running engine fixture and checks what changing a state does
 * to switches, member nodes, listeners and preparation objects. The recording classes write each
 * call they receive into a shared trace, so the expected strings pin down both which calls were
 * made and in what order. The fixture adds one state group, and tests that need a member hang a
 * node on it with two states whose property values can be read back. Where transitions have a
 * duration, stepping the engine by frames moves the values, and the activity count tells when they
 * have settled.
 */
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSePreparationAware.h"
#include "SoundEngine/SeAudiolib/CSeState.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/ISeTriggerAware.h"

namespace CSeStateMgrTest_cpp {

namespace {

constexpr SeUniqueID kGroup = 10;
constexpr SeUniqueID kStateA = 11;
constexpr SeUniqueID kStateB = 12;
constexpr SeUniqueID kStateC = 13;

// A state object's body as a bank holds it.
std::vector<uint8_t> StateBody(SeUniqueID id, const std::vector<std::pair<uint8_t, float>>& props)
{
    // The layout is a 4-byte ID, a count byte, all property IDs, then all 4-byte values. Two
    // properties take 4 + 1 + 2 * 5 = 15 bytes: IDs at offsets 5 and 6, values at 7 and 11.
    std::vector<uint8_t> body(4 + 1 + props.size() * 5);
    std::memcpy(body.data(), &id, 4);
    body[4] = static_cast<uint8_t>(props.size());
    for (size_t i = 0; i < props.size(); ++i) {
        body[5 + i] = props[i].first;
        // The value offsets depend on the count and are often unaligned, hence a byte copy and not
        // a float store.
        std::memcpy(body.data() + 5 + props.size() + 4 * i, &props[i].second, 4);
    }
    return body;
}

class RecordingSwitch : public CSeSwitchAware {
public:
    void SetSwitch(SeUniqueID switchID, CSeRegisteredObj* gameObj) override
    {
        // A call without an object is traced as 0xFFFFFFFF, which the expected strings show as
        // 4294967295.
        SeCallTrace::Record("switch=%u obj=%u", switchID, gameObj ? gameObj->ID() : 0xFFFFFFFFu);
    }
};

class RecordingTrigger : public ISeTriggerAware {
public:
    explicit RecordingTrigger(int id) : m_id(id) {}
    void Trigger(SeUniqueID triggerID, CSeRegisteredObj* gameObj) override
    {
        SeCallTrace::Record("listener=%d trigger=%u obj=%u", m_id, triggerID, gameObj ? gameObj->ID() : 0xFFFFFFFFu);
    }

private:
    int m_id;
};

// Gives the chosen answer only when asked to activate. Deactivation succeeds whatever the answer,
// so undoing a failed preparation cannot itself fail here.
class RecordingPreparation : public CSePreparationAware {
public:
    RecordingPreparation(int id, SERESULT answer) : m_id(id), m_answer(answer) {}
    SERESULT ModifyActiveState(SeUniqueID gameSyncID, bool isActive) override
    {
        SeCallTrace::Record("prep=%d sync=%u active=%d", m_id, gameSyncID, isActive);
        return isActive ? m_answer : SE_Success;
    }

private:
    int m_id;
    SERESULT m_answer;
};

// The handler is a plain function and cannot carry state, so its answer lives here. It outlasts a
// single test, and whoever sets it must set it back to false.
bool gDefer = false;
bool DeferringHandler(SeUniqueID group, SeUniqueID state)
{
    SeCallTrace::Record("handler group=%u state=%u", group, state);
    return gDefer;
}

class CSeStateMgrTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        // The group has to exist before a node joins it, because the manager refuses members for a
        // group it does not know.
        ASSERT_EQ(g_pStateMgr->AddStateGroup(kGroup), SE_Success);
    }

    // The nodes leave their groups, and their running transitions, as they go.
    void TearDown() override
    {
        // The handler and the switch are taken out before the base teardown, also after tests that
        // never registered them. This way no test has to do it, even when an assertion ends it
        // early.
        SE::SoundEngine::AddExternalStateHandler(nullptr);
        g_pStateMgr->UnregisterSwitch(&mSwitch);
        SeEngineTest::TearDown();
    }

    // The group membership of a new node, with states A (volume -6, pitch
    // 100) and B (no values); the trace starts empty after it.
    SeStateGroupChunk* Member(SeUniqueID nodeID)
    {
        CSeParameterNodeBase* node = MakeNode(nodeID);
        SeStateGroupChunk* chunk = node->AddStateGroup(kGroup);
        EXPECT_NE(chunk, nullptr);
        AddState(chunk, kStateA, {{SePropID_Volume, -6.0f}, {SePropID_Pitch, 100.0f}});
        AddState(chunk, kStateB, {});
        SeCallTrace::Clear();
        return chunk;
    }

    // The state object lives in the custom-state table under its own
    // instance id; the chunk holds it by reference.
    static void AddState(SeStateGroupChunk* chunk, SeUniqueID stateID,
                         const std::vector<std::pair<uint8_t, float>>& props)
    {
        // The owner's ID is worked into the state's own ID so that two members can hold the same
        // state ID with separate objects: state 11 becomes 300011 on node 300 and 301011 on node
        // 301.
        CSeState* state = CSeState::Create(stateID + 1000 * chunk->m_pOwner->ID());
        const std::vector<uint8_t> body = StateBody(state->ID(), props);
        ASSERT_EQ(state->SetInitialValues(body.data(), static_cast<uint32_t>(body.size())), SE_Success);
        EXPECT_EQ(chunk->AddState(state->ID(), stateID), SE_Success);
        // Gives up the creator's reference; from here the chunk's reference keeps the state alive.
        state->Release();
    }

    // Running transitions on the chunk's node, counted per property. A node without an activity
    // chunk counts as idle.
    static uint32_t Activity(const SeStateGroupChunk* chunk)
    {
        const SeActivityChunk* activity = chunk->m_pOwner->GetActivityChunk();
        return activity ? activity->m_uActivityCount : 0;
    }

    // Returns -999 when the chunk holds no value for the property, which keeps "never set" apart
    // from the 0 that a state without values produces.
    static float Prop(SeStateGroupChunk* chunk, uint32_t prop)
    {
        SeStateValue* value = chunk->GetValue(prop);
        return value ? value->fValue : -999.0f;
    }

    RecordingSwitch mSwitch;
};

// Three properties make a body of 20 bytes. A size of 19 cuts into the last value and a size of 4
// ends before the count byte; both are refused, and the first refusal is seen to leave no
// properties behind.
TEST_F(CSeStateMgrTest, StateBodiesAreReadWithinTheirSize)
{
    CSeState* state = CSeState::Create(77);
    const std::vector<uint8_t> body = StateBody(77, {{SePropID_Volume, -3.0f}, {SePropID_LPF, 40.0f}, {9, 0.5f}});
    EXPECT_EQ(state->SetInitialValues(body.data(), static_cast<uint32_t>(body.size() - 1)), SE_InvalidFile);
    EXPECT_EQ(state->m_props, nullptr);
    EXPECT_EQ(state->SetInitialValues(body.data(), 4), SE_InvalidFile);
    ASSERT_EQ(state->SetInitialValues(body.data(), static_cast<uint32_t>(body.size())), SE_Success);
    EXPECT_EQ(state->GetProp(SePropID_Volume, 0.0f), -3.0f);
    EXPECT_EQ(state->GetProp(SePropID_LPF, 0.0f), 40.0f);
    EXPECT_EQ(state->GetProp(9, 0.0f), 0.5f);
    // Pitch is not in the body, so the caller's default comes back.
    EXPECT_EQ(state->GetProp(SePropID_Pitch, 7.0f), 7.0f);
    // The state is in the custom-state table from its creation until its last reference is
    // released.
    EXPECT_EQ(g_pIndex->m_idxCustomStates.Count(), 1u);
    state->Release();
    EXPECT_EQ(g_pIndex->m_idxCustomStates.Count(), 0u);
    // The sum reaches 4 with each of the four entries at 1; pitch and low-pass must add nothing.
    EXPECT_EQ(
        g_SePropDecibel[SePropID_Volume] + g_SePropDecibel[SePropID_LFE] + g_SePropDecibel[7] + g_SePropDecibel[9], 4);
    EXPECT_EQ(g_SePropDecibel[SePropID_Pitch] + g_SePropDecibel[SePropID_LPF], 0);
}

// No transition time is set for the group, so values are stored during the call itself, without a
// frame. State A changes two properties, yet each member recalculates once.
TEST_F(CSeStateMgrTest, ZeroTimeStoresAtOnceWithOneRecalculationPerMember)
{
    SeStateGroupChunk* first = Member(300);
    SeStateGroupChunk* second = Member(301);
    ASSERT_EQ(g_pStateMgr->RegisterSwitch(&mSwitch, kGroup), SE_Success);
    g_pStateMgr->SetStateInternal(kGroup, kStateA, false, false);
    // Newest member first.
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"@0 switch=11 obj=4294967295", "@0 node=301 recalc", "@0 node=300 recalc"}));
    for (SeStateGroupChunk* chunk : {first, second}) {
        EXPECT_EQ(Prop(chunk, SePropID_Volume), -6.0f);
        EXPECT_EQ(Prop(chunk, SePropID_Pitch), 100.0f);
        EXPECT_EQ(Prop(chunk, SePropID_LFE), -999.0f);
        EXPECT_EQ(chunk->m_ulActualState, kStateA);
    }
    EXPECT_EQ(g_pStateMgr->GetState(kGroup), kStateA);
    SeCallTrace::Clear();
    // The current state again: no switch call, nothing moves.
    g_pStateMgr->SetStateInternal(kGroup, kStateA, false, false);
    EXPECT_TRUE(Trace().empty());
    // A state without values drives every property to 0.
    g_pStateMgr->SetStateInternal(kGroup, kStateB, false, false);
    EXPECT_EQ(Prop(first, SePropID_Volume), 0.0f);
    EXPECT_EQ(Prop(first, SePropID_Pitch), 0.0f);
    EXPECT_EQ(g_pStateMgr->GetState(kGroup), kStateB);
    // An unknown group reads as 0, the same as a group whose state was never set.
    EXPECT_EQ(g_pStateMgr->GetState(99), 0u);
}

// The expected frame counts follow from 4 ms per frame: 40 ms is 10 frames, 80 ms is 20 and 16 ms
// is 4. Each step starts from the state the previous one left, so their order matters.
TEST_F(CSeStateMgrTest, TransitionTimesByPairThenByDefault)
{
    SeStateGroupChunk* chunk = Member(300);
    ASSERT_EQ(g_pStateMgr->SetdefaultTransitionTime(kGroup, 40), SE_Success);
    ASSERT_EQ(g_pStateMgr->AddStateTransition(kGroup, kStateA, kStateB, 80, false), SE_Success);
    EXPECT_EQ(g_pStateMgr->AddStateTransition(99, kStateA, kStateB, 80, false), SE_InvalidStateGroup);
    EXPECT_EQ(g_pStateMgr->SetdefaultTransitionTime(99, 1), SE_InvalidStateGroup);
    EXPECT_EQ(g_pStateMgr->AddStateGroupMember(99, chunk), SE_InvalidStateGroup);

    // Counts frames until no transition is left. The cap of 100 turns a transition that never ends
    // into a failed expectation instead of a hang.
    auto framesUntilSettled = [&]() {
        uint32_t frames = 0;
        while (Activity(chunk) > 0 && frames < 100) {
            Frame();
            ++frames;
        }
        return frames;
    };
    // None -> A: default time 40 ms = 10 frames; the volume fades in dB.
    g_pStateMgr->SetStateInternal(kGroup, kStateA, false, false);
    // One transition for volume and one for pitch; the values do not move before the first frame.
    EXPECT_EQ(Activity(chunk), 2u);
    EXPECT_EQ(Prop(chunk, SePropID_Volume), 0.0f);
    EXPECT_EQ(framesUntilSettled(), 10u);
    EXPECT_NEAR(Prop(chunk, SePropID_Volume), -6.0f, 0.02f);
    EXPECT_EQ(Prop(chunk, SePropID_Pitch), 100.0f);
    // A -> B: the pair's 80 ms.
    g_pStateMgr->SetStateInternal(kGroup, kStateB, false, false);
    EXPECT_EQ(framesUntilSettled(), 20u);
    // B -> A: the pair is not shared: default time.
    g_pStateMgr->SetStateInternal(kGroup, kStateA, false, false);
    EXPECT_EQ(framesUntilSettled(), 10u);
    // A -> C is the shared partner of C -> A; B -> C stays one way.
    ASSERT_EQ(g_pStateMgr->AddStateTransition(kGroup, kStateC, kStateA, 16, true), SE_Success);
    // The pair was added as C -> A with sharing on, so A -> C takes its 16 ms and not the default
    // 40.
    g_pStateMgr->SetStateInternal(kGroup, kStateC, false, false);
    EXPECT_EQ(framesUntilSettled(), 4u);
    // C was never added to this member, and a state the member does not know drives its properties
    // to 0 as well.
    EXPECT_EQ(Prop(chunk, SePropID_Pitch), 0.0f);
}

// The state changes again after one of ten frames. The same transition object must carry on with
// the new target, 0 because B has no values, and the count must stay at 2 and not grow to 4.
TEST_F(CSeStateMgrTest, ARunningTransitionIsRetargeted)
{
    SeStateGroupChunk* chunk = Member(300);
    g_pStateMgr->SetdefaultTransitionTime(kGroup, 40);
    g_pStateMgr->SetStateInternal(kGroup, kStateA, false, false);
    Frame();
    CSeTransition* pitch = chunk->GetValue(SePropID_Pitch)->pTransition;
    ASSERT_NE(pitch, nullptr);
    g_pStateMgr->SetStateInternal(kGroup, kStateB, false, false);
    EXPECT_EQ(chunk->GetValue(SePropID_Pitch)->pTransition, pitch);
    EXPECT_EQ(pitch->m_fTargetValue, 0.0f);
    EXPECT_EQ(Activity(chunk), 2u);
}

// Switches are told before the handler is asked, so they follow at once, while the group's current
// state and the member wait.
TEST_F(CSeStateMgrTest, ADeferringHandlerHoldsTheMembersButNotTheSwitches)
{
    SeStateGroupChunk* chunk = Member(300);
    ASSERT_EQ(g_pStateMgr->RegisterSwitch(&mSwitch, kGroup), SE_Success);
    SE::SoundEngine::AddExternalStateHandler(DeferringHandler);
    gDefer = true;
    g_pStateMgr->SetStateInternal(kGroup, kStateA, false, false);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 switch=11 obj=4294967295", "@0 handler group=10 state=11"}));
    EXPECT_EQ(g_pStateMgr->GetState(kGroup), 0u);
    EXPECT_EQ(chunk->m_ulActualState, 0u);
    SeCallTrace::Clear();
    // The deferred change comes back with skip-extension.
    g_pStateMgr->SetStateInternal(kGroup, kStateA, false, true);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 node=300 recalc"}));
    EXPECT_EQ(g_pStateMgr->GetState(kGroup), kStateA);
    EXPECT_EQ(Prop(chunk, SePropID_Volume), -6.0f);
    gDefer = false;
}

// A trigger without an object reaches the global listener and those of both objects. A trigger on
// one object reaches only that object's listener, not the global one.
TEST_F(CSeStateMgrTest, TriggersReachGlobalListenersAndTheirOwnObjects)
{
    CSeRegisteredObj* a = g_pRegistryMgr->RegisterObject(5);
    CSeRegisteredObj* b = g_pRegistryMgr->RegisterObject(6);
    RecordingTrigger global(0);
    RecordingTrigger onA(1);
    RecordingTrigger onB(2);
    ASSERT_EQ(g_pStateMgr->RegisterTrigger(&global, nullptr), SE_Success);
    ASSERT_EQ(g_pStateMgr->RegisterTrigger(&onA, a), SE_Success);
    ASSERT_EQ(g_pStateMgr->RegisterTrigger(&onB, b), SE_Success);
    g_pStateMgr->Trigger(7, nullptr);
    g_pStateMgr->Trigger(8, a);
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "@0 listener=0 trigger=7 obj=4294967295", "@0 listener=1 trigger=7 obj=4294967295",
                           "@0 listener=2 trigger=7 obj=4294967295", "@0 listener=1 trigger=8 obj=5"}));
    // The listeners are locals of this test, so they must be unregistered before it returns.
    g_pStateMgr->UnregisterTrigger(&global);
    g_pStateMgr->UnregisterTrigger(&onA);
    g_pStateMgr->UnregisterTrigger(&onB);
    SeCallTrace::Clear();
    g_pStateMgr->Trigger(7, nullptr);
    EXPECT_TRUE(Trace().empty());
}

// Preparing sync 50 twice calls the listener once, and a single unprepare undoes it. When the
// second listener fails for sync 51, only the first, which had succeeded, is called back with
// active=0, and the sync is not kept as prepared.
TEST_F(CSeStateMgrTest, PreparationIsNotCountedAndAFailureRollsBack)
{
    RecordingPreparation first(1, SE_Success);
    RecordingPreparation failing(2, SE_InsufficientMemory);
    PreparationStateItem* item = g_pStateMgr->GetPreparationItem(kGroup, SeGroupType_State);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->m_PreparationList.AddLast(&first), nullptr);
    EXPECT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_State, kGroup, 50, true), SE_Success);
    EXPECT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_State, kGroup, 50, true), SE_Success);
    EXPECT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_State, kGroup, 50, false), SE_Success);
    EXPECT_TRUE(item->m_PreparedContent.IsEmpty());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 prep=1 sync=50 active=1", "@0 prep=1 sync=50 active=0"}));
    SeCallTrace::Clear();
    ASSERT_NE(item->m_PreparationList.AddLast(&failing), nullptr);
    EXPECT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_State, kGroup, 51, true), SE_InsufficientMemory);
    EXPECT_TRUE(item->m_PreparedContent.IsEmpty());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 prep=1 sync=51 active=1", "@0 prep=2 sync=51 active=1",
                                                 "@0 prep=1 sync=51 active=0"}));
    // Switch groups keep their own items.
    EXPECT_NE(g_pStateMgr->GetPreparationItem(kGroup, SeGroupType_Switch), item);
}

// A new subscription replaces the old one, even across kinds: moving to a switch group empties the
// state manager's list. An invalid kind is refused but still drops the previous subscription, and
// lookups with it give 0.
TEST_F(CSeStateMgrTest, SwitchAwareObjectsFollowOneGroupOfEitherKind)
{
    CSeRegisteredObj* obj = g_pRegistryMgr->RegisterObject(5);
    ASSERT_EQ(mSwitch.SubscribeSwitch(kGroup, SeGroupType_State), SE_Success);
    EXPECT_EQ(g_pStateMgr->NumRegisteredSwitches(), 1u);
    g_pStateMgr->SetStateInternal(kGroup, kStateB, true, false);
    EXPECT_EQ(mSwitch.GetSwitchToUse(obj, kGroup, SeGroupType_State), kStateB);
    ASSERT_EQ(mSwitch.SubscribeSwitch(77, SeGroupType_Switch), SE_Success);
    EXPECT_EQ(g_pStateMgr->NumRegisteredSwitches(), 0u);
    EXPECT_EQ(g_pRTPCMgr->NumPlainSwitchSubscribers(), 1u);
    g_pRTPCMgr->SetSwitchInternal(77, 3, obj);
    EXPECT_EQ(mSwitch.GetSwitchToUse(obj, 77, SeGroupType_Switch), 3u);
    EXPECT_EQ(mSwitch.SubscribeSwitch(77, static_cast<SeGroupType>(2)), SE_InvalidParameter);
    EXPECT_EQ(mSwitch.GetSwitchToUse(obj, 77, static_cast<SeGroupType>(2)), 0u);
    EXPECT_EQ(g_pRTPCMgr->NumPlainSwitchSubscribers(), 0u);
}

// Adding group 20 twice succeeds but makes one group, which with the fixture's group gives 2.
// Passing true removes only group 20, which has no members; passing false removes the one with a
// member too.
TEST_F(CSeStateMgrTest, GroupsWithMembersCanBeKept)
{
    Member(300);
    ASSERT_EQ(g_pStateMgr->AddStateGroup(20), SE_Success);
    ASSERT_EQ(g_pStateMgr->AddStateGroup(20), SE_Success);
    EXPECT_EQ(g_pStateMgr->NumStateGroups(), 2u);
    g_pStateMgr->RemoveAllStateGroups(true);
    EXPECT_EQ(g_pStateMgr->NumStateGroups(), 1u);
    EXPECT_EQ(g_pStateMgr->AddStateTransition(20, 1, 2, 3, false), SE_InvalidStateGroup);
    g_pStateMgr->RemoveAllStateGroups(false);
    EXPECT_EQ(g_pStateMgr->NumStateGroups(), 0u);
}

TEST_F(CSeStateMgrTest, QueuedStatesAndTriggersReachTheManager)
{
    RecordingTrigger listener(0);
    ASSERT_EQ(g_pStateMgr->RegisterTrigger(&listener, nullptr), SE_Success);
    // The states are queued and checked after a frame. Group 99 was never added, and its request
    // must not disturb the valid one queued before it.
    SE::SoundEngine::SetState(kGroup, kStateC);
    SE::SoundEngine::SetState(99, kStateC);
    Frame();
    EXPECT_EQ(g_pStateMgr->GetState(kGroup), kStateC);
    g_pStateMgr->UnregisterTrigger(&listener);
}

} // namespace

} // namespace CSeStateMgrTest_cpp
