#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/GEEngineStates.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraWebSwing.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "OrbitCameraRig.h"

namespace CameraWebSwingTest_cpp {

namespace {

constexpr uint32_t kBandCurve = 0xB0;
constexpr uint32_t kTiltCurve = 0xB1;
constexpr uint32_t kPitchCurve = 0xB2;
constexpr uint32_t kDipCurve = 0xB3;
constexpr float kRest = 4.0f;
constexpr float kStretched = 10.0f;

// Rises from 0 to 1 over the first half and falls back to 0.
float Tent(float x)
{
    return x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x;
}

// Up to 1 at a quarter, down to 0.5 at a half, up to 1 again at the end.
float Dip(float x)
{
    if (x < 0.25f)
        return 4.0f * x;
    if (x < 0.5f)
        return 1.0f - 2.0f * (x - 0.25f);
    return 0.5f + (x - 0.5f);
}

float Linear(float x)
{
    return x;
}

// The web-swing cameras with a hero stand-in the test moves, swing-module
// messages sent by hand, linear curves and a holder that records the shake
// requests posted to it.
class CameraWebSwingTest : public OrbitCameraRig {
protected:
    // The rig's record extended by the web-swing fields.
    struct SwingArgs {
        BaseArgs header;
        uint32_t mauiWords[107];
    };
    static_assert(sizeof(SwingArgs) == 440);

    struct HolderMessage {
        uint32_t id;
        std::vector<uint8_t> data;
    };

    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        sSwing = this;
        TestLogicClasses::Add("CameraRubberBand", &GLInstanciateCameraRubberBand);
        TestLogicClasses::Add("CameraWebSwing", &GLInstanciateCameraWebSwing);
        std::memset(&mSwingArgs, 0, sizeof(mSwingArgs));
        std::memcpy(&mSwingArgs, &mArgs, sizeof(mArgs));
        mSwingArgs.header = {sizeof(SwingArgs), 0x3D, 1};
        mCurves[kBandCurve] = &Tent;
        mCurves[kTiltCurve] = &Linear;
        mCurves[kPitchCurve] = &Linear;
        mCurves[kDipCurve] = &Dip;
        SF(Camera3rd::kArgRestDistance, kRest);
        SF(CameraRubberBand::kArgStretchedDistance, kStretched);
        SF(CameraRubberBand::kArgBandTime, 1.0f);
        SU(CameraRubberBand::kArgBandCurve, kBandCurve);
        SF(CameraWebSwing::kArgRestingTilt, 5.0f);
        SF(CameraWebSwing::kArgRisingHeight, 0.5f);
        SF(CameraWebSwing::kArgFallingHeight, 1.5f);
        SF(CameraWebSwing::kArgSteeredTilt, 20.0f);
        SU(CameraWebSwing::kArgTiltCurve, kTiltCurve);
        SF(CameraWebSwing::kArgTiltReleaseTime, 0.5f);
        SU(CameraWebSwing::kArgPitchCurve, kPitchCurve);
        SF(CameraWebSwing::kArgFallingPitchTime, 0.5f);
        SF(CameraWebSwing::kArgNormalPitchTime, 0.5f);
        SF(CameraWebSwing::kArgFallingRestPitch, 40.0f);
        SF(CameraWebSwing::kArgNormalRestPitch, 10.0f);
        SF(CameraWebSwing::kArgSwingOutOffset, 2.0f);
        SF(CameraWebSwing::kArgSwingOutTime, 1.0f);
        SF(CameraWebSwing::kArgSwingOutReleaseTime, 1.0f);
        SF(CameraWebSwing::kArgSwingOutReleaseSpeed, -100.0f);
        Logic(mHolder)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraHolder::kMsgShake || id == CameraHolder::kMsgShakeByDistance) {
                const size_t size = id == CameraHolder::kMsgShake ? sizeof(CameraHolder::ShakeData)
                                                                  : sizeof(CameraHolder::ShakeScaleData);
                const uint8_t* bytes = static_cast<const uint8_t*>(data);
                sSwing->mHolderMessages.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
            }
            return 1;
        };
        // A manager stand-in that records the lens requests.
        mManagerStandIn = Traced("Manager", GAMEOBJ_3DOBJ, 0);
        Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kPropertySet && data != nullptr)
                sSwing->mFOVRequests.push_back(*static_cast<const CamPropertySetData*>(data));
            if (id == CameraMsg::kPropertyClear && data != nullptr)
                sSwing->mFOVReleases.push_back(*static_cast<const CamPropertySet*>(data));
            return 1;
        };
        CameraManager::smhMyHandle = mManagerStandIn->GetHandle();
    }

    void TearDown() override
    {
        CameraManager::smhMyHandle = kNoGameObjHandle;
        sSwing = nullptr;
        OrbitCameraRig::TearDown();
    }

    void SF(size_t offset, float value) { std::memcpy(reinterpret_cast<char*>(&mSwingArgs) + offset, &value, 4); }
    void SU(size_t offset, uint32_t value) { std::memcpy(reinterpret_cast<char*>(&mSwingArgs) + offset, &value, 4); }

    // The camera of the class built from the extended record.
    template <class T>
    T* BuildSwing(const char* className)
    {
        GOGameObj* object = Object(className);
        gpParamBlockMgrPtr->Create(&mSwingArgs.header, Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        mObject = object;
        return As<T>(object);
    }

    template <class T>
    T* MakeSwing(const char* className)
    {
        T* camera = BuildSwing<T>(className);
        Send(mObject, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    void Bool(uint32_t id, bool value)
    {
        uint8_t byte = value ? 1 : 0;
        Send(mObject, id, &byte);
    }

    // Moves the hero along +Z so the camera measures a non-zero velocity.
    void Step(Camera3rd* camera, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            mfHeroZ += 0.1f;
            PlaceHero(BXVector3(0, 0, mfHeroZ), BXVector3(0, 0, 1));
            Update(camera);
        }
    }

    void Flush()
    {
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    BXVector3 CameraUp() const
    {
        BUVector3 up;
        GLAPIGameObj::GetPos(mObject->GetHandle(), nullptr, nullptr, &up, nullptr, nullptr);
        return BXVector3(up);
    }

    static inline CameraWebSwingTest* sSwing = nullptr;
    float mfHeroZ = 0.0f;
    std::vector<HolderMessage> mHolderMessages;
    SwingArgs mSwingArgs{};
    GOGameObj* mManagerStandIn = nullptr;
    std::vector<CamPropertySetData> mFOVRequests;
    std::vector<CamPropertySet> mFOVReleases;
};

// A still hero freezes the band; moving, the distance follows the curve up
// to the stretched distance and back to rest, latching on the first fall.
TEST_F(CameraWebSwingTest, BandFollowsTheCurveWhileTheHeroMoves)
{
    CameraRubberBand* camera = MakeSwing<CameraRubberBand>("CameraRubberBand");
    Update(camera, 5);
    EXPECT_FLOAT_EQ(camera->GetElapsed(), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, kRest);
    bool latchedSeen = false;
    float previous = 0.0f;
    for (int i = 0; i < 40; ++i) {
        Step(camera);
        const float e = camera->GetElapsed();
        const float y = Tent(std::fmin(e, 1.0f));
        EXPECT_NEAR(camera->GetDistance().mfCurrent, kRest + y * (kStretched - kRest), 1e-4f) << i;
        const bool falling = Tent(std::fmin(previous, 1.0f)) > y;
        if (falling)
            latchedSeen = true;
        EXPECT_EQ(camera->IsLatched(), latchedSeen) << i;
        previous = e;
    }
    EXPECT_TRUE(camera->IsLatched());
    EXPECT_NEAR(camera->GetDistance().mfCurrent, kRest, 1e-4f);
    // Standing still again: nothing moves.
    Update(camera);
    const float elapsed = camera->GetElapsed();
    Update(camera, 3);
    EXPECT_FLOAT_EQ(camera->GetElapsed(), elapsed);
}

// After a reset at a stretched distance the band rises from there; once the
// curve dips it relaxes from the rest distance and stays latched when the
// curve rises again.
TEST_F(CameraWebSwingTest, BandLatchHoldsThroughADip)
{
    SU(CameraRubberBand::kArgBandCurve, kDipCurve);
    CameraRubberBand* camera = MakeSwing<CameraRubberBand>("CameraRubberBand");
    Step(camera, 8);
    const float stretchedStart = camera->GetDistance().mfCurrent;
    ASSERT_GT(stretchedStart, kRest + 1.0f);
    Send(mObject, CameraMsg::kReset, nullptr);
    EXPECT_FLOAT_EQ(camera->GetElapsed(), 0.0f);
    EXPECT_FALSE(camera->IsLatched());
    float previous = 0.0f;
    bool latched = false;
    for (int i = 0; i < 40; ++i) {
        Step(camera);
        const float e = std::fmin(camera->GetElapsed(), 1.0f);
        latched = latched || Dip(previous) > Dip(e);
        const float start = latched ? kRest : stretchedStart;
        EXPECT_NEAR(camera->GetDistance().mfCurrent, start + Dip(e) * (kStretched - start), 1e-4f) << i;
        previous = e;
    }
    EXPECT_TRUE(camera->IsLatched());
    EXPECT_NEAR(camera->GetDistance().mfCurrent, kStretched, 1e-4f);
}

// A band time of 0 reads the curve's end from the first step.
TEST_F(CameraWebSwingTest, ZeroBandTimeReadsTheCurveEnd)
{
    SU(CameraRubberBand::kArgBandCurve, kDipCurve);
    SF(CameraRubberBand::kArgBandTime, 0.0f);
    CameraRubberBand* camera = MakeSwing<CameraRubberBand>("CameraRubberBand");
    Step(camera, 3);
    EXPECT_NEAR(camera->GetDistance().mfCurrent, kStretched, 1e-4f);
}

// The pitch state follows the vertical speed and the swing-out request.
TEST_F(CameraWebSwingTest, PitchStatesByVerticalSpeed)
{
    struct Case {
        const char* name;
        bool swingOut;
        float vy;
        CameraWebSwing::PitchStates_e state;
    };
    const Case cases[] = {
        {"rising", false, 3.0f, CameraWebSwing::PITCH_NORMAL},
        {"falling", false, -6.0f, CameraWebSwing::PITCH_FALLING},
        {"at the falling limit", false, -5.0f, CameraWebSwing::PITCH_NORMAL},
        {"swing-out, slow rise", true, 4.0f, CameraWebSwing::PITCH_SWING_OUT},
        {"swing-out, fast rise keeps the state", true, 6.0f, CameraWebSwing::PITCH_NORMAL},
    };
    for (const Case& c : cases) {
        CameraWebSwing* camera = MakeSwing<CameraWebSwing>("CameraWebSwing");
        mHeroVelocity = BXVector3(0, 3.0f, 0);
        Update(camera);
        ASSERT_EQ(camera->GetPitchState(), CameraWebSwing::PITCH_NORMAL) << c.name;
        Bool(CameraWebSwing::kMsgSwingOutPitch, c.swingOut);
        mHeroVelocity = BXVector3(0, c.vy, 0);
        Update(camera);
        EXPECT_EQ(camera->GetPitchState(), c.state) << c.name;
        Bool(CameraWebSwing::kMsgSwingOutPitch, false);
    }
}

// Entering with the swing-out pitch requested and a slow rise takes the
// swing-out rest pitch at once; otherwise the falling pitch is approached.
TEST_F(CameraWebSwingTest, EnteringWithSwingOutAppliesItsPitchAtOnce)
{
    CameraWebSwing* camera = BuildSwing<CameraWebSwing>("CameraWebSwing");
    Bool(CameraWebSwing::kMsgSwingOutPitch, true);
    mHeroVelocity = BXVector3(0, 4.0f, 0);
    Send(mObject, CameraMsg::kActivate, &mRecord);
    EXPECT_EQ(camera->GetPitchState(), CameraWebSwing::PITCH_SWING_OUT);
    Update(camera);
    EXPECT_FLOAT_EQ(camera->GetRestPitch(), 85.0f * skfDegToRad);
    EXPECT_FLOAT_EQ(camera->GetLowerPitch(), -85.0f * skfDegToRad);
}

// The tilt follows the steered side, settles on the resting tilt of the
// side last steered to, and only the tilt-off message returns it to 0; a
// tilt of 0 leaves the orbit frame's up axis alone.
TEST_F(CameraWebSwingTest, TiltSettlesOnTheLastSteeredSide)
{
    CameraWebSwing* camera = MakeSwing<CameraWebSwing>("CameraWebSwing");
    Update(camera);
    EXPECT_FLOAT_EQ(camera->GetTiltAngle(), 0.0f);
    EXPECT_NEAR((CameraUp() - camera->GetCameraFrame().GetUp()).Length(), 0.0f, 1e-6f);
    Bool(CameraWebSwing::kMsgTilt, true);
    struct Case {
        const char* name;
        float stick;
        float degrees;
    };
    const Case cases[] = {
        {"steered right", 1.0f, 20.0f},
        {"released after right", 0.0f, 5.0f},
        {"steered left", -1.0f, -20.0f},
        {"small push keeps left", 0.3f, -5.0f},
    };
    for (const Case& c : cases) {
        MoveStick(c.stick, 0.0f);
        Update(camera, 90);
        EXPECT_NEAR(camera->GetTiltAngle(), c.degrees * skfDegToRad, 1e-5f) << c.name;
        // The object is rolled about its forward axis by the tilt.
        EXPECT_NEAR(CameraUp().Dot(camera->GetCameraFrame().GetUp()), std::cos(c.degrees * skfDegToRad), 1e-4f)
            << c.name;
    }
    Bool(CameraWebSwing::kMsgTilt, false);
    Update(camera, 90);
    EXPECT_FLOAT_EQ(camera->GetTiltAngle(), 0.0f);
    EXPECT_NEAR((CameraUp() - camera->GetCameraFrame().GetUp()).Length(), 0.0f, 1e-6f);
}

// Unzooming while not zoomed sends nothing; zooming posts a distance shake
// from the camera to where it is now, whose level grows as the camera falls
// away; unzooming stops it.
TEST_F(CameraWebSwingTest, FallShakeFollowsTheCameraDistance)
{
    CameraWebSwing* camera = MakeSwing<CameraWebSwing>("CameraWebSwing");
    Update(camera);
    camera->ZoomFOVOut(false);
    Flush();
    EXPECT_TRUE(mHolderMessages.empty());
    EXPECT_FALSE(camera->IsZoomedOut());

    Bool(CameraWebSwing::kMsgZoomFOVOut, true);
    Flush();
    ASSERT_EQ(mHolderMessages.size(), 1u);
    ASSERT_EQ(mHolderMessages[0].id, CameraHolder::kMsgShakeByDistance);
    CameraHolder::ShakeScaleData shake;
    std::memcpy(&shake, mHolderMessages[0].data.data(), sizeof(shake));
    EXPECT_EQ(shake.mShake.muiKind, 2u);
    EXPECT_EQ(shake.mShake.muiPriority, 1u);
    EXPECT_FLOAT_EQ(shake.mfPeriod, 0.1f);
    EXPECT_EQ(shake.mScale.mSource.mhObject, mObject->GetHandle());
    EXPECT_EQ(shake.mScale.mTarget.mhObject, kNoGameObjHandle);
    EXPECT_EQ(CameraHolder::ComputeShakeByDistance(shake.mScale), 0u);
    // The camera falls away from where the shake started.
    BUVector3 pos;
    GLAPIGameObj::GetPos(mObject->GetHandle(), nullptr, nullptr, nullptr, nullptr, &pos);
    const BXVector3 start(pos);
    const struct {
        float drop;
        uint32_t level;
    } levels[] = {{5.0f, 0u}, {42.5f, 2u}, {80.0f, 4u}};
    for (const auto& l : levels) {
        const BXVector3 lower = start - BXVector3(0, l.drop, 0);
        GLAPIGameObj::SetPos(mObject->GetHandle(), nullptr, nullptr, nullptr, &lower);
        EXPECT_EQ(CameraHolder::ComputeShakeByDistance(shake.mScale), l.level) << l.drop;
    }

    Bool(CameraWebSwing::kMsgZoomFOVOut, false);
    Flush();
    ASSERT_EQ(mHolderMessages.size(), 2u);
    EXPECT_EQ(mHolderMessages[1].id, CameraHolder::kMsgShake);
    CameraHolder::ShakeData stop;
    std::memcpy(&stop, mHolderMessages[1].data.data(), sizeof(stop));
    EXPECT_EQ(stop.muiSlot, 0u);
    EXPECT_EQ(stop.muiPriority, 1u);
    EXPECT_FALSE(camera->IsZoomedOut());
}

// The fall view opens to 90 degrees, narrows with the height above the
// ground, never widens past the lens's present view, and is withdrawn on
// unzoom; unzooming while not zoomed asks nothing.
TEST_F(CameraWebSwingTest, FallViewNarrowsNearTheGround)
{
    CameraWebSwing* camera = MakeSwing<CameraWebSwing>("CameraWebSwing");
    Update(camera);
    camera->ZoomFOVOut(false);
    EXPECT_TRUE(mFOVRequests.empty());
    EXPECT_TRUE(mFOVReleases.empty());
    camera->ZoomFOVOut(true);
    ASSERT_EQ(mFOVRequests.size(), 1u);
    EXPECT_FLOAT_EQ(mFOVRequests[0].mfValue, CameraWebSwing::skfSwingOutFOV);
    EXPECT_EQ(mFOVRequests[0].muiPriority, 1u);
    EXPECT_EQ(mFOVRequests[0].mhLens, mLens->GetHandle());
    EXPECT_FLOAT_EQ(mFOVRequests[0].mfBlendIn, 3.0f);
    EXPECT_FLOAT_EQ(mFOVRequests[0].mfBlendOut, 0.35f);
    PlayerData::smPlayerInfo.mfGroundReference = 2.0f;
    const float mid = 0.5f * (CameraWebSwing::skfMinFOV + CameraWebSwing::skfSwingOutFOV);
    const struct {
        const char* name;
        float height;
        float lensFov;
        bool asked;
        float value;
    } cases[] = {
        {"near the ground", 5.0f, 1.5f, true, CameraWebSwing::skfMinFOV},
        {"half way", 37.5f, 1.5f, true, mid},
        {"lens narrower", 37.5f, 1.0f, true, 1.0f},
        {"too high", 70.0f, 1.5f, false, 0.0f},
    };
    for (const auto& c : cases) {
        mFOVRequests.clear();
        Lens(mLens->GetHandle()).mfFov = c.lensFov;
        const BXVector3 at(0, c.height + 2.0f, 0);
        GLAPIGameObj::SetPos(mObject->GetHandle(), nullptr, nullptr, nullptr, &at);
        camera->AdjustFOV(kDt);
        ASSERT_EQ(mFOVRequests.size(), c.asked ? 1u : 0u) << c.name;
        if (c.asked) {
            EXPECT_NEAR(mFOVRequests[0].mfValue, c.value, 1e-5f) << c.name;
            EXPECT_FLOAT_EQ(mFOVRequests[0].mfBlendIn, 0.1f) << c.name;
        }
    }
    PlayerData::smPlayerInfo.mfGroundReference = 0.0f;
    camera->ZoomFOVOut(false);
    ASSERT_EQ(mFOVReleases.size(), 1u);
    EXPECT_EQ(mFOVReleases[0].muiProperty, CAMPROPERTY_FOV);
    EXPECT_EQ(mFOVReleases[0].muiPriority, 1u);
    EXPECT_EQ(mFOVReleases[0].mhLens, mLens->GetHandle());
}

// Each frame the distance starts from the band's value and adds the
// swing-out offset and the requested extra distance.
TEST_F(CameraWebSwingTest, DistanceAddsSwingOutAndExtraDistance)
{
    // No band curve: the band holds its start, the rest distance.
    SU(CameraRubberBand::kArgBandCurve, Camera3rd::kNoName);
    CameraWebSwing* camera = MakeSwing<CameraWebSwing>("CameraWebSwing");
    Step(camera, 3);
    EXPECT_NEAR(camera->GetDistance().mfCurrent, kRest, 1e-5f);
    const float setDistance[5] = {0.0f, 0.0f, 1.5f, 0.0f, 10.0f};
    Send(mObject, Camera3rd::kMsgSetDistance, const_cast<float*>(setDistance));
    EXPECT_FLOAT_EQ(camera->GetExtraDistance().mfCurrent, 1.5f);
    Step(camera, 3);
    EXPECT_NEAR(camera->GetDistance().mfCurrent, kRest + 1.5f, 1e-5f);
    Bool(CameraWebSwing::kMsgSwingOutDistance, true);
    EXPECT_TRUE(camera->GetSwingFlags() & CameraWebSwing::kFlagSwingOutDistance);
    Step(camera, 15);
    EXPECT_NEAR(camera->GetSwingOutOffset(), 15.0f * kDt * 2.0f, 1e-4f);
    EXPECT_NEAR(camera->GetDistance().mfCurrent, kRest + 1.5f + camera->GetSwingOutOffset(), 1e-4f);
    Step(camera, 30);
    EXPECT_FLOAT_EQ(camera->GetSwingOutOffset(), 2.0f);
    EXPECT_NEAR(camera->GetDistance().mfCurrent, kRest + 3.5f, 1e-4f);
    // The distance reset goes to the extra distance only.
    Send(mObject, Camera3rd::kMsgResetDistance, nullptr);
    EXPECT_FLOAT_EQ(camera->GetExtraDistance().mfCurrent, 0.0f);
    EXPECT_EQ(camera->GetExtraDistance().mfHoldTime, DistanceInfo::kNoHold);
    Step(camera);
    EXPECT_NEAR(camera->GetDistance().mfCurrent, kRest + 2.0f, 1e-4f);
    // The hero's vertical speed drops below the release speed: back to 0.
    Bool(CameraWebSwing::kMsgSwingOutDistance, true);
    mHeroVelocity = BXVector3(0, -150.0f, 0);
    Step(camera);
    EXPECT_FALSE(camera->GetSwingFlags() & CameraWebSwing::kFlagSwingOutDistance);
}

// The automatic yaw: pulling the stick back keeps the line of motion with a
// stronger gain; pushing forward follows the hero's stick direction.
TEST_F(CameraWebSwingTest, AutoYawFollowsTheStick)
{
    SF(Camera3rd::kArgYawGain, 30.0f);
    CameraWebSwing* camera = MakeSwing<CameraWebSwing>("CameraWebSwing");
    mHeroStickDirection = BXVector3(1, 0, 0);
    const float m = CameraWebSwing::skfInputAngleThresholdMin;
    EXPECT_NEAR(m, -0.8660254f, 1e-6f);
    EXPECT_NEAR(CameraWebSwing::skfInputAngleThresholdMax, 0.3420201f, 1e-6f);
    const struct {
        const char* name;
        float x, y;
        float gain;
        bool followsHero;
    } cases[] = {
        {"straight back", 0.0f, -1.0f, 0.4363323f + ((m + 1.0f) / m) * ((m + 1.0f) / m) * 0.8726646f, false},
        {"straight forward", 0.0f, 1.0f, 30.0f * skfDegToRad, true},
    };
    for (const auto& c : cases) {
        MoveStick(c.x, c.y);
        BXVector3 out(0, 0, 1);
        const uint32_t queries = muiStickQueries;
        EXPECT_TRUE(camera->ComputeRefVectorForAutoRotationX(out)) << c.name;
        EXPECT_NEAR(camera->GetYawGain(), c.gain, 1e-5f) << c.name;
        EXPECT_EQ(muiStickQueries != queries, c.followsHero) << c.name;
        if (c.followsHero) {
            EXPECT_NEAR((out - BXVector3(1, 0, 0)).Length(), 0.0f, 1e-5f) << c.name;
        }
    }
}

// The height heads for the falling height while the hero descends, for
// minus the rising height otherwise, and just under the anchor when zoomed.
TEST_F(CameraWebSwingTest, HeightFollowsTheVerticalSpeed)
{
    CameraWebSwing* camera = MakeSwing<CameraWebSwing>("CameraWebSwing");
    const struct {
        const char* name;
        float vy;
        bool zoomed;
        float target;
    } cases[] = {
        {"descending", -1.0f, false, 1.5f},
        {"still", 0.0f, false, -0.5f},
        {"zoomed out", -1.0f, true, -0.1f},
    };
    for (const auto& c : cases) {
        if (c.zoomed)
            camera->ZoomFOVOut(true);
        mHeroVelocity = BXVector3(0, c.vy, 0);
        const float before = camera->GetHeight();
        camera->AdjustHeight(0.1f);
        const float step = std::fmin(std::fabs(c.target - before), 0.07f);
        EXPECT_NEAR(camera->GetHeight(), before + std::copysign(step, c.target - before), 1e-5f) << c.name;
        for (int i = 0; i < 100; ++i)
            camera->AdjustHeight(0.1f);
        EXPECT_NEAR(camera->GetHeight(), c.target, 1e-5f) << c.name;
    }
}

} // namespace

} // namespace CameraWebSwingTest_cpp
