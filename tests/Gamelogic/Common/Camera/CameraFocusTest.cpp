// The focus camera: framing keyed by distance, the field of view per key,
// free look returning to rest, and stepping aside or handing over while the
// stick is held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BoneCameraRig.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/Common/Camera/CamPropertyGetValue.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/CameraFocus.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Camera/RegisterDifferedCamData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraFocusTest_cpp {

namespace {

constexpr uint32_t kDelegateName = 0x5EED0002;
// Byte offset in the Args where these tests place the framing elements.
constexpr size_t kFramingAt = 232;
constexpr float kDefaultFOV = 0.9f;

class CameraFocusTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        // The handler below captures nothing and reaches the current fixture through this static
        // pointer, so it has to be set before a message arrives. TearDown clears it.
        sFocus = this;
        ClearArgs();
        U(BaseCameraController::kArgRegisterProbability, 0);
        U(CameraFocus::kArgDelegate, CameraFocus::kNoName);
        U(CameraFocus::kArgFocusBone, CameraFocus::kNoName);
        U(CameraFocus::kArgHeroAnchorBone, CameraFocus::kNoName);
        F(CameraFocus::kArgLowDepression, -90.0f);
        F(CameraFocus::kArgHighDepression, 90.0f);
        // The third float of the fixed point, which puts the focus at (0, 0, 10) unless a test
        // changes it.
        F(CameraFocus::kArgFixedPoint + 8, 10.0f);
        Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (data == nullptr)
                return 1;
            if (id == CameraMsg::kPropertyGetValue) {
                auto* q = static_cast<CamPropertyGetValue*>(data);
                sFocus->muiAskedPriority = q->muiPriority;
                // The query is answered in place: the sender reads the value from its own struct
                // after the call.
                q->mfValue = kDefaultFOV;
            } else if (id == CameraMsg::kPropertySet) {
                sFocus->mFOVRequests.push_back(*static_cast<const CamPropertySetData*>(data));
            } else if (id == CameraMsg::kPropertyClear) {
                sFocus->mFOVReleases.push_back(*static_cast<const CamPropertySet*>(data));
            } else if (id == CameraMsg::kRegisterDiffered) {
                sFocus->mDiffered.push_back(*static_cast<const RegisterDifferedCamData*>(data));
            }
            return 1;
        };
    }

    void TearDown() override
    {
        sFocus = nullptr;
        BoneCameraRig::TearDown();
    }

    // Framing element i: distance key, camera distance, field of view (deg).
    void Key(unsigned i, float key, float distance, float fov, uint32_t size = 60)
    {
        // Elements lie 60 bytes apart whatever size is passed. The size goes only into the first
        // word, which lets a test claim a stride that does not match the data.
        const size_t at = kFramingAt + i * 60;
        U(at, size);
        F(at + 36, key);
        F(at + 40, distance);
        F(at + 44, 90.0f);
        F(at + 48, 30.0f);
        F(at + 52, 20.0f);
        // The last field starts at byte 56 and ends at 60, so a stride of 60 is the smallest that
        // covers the fields written here.
        F(at + 56, fov);
    }
    void Framing(uint16_t count, uint16_t offset = kFramingAt - CameraFocus::kArgFraming)
    {
        // The low 16 bits hold the offset, counted from the kArgFraming field itself and not from
        // the start of the Args. The high 16 bits hold the number of elements.
        const uint32_t word = offset | (uint32_t{count} << 16);
        U(CameraFocus::kArgFraming, word);
    }

    CameraFocus* Make(uint32_t priority = 5, uint32_t layer = 2)
    {
        auto* camera = Build<CameraFocus>("CameraFocus");
        mCamera = mObject;
        // The camera learns its slot from the activation record, so priority and layer have to be
        // set before the message is sent.
        mRecord.muiPriority = priority;
        mRecord.muiLayer = layer;
        Send(mCamera, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    std::vector<GLPostedMessage*> PostedToManager() const
    {
        std::vector<GLPostedMessage*> out;
        const GLPostedMessageList& list = mLogicMgr->GetPhaseList(ENGINE_STATE_FLUSH_PHASE_0);
        for (GLPostedMessage* m = list.GetHead(); m != nullptr; m = m->mpNext)
            if (m->mhTarget == mManagerStandIn->GetHandle())
                out.push_back(m);
        return out;
    }

    static inline CameraFocusTest* sFocus = nullptr;
    GOGameObj* mCamera = nullptr;
    uint32_t muiAskedPriority = 0;
    std::vector<RegisterDifferedCamData> mDiffered;
    std::vector<CamPropertySetData> mFOVRequests;
    std::vector<CamPropertySet> mFOVReleases;
};

TEST_F(CameraFocusTest, FramingBlendsBetweenTheKeysAroundTheDistance)
{
    Key(0, 5.0f, 2.0f, 0.0f);
    Key(1, 15.0f, 6.0f, 60.0f);
    Framing(2);
    auto* camera = Make(5);
    EXPECT_EQ(muiAskedPriority, 4u) << "the default lens is the one below this camera";
    EXPECT_FLOAT_EQ(camera->GetDefaultFOV(), kDefaultFOV);
    struct Case {
        float L, distance, fov;
    };
    const float sixty = 60.0f * skfDegToRad;
    // Between the keys at 5 and 15 the values blend linearly: at 12.5 the weight is 0.75, so the
    // distance is 2 + 0.75 * 4 = 5. Outside the keys the nearest one holds. Key 0 has a field of
    // view of 0, which stands for the default lens, and that default takes part in the blend.
    const Case cases[] = {
        {1.0f, 2.0f, kDefaultFOV},
        {5.0f, 2.0f, kDefaultFOV},
        {10.0f, 4.0f, 0.5f * (kDefaultFOV + sixty)},
        {12.5f, 5.0f, kDefaultFOV + 0.75f * (sixty - kDefaultFOV)},
        {15.0f, 6.0f, sixty},
        {20.0f, 6.0f, sixty},
    };
    for (const Case& c : cases) {
        CameraFocus::SubParams out{};
        camera->GetParamsByDistance(c.L, out);
        EXPECT_NEAR(out.mfCameraDistance, c.distance, 1e-5f) << c.L;
        EXPECT_NEAR(out.mfFOV, c.fov, 1e-5f) << c.L;
        EXPECT_NEAR(out.mfLookSpeed, skfHalfPi, 1e-5f) << "degrees per second read as radians";
    }
}

TEST_F(CameraFocusTest, AMalformedFramingArrayIsEmpty)
{
    struct Case {
        uint32_t size;
        uint16_t count;
        uint16_t offset;
    };
    // Three strides of 60 from byte 232 would end at 412, while the two elements of the valid case
    // end at 352.
    const Case cases[] = {
        {56, 2, kFramingAt - CameraFocus::kArgFraming},  // stride below the fields read
        {60, 3, kFramingAt - CameraFocus::kArgFraming},  // runs past the record
        {60, 1, 400},                                     // starts past the record
    };
    for (const Case& c : cases) {
        Key(0, 5.0f, 2.0f, 0.0f, c.size);
        Key(1, 15.0f, 6.0f, 0.0f, c.size);
        Framing(c.count, c.offset);
        auto* camera = Build<CameraFocus>("CameraFocus");
        CameraFocus::SubParams out{};
        // A marker that must survive. The distance 10 lies between the two keys, so an array that
        // was accepted would write a blended distance over it.
        out.mfCameraDistance = -7.0f;
        camera->GetParamsByDistance(10.0f, out);
        EXPECT_EQ(out.mfCameraDistance, -7.0f) << c.size << " " << c.count;
    }
}

TEST_F(CameraFocusTest, FreeLookReturnsToRestInProportionToItsSize)
{
    // With a single key there is nothing to blend, so its values hold at whatever distance the
    // target is.
    Key(0, 0.0f, 4.0f, 0.0f);
    Framing(1);
    U(CameraFocus::kArgFreeLook, 1);
    U(CameraFocus::kArgClampMode, 1);
    auto* camera = Make();
    camera->SetFreeLookOffsets(BXVector2(0.4f, -0.2f));
    // Each update removes the same share of both offsets, so they shrink towards 0 together and
    // keep their signs. With the stick at rest nothing works against this.
    const float keep = 1.0f - 0.1f * CameraFocus::kFreeLookReturnRate;
    camera->UpdateActive(0.1f);
    EXPECT_NEAR(camera->GetFreeLookOffsets().x, 0.4f * keep, 1e-5f);
    EXPECT_NEAR(camera->GetFreeLookOffsets().y, -0.2f * keep, 1e-5f);

    // Held stick turns at the look speed; the clamp keeps the key's limits.
    Stick(-1.0f, 0.0f);
    // Two seconds at 90 degrees a second would be far more than the key's limit of 30 degrees, so
    // the offset has to come to rest exactly on the limit.
    for (int i = 0; i < 20; ++i)
        camera->UpdateActive(0.1f);
    EXPECT_NEAR(camera->GetFreeLookOffsets().x, 30.0f * skfDegToRad, 1e-4f);
}

TEST_F(CameraFocusTest, HoldingTheStickWithoutDelegateStepsAsideAndComesBackWhenQuiet)
{
    U(CameraFocus::kArgDelegationAllowed, 1);
    F(CameraFocus::kArgStickThreshold, 0.5f);
    F(CameraFocus::kArgQuietTime, 3.0f);
    auto* camera = Make(6, 2);
    Stick(1.0f, 0.0f);
    EXPECT_FALSE(camera->CheckDelegateKickInConditions(0.1f));
    // The held time adds up over the calls: 0.1 + 0.15 = 0.25 s passes the hold time of 0.2 s.
    EXPECT_TRUE(camera->CheckDelegateKickInConditions(0.15f));
    const std::vector<GLPostedMessage*> posted = PostedToManager();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, CameraMsg::kUnregister);
    const RegisterCamData request = *static_cast<const RegisterCamData*>(posted[0]->mpPayload);
    EXPECT_EQ(request.muiPriority, 6u);
    EXPECT_EQ(request.muiLayer, 2u);
    ASSERT_EQ(mDiffered.size(), 1u);
    EXPECT_EQ(mDiffered[0].mRegister.mhCamera, mCamera->GetHandle());
    EXPECT_EQ(mDiffered[0].mRegister.muiPriority, 6u);
    // The countdown starts at the full quiet time, and the delay keeps the same 3 s beside it.
    EXPECT_EQ(mDiffered[0].mfTimeLeft, 3.0f);
    EXPECT_EQ(mDiffered[0].mfDelay, 3.0f);
    EXPECT_EQ(mDiffered[0].muiKind, 1u);
}

TEST_F(CameraFocusTest, ADelegateOfATopPriorityCameraStaysInsideTheTable)
{
    GOGameObj* delegate = Traced("Delegate", GAMEOBJ_BASE, kDelegateName);
    Logic(delegate)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kMayRegister && data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    };
    U(CameraFocus::kArgDelegationAllowed, 1);
    F(CameraFocus::kArgStickThreshold, 0.5f);
    U(CameraFocus::kArgDelegate, kDelegateName);
    // One above 13 would be the wildcard priority 14, so the delegate has to share priority 13.
    // The delegate object and its name are in place before the camera is built.
    auto* camera = Make(13, 2);
    Stick(0.0f, 1.0f);
    EXPECT_TRUE(camera->CheckDelegateKickInConditions(0.25f));
    EXPECT_TRUE(camera->IsDelegateStarted());
    std::vector<GLPostedMessage*> posted = PostedToManager();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, CameraMsg::kRegister);
    const RegisterCamData request = *static_cast<const RegisterCamData*>(posted[0]->mpPayload);
    EXPECT_EQ(request.muiPriority, 13u);
    EXPECT_EQ(request.muiLayer, 2u);
    EXPECT_EQ(request.mhCamera, delegate->GetHandle());
    // Losing its slot makes the camera withdraw the delegate too. The request for that is queued
    // behind the registration, which has not been flushed, hence index 1 below.
    camera->OnUnregistered();
    posted = PostedToManager();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1]->muiId, CameraMsg::kUnregister);
    EXPECT_FALSE(camera->IsDelegateStarted());
}

TEST_F(CameraFocusTest, TheFieldOfViewIsRequestedOnChangeAndReleasedOnExit)
{
    Key(0, 0.0f, 4.0f, 60.0f);
    Framing(1);
    F(CameraFocus::kArgFOVBlend, 0.5f);
    auto* camera = Make(7);
    camera->UpdateActive(kDt);
    camera->UpdateActive(kDt);
    // The first update sends the request; the second finds the same field of view and stays
    // silent.
    ASSERT_EQ(mFOVRequests.size(), 1u) << "asked once, while it stays the same";
    EXPECT_NEAR(mFOVRequests[0].mfValue, 60.0f * skfDegToRad, 1e-5f);
    EXPECT_EQ(mFOVRequests[0].muiPriority, 7u);
    // One blend time from the Args serves for both directions.
    EXPECT_EQ(mFOVRequests[0].mfBlendIn, 0.5f);
    EXPECT_EQ(mFOVRequests[0].mfBlendOut, 0.5f);
    Send(mCamera, CameraMsg::kDeactivate, nullptr);
    // Only the first release is looked at, so the camera is free to send more than one. The
    // priority must be that of the request, or a different entry would be cleared.
    ASSERT_FALSE(mFOVReleases.empty());
    EXPECT_EQ(mFOVReleases[0].muiPriority, 7u);
    EXPECT_EQ(mFOVReleases[0].muiProperty, CAMPROPERTY_FOV);
}

TEST_F(CameraFocusTest, DampedFocusIgnoresMovesBelowHalfADegree)
{
    U(CameraFocus::kArgDamping, 1);
    auto* camera = Make();
    // The lens object is absent: seen from the origin, the target at 10.
    ExpectNear(camera->GetDampedFocus(), BXVector3(0, 0, 10));
    BXVector3 point(0.05f, 0, 10); // 0.29 degrees
    // The message carries a pointer to the point and replaces the fixed point from the Args as the
    // goal of the damping.
    Send(mCamera, CameraFocus::kMsgSetFocusPoint, &point);
    camera->ComputeDampedTargetPosition(0.1f);
    ExpectNear(camera->GetDampedFocus(), BXVector3(0, 0, 10));
    point = BXVector3(1, 0, 10);
    Send(mCamera, CameraFocus::kMsgSetFocusPoint, &point);
    camera->ComputeDampedTargetPosition(0.1f);
    // A move of 1 at distance 10 is about 5.7 degrees, well above the limit. In 0.1 s the focus
    // covers a tenth of the gap, here 0.1.
    ExpectNear(camera->GetDampedFocus(), BXVector3(0.1f, 0, 10), 1e-5f);
    camera->ComputeDampedTargetPosition(0.1f);
    // The same tenth now applies to the remaining gap of 0.9, giving 0.1 + 0.09 = 0.19. The steps
    // get shorter as the focus closes in.
    ExpectNear(camera->GetDampedFocus(), BXVector3(0.19f, 0, 10), 1e-5f);
}

TEST_F(CameraFocusTest, FreeLookIsClampedToKeepTheFramedPointsInView)
{
    // Looking straight down on the hero and the target: every point is at
    // the centre of the view, so each offset may go up to asin(tan).
    F(CameraFocus::kArgFixedPoint + 8, 0.0f);
    // Both values travel in the activation record, so they must be set before Make sends it.
    mRecord.mfHalfFOV = 0.5f;
    mRecord.mfAspectRatio = 1.2f;
    auto* camera = Make();
    BXMatrix3 down;
    down.SetRow(BXMatrix3::kRightRow, BXVector3(1, 0, 0));
    down.SetRow(BXMatrix3::kUpRow, BXVector3(0, 0, 1));
    down.SetRow(BXMatrix3::kAtRow, BXVector3(0, -1, 0));
    // The aspect ratio scales the half angle, not its tangent: the horizontal limit comes from
    // tan(0.5 * 1.2), about 0.684, and the vertical one from tan(0.5), about 0.546.
    const float th = std::tan(mRecord.mfHalfFOV * mRecord.mfAspectRatio);
    const float tv = std::tan(mRecord.mfHalfFOV);
    // Above 1 the arc sine in the expected values would be NaN, so these two conditions guard the
    // table below.
    ASSERT_LT(th, 1.0f);
    ASSERT_LT(tv, 1.0f);
    struct Case {
        BXVector2 in, out;
    };
    // Offsets of 2 are cut to about 0.753 across and 0.578 upwards, and the limits are the same on
    // the negative side. Small offsets must come through unchanged.
    const Case cases[] = {
        {BXVector2(0, 0), BXVector2(0, 0)},
        {BXVector2(2, 2), BXVector2(std::asin(th), std::asin(tv))},
        {BXVector2(-2, -2), BXVector2(-std::asin(th), -std::asin(tv))},
        {BXVector2(0.01f, -0.01f), BXVector2(0.01f, -0.01f)},
    };
    for (const Case& c : cases) {
        // The clamp works in place, so it gets a copy and the table entry stays available for the
        // messages.
        BXVector2 offsets = c.in;
        camera->ClampOffsetAngle(offsets, down, BXVector3(0, 20, 0));
        EXPECT_NEAR(offsets.x, c.out.x, 1e-4f) << c.in.x;
        EXPECT_NEAR(offsets.y, c.out.y, 1e-4f) << c.in.y;
    }
}

// A view wider than the points' angles and a point in the camera's own
// plane leave finite offsets (acos of a ratio above 1, division by zero).
TEST_F(CameraFocusTest, WideViewAndPointsInTheCameraPlaneGiveFiniteOffsets)
{
    F(CameraFocus::kArgFixedPoint + 8, 0.0f);
    mRecord.mfHalfFOV = 0.9f;
    mRecord.mfAspectRatio = 1.0f;
    auto* camera = Make();
    BXMatrix3 down;
    down.SetRow(BXMatrix3::kRightRow, BXVector3(1, 0, 0));
    down.SetRow(BXMatrix3::kUpRow, BXVector3(0, 0, 1));
    down.SetRow(BXMatrix3::kAtRow, BXVector3(0, -1, 0));
    // The tangent of 0.9 is about 1.26. This check makes sure that the case really lies beyond the
    // range of the inverse functions.
    ASSERT_GT(std::tan(mRecord.mfHalfFOV), 1.0f);
    // From 20 above, the points lie in front of the camera. From the origin the eye sits at the
    // target itself, where the depth is 0.
    for (const BXVector3& eye : {BXVector3(0, 20, 0), BXVector3(0, 0, 0)}) {
        BXVector2 offsets(0.3f, -0.3f);
        camera->ClampOffsetAngle(offsets, down, eye);
        EXPECT_TRUE(std::isfinite(offsets.x)) << eye.y;
        EXPECT_TRUE(std::isfinite(offsets.y)) << eye.y;
    }
}

// The blend speed belongs to the transition alone. ExitTransition has to bring the normal speed
// back, or the camera would go on moving at the blend speed.
TEST_F(CameraFocusTest, ATransitionMovesAtBlendSpeed)
{
    auto* camera = Make();
    EXPECT_EQ(camera->GetMoveSpeed(), CameraFocus::kMoveSpeed);
    CamTransition t = Transition(BXVector3(0, 0, 0), BXVector3(0, 0, 1), CAMERA_TRANSITION_LINEAR);
    camera->EnterTransition(&t);
    EXPECT_EQ(camera->GetMoveSpeed(), CameraFocus::kBlendInMoveSpeed);
    camera->ExitTransition();
    EXPECT_EQ(camera->GetMoveSpeed(), CameraFocus::kMoveSpeed);
}

} // namespace

} // namespace CameraFocusTest_cpp
