/*
 * Checks how volume, pitch and LPF add up for one sound, from its own node through its mixer and
 * the buses, and how overrides are reset. The fixture builds a small node tree with known volumes.
 * The first three tests change one source of values at a time and read the sums back through
 * Accumulate, which asks the sound node for its parameters. The random state and the call trace
 * are shared by the whole process, so the tests that use them set or clear them just before the
 * call they measure.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeSIS.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SeSoundParams.h"

namespace CSeNodeAudioParamsTest_cpp {

namespace {

constexpr uint32_t kAll = SE_PARAM_SELECT_VOLUME | SE_PARAM_SELECT_PITCH | SE_PARAM_SELECT_LPF;

// The sound (-2) sits under the mixer (-3), and bus A (-1) under the top bus (-4), while bus B
// (-20) has no parent. The volumes are small whole numbers, so their float sums are exact and can
// be compared with EXPECT_EQ.
class CSeNodeAudioParamsTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the registry manager is used right after it.
        SeEngineTest::SetUp();
        mObj = g_pRegistryMgr->RegisterObject(5);
        mTopBus = Node(90, CSeParameterNodeBase::kCategoryBus, -4.0f);
        mBusA = Node(91, CSeParameterNodeBase::kCategoryBus, -1.0f);
        mBusB = Node(92, CSeParameterNodeBase::kCategoryBus, -20.0f);
        mMixer = Node(10, 1, -3.0f);
        mSound = Node(11, SeRecordingNode::kCategorySound, -2.0f);
        mBusA->Parent(mTopBus);
        mSound->Parent(mMixer);
    }

    SeRecordingNode* Node(SeUniqueID id, uint8_t category, float volume)
    {
        SeRecordingNode* node = MakeNode(id, category);
        EXPECT_EQ(node->m_props.SetSeProp(SePropID_Volume, SePropValue{.fValue = volume}), SE_Success);
        return node;
    }

    // The sound's instance, as the renderer asks for it.
    SeSoundParams Accumulate(SeMutedMap& muted, SePBIModValues& offsets, bool includeRange, uint32_t select = kAll)
    {
        // Starts from zero, so the result holds only what the nodes add. The muted map and the
        // offsets belong to the caller, who must pass fresh ones where their content is checked.
        SeSoundParams params{};
        EXPECT_EQ(mSound->GetAudioParameters(params, select, muted, mObj, includeRange, offsets, true), SE_Success);
        return params;
    }

    // A failed ASSERT here leaves only this helper, and the calling test runs on.
    static void SetSIS(CSeSIS* sis, SePropID prop, float value)
    {
        ASSERT_NE(sis, nullptr);
        ASSERT_EQ(sis->m_values.SetSeProp(prop, SeSISValue{value, nullptr}), SE_Success);
    }

    CSeRegisteredObj* mObj = nullptr;
    SeRecordingNode* mTopBus = nullptr;
    SeRecordingNode* mBusA = nullptr;
    SeRecordingNode* mBusB = nullptr;
    SeRecordingNode* mMixer = nullptr;
    SeRecordingNode* mSound = nullptr;
};

TEST_F(CSeNodeAudioParamsTest, TheBusChainIsAddedOnceFromTheLowestNodeNamingABus)
{
    struct Case {
        const char* name;
        SeRecordingNode* soundBus;
        SeRecordingNode* mixerBus;
        float volume;
    };
    // The sound and mixer give -5 in each case. Bus A and its parent add -1 and -4, making -10;
    // bus B adds -20, making -25. With both buses set, the mixer's is ignored: adding it too would
    // give -30.
    const std::vector<Case> cases = {
        {"no bus", nullptr, nullptr, -5.0f},
        {"sound's bus chain", mBusA, nullptr, -10.0f},
        {"mixer's bus", nullptr, mBusB, -25.0f},
        {"the sound's own chain only", mBusA, mBusB, -10.0f},
    };
    for (const Case& c : cases) {
        // Both links are set in each round, null included, so no bus is left over from the case
        // before.
        mSound->ParentBus(c.soundBus);
        mMixer->ParentBus(c.mixerBus);
        SeMutedMap muted;
        SePBIModValues offsets{};
        EXPECT_EQ(Accumulate(muted, offsets, false).Volume, c.volume) << c.name;
    }
    mSound->ParentBus(nullptr);
    mMixer->ParentBus(nullptr);
}

TEST_F(CSeNodeAudioParamsTest, StatesGameParametersAndOverridesAddUpAndMutesAreKeyedByNode)
{
    constexpr SeUniqueID kGroup = 500;
    constexpr SeUniqueID kRTPC = 60;
    // An identity curve: the game parameter's value 7 comes out as an LPF of 7.
    const SeRTPCGraphPoint identity[] = {{0.0f, 0.0f, SeCurveInterpolation_Linear},
                                         {100.0f, 100.0f, SeCurveInterpolation_Linear}};
    ASSERT_EQ(g_pStateMgr->AddStateGroup(kGroup), SE_Success);
    SeStateGroupChunk* chunk = mMixer->AddStateGroup(kGroup);
    ASSERT_NE(chunk, nullptr);
    chunk->AddValue(SePropID_Pitch)->fValue = 30.0f;
    ASSERT_EQ(g_pRTPCMgr->SubscribeRTPC(mSound, kRTPC, RTPC_LPF, 1, SeCurveScaling_None, identity, 2, nullptr,
                                        SubscriberType_CSeParameterNodeBase),
              SE_Success);
    // The subscription went straight to the manager, so the node's own bit for LPF is set by hand.
    mSound->m_RTPCBitArrayMax32 |= 1u << RTPC_LPF;
    g_pRTPCMgr->SetRTPCInternal(kRTPC, 7.0f, mObj, TransParams{0, SeCurveInterpolation_Linear});
    // A null object selects the override that holds for all objects; a registered object selects
    // its own.
    SetSIS(mMixer->GetSIS(nullptr), SePropID_Volume, -6.0f);
    SetSIS(mMixer->GetSIS(nullptr), SePropID_MuteRatio, 0.5f);
    SetSIS(mSound->GetSIS(mObj), SePropID_Pitch, -100.0f);
    SetSIS(mSound->GetSIS(mObj), SePropID_MuteRatio, 0.25f);
    // Another object's override is not this instance's.
    SetSIS(mSound->GetSIS(g_pRegistryMgr->RegisterObject(6)), SePropID_Volume, -50.0f);

    SeMutedMap muted;
    SePBIModValues offsets{};
    const SeSoundParams params = Accumulate(muted, offsets, false);
    EXPECT_EQ(params.Volume, -3.0f - 2.0f - 6.0f);
    EXPECT_EQ(params.Pitch, 30.0f - 100.0f);
    EXPECT_EQ(params.LPF, 7.0f);
    // Mute ratios go into the map and leave the volume sum alone. The sound's entry comes first,
    // as the walk goes upwards. The first flag of the key is true for the mixer's global override
    // and false for the sound's per-object one.
    ASSERT_EQ(muted.Length(), 2u);
    EXPECT_EQ(muted[0].key, (SeMutedMapItem{reinterpret_cast<uintptr_t>(mSound), false, false}));
    EXPECT_EQ(muted[0].value, 0.25f);
    EXPECT_EQ(muted[1].key, (SeMutedMapItem{reinterpret_cast<uintptr_t>(mMixer), true, false}));
    EXPECT_EQ(muted[1].value, 0.5f);

    SeMutedMap volumeOnly;
    EXPECT_EQ(Accumulate(volumeOnly, offsets, false, SE_PARAM_SELECT_VOLUME).Pitch, 0.0f) << "pitch not asked for";
}

TEST_F(CSeNodeAudioParamsTest, RangesDrawOnlyWhenTheyAreNotEmpty)
{
    using Range = RANGED_MODIFIERS<SePropValue>;
    // Equal ends make a range empty: its value is still added, but no random number is drawn. Only
    // the pitch range has a width. The LPF range sits on the mixer, so the offsets must also
    // collect from the parent.
    ASSERT_EQ(mSound->m_ranges.SetSeProp(SePropID_Volume, Range{{.fValue = -1.0f}, {.fValue = -1.0f}}), SE_Success);
    ASSERT_EQ(mSound->m_ranges.SetSeProp(SePropID_Pitch, Range{{.fValue = 0.0f}, {.fValue = 100.0f}}), SE_Success);
    ASSERT_EQ(mMixer->m_ranges.SetSeProp(SePropID_LPF, Range{{.fValue = 10.0f}, {.fValue = 10.0f}}), SE_Success);
    constexpr uint32_t kSeed = 12345;
    // One step of the generator from the seed.
    const uint32_t nextState = kSeed * 214013u + 2531011u;
    // Bits 16 to 30 of the new state, scaled to 0..1. For this seed they are 7584, so r is about
    // 0.2315 and the pitch offset about 23.15.
    const float r = static_cast<float>((nextState >> 16) & 0x7FFF) / 32767.0f;
    struct Case {
        const char* name;
        bool includeRange;
        uint32_t select;
        SePBIModValues offsets;
        uint32_t stateAfter;
    };
    const std::vector<Case> cases = {
        {"ranges off", false, kAll, {0.0f, 0.0f, 0.0f}, kSeed},
        {"all", true, kAll, {-1.0f, 100.0f * r, 10.0f}, nextState},
        {"empty ranges only", true, SE_PARAM_SELECT_VOLUME | SE_PARAM_SELECT_LPF, {-1.0f, 0.0f, 10.0f}, kSeed},
    };
    for (const Case& c : cases) {
        // Seeded again for each case, since a draw moves the state on. The final state thus shows
        // whether there was no draw or exactly one.
        SERANDOM::g_uiRandom = kSeed;
        SeMutedMap muted;
        SePBIModValues offsets{};
        Accumulate(muted, offsets, c.includeRange, c.select);
        EXPECT_EQ(offsets.VolumeOffset, c.offsets.VolumeOffset) << c.name;
        EXPECT_FLOAT_EQ(offsets.PitchOffset, c.offsets.PitchOffset) << c.name;
        EXPECT_EQ(offsets.LPFOffset, c.offsets.LPFOffset) << c.name;
        EXPECT_EQ(SERANDOM::g_uiRandom, c.stateAfter) << c.name << ": draws";
    }
}

// A reset takes every object's override back to 0 at once (linear, 0 ms)
// and the global one with the fade asked for; overrides already at 0 and
// other properties are left alone.
TEST_F(CSeNodeAudioParamsTest, ResetTakesObjectsBackAtOnceAndTheGlobalValueWithItsFade)
{
    constexpr SeTimeMs kFadeMs = 500;
    CSeRegisteredObj* quiet = g_pRegistryMgr->RegisterObject(6);
    SetSIS(mSound->GetSIS(mObj), SePropID_Volume, -6.0f);
    SetSIS(mSound->GetSIS(quiet), SePropID_Volume, 0.0f);
    SetSIS(mSound->GetSIS(quiet), SePropID_Pitch, 300.0f);
    SetSIS(mSound->GetSIS(nullptr), SePropID_Volume, -3.0f);
    // Drops what the set-up above may have traced, so that only the reset's own calls are
    // compared.
    SeCallTrace::Clear();
    // The qualified name bypasses virtual dispatch and runs the CSeParameterNode version itself.
    mSound->CSeParameterNode::ResetSeProp(SePropID_Volume, SeCurveInterpolation_Sine, kFadeMs);
    // Order counts: object 5 comes before the global value, which is traced with object
    // 4294967295. Object 6 has no line, as its volume is already 0 and its pitch is not the
    // property being reset.
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "@0 node=11 set-prop prop=0 obj=5 meaning=0 value=0 curve=4 ms=0",
                           "@0 node=11 set-prop prop=0 obj=4294967295 meaning=0 value=0 curve=1 ms=500",
                       }));

    // Nothing overridden: nothing to reset.
    SeCallTrace::Clear();
    mMixer->CSeParameterNode::ResetSeProp(SePropID_Volume, SeCurveInterpolation_Sine, kFadeMs);
    EXPECT_TRUE(Trace().empty());
}

} // namespace

} // namespace CSeNodeAudioParamsTest_cpp
