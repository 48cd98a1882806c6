// The advanced focus camera: keys placed relative to the hero in the target
// frame, the heading of that frame turning at 180 degrees a second, no roll,
// and the step-aside and hand-over traffic while the stick is held.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BoneCameraRig.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/Common/Camera/CameraFocusAdvance.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Camera/RegisterDifferedCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraFocusAdvanceTest_cpp {

namespace {

constexpr uint32_t kDelegateName = 0x5EED0001;

class CameraFocusAdvanceTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        // The hero matrix is static and outlives the test, so it is saved before HeroAt overwrites
        // it and put back in TearDown.
        mSavedHeroPos = PlayerData::smHeroPos;
        ClearArgs();
        U(BaseCameraController::kArgRegisterProbability, 0);
        HeroAt(BXVector3(0, 0, 10));
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = mSavedHeroPos;
        BoneCameraRig::TearDown();
    }

    static void HeroAt(const BXVector3& pos)
    {
        PlayerData::smHeroPos = BXMatrix4();
        PlayerData::smHeroPos.SetIdentity();
        PlayerData::smHeroPos.SetTranslation(pos);
    }

    // One key at the given place in the target frame, with the given rows.
    static std::vector<unsigned char> OneKey(const BXVector3& pos, const BXVector3& right, const BXVector3& up,
                                             const BXVector3& at)
    {
        // The record is a 4-byte head with the key count in its first byte, then 14 floats: two
        // zeros, the position and the three rows. With the 16 bytes of zeros at the end it comes
        // to 4 + 56 + 16 = 76 bytes.
        std::vector<float> words = {0, 0, pos.x, pos.y, pos.z, right.x, right.y, right.z,
                                    up.x, up.y, up.z, at.x, at.y, at.z};
        std::vector<unsigned char> bytes(4);
        bytes[0] = 1;
        for (float f : words) {
            unsigned char b[4];
            // Copying the bytes keeps the exact bit pattern of the float and needs no alignment in
            // the byte vector.
            std::memcpy(b, &f, 4);
            bytes.insert(bytes.end(), b, b + 4);
        }
        bytes.resize(bytes.size() + 16, 0); // no lines, zero direction, no triangles
        return bytes;
    }

    CameraFocusAdvance* Make(const std::vector<unsigned char>& keys)
    {
        auto* camera = Build<CameraFocusAdvance>("CameraFocusAdvance");
        mCamera = mObject;
        // An empty vector means a camera without keys, so Load is skipped. Otherwise its answer is
        // checked here, so that a wrong layout shows up before the pose checks.
        if (!keys.empty()) {
            EXPECT_TRUE(camera->GetKeys().Load(keys.data(), keys.size()));
        }
        return camera;
    }

    void Activate() { Send(mCamera, CameraMsg::kActivate, &mRecord); }
    void UpdateCamera(float dt) { Send(mCamera, CameraMsg::kUpdateActive, &dt); }

    std::vector<GLPostedMessage*> PostedToManager() const
    {
        std::vector<GLPostedMessage*> out;
        // Posted messages wait in this list until the phase is flushed, so they can be inspected
        // with their payloads. Messages to other targets are filtered out.
        const GLPostedMessageList& list = mLogicMgr->GetPhaseList(ENGINE_STATE_FLUSH_PHASE_0);
        for (GLPostedMessage* m = list.GetHead(); m != nullptr; m = m->mpNext)
            if (m->mhTarget == mManagerStandIn->GetHandle())
                out.push_back(m);
        return out;
    }

    GOGameObj* mCamera = nullptr;
    BXMatrix4 mSavedHeroPos;
};

TEST_F(CameraFocusAdvanceTest, OneKeyIsHeldRelativeToTheHeroInTheTargetFrame)
{
    Make(OneKey(BXVector3(1, 2, -5), BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1)));
    Activate();
    UpdateCamera(kDt);
    // Focus at the origin, hero at +z: the target frame is the world frame.
    ExpectNear(PosOf(mCamera), BXVector3(1, 2, 5), 1e-4f);
    // The key lies 5 behind the hero in the frame, hence z = 10 - 5 in the place checked above.
    // Its own front row is +z and stays so in this frame.
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(0, 0, 1), 1e-4f);

    // Hero round on +x: the placement turns with the frame.
    HeroAt(BXVector3(10, 0, 0));
    // The heading turns at a limited speed, and an update of 0 s would not turn it at all.
    // Activating again makes it jump to the new direction.
    Activate();
    UpdateCamera(0.0f);
    // The frame's forward is now +x and its right is -z. The key (1, 2, -5) seen from the hero at
    // x = 10 gives x = 10 - 5, y = 2 and z = -1.
    ExpectNear(PosOf(mCamera), BXVector3(5, 2, -1), 1e-4f);
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(1, 0, 0), 1e-4f);
}

TEST_F(CameraFocusAdvanceTest, WithoutKeysTheCameraNeverMoves)
{
    Make({});
    // A place away from the origin, so that a camera reset to zero would be noticed as well.
    Place(mCamera, BXVector3(7, 7, 7), BXVector3(0, 0, 1));
    Activate();
    UpdateCamera(kDt);
    ExpectNear(PosOf(mCamera), BXVector3(7, 7, 7));
}

TEST_F(CameraFocusAdvanceTest, HeadingTurnsAtMostHalfATurnASecondAndSnapsAtActivation)
{
    auto* camera = Make(OneKey(BXVector3(0, 0, -5), BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1)));
    Activate();
    ExpectNear(camera->GetKeyPlaneDir(), BXVector3(0, 0, 1));
    HeroAt(BXVector3(10, 0, 0));
    struct Step {
        float dt;
        float degrees; // heading from +z toward +x
    };
    // At 180 degrees a second, 0.1 s gives 18 degrees and 0.2 s adds 36. The last step would allow
    // 180, but only 36 are left, so the heading must stop at 90 without overshooting.
    const Step steps[] = {{0.1f, 18}, {0.2f, 54}, {1.0f, 90}};
    for (const Step& s : steps) {
        UpdateCamera(s.dt);
        const float a = s.degrees * skfDegToRad;
        ExpectNear(camera->GetKeyPlaneDir(), BXVector3(std::sin(a), 0, std::cos(a)), 1e-4f);
        EXPECT_NEAR(AxesOf(mCamera).GetRight().y, 0.0f, 1e-5f) << "no roll";
    }
    // The hero is now a quarter turn away from the heading. No update follows the activation, so
    // the whole turn has to happen in the activation itself.
    HeroAt(BXVector3(0, 0, -10));
    Activate();
    ExpectNear(camera->GetKeyPlaneDir(), BXVector3(0, 0, -1), 1e-4f);
}

TEST_F(CameraFocusAdvanceTest, ARolledKeyStillGivesALevelRightAxis)
{
    const float r = 30 * skfDegToRad;
    // The rows are turned by 30 degrees about the front axis. Taken over unchanged, the right axis
    // would have y = 0.5 instead of 0.
    Make(OneKey(BXVector3(0, 0, -5), BXVector3(std::cos(r), std::sin(r), 0), BXVector3(-std::sin(r), std::cos(r), 0),
                BXVector3(0, 0, 1)));
    Activate();
    UpdateCamera(kDt);
    EXPECT_NEAR(AxesOf(mCamera).GetRight().y, 0.0f, 1e-5f);
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(0, 0, 1), 1e-4f);
}

TEST_F(CameraFocusAdvanceTest, HoldingTheStickWithoutDelegateStepsAside)
{
    F(CameraFocusAdvance::kArgStickThreshold, 0.5f);
    F(CameraFocusAdvance::kArgQuietTime, 3.0f);
    // Statics can be used by the handler without a capture. They keep their values when the test
    // is repeated in one process, so both are reset before use.
    static RegisterDifferedCamData differed;
    static int differedCount;
    differed = {};
    differedCount = 0;
    Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kGetCameraSlot && data != nullptr) {
            // The manager answers the whole slot: priority 9 on the level layer.
            static_cast<CameraManager::SlotQuery*>(data)->muiPriority = 9;
            static_cast<CameraManager::SlotQuery*>(data)->muiLayer = Enums::CAMERA_LAYER_LEVEL;
        }
        if (id == CameraMsg::kRegisterDiffered && data != nullptr) {
            differed = *static_cast<const RegisterDifferedCamData*>(data);
            ++differedCount;
        }
        return 1;
    };
    auto* camera = Make({});
    Activate();
    Stick(1.0f, 0.0f);
    // The stick has to be held for 0.2 s. The first 0.1 s is not enough, and 0.1 + 0.15 = 0.25 s
    // is.
    EXPECT_FALSE(camera->CheckDelegateKickInConditions(0.1f));
    EXPECT_TRUE(PostedToManager().empty());
    EXPECT_TRUE(camera->CheckDelegateKickInConditions(0.15f));
    const std::vector<GLPostedMessage*> posted = PostedToManager();
    // This has to stop the test on failure, because the next lines index posted[0].
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, CameraMsg::kUnregister);
    const RegisterCamData request = *static_cast<const RegisterCamData*>(posted[0]->mpPayload);
    EXPECT_EQ(request.muiPriority, 9u);
    EXPECT_EQ(request.mhCamera, kNoGameObjHandle);
    EXPECT_EQ(camera->GetDelegateTimer(), 0.0f);
    // Comes back after 3 s of quiet stick.
    ASSERT_EQ(differedCount, 1);
    EXPECT_EQ(differed.mRegister.mhCamera, mCamera->GetHandle());
    EXPECT_EQ(differed.mRegister.muiPriority, 9u);
    EXPECT_EQ(differed.mfTimeLeft, 3.0f);
    EXPECT_EQ(differed.mfDelay, 3.0f);
    EXPECT_EQ(differed.muiKind, 1u);
}

TEST_F(CameraFocusAdvanceTest, ZeroThresholdNeverStepsAside)
{
    auto* camera = Make({});
    Activate();
    Stick(1.0f, 1.0f);
    // The steps add up to 1 s, five times the hold time. The threshold is not set in this test,
    // and a stick pushed to its end must still count for nothing.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(camera->CheckDelegateKickInConditions(0.1f));
    EXPECT_TRUE(PostedToManager().empty());
}

TEST_F(CameraFocusAdvanceTest, HandOverAtTheTopPriorityNeverRegistersPastTheTable)
{
    GOGameObj* delegate = Traced("Delegate", GAMEOBJ_BASE, kDelegateName);
    Logic(delegate)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        // The byte behind the pointer is the delegate's answer, and 1 means that it agrees to be
        // registered.
        if (id == CameraMsg::kMayRegister && data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    };
    Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kGetCameraSlot && data != nullptr) {
            static_cast<CameraManager::SlotQuery*>(data)->muiPriority = 13;
            static_cast<CameraManager::SlotQuery*>(data)->muiLayer = 2;
        }
        return 1;
    };
    F(CameraFocusAdvance::kArgStickThreshold, 0.5f);
    // The camera looks its delegate up by name and has the handle before activation, so both the
    // object and this name must exist before Make.
    U(CameraFocusAdvance::kArgDelegate, kDelegateName);
    auto* camera = Make({});
    ASSERT_EQ(camera->GetDelegate(), delegate->GetHandle());
    Activate();
    Stick(0.0f, -1.0f);
    EXPECT_TRUE(camera->CheckDelegateKickInConditions(0.25f));
    std::vector<GLPostedMessage*> posted = PostedToManager();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, CameraMsg::kRegister);
    RegisterCamData request = *static_cast<const RegisterCamData*>(posted[0]->mpPayload);
    EXPECT_EQ(request.muiPriority, 13u) << "capped below the wildcard 14";
    EXPECT_EQ(request.muiLayer, 2u);
    EXPECT_EQ(request.mhCamera, delegate->GetHandle());
    // The timer doubles as the state of the hand-over. It holds this marker until OnUnregistered
    // sets it back to 0, which keeps a stick that is still held from registering the delegate
    // again.
    EXPECT_EQ(camera->GetDelegateTimer(), CameraFocusAdvance::kHandedOver);
    EXPECT_FALSE(camera->CheckDelegateKickInConditions(1.0f)) << "no second hand-over";

    // Unregistered after the hand-over: the delegate's slot goes too.
    camera->OnUnregistered();
    // The earlier vector was only a snapshot, so the list is read again. The first request is
    // still queued, which puts the new one at index 1.
    posted = PostedToManager();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1]->muiId, CameraMsg::kUnregister);
    request = *static_cast<const RegisterCamData*>(posted[1]->mpPayload);
    // The slot to release must match the one registered, including the cap at 13; otherwise the
    // delegate would stay behind.
    EXPECT_EQ(request.muiPriority, 13u);
    EXPECT_EQ(request.muiLayer, 2u);
    EXPECT_EQ(camera->GetDelegateTimer(), 0.0f);
}

} // namespace

} // namespace CameraFocusAdvanceTest_cpp
