/*
 * Exercises parameter nodes that are built directly instead of being loaded from a bank: play
 * counts and instance limits, virtual voices, the effect slot, release order, state groups and
 * game parameter subscriptions. Recording nodes and the engine write to one shared call trace, and
 * many tests compare it with exact strings, so both the order and the number of calls matter.
 * Counting runs from a sound up to its parent, and each counted play has to be taken back before a
 * node drops its counters. Several tests therefore end by undoing their plays.
 */
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeState.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"

namespace CSeParameterNodeTest_cpp {

namespace {

constexpr SeUniqueID kMixer = 10;
// The expected trace strings spell this ID out as node=11 and remove-child=11, so changing it
// means changing them too.
constexpr SeUniqueID kSound = 11;
constexpr SeUniqueID kOther = 12;

// A sound that logs the detachments it is told of.
class DetachLoggingNode : public SeRecordingNode {
public:
    using SeRecordingNode::SeRecordingNode;
    // The override only records the call and unlinks nothing, so a test sees the order of
    // detachment without a real child list behind it.
    void RemoveChild(CSeParameterNodeBase* child) override
    {
        SeCallTrace::Record("node=%u remove-child=%u", ID(), child->ID());
    }
};

class CSeParameterNodeTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        // The object ID 5 reappears in the trace as obj=5 when a per-object limit kicks.
        mA = g_pRegistryMgr->RegisterObject(5);
        mB = g_pRegistryMgr->RegisterObject(6);
    }

    // One instance of priority 50 on the object, counted from the node up.
    static SERESULT Play(CSeParameterNode* node, CSeRegisteredObj* obj)
    {
        // The parameters are a named local because the call can write results into them, such as
        // ui16NumKicked.
        CounterParameters params{50.0f, obj, nullptr, nullptr, SE_FORWARD_TO_BUS, 0, false, true};
        return node->IncrementPlayCount(params);
    }
    static void Stop(CSeParameterNode* node, CSeRegisteredObj* obj)
    {
        // Pass the object of the play being undone, since instances are also limited per object.
        CounterParameters params{50.0f, obj, nullptr, nullptr, SE_FORWARD_TO_BUS, 0, false, true};
        node->DecrementPlayCount(params);
    }
    // Returned by value so that the caller keeps the structure and can read back what the count
    // calls wrote into it.
    static CounterParameters Virtual(CSeRegisteredObj* obj)
    {
        return CounterParameters{50.0f, obj, nullptr, nullptr, SE_FORWARD_TO_BUS, 0, false, true};
    }

    CSeRegisteredObj* mA = nullptr;
    CSeRegisteredObj* mB = nullptr;
};

TEST_F(CSeParameterNodeTest, OnlyTheLowestLimitingNodeKicksAndPerObjectLimitsStayPerObject)
{
    enum Kicker { kNone, kMixerKicks, kSoundKicks };
    struct Case {
        const char* name;
        // Zero means no limit, as the first case shows with three plays and no kick.
        uint16_t mixerMax;
        bool mixerGlobal;
        uint16_t soundMax;
        bool soundOverrides;
        // Plays in order, on object A (true) or B (false).
        std::vector<bool> plays;
        Kicker kicker;
        // The kick names A (per-object limit) or no object.
        bool kickOnA;
    };
    // With "global 2" the plays A, B, A count together, so the third is over the limit. With "per
    // object 2" the plays A, A, B, A leave B out of A's count, so only the fourth play, A's third,
    // is over.
    const std::vector<Case> cases = {
        {"no limit", 0, true, 0, false, {true, true, true}, kNone, false},
        {"global 2", 2, true, 0, false, {true, false, true}, kMixerKicks, false},
        {"per object 2", 2, false, 0, false, {true, true, false, true}, kMixerKicks, true},
        // The sound's own limit applies; the mixer's, lower, is not consulted.
        {"nested override", 1, true, 2, true, {true, true, true}, kSoundKicks, false},
    };
    // Each case takes two fresh IDs, 100 and 101 for the first, so its nodes are not confused with
    // those of an earlier case.
    SeUniqueID nextID = 100;
    for (const Case& c : cases) {
        SeRecordingNode* mixer = MakeNode(nextID++, 1);
        SeRecordingNode* sound = MakeNode(nextID++);
        // The link must exist before the first play, because a play on the sound is counted on the
        // mixer through it.
        sound->Parent(mixer);
        mixer->m_u16MaxNumInstance = c.mixerMax;
        mixer->m_bIsGlobalLimit = c.mixerGlobal;
        sound->m_u16MaxNumInstance = c.soundMax;
        sound->SetMaxNumInstOverrideParent(c.soundOverrides);
        // Clearing here drops whatever the earlier case and this setup recorded, so the trace
        // holds only what the plays cause.
        SeCallTrace::Clear();
        // The play over the limit finds no live instance to kick: refused.
        for (size_t i = 0; i < c.plays.size(); ++i) {
            // Only the last play of a case with a kicker goes over the limit; the plays before it
            // must succeed.
            const bool over = c.kicker != kNone && i + 1 == c.plays.size();
            EXPECT_EQ(Play(sound, c.plays[i] ? mA : mB), over ? SE_Fail : SE_Success) << c.name;
        }
        std::vector<std::string> expected;
        if (c.kicker != kNone) {
            const SeUniqueID kicker = c.kicker == kMixerKicks ? mixer->ID() : sound->ID();
            // An obj of -1 means that the kick names no object, as with a global limit, while 5 is
            // the ID of object A.
            expected.push_back("@0 kick priority=50 obj=" + std::string(c.kickOnA ? "5" : "-1") +
                               " node=" + std::to_string(kicker) + " newest=0 virtual=0 from=0");
        }
        EXPECT_EQ(Trace(), expected) << c.name;
        // Every node counts every play, limiting or not.
        EXPECT_EQ(mixer->GetActivityChunk()->m_PlayCount, c.plays.size()) << c.name;
        EXPECT_EQ(sound->GetActivityChunk()->m_PlayCount, c.plays.size()) << c.name;
        // The refused play was counted as well, so it needs its Stop like the others before the
        // counters reach zero.
        for (bool onA : c.plays)
            Stop(sound, onA ? mA : mB);
        EXPECT_EQ(mixer->GetActivityChunk(), nullptr) << c.name << ": idle nodes drop their counters";
        EXPECT_EQ(sound->GetActivityChunk(), nullptr) << c.name;
    }
}

TEST_F(CSeParameterNodeTest, AVoiceBackFromVirtualKicksWithAPriorityAboveAnyInstance)
{
    SeRecordingNode* sound = MakeNode(kSound);
    sound->m_u16MaxNumInstance = 1;
    ASSERT_EQ(Play(sound, mA), SE_Success);
    CounterParameters goesVirtual = Virtual(mA);
    // The sound now has one play, and that one is virtual, so nothing counts against the limit of
    // 1 and the next play fits.
    sound->IncrementVirtualCount(goesVirtual);
    ASSERT_EQ(Play(sound, mA), SE_Success);
    EXPECT_TRUE(Trace().empty()) << "a virtual voice does not use up the limit";
    CounterParameters comesBack = Virtual(mA);
    // Back from virtual, this voice makes two real instances against a limit of 1, so the return
    // itself has to kick.
    sound->DecrementVirtualCount(comesBack);
    // Both plays carry priority 50; the kick asks with 101 so that the returning voice outranks
    // them.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 kick priority=101 obj=-1 node=11 newest=0 virtual=0 from=0"}));
    EXPECT_EQ(comesBack.ui16NumKicked, 1u);
    // Two plays were counted, and going virtual and back did not remove either, so two stops are
    // needed.
    Stop(sound, mA);
    Stop(sound, mA);
}

TEST_F(CSeParameterNodeTest, AnRTPCOnTheMaximumNeverTurnsAZeroMaximumIntoALimit)
{
    SeRecordingNode* sound = MakeNode(kSound);
    // The mask bit is set by hand, without a subscription, so the node takes its maximum for one
    // driven by a game parameter while the stored maximum stays 0.
    sound->m_RTPCBitArrayMax32 = 1u << RTPC_MaxNumInstances;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Play(sound, mA), SE_Success);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(sound->GetActivityChunk()->m_Limiter.m_u16LimiterMax, 0u);
    for (int i = 0; i < 3; ++i)
        Stop(sound, mA);
    // No subscription stands behind the bit, so it is taken back by hand before the node is torn
    // down.
    sound->m_RTPCBitArrayMax32 = 0;
}

TEST_F(CSeParameterNodeTest, TheEffectSlotTakesIndexZeroOnly)
{
    SeRecordingNode* sound = MakeNode(kSound);
    // A bank byte naming another slot leaves the node as it was.
    sound->RenderedFX(3, true);
    EXPECT_EQ(sound->GetFXChunk(), nullptr);
    // SetFX reports a bad index through its result, while RenderedFX above ignores it silently.
    EXPECT_EQ(sound->SetFX(1, 77, false), SE_InvalidParameter);
    EXPECT_EQ(sound->GetFXChunk(), nullptr);
    ASSERT_EQ(sound->SetFX(0, 77, true), SE_Success);
    // A rendered effect is baked into the media: the slot empties.
    sound->RenderedFX(0, true);
    EXPECT_EQ(sound->GetFXChunk()->aFX[0].id, 0u);
    EXPECT_TRUE(sound->GetFXChunk()->aFX[0].bRendered);
    // Two pairs are expected, one from SetFX on slot 0 and one from RenderedFX on slot 0. The
    // refused calls for slots 3 and 1 leave no entry.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 node=11 recalc", "@0 node=11 update-fx index=0",
                                                 "@0 node=11 recalc", "@0 node=11 update-fx index=0"}));
}

// Without memory for a node's effect slot or its activity counters the call
// fails and leaves the node without them; with memory back it succeeds.
TEST_F(CSeParameterNodeTest, AllocationFailuresLeaveTheNodeAsItWas)
{
    SeRecordingNode* sound = MakeNode(kSound);
    // The node has to exist before memory is used up, so that only the slot and the counters fail
    // to allocate.
    FillDevice();
    EXPECT_EQ(sound->SetFX(0, 77, false), SE_InsufficientMemory);
    EXPECT_EQ(sound->GetFXChunk(), nullptr);
    // The counter reports a plain SE_Fail where SetFX names the lack of memory.
    EXPECT_EQ(sound->IncrementPlayCountValue(), SE_Fail);
    EXPECT_EQ(sound->GetActivityChunk(), nullptr);
    ReleaseFill();
    // The failed SetFX must not announce a change either: no recalculation and no effect update.
    EXPECT_TRUE(Trace().empty());
    ASSERT_EQ(sound->SetFX(0, 77, false), SE_Success);
    EXPECT_EQ(sound->GetFXChunk()->aFX[0].id, 77u);
    ASSERT_EQ(sound->IncrementPlayCountValue(), SE_Success);
    EXPECT_EQ(sound->GetActivityChunk()->m_PlayCount, 1u);
    // The count falls from 1 to 0, which frees the counters again.
    sound->DecrementPlayCountValue();
    EXPECT_EQ(sound->GetActivityChunk(), nullptr);
}

TEST_F(CSeParameterNodeTest, TheLastReleaseDetachesFromParentThenBusBeforeTheNodeGoes)
{
    // The parent and the bus are created with SeNew because they must be of the logging type, and
    // so they are added to the index by hand.
    auto* parent = SeNew<DetachLoggingNode>(g_DefaultPoolId, kMixer, uint8_t{1});
    auto* bus = SeNew<DetachLoggingNode>(g_DefaultPoolId, kOther, CSeParameterNodeBase::kCategoryBus);
    parent->AddToIndex();
    bus->AddToIndex();
    SeRecordingNode* sound = SeRecordingNode::Create(kSound);
    sound->Parent(parent);
    sound->ParentBus(bus);
    // Creation gives the sound one reference and this adds a second, so the first Release must
    // leave it attached and only the second ends it.
    sound->AddRef();
    sound->Release();
    EXPECT_TRUE(Trace().empty());
    sound->Release();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 node=10 remove-child=11", "@0 node=12 remove-child=11"}));
    EXPECT_EQ(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kSound), nullptr);
    // The sound's last release still calls both nodes, so they may go only after it.
    bus->Release();
    parent->Release();
}

TEST_F(CSeParameterNodeTest, ACurrentStateWithoutItsObjectContributesNothing)
{
    constexpr SeUniqueID kGroup = 40;
    constexpr SeUniqueID kState = 41;
    constexpr SeUniqueID kStateObject = 42;
    // The state manager has to know the group before a state can be set in it below.
    ASSERT_EQ(g_pStateMgr->AddStateGroup(kGroup), SE_Success);
    SeRecordingNode* sound = MakeNode(kSound);
    SeStateGroupChunk* chunk = sound->AddStateGroup(kGroup);
    ASSERT_NE(chunk, nullptr);
    // Asking for the same group again returns the existing chunk instead of adding a duplicate.
    EXPECT_EQ(sound->AddStateGroup(kGroup), chunk);
    CSeState* state = CSeState::Create(kStateObject);
    const uint8_t body[] = {42, 0, 0, 0, 1, SePropID_Volume, 0, 0, 0xC0, 0xC0}; // volume -6
    ASSERT_EQ(state->SetInitialValues(body, sizeof(body)), SE_Success);
    // No state object 99 exists, so the chunk refuses the link.
    EXPECT_EQ(chunk->AddState(99, kState), SE_InvalidInstanceID);
    ASSERT_EQ(chunk->AddState(kStateObject, kState), SE_Success);
    // The chunk took its own reference in AddState, so the creator's can go and the chunk's
    // becomes the last.
    state->Release();
    // The volume is read only once kState is the group's current state.
    g_pStateMgr->SetStateInternal(kGroup, kState, true, false);
    ASSERT_NE(chunk->GetValue(SePropID_Volume), nullptr);
    EXPECT_EQ(chunk->GetValue(SePropID_Volume)->fValue, -6.0f);
    // This frees the state object while the group's current state remains kState, which is the
    // situation under test.
    chunk->RemoveState(kState);
    EXPECT_EQ(g_pIndex->m_idxCustomStates.Count(), 0u) << "the chunk held the last reference";
    // The node is told that its state values changed before the volume is read again.
    sound->NotifyStateParametersModified();
    // The property's entry is still there but reads 0, not the -6 of the object that is gone.
    EXPECT_EQ(chunk->GetValue(SePropID_Volume)->fValue, 0.0f);
}

TEST_F(CSeParameterNodeTest, AGoneNodeLeavesEverySubscriptionEvenPastTheMask)
{
    constexpr SeUniqueID kParam = 70;
    // The curve maps a value onto itself, so a parameter of 10 yields 10 and a move to 20 would be
    // a real change.
    const SeRTPCGraphPoint line[] = {{0.0f, 0.0f, SeCurveInterpolation_Linear},
                                     {100.0f, 100.0f, SeCurveInterpolation_Linear}};
    SeRecordingNode* sound = SeRecordingNode::Create(kSound);
    // The node is made active so that it hears the parameter, and this count is taken back before
    // the release.
    ASSERT_TRUE(sound->IncrementActivityCount(0));
    // Parameter 40 has no bit in the node's mask.
    ASSERT_EQ(g_pRTPCMgr->SubscribeRTPC(sound, kParam, 40, 1, SeCurveScaling_None, line, 2, nullptr,
                                        SubscriberType_CSeParameterNodeBase),
              SE_Success);
    g_pRTPCMgr->SetRTPCInternal(kParam, 10.0f, nullptr, TransParams{0, SeCurveInterpolation_Linear});
    EXPECT_FALSE(Trace().empty()) << "the live node hears its game parameter";
    sound->DecrementActivityCount(0);
    sound->Release();
    // What the live node and its release recorded is dropped, so an entry after this can only come
    // from a subscription that outlived the node.
    SeCallTrace::Clear();
    // A subscription left behind would reach freed memory here.
    g_pRTPCMgr->SetRTPCInternal(kParam, 20.0f, nullptr, TransParams{0, SeCurveInterpolation_Linear});
    EXPECT_TRUE(Trace().empty());
}

} // namespace

} // namespace CSeParameterNodeTest_cpp
