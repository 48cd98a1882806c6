#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CameraRig.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraManagerRecord.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace {

class BaseCameraControllerTest : public CameraRig {
protected:
    void SetUp() override
    {
        CameraRig::SetUp();
        mRecord = CameraManagerRecord{};
        mRecord.mhManager = kNoGameObjHandle;
        mRecord.mfNear = 0.1f;
        mRecord.mfNearPlaneRadius = 0.2f;
    }

    // Activates the camera as the manager does, with the rig's record.
    void Activate(GOGameObj* camera) { Send(camera, CameraMsg::kActivate, &mRecord); }

    // A transition whose source frame is identity axes at pos.
    static CamTransition From(const BXVector3& pos, uint8_t kind)
    {
        CamTransition t{};
        t.mhSource = kNoGameObjHandle;
        t.mSourcePos = pos;
        t.mSourceRight = BXVector3(1, 0, 0);
        t.mSourceUp = BXVector3(0, 1, 0);
        t.mSourceFront = BXVector3(0, 0, 1);
        t.muiTransitionType = kind;
        return t;
    }

    CameraManagerRecord mRecord{};
};

TEST_F(BaseCameraControllerTest, RegistrationProbability)
{
    GOGameObj* always = Camera("Always", {}, 1.0f, 1.0f);
    GOGameObj* never = Camera("Never", {}, 1.0f, 0.0f);
    GOGameObj* half = Camera("Half", {}, 1.0f, 0.5f);
    MathUtil::smRandGen.SetSeed(12345);
    uint8_t answer = 0;
    Send(always, CameraMsg::kMayRegister, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(MathUtil::smRandGen.GetState(), 12345u);
    Send(never, CameraMsg::kMayRegister, &answer);
    EXPECT_EQ(answer, 0);

    RandGen reference(12345);
    uint32_t accepted = 0;
    for (int i = 0; i < 64; ++i) {
        const bool expected = static_cast<float>(reference.Rand()) * 3.05185e-05f <= 0.5f;
        answer = 7;
        Send(half, CameraMsg::kMayRegister, &answer);
        EXPECT_EQ(answer, expected ? 1 : 0) << i;
        accepted += answer;
    }
    EXPECT_GT(accepted, 0u);
    EXPECT_LT(accepted, 64u);
}

TEST_F(BaseCameraControllerTest, LinearBlendFollowsTheCurveAndEnds)
{
    GOGameObj* camera = Camera("X", {8, 0, 0}, 2.0f);
    Activate(camera);
    Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
    CamTransition t = From({0, 0, 0}, CAMERA_TRANSITION_LINEAR);
    Send(camera, CameraMsg::kEnterTransition, &t);
    // u = 0.5 with both control values 0: f = 0.125.
    EXPECT_TRUE(Rig(camera)->UpdateTransition(1.0f, &t));
    EXPECT_NEAR(t.mOutputPos.x, 1.0f, 1e-5f);
    EXPECT_FALSE(Rig(camera)->UpdateTransition(1.0f, &t));
    EXPECT_NEAR(t.mOutputPos.x, 8.0f, 1e-5f);

    GOGameObj* instant = Camera("Y", {8, 0, 0}, 0.0f);
    Activate(instant);
    Send(instant, CameraMsg::kUpdateActive, &mafDelta[0]);
    CamTransition u = From({0, 0, 0}, CAMERA_TRANSITION_LINEAR);
    Send(instant, CameraMsg::kEnterTransition, &u);
    EXPECT_FALSE(Rig(instant)->UpdateTransition(kFrameTime, &u));
    EXPECT_NEAR(u.mOutputPos.x, 8.0f, 1e-5f);
}

// The yaw goes the short way round: from 175 to -175 degrees is +10.
TEST_F(BaseCameraControllerTest, OrbitBlendTakesTheShortWayRound)
{
    const float a = 175.0f * skfDegToRad;
    const BXVector3 poi(0, 1, 0); // the hero at the origin, offset (0, 1, 0)
    GOGameObj* camera = Camera("X", poi + BXVector3(std::sin(a), 0, std::cos(a)) * 5.0f, 1.0f);
    mfAnchorRadius = 0.0f;
    Activate(camera);
    Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
    CamTransition t = From(poi + BXVector3(-std::sin(a), 0, std::cos(a)) * 5.0f, CAMERA_TRANSITION_ORBIT);
    Send(camera, CameraMsg::kEnterTransition, &t);
    EXPECT_TRUE(Rig(camera)->UpdateTransition(0.5f, &t));
    EXPECT_NEAR(t.mOutputPos.x, 0.0f, 1e-4f);
    EXPECT_NEAR(t.mOutputPos.y, 1.0f, 1e-4f);
    EXPECT_NEAR(t.mOutputPos.z, -5.0f, 1e-4f);
    EXPECT_FALSE(Rig(camera)->UpdateTransition(0.5f, &t));
    EXPECT_NEAR(t.mOutputPos.x, 5.0f * std::sin(a), 1e-4f);
    EXPECT_NEAR(t.mOutputPos.z, 5.0f * std::cos(a), 1e-4f);
}

TEST_F(BaseCameraControllerTest, CutAnswersFalseWithTheOwnFrame)
{
    GOGameObj* camera = Camera("X", {3, 2, 1});
    Activate(camera);
    Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
    CamTransition t = From({0, 0, 0}, CAMERA_TRANSITION_CUT);
    Send(camera, CameraMsg::kEnterTransition, &t);
    EXPECT_EQ(Send(camera, CameraMsg::kUpdateTransition, &t), 0u);
    EXPECT_FLOAT_EQ(t.mOutputPos.x, 3.0f);
    EXPECT_FLOAT_EQ(t.mOutputPos.y, 2.0f);
    EXPECT_FLOAT_EQ(t.mOutputFront.z, 1.0f);
}

TEST_F(BaseCameraControllerTest, NegotiationKeepsAChosenKindAndOffersThePreference)
{
    GOGameObj* camera = Camera("X", {});
    Rig(camera)->SetPreferences(CAMERA_TRANSITION_ORBIT, CAMERA_TRANSITION_CUT);
    CamTransition t = From({0, 0, 0}, CAMERA_TRANSITION_NEGOTIATE);
    Send(camera, CameraMsg::kEnterTransition, &t);
    EXPECT_EQ(t.muiTransitionType, CAMERA_TRANSITION_ORBIT);
    t = From({0, 0, 0}, CAMERA_TRANSITION_LINEAR);
    Send(camera, CameraMsg::kEnterTransition, &t);
    EXPECT_EQ(t.muiTransitionType, CAMERA_TRANSITION_LINEAR);
    uint8_t outgoing = CAMERA_TRANSITION_NEGOTIATE;
    Send(camera, CameraMsg::kOutgoingTransitionKind, &outgoing);
    EXPECT_EQ(outgoing, CAMERA_TRANSITION_CUT);
    uint8_t flag = 0;
    Send(camera, CameraMsg::kIsInTransition, &flag);
    EXPECT_EQ(flag, 1);
    Send(camera, CameraMsg::kExitTransition, nullptr);
    Send(camera, CameraMsg::kIsInTransition, &flag);
    EXPECT_EQ(flag, 0);
}

TEST_F(BaseCameraControllerTest, CollisionSnapsInAndRecovers)
{
    GOGameObj* camera = Camera("X", {0, 0, -5});
    const BXVector3 from(0, 0, 0);
    BXVector3 pos(0, 0, -5);
    // Not active: no query, nothing changes.
    EXPECT_FALSE(Rig(camera)->HandlePhysicCollision(0.1f, 1.0f, from, pos, false, nullptr));
    EXPECT_EQ(muiRayQueries, 0u);

    Activate(camera);
    Send(camera, CameraMsg::kUpdateActive, &mafDelta[0]);
    // The camera looks along +Z: the look line runs from the point back to
    // the near plane, 4.9 long.
    const float length = 4.9f;
    mfRayHitFraction = 0.5f;
    EXPECT_TRUE(Rig(camera)->HandlePhysicCollision(0.1f, 1.0f, from, pos, false, nullptr));
    EXPECT_FLOAT_EQ(Rig(camera)->GetCollisionRatio(), 0.5f);
    EXPECT_NEAR(pos.z, -0.5f * length - 0.1f, 1e-5f);
    EXPECT_EQ(mLastRay.objectMask, 4u);
    EXPECT_EQ(mLastRay.environmentMask, 2u);
    EXPECT_EQ(mLastRay.ignoredObject, mHero->GetHandle());
    EXPECT_FLOAT_EQ(mLastRay.radius, 0.2f);

    mfRayHitFraction = -1.0f;
    pos = BXVector3(0, 0, -5);
    EXPECT_FALSE(Rig(camera)->HandlePhysicCollision(0.1f, 1.0f, from, pos, false, nullptr));
    EXPECT_NEAR(Rig(camera)->GetCollisionRatio(), 0.5f + 0.5f * 2.0f * 1.0f * 0.1f, 1e-6f);
    EXPECT_NEAR(pos.z, -0.6f * length - 0.1f, 1e-5f);

    // The wanted position at the near plane: no query.
    const uint32_t queries = muiRayQueries;
    pos = BXVector3(0, 0, -0.1f);
    EXPECT_FALSE(Rig(camera)->HandlePhysicCollision(0.1f, 1.0f, from, pos, false, nullptr));
    EXPECT_EQ(muiRayQueries, queries);
}

TEST_F(BaseCameraControllerTest, CameraInput)
{
    struct Case {
        bool manual;
        bool selector;
        bool ignoreSelector;
        bool invertX;
        bool invertY;
        float x;
        float y;
    };
    const Case cases[] = {
        {true, false, false, false, false, 0.25f, -0.25f},
        {true, false, false, true, true, -0.25f, 0.25f},
        {true, true, false, false, false, 0.81f, 0.01f},
        {true, true, true, false, false, 0.25f, -0.25f},
        {false, false, false, false, false, 0.0f, 0.0f},
    };
    GOGameObj* camera = Camera("X", {});
    mInputs = {{67, 0.5f}, {68, -0.5f}, {65, 0.9f}, {66, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.manual << c.selector << c.ignoreSelector << c.invertX << c.invertY);
        BaseCameraController::smbManualControlActivated = c.manual ? 1 : 0;
        PlayerData::mbIsWebRushSelectorActive = c.selector;
        GameManager::smbCameraXAxisInverted = c.invertX;
        GameManager::smbCameraYAxisInverted = c.invertY;
        float x = 9.0f;
        float y = 9.0f;
        EXPECT_EQ(Rig(camera)->GetCameraInput(x, y, c.ignoreSelector), c.x != 0.0f || c.y != 0.0f);
        EXPECT_NEAR(x, c.x, 1e-6f);
        EXPECT_NEAR(y, c.y, 1e-6f);
    }
    // The look-around axes stand in when the camera stick is still.
    BaseCameraController::smbManualControlActivated = 1;
    PlayerData::mbIsWebRushSelectorActive = false;
    GameManager::smbCameraXAxisInverted = false;
    GameManager::smbCameraYAxisInverted = false;
    mInputs = {{74, -0.5f}, {75, 0.0f}};
    float input[2] = {0.0f, 0.0f};
    Send(camera, CameraMsg::kGetCameraInput, input);
    EXPECT_FLOAT_EQ(input[0], -0.25f);
    EXPECT_FLOAT_EQ(input[1], 0.0f);
}

TEST_F(BaseCameraControllerTest, ActivationStateAndDestructionWhileActive)
{
    GOGameObj* camera = Camera("X", {});
    Activate(camera);
    EXPECT_EQ(Rig(camera)->GetManagerRecord(), &mRecord);
    EXPECT_EQ(Rig(camera)->GetAnchor(), mHero->GetHandle());
    float dt = 0.1f;
    Send(camera, CameraMsg::kUpdateActiveOut, &dt);
    EXPECT_TRUE(Rig(camera)->IsUpdatingOut());
    Activate(camera);
    EXPECT_FALSE(Rig(camera)->IsUpdatingOut());
    Instance(camera)->Terminate();
    const std::vector<GLPostedMessage*> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, CameraMsg::kUnregister);
    RegisterCamData request{};
    std::memcpy(&request, posted[0]->mpPayload, sizeof(request));
    EXPECT_EQ(request.muiPriority, 14u);
    EXPECT_EQ(request.muiLayer, 3u);
    EXPECT_EQ(request.mhCamera, camera->GetHandle());
}

} // namespace
