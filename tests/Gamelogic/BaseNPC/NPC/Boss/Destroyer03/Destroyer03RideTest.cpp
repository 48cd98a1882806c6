// The third destroyer's ride frame and camera module: the render records
// get the instance transform, the hero keeps its apparent place when the
// ride ends, the camera's up follows the ride with a lag and a floor, the
// hero's up never leans far, and the camera pans back to the boss after a
// second of idle stick.
#include <gtest/gtest.h>

#include <cmath>

#include "Destroyer03Rig.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameObj/GORenderPosOverride.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"

namespace Destroyer03RideTest_cpp {

using namespace Destroyer03Rig;

const BXVector3 kReference(0, 10, 0);

BXMatrix4 Turned(float angle, const BXVector3& position)
{
    // A turn about the z axis.
    const float c = std::cos(angle), s = std::sin(angle);
    return BXMatrix4::FromRows(BXVector3(c, s, 0), BXVector3(-s, c, 0), BXVector3(0, 0, 1), position);
}

class Destroyer03RideTest : public Destroyer03TestRig {
protected:
    void Riding()
    {
        muiStoredStage = D03::STAGE_PHASE1;
        Make(Args());
        Send(mBoss, D03::kMsgActivate, nullptr);
        Flush();
        Step();
        Step();
        Step();
        ASSERT_EQ(Boss().GetCurrentState(D03::LAYER_RIDE), uint32_t(D03::STATE_INSTANCES_ACTIVE));
        Take();
    }

    void CameraUpdated() { Send(mBoss, CameraMsg::kCameraUpdated, nullptr); }

    static BXVector3 Apply(const BXMatrix4& m, const BXVector3& point)
    {
        return (BXMatrix4::FromRows(BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), point) * m)
            .GetTranslation();
    }

    static void ExpectNear(const BXVector3& a, const BXVector3& b, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
};

// The instance transform carries the reference point onto the carrying
// bone, and every record of the render request receives it.
TEST_F(Destroyer03RideTest, RenderRecordsReceiveTheInstanceTransform)
{
    Riding();
    mBones[{mBoss->GetHandle(), kBossBone}] = Turned(0.5f, BXVector3(5, 20, 7));
    CameraUpdated();
    const BXMatrix4& m = Boss().GetInstanceTransform();
    ExpectNear(Apply(m, kReference), BXVector3(5, 20, 7));
    ExpectNear(Apply(m, kReference + BXVector3(1, 0, 0)), BXVector3(5 + std::cos(0.5f), 20 + std::sin(0.5f), 7));
    GORenderPosOverride::Record records[2] = {};
    GORenderPosOverride::Message message{2, records};
    Send(mBoss, GORenderPosOverride::kMsgRenderPosOverride, &message);
    for (const GORenderPosOverride::Record& record : records) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(record.matrix[row][0], m.GetRow(row).x);
            EXPECT_EQ(record.matrix[row][1], m.GetRow(row).y);
            EXPECT_EQ(record.matrix[row][2], m.GetRow(row).z);
        }
    }
    EXPECT_EQ(Send(mBoss, GORenderPosOverride::kMsgRenderPosOverride, nullptr), 1u);
}

// Ending the ride places the hero where it appeared on the moving boss;
// ending it again does nothing.
TEST_F(Destroyer03RideTest, RideEndKeepsTheHeroWhereItAppeared)
{
    Riding();
    mBones[{mBoss->GetHandle(), kBossBone}] = Turned(1.0f, BXVector3(-3, 40, 12));
    CameraUpdated();
    const BUVector3 up(0, 1, 0), at(0, 0, 1), rest(2, 11, -1);
    GLAPIGameObj::SetPos(Handle("hero"), nullptr, &up, &at, &rest);
    mHeroPlaces.clear();
    Act(D03::kActionStageChangeA);
    Step();
    ASSERT_EQ(mHeroPlaces.size(), 1u);
    ExpectNear(mHeroPlaces[0].GetTranslation(), Apply(Boss().GetInstanceTransform(), BXVector3(2, 11, -1)));
    ExpectNear(mHeroPlaces[0].GetRow(1), BXVector3(-std::sin(1.0f), std::cos(1.0f), 0));
    EXPECT_EQ(Boss().GetFlags() & D03::kFlagInstancing, 0);
    Boss().DisableInstancing();
    Flush();
    EXPECT_EQ(mHeroPlaces.size(), 1u);
    EXPECT_EQ(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT], Handle("playerCam"));
}

// Ten samples a second, fifteen kept: the camera's up takes a tilt of the
// ride 1.5 s later; a sample below an elevation of 0.8 is kept at 0.8.
TEST_F(Destroyer03RideTest, CameraUpFollowsTheRideLateAndNotTooLow)
{
    Riding();
    mfFrameStep = 0.1f;
    for (int i = 0; i < 20; ++i)
        CameraUpdated();
    EXPECT_EQ(Boss().GetUpSampleCount(), D03::kMaxUpSamples);
    mBones[{mBoss->GetHandle(), kBossBone}] = Turned(0.3f, BXVector3());
    int updates = 0;
    while (Boss().GetOldestUpSample().y > 0.999f && updates < 100) {
        CameraUpdated();
        ++updates;
    }
    EXPECT_EQ(updates, int(D03::kMaxUpSamples));
    mBones[{mBoss->GetHandle(), kBossBone}] = Turned(1.2f, BXVector3());
    for (int i = 0; i < int(D03::kMaxUpSamples); ++i)
        CameraUpdated();
    const BXVector3 low = Boss().GetOldestUpSample();
    EXPECT_FLOAT_EQ(low.y, D03::kfMinCameraUp);
    EXPECT_NEAR(std::sqrt(low.x * low.x + low.z * low.z), 0.6f, 1e-5f);
}

// The hero's up is the world up seen from the boss, leaning at most acos 0.9.
TEST_F(Destroyer03RideTest, HeroUpNeverLeansMoreThanItShould)
{
    Riding();
    struct Case {
        float angle;
        BXVector3 up;
    };
    for (const Case& c : {Case{0.0f, BXVector3(0, 1, 0)}, Case{0.3f, BXVector3(std::sin(0.3f), std::cos(0.3f), 0)},
                          Case{1.0f, BXVector3(0.43588996f, 0.9f, 0)}}) {
        SCOPED_TRACE(c.angle);
        const BXMatrix4 frame = Turned(c.angle, BXVector3());
        const BUVector3 up = frame.GetRow(1), at = frame.GetRow(2), where(0, 0, 0);
        GLAPIGameObj::SetPos(mBoss->GetHandle(), nullptr, &up, &at, &where);
        CameraUpdated();
        ASSERT_FALSE(mHeroUps.empty());
        ExpectNear(mHeroUps.back(), c.up);
    }
}

// After a second of idle stick the camera pans back to the boss every
// frame; the stick counts only under manual camera control, and with no
// look-at flag set nothing pans.
TEST_F(Destroyer03RideTest, CameraPansBackAfterAnIdleSecond)
{
    Riding();
    mBones[{mBoss->GetHandle(), kCameraBone}] =
        BXMatrix4::FromRows(BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), BXVector3(0, 30, 0));
    auto pans = [this](int frames) {
        int count = 0;
        for (int i = 0; i < frames; ++i) {
            Step();
            for (const std::string& line : Take())
                count += line.rfind("pan ", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(pans(3), 0);
    AnimEvent_MsgData event{0, D03::kEventLookAtBoneOn, 0, nullptr, 0.0f};
    Send(mBoss, D03::kMsgAnimEvent, &event);
    EXPECT_EQ(pans(2), 2);
    mInputs[{Destroyer03CameraModule::kStickX, Destroyer03CameraModule::kStickMask}] = 0.5f;
    EXPECT_EQ(pans(2), 0);
    mInputs.clear();
    EXPECT_EQ(pans(3), 0);
    EXPECT_EQ(pans(3), 3);
    mInputs[{Destroyer03CameraModule::kAltStickX, Destroyer03CameraModule::kAltStickMask}] = -0.5f;
    BaseCameraController::smbManualControlActivated = 0;
    EXPECT_EQ(pans(2), 2);
    BaseCameraController::smbManualControlActivated = 1;
    Step();
    const auto trace = Take();
    EXPECT_TRUE(std::find(trace.begin(), trace.end(), "pan (0.0, 40.0, 0.0) flags 0") == trace.end());
    event.muiId = D03::kEventLookAtBoneOff;
    Send(mBoss, D03::kMsgAnimEvent, &event);
    mInputs.clear();
    EXPECT_EQ(pans(8), 0);
}

// The fight camera is registered at phase 1 and released when it ends; a
// record that names no camera releases nothing (no wildcard release).
TEST_F(Destroyer03RideTest, FightCameraReleaseNeedsACamera)
{
    for (bool named : {true, false}) {
        SCOPED_TRACE(named);
        TearDown();
        SetUp();
        muiStoredStage = D03::STAGE_PHASE1;
        TriggerArgs args = Args();
        if (!named)
            args.U32(D03::kArgFightCamera, 0xBAD);
        Make(args);
        Send(mBoss, D03::kMsgActivate, nullptr);
        Flush();
        Step();
        Step();
        Send(mBoss, D03::kMsgJumpToPhase2, nullptr);
        Flush();
        Step();
        Step();
        Boss().GetCamera().SetNextState(D03::kNoState, 0);
        Step();
        const auto trace = Take();
        const size_t registered = std::count(trace.begin(), trace.end(), "manager 1029BC5E");
        const size_t released = std::count(trace.begin(), trace.end(), "manager 43F8A0B6");
        EXPECT_EQ(registered, named ? 1u : 0u);
        EXPECT_EQ(released, named ? 1u : 0u);
    }
}

} // namespace Destroyer03RideTest_cpp
