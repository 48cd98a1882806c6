#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Gamelogic/Common/Camera/CameraWebRushSelectorWallIdle.h"
#include "OrbitCameraRig.h"

namespace CameraWebRushSelectorWallIdleTest_cpp {

namespace {

class CameraWebRushSelectorWallIdleTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        sWallSelector = this;
        TestLogicClasses::Add("CameraWebRushSelectorWallIdle", &GLInstanciateCameraWebRushSelectorWallIdle);
        // The wall-idle camera stand-in logs what it receives.
        mWallIdle = Traced("WallIdle", GAMEOBJ_BASE, CameraWebRushSelectorWallIdle::kWallIdleCameraName);
        Logic(mWallIdle)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            std::string line = CameraMessageName(id);
            // The payload has no type of its own, so the id decides how it is read: one byte for
            // the two start messages, a float for blend time and update.
            if (data != nullptr && (id == CameraWebRushSelectorWallIdle::kMsgWallIdleStartCentred ||
                                    id == CameraWebRushSelectorWallIdle::kMsgWallIdleStartAtWallView))
                line += " " + std::to_string(*static_cast<const uint8_t*>(data));
            if (data != nullptr &&
                (id == CameraWebRushSelectorWallIdle::kMsgWallIdleSetBlendTime || id == CameraMsg::kUpdateActive))
                line += " " + std::to_string(*static_cast<const float*>(data));
            // Compares addresses, not contents, so the log shows whether the activation record was
            // passed on as the same object.
            if (id == CameraMsg::kActivate)
                line += data == &sWallSelector->mRecord ? " own record" : " other record";
            sWallSelector->mLog.push_back(line);
            return 1;
        };
    }

    void TearDown() override
    {
        sWallSelector = nullptr;
        OrbitCameraRig::TearDown();
    }

    static inline CameraWebRushSelectorWallIdleTest* sWallSelector = nullptr;
    GOGameObj* mWallIdle = nullptr;
    std::vector<std::string> mLog;
};

using Lines = std::vector<std::string>;

TEST_F(CameraWebRushSelectorWallIdleTest, DrivesTheWallIdleCameraUnderneath)
{
    auto* camera = Build<CameraWebRushSelectorWallIdle>("CameraWebRushSelectorWallIdle");
    ASSERT_EQ(camera->GetWallIdleCamera(), mWallIdle->GetHandle());
    // Drops whatever was logged while building, so the list below holds activation messages only,
    // in their exact order.
    mLog.clear();
    Send(mObject, CameraMsg::kActivate, &mRecord);
    EXPECT_EQ(mLog,
              (Lines{"0x057B96E6 0", "0x7C04B12E", "0xD0DDE073 0.200000", "0xB0DACE32 0", "Activate own record"}));
    mLog.clear();
    Update(camera, 2);
    EXPECT_EQ(mLog, (Lines{"UpdateActive 0.033333", "UpdateActive 0.033333"}));
    mLog.clear();
    float dt = kDt;
    // After this message a further update must forward nothing, which the empty log proves.
    Send(mObject, CameraMsg::kUpdateActiveOut, &dt);
    Update(camera);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(CameraWebRushSelectorWallIdleTest, OvalKeepsTheAnglesInsideTheLimits)
{
    const float yawLimit = 0.8f;
    const float pitchLimit = 0.5f;
    // The limits form an ellipse, not a box. For 0.4 and 0.2 the sum is 0.5² + 0.4² = 0.41,
    // inside; for -0.7 and -0.45 it is 0.875² + 0.9² ≈ 1.58, outside although each angle is within
    // its own limit.
    const struct {
        const char* name;
        float yaw;
        float pitch;
        bool clamped;
    } cases[] = {
        {"inside", 0.4f, 0.2f, false},           {"inside, negative", -0.4f, -0.2f, false},
        {"outside", 0.8f, 0.5f, true},           {"outside, negative", -0.7f, -0.45f, true},
        {"yaw only, outside", 1.2f, 0.0f, true},
    };
    auto* camera = Build<CameraWebRushSelectorWallIdle>("CameraWebRushSelectorWallIdle");
    camera->SetLimits(-yawLimit, yawLimit, -pitchLimit, pitchLimit);
    for (const auto& c : cases) {
        // A flag left set by the previous case must be cleared inside.
        camera->SetAngles(0.8f, 0.5f);
        camera->ClampAnglesOval();
        ASSERT_TRUE(camera->IsOvalClamped());
        camera->SetAngles(c.yaw, c.pitch);
        camera->ClampAnglesOval();
        EXPECT_EQ(camera->IsOvalClamped(), c.clamped) << c.name;
        const float a = camera->GetYaw() / yawLimit;
        const float b = camera->GetPitch() / pitchLimit;
        if (c.clamped) {
            // A clamped pair lands on the ellipse itself: 0.8 and 0.5 sum to 2, so both shrink by
            // 1/√2 to about 0.566 and 0.354.
            EXPECT_NEAR(a * a + b * b, 1.0f, 1e-5f) << c.name;
            // The ratio of the two angles is kept.
            EXPECT_NEAR(camera->GetYaw() * c.pitch, camera->GetPitch() * c.yaw, 1e-6f) << c.name;
        } else {
            EXPECT_EQ(camera->GetYaw(), c.yaw) << c.name;
            EXPECT_EQ(camera->GetPitch(), c.pitch) << c.name;
        }
        EXPECT_EQ(camera->ClampAngleX(), c.clamped) << c.name;
    }
    // Both angles near zero: nothing changes, the flag is kept.
    camera->SetAngles(2.0f, 0.0f);
    camera->ClampAnglesOval();
    camera->SetAngles(0.0005f, 0.0f);
    camera->ClampAnglesOval();
    EXPECT_TRUE(camera->IsOvalClamped());
}

TEST_F(CameraWebRushSelectorWallIdleTest, KeepsItsOwnBlendTime)
{
    // Written before Build, since the camera is built from these arguments.
    F(BaseCameraController::kArgBlendTime, 0.4f);
    auto* camera = Build<CameraWebRushSelectorWallIdle>("CameraWebRushSelectorWallIdle");
    float imposed = 3.0f;
    // The message is answered with 1 even though the imposed 3.0 is not taken over.
    EXPECT_EQ(Send(mObject, CameraMsg::kSetBlendTime, &imposed), 1u);
    EXPECT_FLOAT_EQ(camera->GetBlendTime(), 0.4f);
}

} // namespace

} // namespace CameraWebRushSelectorWallIdleTest_cpp
