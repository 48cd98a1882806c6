/*
 * Builds camera objects in a scripted rig, drives them with messages and updates, and reads their
 * orientation, blend time and collision ray back. The fixture wraps the hero's message handler: it
 * answers and counts the camera-bone question, then hands every message on to the rig's own
 * handler. The wrapper reaches the running fixture through a static pointer, so SetUp must set it
 * before the hero is asked anything and TearDown clears it. Two sibling cameras are run beside the
 * web-rush-back camera to pin down where they differ from it or match the plain orbit camera.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Gamelogic/Common/Camera/CameraWebRushBack.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "OrbitCameraRig.h"

namespace CameraWebRushBackTest_cpp {

namespace {

constexpr float kRestPitch = 15.0f * skfDegToRad;
constexpr uint32_t kAnchorCameraBone = 7;

class CameraWebRushBackTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        TestLogicClasses::Add("CameraWebRushBack", &GLInstanciateCameraWebRushBack);
        TestLogicClasses::Add("CameraWebShotGround", &GLInstanciateCameraWebShotGround);
        TestLogicClasses::Add("CameraMiniBoss", &GLInstanciateCameraMiniBoss);
        TestLogicClasses::Add("Camera3rd", &GLInstanciate<Camera3rd>);
        // This is static state that outlives a single test, and the ray test overwrites it, so it
        // is kept here and put back in TearDown.
        mSavedHeroPos = PlayerData::smHeroPos;
        // The hero answers its camera bone and counts the questions.
        mOrbitHero = Logic(mHero)->mOnMessage;
        // The handler below captures nothing, so this pointer is its only way to the counters and
        // to the rig's handler.
        sRushBack = this;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == CameraWebRushBack::kMsgAnchorGetCameraBone && data != nullptr) {
                ++sRushBack->muiBoneQueries;
                // The asker's own value is recorded before the answer replaces it; swapping these
                // two steps would record the answer instead.
                sRushBack->muiPresetBone = *static_cast<uint32_t*>(data);
                *static_cast<uint32_t*>(data) = kAnchorCameraBone;
            }
            // The rig's handler runs last, so its return value is what the sender sees, even for
            // the bone question answered above.
            return sRushBack->mOrbitHero(logic, id, data);
        };
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = mSavedHeroPos;
        sRushBack = nullptr;
        OrbitCameraRig::TearDown();
    }

    static inline CameraWebRushBackTest* sRushBack = nullptr;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mOrbitHero;
    BXMatrix4 mSavedHeroPos;
    uint32_t muiBoneQueries = 0;
    uint32_t muiPresetBone = 0;
};

TEST_F(CameraWebRushBackTest, WithoutAFrameAttachesInAnAllZeroReference)
{
    CameraWebRushBack* camera = MakeCamera<CameraWebRushBack>("CameraWebRushBack");
    const BXMatrix3& reference = camera->GetReferenceFrame();
    for (int row = 0; row < 3; ++row) {
        const BXVector3 r = reference.GetRow(row);
        EXPECT_EQ(r.x, 0.0f);
        EXPECT_EQ(r.y, 0.0f);
        EXPECT_EQ(r.z, 0.0f);
    }
    EXPECT_EQ(camera->GetYaw(), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetPitch(), -kRestPitch);
    EXPECT_EQ(camera->GetRoll(), 0.0f);
    // No result is checked here: the updates only have to run through with a reference frame that
    // has no length in any row.
    Update(camera, 3);
}

TEST_F(CameraWebRushBackTest, AttachesBehindTheHeroInTheRushBackFrame)
{
    CameraWebRushBack* camera = Build<CameraWebRushBack>("CameraWebRushBack");
    // Facing -X: right +Z, up +Y, forward -X.
    const float frame[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    // The nine floats are read back below as three rows of right, up and forward. The frame goes
    // in between building and activation, because it is the attachment that takes it up.
    EXPECT_EQ(Send(mObject, CameraWebRushBack::kMsgRushBackFrame, const_cast<float*>(frame)), 1u);
    // A message without its frame changes nothing.
    EXPECT_EQ(Send(mObject, CameraWebRushBack::kMsgRushBackFrame, nullptr), 1u);
    Send(mObject, CameraMsg::kActivate, &mRecord);
    const BXMatrix3& reference = camera->GetReferenceFrame();
    for (int row = 0; row < 3; ++row) {
        const BXVector3 r = reference.GetRow(row);
        EXPECT_FLOAT_EQ(r.x, frame[row * 3]) << row;
        EXPECT_FLOAT_EQ(r.y, frame[row * 3 + 1]) << row;
        EXPECT_FLOAT_EQ(r.z, frame[row * 3 + 2]) << row;
    }
    EXPECT_EQ(camera->GetYaw(), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetPitch(), -kRestPitch);
    EXPECT_EQ(camera->GetRoll(), 0.0f);
}

TEST_F(CameraWebRushBackTest, CollisionRayStartsBesideTheAnchorCameraBone)
{
    // The hero at (2, 0, 3) facing +Z (right +X, up +Y), as the manager last
    // saw him.
    PlaceHero(BXVector3(2, 0, 3), BXVector3(0, 0, 1));
    // Identity rows give right +X, up +Y and forward +Z, the same facing as the placed hero; row 3
    // carries the position.
    PlayerData::smHeroPos = BXMatrix4::sIdentity;
    PlayerData::smHeroPos.SetRow(3, BXVector3(2, 0, 3));
    CameraWebRushBack* camera = MakeCamera<CameraWebRushBack>("CameraWebRushBack");
    // Creating the camera may already have asked and cast, so both counters restart and the checks
    // below speak for the single update alone.
    muiBoneQueries = 0;
    muiRayQueries = 0;
    Update(camera);
    ASSERT_GT(muiRayQueries, 0u);
    EXPECT_GT(muiBoneQueries, 0u);
    // The camera fills the buffer with its no-bone value before asking, so a hero that stays
    // silent leaves that value in place.
    EXPECT_EQ(muiPresetBone, CameraWebRushBack::kNoCameraBone);
    const BXVector3 start(mLastRay.start);
    // With the hero at (2, 0, 3) the right offset adds to x = 2 and the up offset to y = 0, while
    // z stays 3 because nothing is added along the forward axis.
    EXPECT_FLOAT_EQ(start.x, 2.0f + CameraWebRushBack::kRayOriginRight);
    EXPECT_FLOAT_EQ(start.y, CameraWebRushBack::kRayOriginUp);
    EXPECT_FLOAT_EQ(start.z, 3.0f);
}

TEST_F(CameraWebRushBackTest, OnlyTheWebShotCameraKeepsItsBlendTimeWhenOneIsImposed)
{
    // The argument has to be set before Build, since the blend time is already expected to be 0.7
    // before any message is sent.
    F(BaseCameraController::kArgBlendTime, 0.7f);
    const struct {
        const char* className;
        float expected;
    } cases[] = {
        {"CameraWebShotGround", 0.7f},
        {"CameraMiniBoss", 5.0f},
        {"CameraWebRushBack", 5.0f},
    };
    for (const auto& c : cases) {
        Camera3rd* camera = Build<Camera3rd>(c.className);
        ASSERT_FLOAT_EQ(camera->GetBlendTime(), 0.7f) << c.className;
        float imposed = 5.0f;
        // All three classes answer 1, including the one that keeps 0.7, so the return value does
        // not tell whether the imposed time was taken.
        EXPECT_EQ(Send(mObject, CameraMsg::kSetBlendTime, &imposed), 1u) << c.className;
        EXPECT_FLOAT_EQ(camera->GetBlendTime(), c.expected) << c.className;
    }
}

TEST_F(CameraWebRushBackTest, MiniBossCameraMovesAsTheOrbitCamera)
{
    BXVector3 positions[2];
    float yaws[2];
    const char* classes[2] = {"Camera3rd", "CameraMiniBoss"};
    for (int i = 0; i < 2; ++i) {
        // Hero and stick are reset on each pass, so the second camera does not inherit the moved
        // hero or the deflected stick of the first.
        PlaceHero(BXVector3(0, 0, 0), BXVector3(0, 0, 1));
        Stick(0.0f, 0.0f);
        Camera3rd* camera = MakeCamera<Camera3rd>(classes[i]);
        Stick(0.6f, -0.3f);
        Update(camera, 5);
        PlaceHero(BXVector3(1, 0, 2), BXVector3(0, 0, 1));
        Update(camera, 5);
        positions[i] = camera->GetCameraPos();
        yaws[i] = camera->GetYaw();
    }
    // Without a real turn the comparison would also hold for two cameras that ignore the stick.
    EXPECT_NE(yaws[0], 0.0f);
    EXPECT_FLOAT_EQ(yaws[1], yaws[0]);
    EXPECT_FLOAT_EQ(positions[1].x, positions[0].x);
    EXPECT_FLOAT_EQ(positions[1].y, positions[0].y);
    EXPECT_FLOAT_EQ(positions[1].z, positions[0].z);
}

} // namespace

} // namespace CameraWebRushBackTest_cpp
