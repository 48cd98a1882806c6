/*
 * Checks how a CSeSIS, a set of property values for a node and optionally one game object, reports
 * changes. A value given to TransUpdateValue is stored and passed to the node as a notification,
 * which the tests read from the call trace. A value can also point to a running transition, which
 * then updates the SIS frame by frame; the pointer is cleared when the transition ends, and
 * destroying the SIS ends its transitions.
 */
#include "SoundEngine/SeAudiolib/CSeSIS.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"

namespace CSeSISTest_cpp {

namespace {

constexpr SeUniqueID kNode = 300;
constexpr SeGameObjectID kObj = 5;

class CSeSISTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        // An ASSERT in the base SetUp returns from that function alone, so its failure has to be
        // asked for here before the engine is used.
        if (HasFatalFailure())
            return;
        mNode = MakeNode(kNode);
        ASSERT_NE(g_pRegistryMgr->RegisterObject(kObj), nullptr);
        // This reference keeps the object alive through the test. TearDown gives it back before
        // the engine stops, and finds null if setup ended early.
        mObj = g_pRegistryMgr->GetObjAndAddref(kObj);
    }

    void TearDown() override
    {
        if (mObj)
            mObj->Release();
        SeEngineTest::TearDown();
    }

    // A transition of the SIS's property from start to target over ms.
    static CSeTransition* Start(CSeSIS& sis, SePropID prop, float start, float target, int32_t ms)
    {
        const TransitionParameters params{
            &sis, static_cast<TransitionTargets>(prop), start, target, ms, SeCurveInterpolation_Linear,
            g_SePropDecibel[prop] != 0, true};
        CSeTransition* transition = g_pTransitionManager->AddTransitionToList(params, true, TC_Fade);
        // The property must have been stored before, since the result of FindProp is dereferenced.
        // The link lets a test see the end of the transition as a null pointer.
        sis.m_values.FindProp(prop)->pTransition = transition;
        return transition;
    }

    CSeParameterNodeBase* mNode = nullptr;
    CSeRegisteredObj* mObj = nullptr;
};

TEST_F(CSeSISTest, StepsBecomeDeltasByGameParameterSlot)
{
    struct Case {
        SePropID prop;
        float stored;
        float value;
        bool forObject;
        float expectedStored;
        std::string line;
    };
    const Case cases[] = {
        {SePropID_Volume, -3.0f, -6.0f, false, -6.0f, "@0 node=300 notif param=0 delta=-3 obj=4294967295 except=-"},
        {SePropID_Pitch, 100.0f, 250.0f, true, 250.0f, "@0 node=300 notif param=2 delta=150 obj=5 except=-"},
        // No game-parameter slot: told through slot 32.
        {SePropID_Loop, 0.0f, 2.0f, false, 2.0f, "@0 node=300 notif param=32 delta=2 obj=4294967295 except=-"},
        {SePropID_CenterPCT, 10.0f, 40.0f, false, 40.0f, "@0 node=300 notif param=11 delta=30 obj=4294967295 except=-"},
        // The mute ratio: silence is 0, 0 dB is 1; keyed by the node,
        // global without a game object.
        {SePropID_MuteRatio, 1.0f, -96.3f, false, 0.0f, "@0 node=300 mute-notif ratio=0 global=1 self=1 from-bus=0"},
        {SePropID_MuteRatio, 0.0f, 0.0f, true, 1.0f,
         "@0 node=300 mute-notif ratio=1 obj=5 global=0 self=1 prioritize=0"},
    };
    for (const Case& c : cases) {
        // Without a game object the notification carries 4294967295, the largest 32-bit value, as
        // its object id.
        CSeSIS sis(mNode, c.forObject ? mObj : nullptr, 0);
        ASSERT_EQ(sis.m_values.SetSeProp(c.prop, SeSISValue{c.stored, nullptr}), SE_Success);
        SeCallTrace::Clear();
        // The node receives the difference, not the new value: 100 to 250 gives delta=150. The
        // mute ratio differs: its input is in decibels, and both the stored value and the
        // notification hold the resulting ratio.
        sis.TransUpdateValue(c.prop, c.value, false);
        EXPECT_EQ(Trace(), std::vector<std::string>{c.line}) << int(c.prop);
        EXPECT_NEAR(sis.m_values.FindProp(c.prop)->fValue, c.expectedStored, 1e-6f) << int(c.prop);
    }
}

TEST_F(CSeSISTest, ARunningTransitionIsStoredFrameByFrameAndForgottenAtItsEnd)
{
    CSeSIS sis(mNode, nullptr, 0);
    ASSERT_EQ(sis.m_values.SetSeProp(SePropID_Pitch, SeSISValue{0.0f, nullptr}), SE_Success);
    // 40 ms: 10 audio frames.
    ASSERT_NE(Start(sis, SePropID_Pitch, 0.0f, 100.0f, 40), nullptr);
    SeCallTrace::Clear();
    uint32_t frames = 0;
    // The limit of 100 makes a transition that never ends fail the test instead of hanging it.
    while (sis.m_values.FindProp(SePropID_Pitch)->pTransition && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 10u);
    EXPECT_EQ(sis.m_values.FindProp(SePropID_Pitch)->fValue, 100.0f);
    // The deltas add up to the whole change.
    float sum = 0.0f;
    for (const std::string& line : Trace()) {
        const size_t at = line.find("delta=");
        if (at != std::string::npos)
            sum += std::stof(line.substr(at + 6));
    }
    EXPECT_NEAR(sum, 100.0f, 1e-3f);
}

TEST_F(CSeSISTest, DestructionLeavesItsTransitions)
{
    {
        CSeSIS sis(mNode, mObj, 0);
        ASSERT_EQ(sis.m_values.SetSeProp(SePropID_Volume, SeSISValue{0.0f, nullptr}), SE_Success);
        ASSERT_EQ(sis.m_values.SetSeProp(SePropID_MuteRatio, SeSISValue{1.0f, nullptr}), SE_Success);
        // Both transitions last 400 ms and one frame passes, so they are still active when the
        // block ends and destroys the SIS.
        ASSERT_NE(Start(sis, SePropID_Volume, 0.0f, -12.0f, 400), nullptr);
        ASSERT_NE(Start(sis, SePropID_MuteRatio, 0.0f, -96.3f, 400), nullptr);
        Frame();
        EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_Fade), 2u);
    }
    // No step reaches the destroyed object; its transitions end with it.
    SeCallTrace::Clear();
    // Two frames are far less than the rest of the 400 ms, so the count of 0 below comes from the
    // destruction and not from transitions running out.
    Frame();
    Frame();
    for (const std::string& line : Trace())
        EXPECT_EQ(line.find("node=300"), std::string::npos) << line;
    EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_Fade), 0u);
}

} // namespace

} // namespace CSeSISTest_cpp
