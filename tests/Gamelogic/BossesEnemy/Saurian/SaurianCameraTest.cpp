// The Saurian's camera and head layers: automatic framing held off after
// the player steers until the hero moves again, the pans it asks of the
// active camera, and the head yaw that never passes a right angle and comes
// back when tracking stops. Also the hit on the hero, capped by his health.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "SaurianRig.h"

namespace SaurianCameraTest_cpp {

namespace {

using namespace saurianrig;

// Fixture that puts a scripted camera under the Saurian's camera and head layers. SetUp points the
// global camera API at a copy owned by the fixture, and AddCameras adds the manager and active
// camera that answer by message. Tests then steer the boss through sScreen and sfInputX.
class SaurianCameraTest : public SaurianRig {
protected:
    // Static, because the camera callback has no captures and so cannot reach members of the
    // fixture.
    static inline BUVector3 sScreen{0.5f, 0.5f, 0.0f};
    static inline float sfInputX = 0.0f;

    void SetUp() override
    {
        SaurianRig::SetUp();
        mpPreviousCamera = gpAPICamera;
        // Copying the installed table keeps its other entries working; only WorldToScreen is
        // replaced. With no table installed, the copy starts zeroed.
        mCamera = gpAPICamera != nullptr ? *gpAPICamera : APICamera{};
        mCamera.WorldToScreen = [](GameObjHandle, GetObjParams*, const BUVector3&, uint32_t, BUVector3& out) {
            out = sScreen;
        };
        gpAPICamera = &mCamera;
        // Statics outlive a test, so both scripted values return to a centred focus and an idle
        // stick each time.
        sScreen = BUVector3(0.5f, 0.5f, 0.0f);
        sfInputX = 0.0f;
    }
    void TearDown() override
    {
        // The global must stop pointing at mCamera before the fixture, which owns it, is
        // destroyed.
        gpAPICamera = mpPreviousCamera;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        SaurianRig::TearDown();
    }

    // A camera manager whose active camera reports the stick.
    void AddCameras()
    {
        // Two lookups are scripted: the manager writes the active camera's handle through the
        // message data, and that camera then writes the stick value the same way.
        mpManager = Built("cameramanager");
        mpActive = Built("activecamera");
        PlayerData::smPlayerInfo.mhCameraManager = mpManager->GetHandle();
        // A local copy, captured by value, because the handler runs long after this function has
        // returned.
        const GameObjHandle active = mpActive->GetHandle();
        Logic(mpManager)->mOnMessage = [active](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = active;
            return 1;
        };
        Logic(mpActive)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetCameraInput)
                static_cast<float*>(data)[0] = sfInputX;
            return 1;
        };
    }
    // Takes the whole log and keeps the active camera's lines; lines of other objects are dropped
    // with it, so a second call sees only what was logged since.
    std::vector<std::string> ActiveCameraLog()
    {
        std::vector<std::string> got;
        for (const std::string& line : TakeLogicLog())
            if (line.find(" activecamera ") != std::string::npos)
                got.push_back(line);
        return got;
    }

    APICamera mCamera{};
    APICamera* mpPreviousCamera = nullptr;
    GOGameObj* mpManager = nullptr;
    GOGameObj* mpActive = nullptr;
};

TEST_F(SaurianCameraTest, SteeringHoldsFramingOffUntilTheHeroMovesAgain)
{
    GOGameObj* object = Ready();
    AddCameras();
    Run(object, [](RecordingSaurian& boss) { boss.SetFocusTarget(S::FOCUS_PHASE1_OBJECT); });
    Enter(object, S::STATE_CAMERA);
    EXPECT_TRUE(Boss(object).IsAutoFraming());
    sScreen = BUVector3(1.0f, 0.5f, 0.0f); // the focus at the screen's edge
    const auto put = [&](float x) {
        const BUVector3 where(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(Hero(), nullptr, nullptr, nullptr, &where);
    };
    // This update runs with the hero at the origin before any steering, and its messages are
    // discarded so that later logs start clean.
    put(0.0f);
    Update(object, S::STATE_CAMERA);
    TakeLogicLog();

    sfInputX = 0.5f;
    Update(object, S::STATE_CAMERA);
    EXPECT_FALSE(Boss(object).IsAutoFraming());
    // Exactly 2.0: the steering update sets the timer without also counting it down.
    EXPECT_EQ(Boss(object).GetCameraHoldTimer(), 2.0f);
    sfInputX = 0.0f;
    // Two and a half seconds still: the hero does not move, framing stays off.
    for (int i = 0; i < 75; ++i)
        Update(object, S::STATE_CAMERA);
    // The 2.5 seconds outlast the 2.0 second hold, so framing still being off shows that an
    // expired timer alone does not bring it back.
    EXPECT_FALSE(Boss(object).IsAutoFraming());
    // A move of 0.05 is not enough; one of 0.2 is.
    TakeLogicLog();
    put(0.05f);
    Update(object, S::STATE_CAMERA);
    EXPECT_FALSE(Boss(object).IsAutoFraming());
    EXPECT_TRUE(ActiveCameraLog().size() == 1); // the input question only
    put(0.25f);
    Update(object, S::STATE_CAMERA);
    EXPECT_TRUE(Boss(object).IsAutoFraming());
    const std::vector<std::string> log = ActiveCameraLog();
    // Comparing whole vectors fixes the order too: input question, pan, then move data, with
    // nothing else sent to the camera.
    const std::vector<std::string> expected = {
        "Message activecamera " + std::to_string(CameraMsg::kGetCameraInput),
        "Message activecamera " + std::to_string(Camera3rd::kMsgCameraPanToPoint),
        "Message activecamera " + std::to_string(CameraWebRush::kMsgMoveData),
    };
    EXPECT_EQ(log, expected);
}

TEST_F(SaurianCameraTest, TheHeadYawNeverPassesARightAngleAndComesBack)
{
    GOGameObj* object = Ready();
    // The Saurian faces +z and the hero is almost straight behind, about 174 degrees off, far past
    // the limit. The 1.0 sideways keeps the hero off the exact rear axis.
    const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), origin(0.0f, 0.0f, 0.0f), behind(1.0f, 0.0f, -10.0f);
    GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &origin);
    GLAPIGameObj::SetPos(Hero(), nullptr, nullptr, nullptr, &behind);
    Enter(object, S::STATE_HEADTRACKING);
    Boss(object).mbHeadTracking = 1;
    // Holds the peak over the whole run, so an overshoot that later settles still fails.
    float most = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Update(object, S::STATE_HEADTRACKING);
        most = std::fmax(most, std::fabs(Boss(object).GetHeadYaw()));
    }
    EXPECT_LE(most, S::kfMaxHeadYaw);
    // Reaching the limit matters as well: a head that never turned would pass the check above.
    // Either side counts, hence the absolute value.
    EXPECT_NEAR(std::fabs(Boss(object).GetHeadYaw()), S::kfMaxHeadYaw, 0.05f);
    // Only the flag is cleared; the same state keeps updating and must bring the yaw back to zero.
    Boss(object).mbHeadTracking = 0;
    for (int i = 0; i < 240; ++i)
        Update(object, S::STATE_HEADTRACKING);
    EXPECT_NEAR(Boss(object).GetHeadYaw(), 0.0f, 0.01f);
}

TEST_F(SaurianCameraTest, TheHitOnTheHeroIsCappedAndOnlyForAHittableHero)
{
    GOGameObj* object = Ready();
    // The event's record: a hit-damage record whose damage triple (reached
    // through its offset, 4 bytes on) is 5 at every difficulty.
    const Bytes record = Block(kPlainType, {0, 0, 1, F(1.0f), 0, 4, 5, 5, 5});
    GLParamBlock value;
    value.SetParamBlock(reinterpret_cast<const BaseArgs*>(record.data()));
    AnimEvent_MsgData event{};
    event.muiId = S::kAnimEventHitHero;
    event.mpValue = &value;
    std::vector<HitData> hits;
    Logic(mpHero)->mOnMessage = [&](TestLogic&, uint32_t id, void* data) -> uint32_t {
        // The hit is copied out of the message, so the checks below do not depend on the sender's
        // data.
        if (id == HitData::kMsgHit)
            hits.push_back(*static_cast<const HitData*>(data));
        return 1;
    };
    const uint32_t saved = HealthManager::smuiCurrentHealth;
    // First pass: the same event with the hero outside the hittable group must send no hit, even
    // after the queue is flushed.
    GLAPIGameObj::RemoveGroupMask(Hero(), nullptr, HitData::kGroupCanBeHit);
    Run(object, [&](RecordingSaurian& boss) { boss.HandleAnimEvent(&event); });
    FlushAll();
    EXPECT_TRUE(hits.empty());

    GLAPIGameObj::AddGroupMask(Hero(), nullptr, HitData::kGroupCanBeHit);
    // The record asks for 5, but with 3 health left the hit may take only 2, which leaves the hero
    // at 1.
    HealthManager::smuiCurrentHealth = 3;
    Run(object, [&](RecordingSaurian& boss) { boss.HandleAnimEvent(&event); });
    FlushAll();
    // Stops the test here if the count is wrong, since the checks below index the first hit.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].damage, 2);
    EXPECT_EQ(hits[0].type, S::kHitType);
    EXPECT_EQ(hits[0].attacker, object->GetHandle());
    HealthManager::smuiCurrentHealth = saved;
}

} // namespace
} // namespace SaurianCameraTest_cpp
