#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "BoneCameraRig.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraPerch.h"
#include "Gamelogic/Common/Camera/CameraVerticalPerch.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraPerchTest_cpp {

namespace {

constexpr uint32_t kHeroCameraBone = 4;
constexpr float kDeg = skfDegToRad;

// The perch camera with its inner state in reach of the tests.
class PerchProbe : public CameraPerch {
public:
    using CameraPerch::CameraPerch;
    void SetPitch(float pitch)
    {
        mfPitch = pitch;
        mfWantedPitch = pitch;
    }
    BXVector3 OrbitPlace(float dt)
    {
        Camera3rd::Update3rdPosOri(dt);
        return mCameraPos;
    }
    BXVector3 PerchPlace(float dt)
    {
        Update3rdPosOri(dt);
        return mCameraPos;
    }
    const BXVector3& AnchorPos() const { return mAnchorPos; }
    const BXMatrix3& AnchorAxes() const { return mAnchorAxes; }
    const BXVector3& PoiOffset() const { return mPointOfInterestOffset; }
    void Decay(float s) { DecayEntryOffset(s); }
};

// The rig with a perch-module stand-in on the hero: it counts the view
// reports and answers the perched-frame query with the hero's frame.
class CameraPerchTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        sPerch = this;
        TestLogicClasses::Add("PerchProbe", &GLInstanciate<PerchProbe>);
        mRigPerchHero = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == CameraPerch::kMsgHeroUpdatePerch && data != nullptr) {
                ++sPerch->muiReports;
                std::memcpy(&sPerch->mReport, data, sizeof(PerchViewData));
            }
            if (id == CameraPerch::kMsgHeroGetPerchedFrame && data != nullptr) {
                ++sPerch->muiFrameQueries;
                *static_cast<BXMatrix4*>(data) = PlayerData::GetHeroPos();
            }
            return sPerch->mRigPerchHero(logic, id, data);
        };
        Bone(mHero, CameraPerch::kCameraBoneName, kHeroCameraBone);
        MoveBone(mHero, kHeroCameraBone, BXVector3(0, 1, 0), BXVector3(0, 0, 1));
        SetHeroPos(BXVector3(0, 0, 0));
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = BXMatrix4();
        sPerch = nullptr;
        BoneCameraRig::TearDown();
    }

    static void SetHeroPos(const BXVector3& pos)
    {
        BXMatrix4 m;
        m.SetRotation(BXMatrix3::sIdentity);
        m.SetTranslation(pos);
        PlayerData::smHeroPos = m;
    }

    // Built, set up as the perch module does, announced and activated.
    PerchProbe* MakePerch(uint8_t inputAllowed, uint8_t blendFromView)
    {
        PerchProbe* camera = Build<PerchProbe>("PerchProbe");
        BXMatrix3 frame = BXMatrix3::sIdentity;
        Send(mObject, CameraPerch::kMsgInputAllowed, &inputAllowed);
        Send(mObject, CameraPerch::kMsgPerchFrame, &frame);
        Send(mObject, CameraPerch::kMsgPerchPoint, &mPerchPoint);
        ActiveCameraChangedData change{kNoGameObjHandle, kNoGameObjHandle, mObject->GetHandle()};
        Send(mObject, CameraMsg::kSwitchPending, &change);
        Send(mObject, CameraMsg::kActivate, &mRecord);
        Send(mObject, CameraPerch::kMsgBlendFromView, &blendFromView);
        return camera;
    }

    // A frame while perched: the perch module's logic step from its own
    // update, then the manager's update.
    void PerchedFrames(PerchProbe* camera, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Send(mObject, CameraPerch::kMsgLogicStep, nullptr);
            Update(camera);
        }
    }

    static inline CameraPerchTest* sPerch = nullptr;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mRigPerchHero;
    BXVector3 mPerchPoint;
    uint32_t muiReports = 0;
    uint32_t muiFrameQueries = 0;
    PerchViewData mReport{};
};

// At exactly -45 deg the orbit place stands; one degree lower it turns
// about the anchor's right axis by the excess and rises by 0.1 tan of it.
TEST_F(CameraPerchTest, SteepPitchTurnsAndRaisesBelowMinus45)
{
    PerchProbe* camera = MakePerch(0, 0);
    Update(camera);
    const struct {
        float pitch;
        bool corrected;
    } cases[] = {{-0.7853982f, false}, {-0.7853982f - kDeg, true}, {-0.5f, false}, {-55.0f * kDeg, true}};
    for (const auto& c : cases) {
        camera->SetPitch(c.pitch);
        const BXVector3 orbit = camera->OrbitPlace(0.0f);
        const BXVector3 placed = camera->PerchPlace(0.0f);
        BXVector3 expected = orbit;
        if (c.corrected) {
            const float e = c.pitch + 0.7853982f;
            BXVector3 turned;
            turned.Rotate(orbit - camera->AnchorPos(), camera->AnchorAxes().GetRight(), e);
            expected = camera->AnchorPos() + turned + camera->AnchorAxes().GetUp() * (0.1f * std::tan(std::fabs(e)));
            EXPECT_GT((expected - orbit).SquaredLength(), 1e-6f) << c.pitch;
        }
        ExpectNear(placed, expected, 1e-5f);
    }
}

// Taken in the first placement: the view position in the frame of the
// camera axes at the perch's point of interest; zero when the view stood in
// front of it. The entry rate grows with the turn between the views.
TEST_F(CameraPerchTest, EntryOffsetAndRateFromTheViewOnScreen)
{
    const struct {
        const char* name;
        BXVector3 holderFront;
        float holderZ;
        bool zero;
        float rate;
    } cases[] = {{"behind, same heading", BXVector3(0, 0, 1), -4.0f, false, 1.0f},
                 {"behind, turned round", BXVector3(0, 0, -1), -4.0f, false, 4.5f},
                 {"in front", BXVector3(0, 0, 1), 4.0f, true, 1.0f}};
    for (const auto& c : cases) {
        const BXVector3 view(0.5f, 2.0f, c.holderZ);
        BXVector3 up(0, 1, 0);
        GLAPIGameObj::SetPos(mHolder->GetHandle(), nullptr, &up, &c.holderFront, &view);
        PerchProbe* camera = MakePerch(0, 1);
        EXPECT_FALSE(camera->IsEntryOffsetTaken()) << c.name;
        // Until the offset is taken the camera stands at the view.
        ExpectNear(camera->GetCameraPos(), view, 1e-5f);
        Update(camera);
        ASSERT_TRUE(camera->IsEntryOffsetTaken()) << c.name;
        EXPECT_NEAR(camera->GetEntryRate(), c.rate, 1e-3f) << c.name;
        BXMatrix4 m;
        m.SetRotation(camera->GetCameraFrame());
        m.SetTranslation(mPerchPoint + camera->PoiOffset());
        const BXVector3 local = c.zero ? BXVector3() : m.GlobalToLocalPoint(view);
        ExpectNear(camera->GetEntryOffset(), local, 1e-4f);
        if (!c.zero) {
            EXPECT_LT(local.z, 0.0f) << c.name;
        }
        // A reset takes it anew on the next placement.
        Send(mObject, CameraPerch::kMsgResetEntryOffset, nullptr);
        EXPECT_FALSE(camera->IsEntryOffsetTaken());
    }
}

// The decay: up or sideways by the zone step (3.0 far); a drop's vertical
// part rises on its own at 13.5 while 15 or more away, 0.255 near zero and
// linear between, landing on zero.
TEST_F(CameraPerchTest, EntryOffsetDecay)
{
    PerchProbe* camera = MakePerch(0, 0);
    const float s = 0.1f;
    const struct {
        BXVector3 from;
        BXVector3 to;
    } cases[] = {
        {BXVector3(0, -20, 0), BXVector3(0, -20 + 13.5f * s, 0)},
        {BXVector3(0, -15, 0), BXVector3(0, -15 + 13.5f * s, 0)},
        {BXVector3(0, -10, 0), BXVector3(0, -10 + (0.255f + 13.245f * (9.925f / 14.925f)) * s, 0)},
        {BXVector3(0, -0.05f, 0), BXVector3(0, -0.05f + 0.255f * s, 0)},
        {BXVector3(0, -0.02f, 0), BXVector3(0, 0, 0)},
        // Sideways parts of a drop use the 15.0 far distance.
        {BXVector3(-10, -1, 0), BXVector3(-10 + (0.085f + 4.415f * (9.925f / 14.925f)) * s, -1 + 0.0f, 0)},
        // Upward: the 3.0 far distance for all three.
        {BXVector3(0, 5, 0), BXVector3(0, 5 - 4.5f * s, 0)},
        {BXVector3(0, 0.05f, 0), BXVector3(0, 0.05f - 0.085f * s, 0)},
    };
    for (const auto& c : cases) {
        camera->SetEntryOffsetForTest(c.from);
        camera->Decay(s);
        BXVector3 expected = c.to;
        if (c.from.x == -10.0f) {
            const float v = 0.255f + 13.245f * (1.0f - 0.075f) / 14.925f;
            expected.y = -1.0f + v * s;
        }
        ExpectNear(camera->GetEntryOffset(), expected, 1e-4f);
    }
    // (0, -20, 0) at rate 1: 13.5 per second until within 15, then slower.
    camera->SetEntryOffsetForTest(BXVector3(0, -20, 0));
    float t = 0.0f;
    const float dt = 0.01f;
    while (camera->GetEntryOffset().y < -15.0f) {
        camera->Decay(dt);
        t += dt;
    }
    EXPECT_NEAR(t, 5.0f / 13.5f, 0.011f);
    int steps = 0;
    while (camera->GetEntryOffset().y != 0.0f && steps < 100000) {
        camera->Decay(dt);
        ++steps;
    }
    EXPECT_EQ(camera->GetEntryOffset().y, 0.0f);
    EXPECT_GT(steps * dt, 15.0f / 13.5f);
}

// A logic step asked while inactive makes every manager update run it, until
// one is asked while active; with input allowed and nothing deferred the
// manager update runs the placement only.
TEST_F(CameraPerchTest, DeferredLogicStep)
{
    PerchProbe* camera = Build<PerchProbe>("PerchProbe");
    uint8_t allowed = 1;
    Send(mObject, CameraPerch::kMsgInputAllowed, &allowed);
    Send(mObject, CameraPerch::kMsgLogicStep, nullptr);
    EXPECT_TRUE(camera->IsLogicStepDeferred());
    EXPECT_EQ(muiReports, 0u);
    Send(mObject, CameraMsg::kActivate, &mRecord);
    Update(camera, 3);
    EXPECT_EQ(muiReports, 3u);
    Send(mObject, CameraPerch::kMsgLogicStep, nullptr);
    EXPECT_FALSE(camera->IsLogicStepDeferred());
    EXPECT_EQ(muiReports, 4u);
    Update(camera, 3);
    EXPECT_EQ(muiReports, 4u);
    // The report carries the object's axes, the yaw and the pitch.
    const BXMatrix3 axes = AxesOf(mObject);
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(mReport.mafAxes[row * 3 + 1], axes.GetRow(row).y, 1e-5f);
    }
    // Without input allowed every update runs the logic step.
    allowed = 0;
    Send(mObject, CameraPerch::kMsgInputAllowed, &allowed);
    Update(camera, 2);
    EXPECT_EQ(muiReports, 6u);
    EXPECT_EQ(mReport.mfYaw, camera->GetYaw());
    EXPECT_EQ(mReport.mfPitch, camera->GetPitch());
}

// After the animation end the camera keeps its offset from the perched hero
// for as long as nothing moves it; stick input blends it back to the orbit
// place within 0.3 s.
TEST_F(CameraPerchTest, HoldKeepsTheHeldOffsetUntilInput)
{
    mafDelta[DELTA_STEP] = kDt;
    PerchProbe* camera = MakePerch(1, 0);
    PerchedFrames(camera, 5);
    Send(mObject, CameraPerch::kMsgAnimationEnd, nullptr);
    PerchedFrames(camera, 1);
    EXPECT_EQ(muiFrameQueries, 1u);
    ASSERT_TRUE(camera->IsHoldRunning());
    EXPECT_EQ(camera->GetHoldBlend(), 0.0f);
    const BXVector3 held = camera->GetHeldOffset();
    ExpectNear(PosOf(mObject), held, 1e-5f);
    // The hero moves: the camera keeps the offset.
    for (int frame = 0; frame < 60; ++frame) {
        SetHeroPos(BXVector3(0.01f * static_cast<float>(frame), 0, 0));
        PerchedFrames(camera, 1);
        ExpectNear(PosOf(mObject), PlayerData::GetHeroPos().GetTranslation() + held, 1e-4f);
    }
    EXPECT_TRUE(camera->IsHoldRunning());
    EXPECT_EQ(camera->GetHoldBlend(), 0.0f);
    // Input: 10/3 per second; done after 0.3 s.
    Stick(0.5f, 0.0f);
    PerchedFrames(camera, 9);
    EXPECT_NEAR(camera->GetHoldBlend(), 9.0f * kDt * CameraPerch::kHoldRate, 1e-4f);
    PerchedFrames(camera, 2);
    EXPECT_FALSE(camera->IsHoldRunning());
    // Input keeps adding to the blend; it no longer moves the camera.
    EXPECT_GE(camera->GetHoldBlend(), 1.0f);
}

} // namespace

namespace {

// Entering a transition forgets the entry offset; every kind blends from the
// view on screen (taken when the switch was announced) to the camera's
// place along the blend curve, and ends when the curve reaches 1.
TEST_F(CameraPerchTest, TransitionBlendsFromTheAnnouncedView)
{
    F(BaseCameraController::kArgBlendTime, 0.3f);
    // A linear blend curve.
    F(BaseCameraController::kArgCurveControl1, 1.0f / 3.0f);
    F(BaseCameraController::kArgCurveControl2, 2.0f / 3.0f);
    const BXVector3 view(0.5f, 2.0f, -4.0f);
    BXVector3 up(0, 1, 0);
    BXVector3 front(0, 0, 1);
    GLAPIGameObj::SetPos(mHolder->GetHandle(), nullptr, &up, &front, &view);
    PerchProbe* camera = MakePerch(0, 1);
    Update(camera);
    ASSERT_TRUE(camera->IsEntryOffsetTaken());
    CamTransition transition = Transition(BXVector3(9, 9, 9), BXVector3(1, 0, 0), CAMERA_TRANSITION_ORBIT);
    camera->EnterTransition(&transition);
    EXPECT_FALSE(camera->IsEntryOffsetTaken());
    bool running = true;
    int frames = 0;
    while (running && frames < 20) {
        Update(camera);
        running = camera->UpdateTransition(kDt, &transition);
        ++frames;
        const float f = std::min(static_cast<float>(frames) * kDt / 0.3f, 1.0f);
        ExpectNear(transition.mOutputPos, view + (camera->GetCameraPos() - view) * f, 1e-3f);
    }
    EXPECT_FALSE(running);
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 10);
    ExpectNear(transition.mOutputFront, camera->GetCameraFrame().GetAt(), 1e-4f);
}

// The point-of-interest offset turns with the hero's camera bone.
TEST_F(CameraPerchTest, PointOfInterestOffsetFollowsTheCameraBone)
{
    F(Camera3rd::kArgPoiOffset, 0.25f);
    F(Camera3rd::kArgPoiHeight, 1.5f);
    F(Camera3rd::kArgPoiOffset + 8, 0.75f);
    MoveBone(mHero, kHeroCameraBone, BXVector3(0, 1, 0), BXVector3(1, 0, 0));
    PerchProbe* camera = MakePerch(0, 0);
    EXPECT_EQ(camera->GetCameraBone(), kHeroCameraBone);
    Update(camera);
    // Bone axes: right (0, 0, -1), up (0, 1, 0), forward (1, 0, 0).
    ExpectNear(camera->PoiOffset(), BXVector3(0.75f, 1.5f, -0.25f), 1e-5f);
}

} // namespace

} // namespace CameraPerchTest_cpp
