/*
 * Checks the gains and low-pass values that CSeListener computes for a positioned sound, against
 * closed-form levels in dB. A test sets up the 3D parameters, positions, game object and
 * listeners, and Run passes them to Get3DVolumes and returns the dry and wet gains per channel and
 * speaker. The listeners, their masks and the panning rule are static state, so tables of cases
 * call CSeListener::Init or set the values anew before each run. The last test goes through
 * IsInitiallyUnderThreshold instead, which takes its positions from the game object.
 */
#include "SoundEngine/SeAudiolib/CSeListener.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SeAttenuationBytes.h"
#include "SeEngineFixture.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSeAttenuation.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeEnvironmentsMgr.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"

namespace CSeListenerTest_cpp {

namespace {

using Env = CSeEnvironmentsMgr;
constexpr SeUniqueID kAtt = 40;
constexpr SeGameObjectID kObj = 5;
constexpr SePlayingID kPid = 33;
constexpr uint8_t kNone = CSeAttenuation::kNoCurve;
// Closed-form values within the one-dB gain table's interpolation.
constexpr float kDbTolerance = 0.05f;
// dB of a gain that is exactly 0.
constexpr float kSilent = -200.0f;
// 10 * log10(0.5): a sound panned evenly between two speakers keeps its power, so each gets a gain
// of about 0.707.
constexpr float kHalf = -3.0103f;
// 20 * log10(2): the change when an amplitude doubles or, with a minus sign, halves.
constexpr float kDouble = 6.0206f;

float Db(float gain)
{
    // The logarithm of 0 is minus infinity, so silence maps to a fixed value far below the -96.3
    // dB at which the distance curve ends.
    return gain > 0.0f ? 20.0f * std::log10(gain) : kSilent;
}

// 0 m at 0 dB down to -96.3 dB at 100 m.
const SeTestCurve kDistanceCurve = {0, {{0.0f, 0.0f}, {100.0f, -96.3f}}};
// Falls by 0.5 dB per metre against 0.963 for the distance curve, so the two paths cannot be
// mistaken for each other: at 20 m they give -10 and -19.26 dB.
const SeTestCurve kWetCurve = {0, {{0.0f, 0.0f}, {100.0f, -50.0f}}};
const SeTestCurve kFlatCurve = {0, {{0.0f, 0.0f}}};

// Results of one Get3DVolumes call. The first index of wet and dry is the source channel, and Next
// holds one linear gain per speaker.
struct Volumes {
    SeAudioMix wet[2];
    SeAudioMix dry[2];
    float lpf;
    float obstructionLPF;

    float DryDb(uint32_t speaker, uint32_t channel = 0) const { return Db(dry[channel].Next[speaker]); }
    float WetDb(uint32_t speaker, uint32_t channel = 0) const { return Db(wet[channel].Next[speaker]); }
};

// Compares the dry gains of channel 0 only. The order of the expected values has to match the
// speaker index of Next.
void ExpectDry(const Volumes& v, const SeSpeakerVolumes& dB, const std::string& what)
{
    const float expected[4] = {dB.fFrontLeft, dB.fFrontRight, dB.fRearLeft, dB.fRearRight};
    for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
        // A silent speaker must hold exactly 0. A tolerance in dB would not do, because a tiny
        // leftover gain is still a finite level.
        if (expected[s] <= kSilent)
            EXPECT_EQ(v.dry[0].Next[s], 0.0f) << what << " speaker " << s;
        else
            EXPECT_NEAR(v.DryDb(s), expected[s], kDbTolerance) << what << " speaker " << s;
    }
}

// What the last callback saw. The pointers are kept only as null or not null, because the test
// asks which matrices were offered; calls adds up until the test resets it.
struct MatrixCall {
    int calls = 0;
    uint32_t mask = 0;
    bool environmental = false;
    bool dry = false, dryExtra = false, wet = false;
};
MatrixCall gMatrixCall;

void MatrixCallback(SeCallbackType type, SeCallbackInfo* info)
{
    // The info may be cast to the matrix type only for this callback type.
    if (type != SE_SpeakerVolumeMatrix)
        return;
    auto* matrix = static_cast<SeSpeakerVolumeMatrixCallbackInfo*>(info);
    ++gMatrixCall.calls;
    gMatrixCall.mask = matrix->uChannelMask;
    gMatrixCall.environmental = matrix->bIsEnvironmental;
    gMatrixCall.dry = matrix->pVolumesDry != nullptr;
    gMatrixCall.dryExtra = matrix->pVolumesDryExtra != nullptr;
    gMatrixCall.wet = matrix->pVolumesWet != nullptr;
    // The game may change the gains in place.
    if (matrix->pVolumesDry)
        matrix->pVolumesDry->fFrontLeft = 0.25f;
}

} // namespace

class CSeListenerTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from there, so this check keeps the rest
        // from running on an engine that did not start.
        if (HasFatalFailure())
            return;
        mPbi = mMaker.Make(kPid);
        mPbi->m_p3DSound = &mP3D;
        mPbi->m_pGameObj = &mObj;
        mP3D.m_Params.m_eType = Se3DGameDef;
        mP3D.m_Params.m_bIsSpatialized = true;
        // The keeper points into the fixture's own array, so a later Place takes effect without
        // touching mRef. The array has two entries, which bounds m_uNumPos.
        mRef.m_aPos = mPositions;
        mRef.m_uNumPos = 1;
        mRef.m_uListenerMask = 1;
        // Ten metres straight ahead of a listener at the origin, with the default orientation
        // facing back at it.
        Place(0, {0, 0, 10});
    }

    void TearDown() override
    {
        CSeLEngine::m_panningRule = SePanningRule_Speakers;
        // No test sets this pointer, as MakeAttenuation names the attenuation only by its id. If
        // it is set here, it was filled in during a run, and its reference has to be given back
        // before the base TearDown.
        if (mP3D.m_Params.m_pAttenuation)
            mP3D.m_Params.m_pAttenuation->Release();
        mP3D.m_Params.m_pAttenuation = nullptr;
        mMaker.Clear();
        // The threshold test gives the object positions of its own, and these are dropped while
        // the engine is still up.
        mObj.SetPosition(nullptr, 0, MultiPositionType_SingleSource, -1);
        SeEngineTest::TearDown();
    }

    void Place(uint32_t index, SeVector position, SeVector orientation = {0, 0, -1})
    {
        mPositions[index] = {position, orientation};
    }

    // The attenuation the 3D parameters name, with its dry and wet curves.
    void MakeAttenuation(const std::vector<SeTestCurve>& curves, std::array<uint8_t, 4> indexes,
                         const SeTestCone* cone = nullptr)
    {
        CSeAttenuation* attenuation = CSeAttenuation::Create(kAtt);
        const auto record = SeAttenuationRecord(kAtt, cone, indexes, curves);
        ASSERT_EQ(attenuation->SetInitialValues(record.data(), static_cast<uint32_t>(record.size())), SE_Success);
        mObjects.push_back(attenuation);
        mP3D.m_Params.m_uAttenuationID = kAtt;
    }

    Volumes Run(SeChannelMask mask = SE_SPEAKER_SETUP_MONO, bool environmental = false)
    {
        Volumes v{};
        // -1 is not a value the low-pass computation gives here, so a result that was never
        // written can be told from one set to 0. The case without positions relies on this.
        v.lpf = -1.0f;
        v.obstructionLPF = -1.0f;
        // The type is read from the 3D parameters at each call, so a test can switch between
        // game-defined and user-defined positions between runs.
        const SeSoundPositioningParams params = {mP3D.m_Params.m_eType, &mRef, 0.0f, 0.0f, 0.0f};
        CSeListener::Get3DVolumes(mPbi, params, mask, v.wet, v.dry, &v.lpf, &v.obstructionLPF, environmental);
        return v;
    }

    void EnableEnvCurve(Env::eCurveXType x, Env::eCurveYType y, float atHundred)
    {
        // A straight line from 0 at x = 0 to atHundred at x = 100, which lets expected values be
        // worked out by proportion.
        const SeRTPCGraphPoint points[] = {{0.0f, 0.0f, 4}, {100.0f, atHundred, 4}};
        ASSERT_EQ(g_pEnvironmentMgr->SetObsOccCurve(x, y, 2, points, SeCurveScaling_None), SE_Success);
        g_pEnvironmentMgr->SetCurveEnabled(x, y, true);
    }

    CSeRegisteredObj mObj{kObj};
    CSeGen3DParams mP3D;
    SeTestPBIs mMaker;
    SeTestPBI* mPbi = nullptr;
    SeSoundPosition mPositions[2] = {};
    SePositionKeeper mRef;
};

TEST_F(CSeListenerTest, ListenersStartAtTheOriginFacingAheadAndRefuseIndexEight)
{
    // Index 7 is the last valid listener, so it shows that the defaults reach the end of the
    // array.
    const ListenerData& listener = CSeListener::m_listeners[7];
    EXPECT_TRUE(listener.Listener.bSpatialized);
    EXPECT_EQ(listener.fScalingFactor, 1.0f);
    EXPECT_EQ(CSeListener::GetScalingFactor(7), 1.0f);
    EXPECT_EQ(CSeListener::m_uAudioMask, 0xFFFFFFFFu);
    EXPECT_EQ(CSeListener::m_uFeedbackMask, 0u);
    // Under the speaker rule the frame is the rows turned by 45 degrees.
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_NEAR(listener.Matrix[i], CSeListener::m_matRot[i], 1e-6f) << i;

    const SeListenerPosition position = {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}};
    EXPECT_EQ(CSeListener::SetListenerPosition(8, position), SE_InvalidParameter);
    EXPECT_EQ(CSeListener::SetListenerSpatialization(8, false, nullptr), SE_InvalidParameter);

    // A front leaning on the top is made orthogonal to it; under headphones
    // the frame is not turned.
    CSeLEngine::m_panningRule = SePanningRule_Headphones;
    // Normalising the top gives (0, 1, 0). Taking its share out of the front (0, 3, 3) leaves (0,
    // 0, 3), or (0, 0, 1) once normalised, so the rows form the identity. The position (1, 2, 3)
    // plays no part in the matrix.
    EXPECT_EQ(CSeListener::SetListenerPosition(2, {{0, 3, 3}, {0, 2, 0}, {1, 2, 3}}), SE_Success);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_NEAR(CSeListener::m_listeners[2].Matrix[i], CSeListener::m_matIdentity[i], 1e-6f) << i;

    // Listener 3 is bit 3: it is cleared in the audio mask, giving 0xFFFFFFF7, and set in the
    // feedback mask, giving 0x8.
    CSeListener::SetListenerPipeline(3, false, true);
    EXPECT_EQ(CSeListener::m_uAudioMask, 0xFFFFFFF7u);
    EXPECT_EQ(CSeListener::m_uFeedbackMask, 0x8u);
    // Listeners that do not exist change nothing.
    CSeListener::SetListenerPipeline(40, false, true);
    CSeListener::SetScalingFactor(40, 3.0f);
    EXPECT_EQ(CSeListener::m_uAudioMask, 0xFFFFFFF7u);
    // Init puts the masks back to their defaults, which the tables of cases below use to undo the
    // case before.
    CSeListener::Init();
    EXPECT_EQ(CSeListener::m_uAudioMask, 0xFFFFFFFFu);
}

// A sound straight ahead through a linear attenuation curve: distance over
// the scaling of object and listener.
TEST_F(CSeListenerTest, DistanceAttenuationFollowsTheCurveOverTheScaling)
{
    MakeAttenuation({kDistanceCurve}, {0, 0, kNone, kNone});
    struct Case {
        const char* name;
        float distance;
        float objectScaling;
        float listenerScaling;
        SeSpeakerVolumes dB;
    };
    // The curve is read at distance / (object scaling * listener scaling): 50 m with both at 2 is
    // read at 12.5 m, which is -12.0375 dB. At distance 0 there is no direction, so the four
    // speakers get half the amplitude each. At 100 m the curve reaches its floor and the gain is
    // exactly 0.
    const Case cases[] = {
        {"at the listener", 0, 1, 1, {-6, -6, -6, -6}},
        {"10 m", 10, 1, 1, {kHalf - 9.63f, kHalf - 9.63f, kSilent, kSilent}},
        {"50 m", 50, 1, 1, {kHalf - 48.15f, kHalf - 48.15f, kSilent, kSilent}},
        {"50 m, object scaled 2", 50, 2, 1, {kHalf - 24.075f, kHalf - 24.075f, kSilent, kSilent}},
        {"50 m, listener scaled 2", 50, 1, 2, {kHalf - 24.075f, kHalf - 24.075f, kSilent, kSilent}},
        {"50 m, both scaled 2", 50, 2, 2, {kHalf - 12.0375f, kHalf - 12.0375f, kSilent, kSilent}},
        {"100 m", 100, 1, 1, {kSilent, kSilent, kSilent, kSilent}},
    };
    for (const Case& c : cases) {
        Place(0, {0, 0, c.distance});
        mObj.m_fScalingFactor = c.objectScaling;
        CSeListener::SetScalingFactor(0, c.listenerScaling);
        ExpectDry(Run(), c.dB, c.name);
    }
}

TEST_F(CSeListenerTest, ListenersByMaskPipelineAndSpatialisation)
{
    // Turned to face +x, a listener has the sound at +z on its left, so the front left and rear
    // left speakers share it.
    const SeListenerPosition facingX = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    struct Case {
        const char* name;
        uint8_t mask;
        std::function<void()> setUp;
        SeSpeakerVolumes dB;
    };
    // No attenuation is set, so distance costs nothing and the levels come from panning alone.
    // With both listeners each speaker keeps the larger gain rather than the sum: front left stays
    // at kHalf although both listeners feed it.
    const Case cases[] = {
        {"listener 0, sound ahead", 1, [] {}, {kHalf, kHalf, kSilent, kSilent}},
        {"listener 1 faces +x: the sound is on its left",
         2,
         [&] { CSeListener::SetListenerPosition(1, facingX); },
         {kHalf, kSilent, kHalf, kSilent}},
        {"both: the loudest of each speaker",
         3,
         [&] { CSeListener::SetListenerPosition(1, facingX); },
         {kHalf, kHalf, kHalf, kSilent}},
        {"listener 1 out of the audio output",
         3,
         [&] {
             CSeListener::SetListenerPosition(1, facingX);
             CSeListener::SetListenerPipeline(1, false, true);
         },
         {kHalf, kHalf, kSilent, kSilent}},
        {"listener behind its origin",
         1,
         [] {
             CSeListener::SetListenerPosition(0, {{0, 0, 1}, {0, 1, 0}, {0, 0, 20}});
         },
         {kSilent, kSilent, kHalf, kHalf}},
        {"listener not spatialised",
         1,
         [] {
             const SeSpeakerVolumes offsets = {-1, -2, -3, -4};
             CSeListener::SetListenerSpatialization(0, false, &offsets);
         },
         {-1, -2, -3, -4}},
        {"sound not spatialised: centred",
         1,
         [this] { mP3D.m_Params.m_bIsSpatialized = false; },
         {-kDouble, -kDouble, -kDouble, -kDouble}},
    };
    for (const Case& c : cases) {
        CSeListener::Init();
        // Init resets the listeners but not the sound, so the flag the last case clears is set
        // again here.
        mP3D.m_Params.m_bIsSpatialized = true;
        mRef.m_uListenerMask = c.mask;
        // Has to come after Init, which would otherwise wipe the case's listener changes.
        c.setUp();
        ExpectDry(Run(), c.dB, c.name);
    }
}

// Obstruction lowers the dry path, occlusion both; their low-pass comes from
// the smallest level over the listeners, heard or not.
TEST_F(CSeListenerTest, ObstructionAndOcclusionCurvesByListener)
{
    EnableEnvCurve(Env::CurveObs, Env::CurveVol, -20.0f);
    EnableEnvCurve(Env::CurveOcc, Env::CurveVol, -10.0f);
    EnableEnvCurve(Env::CurveObs, Env::CurveLPF, 100.0f);
    // The object keeps these levels on a scale of 0 to 255, so 51 is 0.2 and is looked up at x =
    // 20 on the curves. Occlusion then costs 2 dB and gives a low-pass of 10, while full
    // obstruction costs 20 dB and gives 100. The dry path takes both losses, 22 dB, and the wet
    // path only the 2 dB.
    EnableEnvCurve(Env::CurveOcc, Env::CurveLPF, 50.0f);
    // Listener 0: fully obstructed, occluded 0.2; listener 1: neither.
    mObj.m_fObstructionValue[0] = 255;
    mObj.m_fOcclusionValue[0] = 51;
    struct Case {
        const char* name;
        uint8_t mask;
        bool listener1Heard;
        float dryFront;
        float wetFront;
        float lpf;
        float obstructionLPF;
    };
    // A listener outside the audio output adds no gain, yet its zero levels still pull both
    // low-pass values down to 0. Once it is heard, its unobstructed gains are the louder ones and
    // win for each speaker.
    const Case cases[] = {
        {"listener 0 only", 1, true, kHalf - 22.0f, kHalf - 2.0f, 10.0f, 100.0f},
        {"listener 1 not heard", 3, false, kHalf - 22.0f, kHalf - 2.0f, 0.0f, 0.0f},
        {"listener 1 heard", 3, true, kHalf, kHalf, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CSeListener::Init();
        CSeListener::SetListenerPipeline(1, c.listener1Heard, false);
        mRef.m_uListenerMask = c.mask;
        // The run is environmental because the wet gains are checked as well.
        const Volumes v = Run(SE_SPEAKER_SETUP_MONO, true);
        EXPECT_NEAR(v.DryDb(0), c.dryFront, kDbTolerance) << c.name;
        EXPECT_NEAR(v.WetDb(0), c.wetFront, kDbTolerance) << c.name;
        EXPECT_NEAR(v.lpf, c.lpf, 1e-4f) << c.name;
        EXPECT_NEAR(v.obstructionLPF, c.obstructionLPF, 1e-4f) << c.name;
    }
}

TEST_F(CSeListenerTest, MultiplePositionsAddUpOrKeepTheLoudest)
{
    // Two sources at one place add up to kHalf + kDouble, about +3 dB. The -20 dB volume keeps
    // that sum well below full gain.
    mPbi->m_EffectiveParams.Volume = -20.0f;
    struct Case {
        const char* name;
        uint8_t type;
        uint16_t count;
        SeVector second;
        SeSpeakerVolumes dB;
    };
    // Sources add amplitudes, so the same place twice gives kDouble more, while directions keep
    // the larger gain. Ahead and left overlap only at the front left speaker: there the sources
    // add up, and front right and rear left each hear one position. The single source is given a
    // count of 2 to show that the second position is ignored.
    const Case cases[] = {
        {"single source", MultiPositionType_SingleSource, 2, {0, 0, 10}, {kHalf - 20, kHalf - 20, kSilent, kSilent}},
        {"two sources at one place",
         MultiPositionType_MultiSources,
         2,
         {0, 0, 10},
         {kHalf - 20 + kDouble, kHalf - 20 + kDouble, kSilent, kSilent}},
        {"two directions at one place",
         MultiPositionType_MultiDirections,
         2,
         {0, 0, 10},
         {kHalf - 20, kHalf - 20, kSilent, kSilent}},
        {"two sources, ahead and left",
         MultiPositionType_MultiSources,
         2,
         {-10, 0, 0},
         {kHalf - 20 + kDouble, kHalf - 20, kHalf - 20, kSilent}},
        {"two directions, ahead and left",
         MultiPositionType_MultiDirections,
         2,
         {-10, 0, 0},
         {kHalf - 20, kHalf - 20, kHalf - 20, kSilent}},
    };
    for (const Case& c : cases) {
        // Position 0 keeps its place from SetUp, 10 m ahead.
        Place(1, c.second);
        mRef.m_eMultiPositionType = c.type;
        mRef.m_uNumPos = c.count;
        ExpectDry(Run(), c.dB, c.name);
    }

    // No position at all: silent, the low-pass left as it was.
    mRef.m_eMultiPositionType = MultiPositionType_MultiSources;
    // The stereo run below checks that both channels are silent, not just the first.
    mRef.m_uNumPos = 0;
    const Volumes v = Run(SE_SPEAKER_SETUP_STEREO, true);
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t s = 0; s < SE_NUM_SPEAKERS; ++s) {
            EXPECT_EQ(v.dry[c].Next[s], 0.0f);
            EXPECT_EQ(v.wet[c].Next[s], 0.0f);
        }
    }
    // Obstruction's low-pass is reset to 0, while the other one keeps the -1 that Run put in.
    EXPECT_EQ(v.obstructionLPF, 0.0f);
    EXPECT_EQ(v.lpf, -1.0f);
}

// Cone of 90 degrees inside and 180 outside: -12 dB and 60 % low-pass at
// the full outside.
TEST_F(CSeListenerTest, ConesLowerAndFilterByTheAngleToTheListener)
{
    const SeTestCone cone = {90.0f, 180.0f, 0.0f, 0.0f};
    // No slot names a curve, so the distance costs nothing and the cone alone changes the level.
    MakeAttenuation({kFlatCurve}, {kNone, kNone, kNone, kNone}, &cone);
    mP3D.m_Params.m_fConeOutsideVolume = -12.0f;
    mP3D.m_Params.m_fConeLoPass = 60.0f;
    // Cone angles are full widths, so the edges lie 45 and 90 degrees off the axis, and 67.5 is
    // half way between them.
    const float s = std::sin(67.5f * 3.14159265f / 180.0f);
    const float co = std::cos(67.5f * 3.14159265f / 180.0f);
    struct Case {
        const char* name;
        SeVector position;
        SeVector orientation;
        float scaling;
        float dryFront;
        float lpf;
    };
    // Half way between the edges gives half of each effect: -6 dB and a low-pass of 30. Scaling
    // the object changes distances but not the angle, so the result stays. At the listener itself
    // there is no angle to measure, so the cone has no effect even facing away.
    const Case cases[] = {
        {"facing the listener", {0, 0, 10}, {0, 0, -1}, 1, kHalf, 0},
        {"facing away", {0, 0, 10}, {0, 0, 1}, 1, kHalf - 12, 60},
        {"sideways: the outside edge", {0, 0, 10}, {1, 0, 0}, 1, kHalf - 12, 60},
        {"half way between the edges", {0, 0, 10}, {s, 0, -co}, 1, kHalf - 6, 30},
        {"half way, object scaled 2", {0, 0, 10}, {s, 0, -co}, 2, kHalf - 6, 30},
        {"at the listener, facing away", {0, 0, 0}, {0, 0, 1}, 1, -6, 0},
    };
    for (const Case& c : cases) {
        Place(0, c.position, c.orientation);
        mObj.m_fScalingFactor = c.scaling;
        const Volumes v = Run();
        EXPECT_NEAR(v.DryDb(0), c.dryFront, kDbTolerance) << c.name;
        EXPECT_NEAR(v.lpf, c.lpf, 1e-3f) << c.name;
    }
}

// The sound's own position, relative to the listener.
TEST_F(CSeListenerTest, UserDefinedPositionsByFrameAndRule)
{
    struct Case {
        const char* name;
        SePanningRule rule;
        bool followOrientation;
        uint8_t mask;
        SeVector position;
        SeSpeakerVolumes dB;
    };
    // The position is an offset from the listener. With followOrientation it is taken in the
    // listener's frame, so the listener facing +x makes no difference. Without it, (1, 0, 0) lies
    // ahead of that listener, but on the right when the mask selects none. On headphones a sound
    // at the left goes whole to front left, instead of being shared with the rear.
    const Case cases[] = {
        {"ahead", SePanningRule_Speakers, true, 1, {0, 0, 1}, {kHalf, kHalf, kSilent, kSilent}},
        {"right", SePanningRule_Speakers, true, 1, {1, 0, 0}, {kSilent, kHalf, kSilent, kHalf}},
        {"ahead on headphones", SePanningRule_Headphones, true, 1, {0, 0, 1}, {kHalf, kHalf, kSilent, kSilent}},
        {"left on headphones", SePanningRule_Headphones, true, 1, {-1, 0, 0}, {0, kSilent, kSilent, kSilent}},
        // Without following the orientation, the listener's own frame turns it.
        {"listener faces +x", SePanningRule_Speakers, false, 1, {1, 0, 0}, {kHalf, kHalf, kSilent, kSilent}},
        {"no listener: the plain frame", SePanningRule_Speakers, false, 0, {1, 0, 0}, {kSilent, kHalf, kSilent, kHalf}},
    };
    for (const Case& c : cases) {
        // The listener's matrix depends on the panning rule when it is built, so the rule has to
        // be set before Init and SetListenerPosition.
        CSeLEngine::m_panningRule = c.rule;
        CSeListener::Init();
        CSeListener::SetListenerPosition(0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
        mP3D.m_Params.m_eType = Se3DUserDef;
        mP3D.m_Params.m_bFollowOrientation = c.followOrientation;
        mRef.m_uListenerMask = c.mask;
        Place(0, c.position);
        const Volumes v = Run();
        ExpectDry(v, c.dB, c.name);
        EXPECT_EQ(v.obstructionLPF, 0.0f) << c.name;
    }
}

TEST_F(CSeListenerTest, EnvironmentalInstancesGetWetGainsAndTheDryLevel)
{
    MakeAttenuation({kDistanceCurve, kWetCurve}, {0, 1, kNone, kNone});
    // A dry level of 0.5 halves the dry amplitude, which is kDouble less in dB. At 20 m the dry
    // path is then kHalf - 19.26 - 6.02, and the wet path stays at kHalf - 10.
    mObj.m_fDryLevelValue = 0.5f;
    for (const uint8_t type : {Se3DGameDef, Se3DUserDef}) {
        mP3D.m_Params.m_eType = static_cast<SePositioningType>(type);
        Place(0, {0, 0, 20});
        const std::string name = type == Se3DGameDef ? "game-defined" : "user-defined";
        const Volumes env = Run(SE_SPEAKER_SETUP_MONO, true);
        EXPECT_NEAR(env.DryDb(0), kHalf - 19.26f - kDouble, kDbTolerance) << name;
        EXPECT_NEAR(env.WetDb(0), kHalf - 10.0f, kDbTolerance) << name;
        // Not environmental: the dry path only, without the dry level.
        const Volumes dry = Run(SE_SPEAKER_SETUP_MONO, false);
        EXPECT_NEAR(dry.DryDb(0), kHalf - 19.26f, kDbTolerance) << name;
    }
}

TEST_F(CSeListenerTest, TheSpeakerMatrixCallbackSeesAndChangesTheGains)
{
    // The record is global and would otherwise carry counts over from an earlier run of this test.
    gMatrixCall = {};
    SeQueuedMsg_EventBase base{};
    base.GameObjID = kObj;
    base.PlayingID = kPid;
    // The playing id has to be the one SetUp gave the instance, as the callback is found through
    // it.
    ASSERT_EQ(g_pPlayingMgr->AddPlayingID(base, MatrixCallback, nullptr, SE_SpeakerVolumeMatrix, 9), SE_Success);
    uint32_t flags = 0;
    ASSERT_EQ(g_pPlayingMgr->SetPBI(kPid, nullptr, &flags), SE_Success);

    // Not asked for by the instance: not called.
    Run(SE_SPEAKER_SETUP_STEREO);
    EXPECT_EQ(gMatrixCall.calls, 0);

    // Registering the callback is not enough: the instance's own mask must ask for the
    // notification too.
    mPbi->m_uRegisteredNotif = SE_SpeakerVolumeMatrix;
    const Volumes v = Run(SE_SPEAKER_SETUP_STEREO);
    EXPECT_EQ(gMatrixCall.calls, 1);
    EXPECT_EQ(gMatrixCall.mask, SE_SPEAKER_SETUP_STEREO);
    EXPECT_FALSE(gMatrixCall.environmental);
    // The extra dry matrix belongs to the second channel, so it is offered for stereo but not for
    // mono. The wet matrix comes only with an environmental run.
    EXPECT_TRUE(gMatrixCall.dry && gMatrixCall.dryExtra);
    EXPECT_FALSE(gMatrixCall.wet);
    // 0.25 is what MatrixCallback wrote, and it is an exact float, so the gain must come back
    // unchanged.
    EXPECT_EQ(v.dry[0].Next[0], 0.25f);

    Run(SE_SPEAKER_SETUP_MONO, true);
    EXPECT_EQ(gMatrixCall.calls, 2);
    EXPECT_TRUE(gMatrixCall.environmental && gMatrixCall.wet && gMatrixCall.dry);
    EXPECT_FALSE(gMatrixCall.dryExtra);

    g_pPlayingMgr->Remove(kPid, nullptr);
    g_pPlayingMgr->RemoveItemActiveCount(kPid);
}

TEST_F(CSeListenerTest, NewInstancesBelowTheThresholdAreFound)
{
    MakeAttenuation({kDistanceCurve}, {0, 0, kNone, kNone});
    struct Case {
        const char* name;
        bool threeD;
        float volume;
        float distance;
        uint16_t positions;
        bool environmental;
        float dryLevel;
        bool under;
    };
    CSeBus envBus(0xE0);
    envBus.m_bIsEnvironmental = true;
    // The threshold itself counts as under: -96.3 dB is found, -50 dB is not. At 10 m a volume of
    // -90 dB falls to -99.63 dB with the curve. One audible path is enough to stay above, so an
    // environmental sound with a dry level of 0 is kept by its wet gain.
    const Case cases[] = {
        {"2D at the threshold", false, -96.3f, 0, 1, false, 1, true},
        {"2D above it", false, -50.0f, 0, 1, false, 1, false},
        {"3D far away", true, 0.0f, 100, 1, false, 1, true},
        {"3D near", true, 0.0f, 10, 1, false, 1, false},
        {"3D near, quiet", true, -90.0f, 10, 1, false, 1, true},
        {"3D without positions", true, 0.0f, 10, 0, false, 1, true},
        {"environmental, dry silent, wet heard", true, 0.0f, 10, 1, true, 0, false},
        {"not environmental, dry level unused", true, 0.0f, 10, 1, false, 0, false},
    };
    for (const Case& c : cases) {
        mPbi->m_p3DSound = c.threeD ? &mP3D : nullptr;
        mPbi->m_EffectiveParams.Volume = c.volume;
        mMaker.SetBus(c.environmental ? &envBus : nullptr);
        mObj.m_fDryLevelValue = c.dryLevel;
        mRef.m_eMultiPositionType = c.positions == 0 ? MultiPositionType_MultiSources : MultiPositionType_SingleSource;
        mRef.m_uNumPos = c.positions;
        Place(0, {0, 0, c.distance});
        // The tested call receives only the instance, so the positions have to reach it through
        // the game object instead of mRef.
        mObj.SetPosition(mPositions, c.positions, mRef.m_eMultiPositionType, -1);
        const uint32_t calls = mPbi->m_uNumCalcEffectiveParams;
        EXPECT_EQ(CSeListener::IsInitiallyUnderThreshold(mPbi), c.under) << c.name;
        // The effective parameters have to be computed once for each check, since the volume takes
        // part in the decision.
        EXPECT_EQ(mPbi->m_uNumCalcEffectiveParams, calls + 1) << c.name;
    }
    // envBus is local to this test, so the maker must not keep its address into TearDown.
    mMaker.SetBus(nullptr);
}

} // namespace CSeListenerTest_cpp
