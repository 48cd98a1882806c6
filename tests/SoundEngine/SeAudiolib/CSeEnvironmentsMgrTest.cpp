/*
 * Checks how the environments manager turns obstruction and occlusion levels into values, and how
 * it keeps volume and bypass for environments. Curve points go in through SetObsOccCurve and are
 * read back through GetCurveValue, with a separate flag that switches a curve on. Volume and
 * bypass live in a share set that the manager looks up by id, either directly or when a queued
 * message is handled in a frame. Curves, flags and the global bypass belong to one manager reached
 * through a global pointer, so what one step sets is still there for the next.
 */
#include "SoundEngine/SeAudiolib/CSeEnvironmentsMgr.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SeEngineFixture.h"

namespace CSeEnvironmentsMgrTest_cpp {

namespace {

using Env = CSeEnvironmentsMgr;
constexpr SeUniqueID kEnv = 900;

} // namespace

class CSeEnvironmentsMgrTest : public SeEngineTest {
protected:
    void TearDown() override
    {
        // Cleared here as well as in the test that sets it, because a test can end early and leave
        // the flag on. It is done before the base teardown, while the manager is still in use.
        g_pEnvironmentMgr->m_bEnvironmentalBypass = false;
        SeEngineTest::TearDown();
    }

    // The returned pointer and the entry in mObjects share a single reference, as the count of 1
    // checked later shows. Tests therefore use the share set without releasing it.
    CSeFxShareSet* MakeShareSet(SeUniqueID id)
    {
        CSeFxShareSet* fx = CSeFxShareSet::Create(id);
        mObjects.push_back(fx);
        return fx;
    }
};

// Levels through the curves, scaled as game-parameter curves are.
TEST_F(CSeEnvironmentsMgrTest, CurveValuesByLevelAndScaling)
{
    // The expected scaled values are taken from the same tables the manager uses. The cases check
    // which table is chosen and what is fed to it, not the table's contents.
    const CSeInterpolationTable& dB = g_Interpol.m_tableLinearMutingTodBMuting96;
    const CSeInterpolationTable& frequency = g_Interpol.m_tableLinearToFrequency_20_20000;
    struct Case {
        const char* name;
        bool enabled;
        std::vector<SeRTPCGraphPoint> points;
        SeCurveScaling scaling;
        float level;
        float expected;
    };
    // A point is a level, a value and the shape of the segment that starts there; shape 4 is
    // linear. Level 50 is halfway from 0 to 100, so this line gives -25.
    const std::vector<SeRTPCGraphPoint> line = {{0, 0, 4}, {100, -50, 4}};
    // A disabled curve gives 0 even at level 100, where the line itself would give -50. One point
    // at level 40 gives its -12 on both sides. The constant segment still holds -5 at level 99,
    // since its starting point sets the shape. Scaling comes after interpolation: the dB case
    // first finds -25 and then looks that up.
    const Case cases[] = {
        {"disabled with points", false, line, SeCurveScaling_None, 50, 0.0f},
        {"disabled at the end", false, line, SeCurveScaling_None, 100, 0.0f},
        {"single point below", true, {{40, -12, 4}}, SeCurveScaling_None, 0, -12.0f},
        {"single point above", true, {{40, -12, 4}}, SeCurveScaling_None, 100, -12.0f},
        {"linear middle", true, line, SeCurveScaling_None, 50, -25.0f},
        {"constant segment", true, {{0, -5, 9}, {100, -50, 4}}, SeCurveScaling_None, 99, -5.0f},
        {"dB scaling", true, line, SeCurveScaling_dB_96_3, 50, dB.Get(-25.0f)},
        {"frequency scaling",
         true,
         {{0, 0, 4}, {100, 100, 4}},
         SeCurveScaling_Frequency_20_20000,
         30,
         frequency.Get(30.0f)},
        // Bank curves may leave the dB table's range: held at its ends.
        {"unchecked dB above the table",
         true,
         {{0, 500, 4}},
         SeCurveScaling_dB_96_3_NoCheck,
         0,
         dB.Entry(static_cast<uint16_t>(dB.Size() - 1))},
        {"unchecked dB below the table", true, {{0, -500, 4}}, SeCurveScaling_dB_96_3_NoCheck, 0, dB.Entry(0)},
    };
    // The cases reuse one curve, so each call replaces the points of the case before it.
    for (const Case& c : cases) {
        ASSERT_EQ(g_pEnvironmentMgr->SetObsOccCurve(Env::CurveOcc, Env::CurveLPF,
                                                    static_cast<uint32_t>(c.points.size()), c.points.data(), c.scaling),
                  SE_Success)
            << c.name;
        // The flag is separate from the points: setting points succeeds for the disabled cases
        // too, and just the reading changes. It is set in each case so that none depends on the
        // order of the table.
        g_pEnvironmentMgr->SetCurveEnabled(Env::CurveOcc, Env::CurveLPF, c.enabled);
        EXPECT_FLOAT_EQ(g_pEnvironmentMgr->GetCurveValue(Env::CurveOcc, Env::CurveLPF, c.level), c.expected) << c.name;
        // The other three curves are untouched.
        EXPECT_EQ(g_pEnvironmentMgr->GetCurveValue(Env::CurveObs, Env::CurveLPF, c.level), 0.0f) << c.name;
    }
    // No points: the curve is emptied and the call refused.
    EXPECT_EQ(g_pEnvironmentMgr->SetObsOccCurve(Env::CurveOcc, Env::CurveLPF, 0, line.data(), SeCurveScaling_None),
              SE_InvalidParameter);
    EXPECT_TRUE(g_pEnvironmentMgr->ConversionTable[Env::CurveOcc][Env::CurveLPF].IsEmpty());
    // The last case left this curve enabled, so the 0 comes from its having no points and not from
    // the flag.
    EXPECT_EQ(g_pEnvironmentMgr->GetCurveValue(Env::CurveOcc, Env::CurveLPF, 50), 0.0f);
}

// Points no curve can be evaluated over are refused (the curve left
// empty); points far apart, whose differences overflow, still convert every
// level through the shape tables inside them, to a value between the two
// points' values.
TEST_F(CSeEnvironmentsMgrTest, CurvesReadTheShapeTablesOnlyInsideThem)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // In order: a level that is not a number, an infinite level, an infinite value, and levels
    // that run backwards from 50 to 10.
    const std::vector<std::vector<SeRTPCGraphPoint>> refused = {
        {{0, 0, 8}, {nan, 1, 4}},
        {{-inf, 0, 8}, {100, 1, 4}},
        {{0, inf, 8}, {100, 1, 4}},
        {{0, 0, 8}, {50, 1, 8}, {10, 0, 4}},
    };
    // Enabled before the loops, as a disabled curve would give 0 and pass the range check below
    // without reading a shape table.
    g_pEnvironmentMgr->SetCurveEnabled(Env::CurveObs, Env::CurveVol, true);
    for (const std::vector<SeRTPCGraphPoint>& points : refused) {
        EXPECT_EQ(g_pEnvironmentMgr->SetObsOccCurve(Env::CurveObs, Env::CurveVol, static_cast<uint32_t>(points.size()),
                                                    points.data(), SeCurveScaling_None),
                  SE_InvalidParameter);
        EXPECT_TRUE(g_pEnvironmentMgr->ConversionTable[Env::CurveObs][Env::CurveVol].IsEmpty());
    }
    // Close to the largest float, about 3.4e38. Each point is finite, but their distance of 6e38
    // overflows to infinity.
    constexpr float kFar = 3e38f;
    for (SeCurveInterpolation shape = 0; shape <= SeCurveInterpolation_Constant; ++shape) {
        const SeRTPCGraphPoint points[] = {{-kFar, 0, shape}, {kFar, 1, 4}};
        ASSERT_EQ(g_pEnvironmentMgr->SetObsOccCurve(Env::CurveObs, Env::CurveVol, 2, points, SeCurveScaling_None),
                  SE_Success);
        // At 0.9 of kFar the distance from the first point, 5.7e38, overflows as well. The NaN
        // level compares false with everything, so it tests the path where no range check on the
        // level holds.
        for (float level : {-0.9f * kFar, 0.0f, 0.9f * kFar, nan}) {
            const float value = g_pEnvironmentMgr->GetCurveValue(Env::CurveObs, Env::CurveVol, level);
            // A NaN result fails too, since both comparisons are then false.
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << int(shape) << " at " << level << ": " << value;
        }
    }
}

TEST_F(CSeEnvironmentsMgrTest, ShareSetsCarryBypassAndVolume)
{
    CSeFxShareSet* fx = MakeShareSet(kEnv);
    EXPECT_FALSE(g_pEnvironmentMgr->IsBypassed(kEnv));
    EXPECT_EQ(g_pEnvironmentMgr->GetEnvironmentVolume(kEnv), 1.0f);

    // 0.25 is exact in binary, so plain equality works. The trace expected below holds bypass
    // lines alone, so this volume change adds none.
    EXPECT_EQ(g_pEnvironmentMgr->SetEnvironmentVolume(kEnv, 0.25f), SE_Success);
    EXPECT_EQ(g_pEnvironmentMgr->GetEnvironmentVolume(kEnv), 0.25f);
    EXPECT_EQ(g_pEnvironmentMgr->BypassEnvironment(kEnv, true), SE_Success);
    EXPECT_TRUE(fx->m_bBypassed);
    EXPECT_TRUE(g_pEnvironmentMgr->IsBypassed(kEnv));
    EXPECT_EQ(g_pEnvironmentMgr->BypassEnvironment(kEnv, false), SE_Success);
    EXPECT_FALSE(g_pEnvironmentMgr->IsBypassed(kEnv));
    // The lower engine hears of each bypass.
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"@0 bypass-env-fx env=900 bypass=1", "@0 bypass-env-fx env=900 bypass=0"}));

    // The global bypass covers every environment.
    g_pEnvironmentMgr->m_bEnvironmentalBypass = true;
    // The share set's own flag was switched off above, so this answer comes from the global flag
    // alone.
    EXPECT_TRUE(g_pEnvironmentMgr->IsBypassed(kEnv));
    g_pEnvironmentMgr->m_bEnvironmentalBypass = false;

    // Every lookup gives its reference back.
    EXPECT_EQ(fx->RefCount(), 1);
}

TEST_F(CSeEnvironmentsMgrTest, UnknownEnvironmentsAreBypassedAndSilent)
{
    // Emptied first, so the empty trace at the end shows that the refused bypass did not reach the
    // lower engine.
    SeCallTrace::Clear();
    // The two answers agree: a caller that looks at either the bypass or the volume of 0 leaves
    // the unknown environment out. The setters fail and create nothing to hold the value.
    EXPECT_TRUE(g_pEnvironmentMgr->IsBypassed(kEnv + 1));
    EXPECT_EQ(g_pEnvironmentMgr->GetEnvironmentVolume(kEnv + 1), 0.0f);
    EXPECT_EQ(g_pEnvironmentMgr->SetEnvironmentVolume(kEnv + 1, 0.5f), SE_Fail);
    EXPECT_EQ(g_pEnvironmentMgr->BypassEnvironment(kEnv + 1, true), SE_Fail);
    EXPECT_TRUE(Trace().empty());
}

// The queued environment messages reach the manager on the audio thread.
TEST_F(CSeEnvironmentsMgrTest, QueuedVolumeAndBypassReachTheShareSet)
{
    CSeFxShareSet* fx = MakeShareSet(kEnv);
    // Messages start zeroed, then carry their own type and size ahead of the payload. The same
    // size is passed to Enqueue.
    SeQueuedMsg_EnvVolume volume{};
    volume.type = QueuedMsgType_EnvVolume;
    volume.size = sizeof volume;
    volume.EnvID = kEnv;
    volume.fVolume = 0.5f;
    SeQueuedMsg_EnvBypass bypass{};
    bypass.type = QueuedMsgType_EnvBypass;
    bypass.size = sizeof bypass;
    bypass.EnvID = kEnv;
    bypass.bBypass = true;
    ASSERT_EQ(g_pAudioMgr->Enqueue(volume, sizeof volume), SE_Success);
    ASSERT_EQ(g_pAudioMgr->Enqueue(bypass, sizeof bypass), SE_Success);
    // Both messages wait in the queue until this frame handles them. The share set's fields are
    // then read directly, so the result does not depend on the manager's getters.
    Frame();
    EXPECT_EQ(fx->m_fVolume, 0.5f);
    EXPECT_TRUE(fx->m_bBypassed);
}

} // namespace CSeEnvironmentsMgrTest_cpp
