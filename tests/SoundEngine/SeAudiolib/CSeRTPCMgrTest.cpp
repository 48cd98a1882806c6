/*
 * Checks how game parameter values travel from the manager to everything subscribed to them:
 * effects, nodes, buses, playing instances, layers and switches. Tests set values for an object or
 * globally, at once or as a ramp that advances when Frame runs, and then compare the call trace or
 * read the value back. An object's own value hides the global one, and many expectations rest on
 * that rule. Subscribers are noted as they are added, because TearDown has to unsubscribe them
 * before the engine stops.
 */
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/CSeLayer.h"
#include "SoundEngine/SeAudiolib/CSeLayerCntr.h"
#include "SoundEngine/SeAudiolib/CSeRTPCTransition.h"
#include "SoundEngine/SeAudiolib/CSeSwitchAware.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/ISeRTPCSubscriber.h"

namespace CSeRTPCMgrTest_cpp {

namespace {

constexpr SeUniqueID kParam = 40;
constexpr SeUniqueID kCurve = 900;
// A transition time of 0 applies the value within the call, so no frame is needed before checking
// it.
constexpr TransParams kNow{0, SeCurveInterpolation_Linear};
// Identity curve over [0, 100].
const SeRTPCGraphPoint kIdentity[] = {{0.0f, 0.0f, SeCurveInterpolation_Linear},
                                      {100.0f, 100.0f, SeCurveInterpolation_Linear}};

// Stands in for an effect and records each value it is told. It reads the data as one float, which
// holds for the parameters subscribed in these tests.
class RecordingEffect : public ISeRTPCSubscriber {
public:
    SERESULT SetParam(uint32_t paramID, const void* value, uint32_t size) override
    {
        SeCallTrace::Record("effect param=%u value=%g size=%u", paramID, *static_cast<const float*>(value), size);
        return SE_Success;
    }
};

class RecordingSwitch : public CSeSwitchAware {
public:
    explicit RecordingSwitch(const char* name) : m_name(name) {}
    void SetSwitch(SeUniqueID switchID, CSeRegisteredObj* gameObj) override
    {
        // A null object means the global value and is written as 4294967295 in the expected lines.
        SeCallTrace::Record("%s switch=%u obj=%u", m_name, switchID, gameObj ? gameObj->ID() : 0xFFFFFFFFu);
    }

private:
    const char* m_name;
};

// Provides two registered objects, 5 and 6, so that a value set on one can be checked against the
// other. The helpers all work on the single parameter kParam.
class CSeRTPCMgrTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        mA = g_pRegistryMgr->RegisterObject(5);
        mB = g_pRegistryMgr->RegisterObject(6);
    }

    // The subscribers go before the engine stops: nodes are released first.
    void TearDown() override
    {
        // The list can name a subscriber more than once, as every call of Subscribe adds an entry,
        // so a repeated unsubscribe is normal here.
        for (const void* subscriber : mSubscribers)
            g_pRTPCMgr->UnSubscribeRTPC(subscriber);
        // Its memory is in the engine heap too.
        std::vector<const void*>().swap(mSubscribers);
        g_pRTPCMgr->UnSubscribeSwitch(&mSwitch);
        g_pRTPCMgr->UnSubscribeSwitch(&mOtherSwitch);
        SeEngineTest::TearDown();
    }

    // With the defaults, the subscriber follows all objects and receives the parameter value
    // unchanged through the identity curve.
    SERESULT Subscribe(const void* subscriber, SubscriberType type, CSeRegisteredObj* target = nullptr,
                       SeRTPC_ParameterID paramID = RTPC_Volume, SeUniqueID curve = kCurve,
                       const SeRTPCGraphPoint* points = kIdentity, uint32_t count = 2)
    {
        // Noted before the result is known, so refused subscriptions are in the list too,
        // including the null subscriber that one test tries.
        mSubscribers.push_back(subscriber);
        return g_pRTPCMgr->SubscribeRTPC(subscriber, kParam, paramID, curve, SeCurveScaling_None, points, count, target,
                                         type);
    }

    // Returns -1 when the parameter has no value at all, so tests should not use -1 as a real
    // value.
    float Value(CSeRegisteredObj* obj)
    {
        float value = -1.0f;
        bool specific = false;
        return g_pRTPCMgr->GetRTPCValue(kParam, obj, value, specific) ? value : -1.0f;
    }

    // Tells an object's own value from one it merely inherits: the lookup succeeds in both cases,
    // but specific is set only for the first.
    bool HasOwn(CSeRegisteredObj* obj)
    {
        float value = 0.0f;
        bool specific = false;
        return g_pRTPCMgr->GetRTPCValue(kParam, obj, value, specific) && specific;
    }

    // Used where several subscribers hear one change, so that the test does not fix the order in
    // which they are told.
    static std::vector<std::string> Sorted(std::vector<std::string> lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    CSeRegisteredObj* mA = nullptr;
    CSeRegisteredObj* mB = nullptr;
    std::vector<const void*> mSubscribers;
    // The switches are members and not locals because TearDown still unsubscribes them after the
    // test body has returned.
    RecordingSwitch mSwitch{"sw"};
    RecordingSwitch mOtherSwitch{"other"};
};

TEST_F(CSeRTPCMgrTest, CurvesInterpolateEachSegmentByItsShapeThenScale)
{
    // The shape stored in a point applies to the segment that starts there. At 15 the constant
    // segment still gives 20, and at 25 the Exp3 segment is halfway, so 30 + 10 * 0.5 * 0.5 * 0.5
    // = 31.25. Inputs outside the points take the nearest end value.
    const SeRTPCGraphPoint points[] = {{0.0f, 10.0f, SeCurveInterpolation_Linear},
                                       {10.0f, 20.0f, SeCurveInterpolation_Constant},
                                       {20.0f, 30.0f, SeCurveInterpolation_Exp3},
                                       {30.0f, 40.0f, SeCurveInterpolation_Linear}};
    CSeConversionTable<float> table;
    ASSERT_EQ(table.Set(points, 4, SeCurveScaling_None), SE_Success);
    const struct {
        float x;
        float y;
    } cases[] = {{-5.0f, 10.0f}, {0.0f, 10.0f},   {5.0f, 15.0f},  {10.0f, 20.0f},
                 {15.0f, 20.0f}, {25.0f, 31.25f}, {30.0f, 40.0f}, {99.0f, 40.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(table.Convert(c.x), c.y, 1e-3) << c.x;

    CSeConversionTable<float> single;
    // A table with a single point has no segment and returns that point's value for any input.
    ASSERT_EQ(single.Set(points + 1, 1, SeCurveScaling_None), SE_Success);
    EXPECT_EQ(single.Convert(-100.0f), 20.0f);

    // Scaled outputs; a bank curve past the muting table's range is held at its end.
    const SeRTPCGraphPoint wide[] = {{0.0f, -200.0f, SeCurveInterpolation_Linear},
                                     {1.0f, 200.0f, SeCurveInterpolation_Linear}};
    // Both scalings must limit the result to 96.3 dB either way. The middle of the curve lies
    // halfway between -200 and 200 and stays 0.
    for (SeCurveScaling scaling : {SeCurveScaling_dB_96_3, SeCurveScaling_dB_96_3_NoCheck}) {
        CSeConversionTable<float> dB;
        ASSERT_EQ(dB.Set(wide, 2, scaling), SE_Success);
        EXPECT_EQ(dB.Convert(0.0f), -96.3f);
        EXPECT_EQ(dB.Convert(1.0f), 96.3f);
        EXPECT_EQ(dB.Convert(0.5f), 0.0f);
    }
    const SeRTPCGraphPoint hertz[] = {{0.0f, 20.0f, SeCurveInterpolation_Linear},
                                      {1.0f, 20000.0f, SeCurveInterpolation_Linear}};
    CSeConversionTable<float> frequency;
    ASSERT_EQ(frequency.Set(hertz, 2, SeCurveScaling_Frequency_20_20000), SE_Success);
    EXPECT_NEAR(frequency.Convert(1.0f), 20000.0f, 1.0f);
    EXPECT_NEAR(frequency.Convert(0.0f), 20.0f, 1e-3);
}

TEST_F(CSeRTPCMgrTest, OffsetsStartFromTheValueInForce)
{
    ASSERT_EQ(g_pRTPCMgr->SetDefaultParamValue(kParam, 10.0f), SE_Success);
    // The object has no value of its own yet, so the offset starts from the default: 10 + 3 = 13.
    // The sum is then stored as the object's own value.
    EXPECT_EQ(g_pRTPCMgr->SetRTPCInternal(kParam, 3.0f, mA, kNow, SeValueMeaning_Offset), SE_Success);
    EXPECT_EQ(Value(mA), 13.0f);
    EXPECT_TRUE(HasOwn(mA));
    g_pRTPCMgr->SetRTPCInternal(kParam, 20.0f, nullptr, kNow);
    // Object B has no own value either, but now a global one exists and takes precedence over the
    // default, giving 20 + 1.
    g_pRTPCMgr->SetRTPCInternal(kParam, 1.0f, mB, kNow, SeValueMeaning_Offset);
    EXPECT_EQ(Value(mB), 21.0f);
    // With a ramp running, the offset adds to the ramp's target.
    g_pRTPCMgr->SetRTPCInternal(kParam, 50.0f, mA, TransParams{400, SeCurveInterpolation_Linear});
    // No frame has run, so the value is still 13, yet the result must be 50 + 5 and not 13 + 5.
    // The running ramp is given a new target; no second one is added.
    g_pRTPCMgr->SetRTPCInternal(kParam, 5.0f, mA, TransParams{400, SeCurveInterpolation_Linear}, SeValueMeaning_Offset);
    SeRTPCEntry* entry = g_pRTPCMgr->FindEntry(kParam);
    ASSERT_EQ(entry->transitions.Length(), 1u);
    EXPECT_EQ(entry->transitions[0]->m_pTransition->m_fTargetValue, 55.0f);
}

// Follows one global ramp from start to end, then the two ways in which no ramp may remain: a
// target equal to the current value, and a new value set with zero time.
TEST_F(CSeRTPCMgrTest, RampsStepEveryFrameAndZeroTimeCancelsThem)
{
    RecordingEffect effect;
    ASSERT_EQ(Subscribe(&effect, SubscriberType_ISeRTPCSubscriber), SE_Success);
    g_pRTPCMgr->SetRTPCInternal(kParam, 0.0f, nullptr, kNow);
    SeCallTrace::Clear();
    ASSERT_EQ(g_pRTPCMgr->SetRTPCInternal(kParam, 1.0f, nullptr, TransParams{100, SeCurveInterpolation_Linear}),
              SE_Success);
    std::vector<float> values;
    // Transitions advance by 4 ms per frame, so 100 ms take 25 steps of 0.04. Two further frames
    // show that the value then rests.
    for (int frame = 0; frame < 27; ++frame) {
        Frame();
        values.push_back(Value(nullptr));
    }
    for (int k = 1; k <= 25; ++k)
        EXPECT_FLOAT_EQ(values[k - 1], static_cast<float>(k) / 25.0f) << k;
    EXPECT_EQ(values[26], 1.0f);
    // One call for each step: starting the ramp tells the effect nothing, and neither do the
    // frames after the last step.
    EXPECT_EQ(Trace().size(), 25u);
    EXPECT_TRUE(g_pRTPCMgr->FindEntry(kParam)->transitions.IsEmpty());

    // Setting the value in force again with a ramp time makes no ramp and tells nobody.
    SeCallTrace::Clear();
    g_pRTPCMgr->SetRTPCInternal(kParam, 1.0f, nullptr, TransParams{100, SeCurveInterpolation_Linear});
    EXPECT_TRUE(g_pRTPCMgr->FindEntry(kParam)->transitions.IsEmpty());
    EXPECT_TRUE(Trace().empty());

    // A new ramp, then the same parameter at once: the ramp is gone and
    // the value is applied now.
    g_pRTPCMgr->SetRTPCInternal(kParam, 0.0f, nullptr, TransParams{100, SeCurveInterpolation_Linear});
    Frame();
    g_pRTPCMgr->SetRTPCInternal(kParam, 0.5f, nullptr, kNow);
    EXPECT_TRUE(g_pRTPCMgr->FindEntry(kParam)->transitions.IsEmpty());
    EXPECT_EQ(Value(nullptr), 0.5f);
    // One more frame shows that the cancelled ramp does not write its own value over 0.5.
    Frame();
    EXPECT_EQ(Value(nullptr), 0.5f);
    EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_Fade), 0u);
}

// Resetting with a ramp keeps the object's own value until the ramp has reached the global one.
// Only then is it dropped, and the object follows global changes again.
TEST_F(CSeRTPCMgrTest, ResetRampsBackAndThenGlobalChangesReachTheObjectAgain)
{
    RecordingEffect effect;
    ASSERT_EQ(Subscribe(&effect, SubscriberType_ISeRTPCSubscriber, mA), SE_Success);
    g_pRTPCMgr->SetRTPCInternal(kParam, 10.0f, nullptr, kNow);
    g_pRTPCMgr->SetRTPCInternal(kParam, 30.0f, mA, kNow);
    SeCallTrace::Clear();
    // Object A has its own value: a global change leaves its effect alone.
    g_pRTPCMgr->SetRTPCInternal(kParam, 12.0f, nullptr, kNow);
    EXPECT_TRUE(Trace().empty());
    // 8 ms are two frames, so the value goes from 30 halfway to 21 and then to the global 12.
    g_pRTPCMgr->ResetRTPCValue(kParam, mA, TransParams{8, SeCurveInterpolation_Linear});
    Frame();
    EXPECT_TRUE(HasOwn(mA));
    EXPECT_EQ(Value(mA), 21.0f);
    Frame();
    EXPECT_FALSE(HasOwn(mA));
    EXPECT_EQ(Value(mA), 12.0f);
    SeCallTrace::Clear();
    g_pRTPCMgr->SetRTPCInternal(kParam, 14.0f, nullptr, kNow);
    // The effect was deaf to the global change to 12 but hears this one, because object A no
    // longer has a value of its own.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@2 effect param=0 value=14 size=4"}));
    // Resetting the global value brings the default back and removes it.
    g_pRTPCMgr->ResetRTPCValue(kParam, nullptr, kNow);
    // No default was set for this parameter, so after the reset the lookup finds nothing.
    EXPECT_EQ(Value(nullptr), -1.0f);
}

// Puts one subscriber of each kind on the same parameter and changes it globally, for object B and
// for object A. Which of them hear a change depends on the object they follow, on values that hide
// the global one and on whether they are active.
TEST_F(CSeRTPCMgrTest, NotificationsFollowTheSubscribersRules)
{
    RecordingEffect effect;
    CSeParameterNodeBase* node = MakeNode(300);
    CSeParameterNodeBase* bus = MakeNode(400, 0);
    // A state transition keeps the node active.
    ASSERT_TRUE(node->IncrementActivityCount(0));
    // An instance takes its cone's outside volume from a game parameter.
    constexpr SeRTPC_ParameterID kConeOutsideVolume = 13;
    SeTestPBIs instances;
    SeTestPBI& pbi = *instances.Make();
    CSeGen3DParams cone;
    pbi.m_p3DSound = &cone;
    // A layer whose associated child plays: its container holds it.
    CSeLayerCntr* owner = CSeLayerCntr::Create(510);
    ASSERT_NE(owner, nullptr);
    mObjects.push_back(owner);
    CSeParameterNodeBase* child = MakeNode(520);
    ASSERT_EQ(owner->AddChild(520), SE_Success);
    CSeLayer* layer = CSeLayer::Create(500);
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(owner->m_layers.AddLast(layer));
    layer->SetOwner(owner);
    ASSERT_EQ(layer->SetChildAssoc(520, kIdentity, 2), SE_Success);
    // The layer passes changes on to its child only while the child plays, so the play count is
    // raised by hand and lowered again further down.
    ASSERT_EQ(child->IncrementPlayCountValue(), SE_Success);
    ASSERT_EQ(Subscribe(&effect, SubscriberType_ISeRTPCSubscriber, mA), SE_Success);
    ASSERT_EQ(Subscribe(node, SubscriberType_CSeParameterNodeBase), SE_Success);
    ASSERT_EQ(Subscribe(bus, SubscriberType_CSeBus), SE_Success);
    ASSERT_EQ(Subscribe(&pbi, SubscriberType_PBI, mB, kConeOutsideVolume), SE_Success);
    // A second curve on the same property adds up.
    const SeRTPCGraphPoint half[] = {{0.0f, 0.0f, SeCurveInterpolation_Linear},
                                     {100.0f, 50.0f, SeCurveInterpolation_Linear}};
    ASSERT_EQ(Subscribe(&pbi, SubscriberType_PBI, mB, kConeOutsideVolume, kCurve + 1, half, 2), SE_Success);
    // RegisterLayer does not go through the Subscribe helper, so the layer has to be noted for
    // TearDown here.
    mSubscribers.push_back(layer);
    ASSERT_EQ(g_pRTPCMgr->RegisterLayer(layer, kParam), SE_Success);
    g_pRTPCMgr->SetRTPCInternal(kParam, 30.0f, mA, kNow);
    SeCallTrace::Clear();

    // Object A already has 30, so its effect stays silent and the node is told to leave out object
    // 5. The bus line excludes nobody.
    g_pRTPCMgr->SetRTPCInternal(kParam, 20.0f, nullptr, kNow);
    EXPECT_EQ(Sorted(Trace()), Sorted({
                                   "@0 node=300 rtpc param=0 id=40 value=20 obj=4294967295 except=5",
                                   "@0 node=400 rtpc param=0 id=40 value=20 obj=4294967295 except=-",
                                   "@0 node=520 for-all-pbi obj=4294967295",
                               }));
    // Object B still follows the global 20. The identity curve gives 20 and the half curve 10, and
    // both are added.
    EXPECT_FLOAT_EQ(cone.m_Params.m_fConeOutsideVolume, 30.0f);
    SeCallTrace::Clear();
    // A value for one object does not reach the bus, which hears global changes only. The cone
    // becomes 60 + 30 = 90.
    g_pRTPCMgr->SetRTPCInternal(kParam, 60.0f, mB, kNow);
    EXPECT_EQ(Sorted(Trace()), Sorted({
                                   "@0 node=300 rtpc param=0 id=40 value=60 obj=6 except=-",
                                   "@0 node=520 for-all-pbi obj=6",
                               }));
    EXPECT_FLOAT_EQ(cone.m_Params.m_fConeOutsideVolume, 90.0f);
    SeCallTrace::Clear();
    // An inactive node, a silent layer: only the bus hears its volume.
    node->DecrementActivityCount(0);
    // With no child playing, the layer has nothing to update. The effect and the bus have no such
    // condition and still hear the changes that concern them.
    child->DecrementPlayCountValue();
    g_pRTPCMgr->SetRTPCInternal(kParam, 40.0f, mA, kNow);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 effect param=0 value=40 size=4"}));
    SeCallTrace::Clear();
    g_pRTPCMgr->SetRTPCInternal(kParam, 1.0f, nullptr, kNow);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 node=400 rtpc param=0 id=40 value=1 obj=4294967295 except=-"}));
}

// A subscription is identified by subscriber, property and curve id, so subscribing again with the
// same three swaps the curve instead of adding one. Each time the subscriber is told the converted
// value at once: 10, then 10 * 2 = 20.
TEST_F(CSeRTPCMgrTest, SubscribingReplacesTheSameCurveAndTellsTheSubscriber)
{
    RecordingEffect effect;
    g_pRTPCMgr->SetRTPCInternal(kParam, 10.0f, nullptr, kNow);
    ASSERT_EQ(Subscribe(&effect, SubscriberType_ISeRTPCSubscriber), SE_Success);
    const SeRTPCGraphPoint twice[] = {{0.0f, 0.0f, SeCurveInterpolation_Linear},
                                      {100.0f, 200.0f, SeCurveInterpolation_Linear}};
    ASSERT_EQ(Subscribe(&effect, SubscriberType_ISeRTPCSubscriber, nullptr, RTPC_Volume, kCurve, twice, 2), SE_Success);
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"@0 effect param=0 value=10 size=4", "@0 effect param=0 value=20 size=4"}));
    SeRTPCEntry* entry = g_pRTPCMgr->FindEntry(kParam);
    EXPECT_EQ(entry->subscriptions.Length(), 1u);
    EXPECT_EQ(g_pRTPCMgr->GetRTPCConvertedValue(&effect, RTPC_Volume, nullptr), 20.0f);
    // Neither a missing subscriber nor a curve without points may leave anything behind; the count
    // of 1 below confirms it.
    EXPECT_EQ(Subscribe(nullptr, SubscriberType_ISeRTPCSubscriber), SE_InvalidParameter);
    EXPECT_EQ(Subscribe(&effect, SubscriberType_ISeRTPCSubscriber, nullptr, RTPC_Pitch, kCurve, nullptr, 0),
              SE_InvalidParameter);
    EXPECT_EQ(g_pRTPCMgr->NumSubscriptions(), 1u);
    g_pRTPCMgr->UnSubscribeRTPC(&effect, RTPC_Volume);
    EXPECT_EQ(g_pRTPCMgr->NumSubscriptions(), 0u);
    // The parameter's entry outlives its last subscription, which is why the pointer fetched
    // earlier can still be read.
    EXPECT_TRUE(entry->subscriptions.IsEmpty());
}

// Below 50 the parameter selects state 100, from 50 on state 200. The value 20 after 10 stays in
// the same state, so it causes no call.
TEST_F(CSeRTPCMgrTest, SwitchesDrivenByAParameterChangeOnlyWithTheirState)
{
    const SeSwitchGraphPoint states[] = {{0.0f, 100u, SeCurveInterpolation_Constant},
                                         {50.0f, 200u, SeCurveInterpolation_Constant}};
    ASSERT_EQ(g_pRTPCMgr->SubscribeSwitch(&mSwitch, 77, false), SE_Success);
    ASSERT_EQ(g_pRTPCMgr->AddSwitchRTPC(77, kParam, states, 2), SE_Success);
    // Once its group is driven by a parameter, the subscriber is no longer counted as plain;
    // RemoveSwitchRTPC makes it plain again.
    EXPECT_EQ(g_pRTPCMgr->NumPlainSwitchSubscribers(), 0u);
    g_pRTPCMgr->SetRTPCInternal(kParam, 10.0f, mA, kNow);
    g_pRTPCMgr->SetRTPCInternal(kParam, 20.0f, mA, kNow);
    g_pRTPCMgr->SetRTPCInternal(kParam, 60.0f, mA, kNow);
    g_pRTPCMgr->SetRTPCInternal(kParam, 70.0f, nullptr, kNow);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 sw switch=100 obj=5", "@0 sw switch=200 obj=5"}));
    EXPECT_EQ(g_pRTPCMgr->GetSwitch(77, mA), 200u);
    // Object B never got a value, so its state comes from the global 70. Setting that value left
    // no line in the trace.
    EXPECT_EQ(g_pRTPCMgr->GetSwitch(77, mB), 200u);
    g_pRTPCMgr->RemoveSwitchRTPC(77);
    EXPECT_EQ(g_pRTPCMgr->NumPlainSwitchSubscribers(), 1u);
    EXPECT_EQ(g_pRTPCMgr->AddSwitchRTPC(78, kParam, nullptr, 0), SE_InvalidParameter);
}

// Without a parameter behind the group, a state is stored for each object, and the global one
// answers for objects that have none. Both subscribers hear both calls.
TEST_F(CSeRTPCMgrTest, PlainSwitchStatesPerObjectWithTheGlobalOneBehind)
{
    ASSERT_EQ(g_pRTPCMgr->SubscribeSwitch(&mSwitch, 77, false), SE_Success);
    ASSERT_EQ(g_pRTPCMgr->SubscribeSwitch(&mOtherSwitch, 88, false), SE_Success);
    // An object follows one group: subscribing again moves it.
    ASSERT_EQ(g_pRTPCMgr->SubscribeSwitch(&mOtherSwitch, 77, true), SE_Success);
    EXPECT_EQ(g_pRTPCMgr->NumPlainSwitchSubscribers(), 2u);
    EXPECT_EQ(g_pRTPCMgr->SetSwitchInternal(77, 3, mA), SE_Success);
    EXPECT_EQ(g_pRTPCMgr->SetSwitchInternal(77, 4, nullptr), SE_Success);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 sw switch=3 obj=5", "@0 other switch=3 obj=5",
                                                 "@0 sw switch=4 obj=4294967295", "@0 other switch=4 obj=4294967295"}));
    EXPECT_EQ(g_pRTPCMgr->GetSwitch(77, mA), 3u);
    EXPECT_EQ(g_pRTPCMgr->GetSwitch(77, mB), 4u);
    // A group that was never set reads as 0.
    EXPECT_EQ(g_pRTPCMgr->GetSwitch(99, mB), 0u);
    g_pRTPCMgr->UnSubscribeSwitch(&mSwitch);
    EXPECT_EQ(g_pRTPCMgr->NumPlainSwitchSubscribers(), 1u);
}

// Gives object A a subscription, a switch state, a value and a running ramp, next to others that
// must survive: the subscription without an object, and the state and value of object B.
TEST_F(CSeRTPCMgrTest, UnregisteringAGameObjectForgetsEverythingOfIt)
{
    RecordingEffect effect;
    ASSERT_EQ(Subscribe(&effect, SubscriberType_ISeRTPCSubscriber, mA), SE_Success);
    ASSERT_EQ(Subscribe(&effect, SubscriberType_ISeRTPCSubscriber, nullptr, RTPC_Pitch), SE_Success);
    g_pRTPCMgr->SetSwitchInternal(77, 3, mA);
    g_pRTPCMgr->SetSwitchInternal(77, 4, mB);
    g_pRTPCMgr->SetRTPCInternal(kParam, 5.0f, mA, kNow);
    g_pRTPCMgr->SetRTPCInternal(kParam, 6.0f, mB, kNow);
    g_pRTPCMgr->SetRTPCInternal(kParam, 50.0f, mA, TransParams{400, SeCurveInterpolation_Linear});
    SeRTPCEntry* entry = g_pRTPCMgr->FindEntry(kParam);
    ASSERT_EQ(entry->transitions.Length(), 1u);
    EXPECT_EQ(g_pRTPCMgr->NumSubscriptions(), 2u);
    EXPECT_EQ(g_pRTPCMgr->NumSwitchStates(), 2u);

    g_pRegistryMgr->UnregisterObject(5);
    // The pointer must not be used once the object is unregistered.
    mA = nullptr;
    EXPECT_EQ(g_pRTPCMgr->NumSubscriptions(), 1u);
    EXPECT_EQ(g_pRTPCMgr->NumSwitchStates(), 1u);
    EXPECT_TRUE(entry->transitions.IsEmpty());
    EXPECT_EQ(entry->values.Length(), 1u);
    SeCallTrace::Clear();
    // The ramp's transition goes at the next pass without a last step.
    Frame();
    // The subscription that remains covers all objects, so a last step of the ramp would have
    // shown up here.
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_Fade), 0u);
}

// Goes through the public calls instead of the manager. They are queued, and one frame must carry
// out the registration as well as the values that depend on it.
TEST_F(CSeRTPCMgrTest, QueuedCallsReachTheGameParameters)
{
    using namespace SE::SoundEngine;
    ASSERT_EQ(RegisterGameObj(9), SE_Success);
    SetRTPCValue(kParam, 2.5f, 9);
    SetRTPCValue(kParam, 7.0f);
    SetSwitch(77, 12, 9);
    Frame();
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(9);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(Value(obj), 2.5f);
    EXPECT_EQ(Value(nullptr), 7.0f);
    EXPECT_EQ(g_pRTPCMgr->GetSwitch(77, obj), 12u);
    // GetObjAndAddref added a reference, which must be returned before the engine stops.
    obj->Release();
}

} // namespace

} // namespace CSeRTPCMgrTest_cpp
