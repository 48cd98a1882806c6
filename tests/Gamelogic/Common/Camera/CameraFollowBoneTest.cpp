// The follow-bone cameras: riding on an anchor that the follow message
// re-binds, pushing in front of obstacles, and the advanced camera's glide.
#include <gtest/gtest.h>

#include <cmath>

#include "BoneCameraRig.h"
#include "Gamelogic/Common/Camera/CameraFollowBone.h"
#include "Gamelogic/Common/Camera/CameraFollowBoneAdvanced.h"

namespace CameraFollowBoneTest_cpp {

namespace {

constexpr uint32_t kObjectName = 0xAB1;
constexpr uint32_t kBoneName = 0xB0E;
constexpr uint32_t kBone = 4;
constexpr uint32_t kLookAtBoneName = 0x100C;
constexpr uint32_t kLookAtBone = 9;
constexpr uint32_t kReferenceName = 0x12EF;
constexpr uint32_t kMsgStealth = CameraFollowBoneAdvanced::kMsgHeroIsStealthTakedown;

class CameraFollowBoneTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        sFollow = this;
        ClearArgs();
        F(BaseCameraController::kArgBlendTime, 1.0f);
        U(CameraFollowBone::kArgObjectName, kNoName);
        U(CameraFollowBone::kArgBoneName, kNoName);
        U(CameraFollowBone::kArgReferenceName, kNoName);
        U(CameraFollowBoneAdvanced::kArgLookAtBoneName, kNoName);
        mAnimated = Model(kObjectName);
        Bone(mAnimated, kBoneName, kBone);
        Bone(mAnimated, kLookAtBoneName, kLookAtBone);
        Logic(mHero)->mOnMessage = [previous = Logic(mHero)->mOnMessage](TestLogic& logic, uint32_t id,
                                                                         void* data) -> uint32_t {
            if (id == kMsgStealth && data != nullptr)
                *static_cast<uint8_t*>(data) = sFollow->muiStealth;
            return previous(logic, id, data);
        };
    }

    void TearDown() override
    {
        sFollow = nullptr;
        BoneCameraRig::TearDown();
    }

    template <class T = CameraFollowBone>
    T* Make(const char* className = "CameraFollowBone")
    {
        T* camera = Build<T>(className);
        mCamera = mObject;
        return camera;
    }

    void NameAnchor()
    {
        U(CameraFollowBone::kArgObjectName, kObjectName);
        U(CameraFollowBone::kArgBoneName, kBoneName);
    }

    void Activate() { Send(mCamera, CameraMsg::kActivate, &mRecord); }
    void UpdateCamera(float dt = kDt) { Send(mCamera, CameraMsg::kUpdateActive, &dt); }

    void Follow(GOGameObj* object, uint32_t bone)
    {
        CameraFollowBone::FollowData follow{object->GetHandle(), bone};
        EXPECT_EQ(Send(mCamera, CameraFollowBone::kMsgFollow, &follow), 1u);
    }

    static inline CameraFollowBoneTest* sFollow = nullptr;
    GOGameObj* mAnimated = nullptr;
    GOGameObj* mCamera = nullptr;
    uint8_t muiStealth = 0;
};

TEST_F(CameraFollowBoneTest, ArgsNameTheFollowedObjectAndBone)
{
    NameAnchor();
    auto* camera = Make();
    EXPECT_EQ(camera->GetAnchor(), mAnimated->GetHandle());
    EXPECT_EQ(camera->GetAnchorBone(), kBone);
    // The bone's axes carry the camera's.
    MoveBone(mAnimated, kBone, BXVector3(1, 2, 3), BXVector3(1, 0, 0));
    Activate();
    UpdateCamera();
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(1, 0, 0));
    BXVector3 poi;
    camera->GetPointOfInterestPos(poi);
    ExpectNear(poi, BXVector3(1, 2, 3));
}

// Followed as an object (no bone): the camera takes the object's frame.
TEST_F(CameraFollowBoneTest, RidesOnTheFollowedObjectAsItMoves)
{
    auto* camera = Make();
    GOGameObj* carrier = Model(0);
    Activate();
    Follow(carrier, BaseCameraController::kNoBone);
    EXPECT_EQ(camera->GetAnchor(), carrier->GetHandle());
    const BXVector3 fronts[] = {BXVector3(1, 0, 0), BXVector3(0, 0, -1)};
    const BXVector3 places[] = {BXVector3(2, 1, 0), BXVector3(-3, 4, 5)};
    for (int i = 0; i < 2; ++i) {
        Place(carrier, places[i], fronts[i]);
        UpdateCamera();
        ExpectNear(PosOf(mCamera), places[i]);
        ExpectNear(AxesOf(mCamera).GetAt(), fronts[i]);
    }
    // On its way out it stops moving.
    Place(carrier, BXVector3(9, 9, 9), BXVector3(0, 0, 1));
    float dt = kDt;
    Send(mCamera, CameraMsg::kUpdateActiveOut, &dt);
    ExpectNear(PosOf(mCamera), places[1]);
}

// Message 18 lets go of an anchor named by both Args fields, until a
// follow message names the next one.
TEST_F(CameraFollowBoneTest, RefreshDropsAnArgsNamedAnchorUntilTheNextFollow)
{
    struct Case {
        uint32_t objectName;
        uint32_t boneName;
        bool dropped;
    };
    for (const Case& c : {Case{kObjectName, kBoneName, true}, Case{kObjectName, kNoName, false}}) {
        U(CameraFollowBone::kArgObjectName, c.objectName);
        U(CameraFollowBone::kArgBoneName, c.boneName);
        auto* camera = Make();
        Send(mCamera, CameraMsg::kRefresh, nullptr);
        EXPECT_EQ(camera->GetAnchor(), c.dropped ? kNoGameObjHandle : mAnimated->GetHandle());
        Follow(mHero, 2);
        EXPECT_EQ(camera->GetAnchor(), mHero->GetHandle());
        EXPECT_EQ(camera->GetAnchorBone(), 2u);
    }
}

// The cutscene player binds its rig's camera bone with the same message.
TEST_F(CameraFollowBoneTest, FollowMessageBindsTheCutsceneRigBone)
{
    GOGameObj* rig = CutsceneRig();
    auto* camera = Make();
    Follow(rig, kRigCameraBone);
    MoveBone(rig, kRigCameraBone, BXVector3(0, 5, 0), BXVector3(0, 0, -1));
    Activate();
    UpdateCamera();
    EXPECT_EQ(camera->GetAnchor(), rig->GetHandle());
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(0, 0, -1));
    BXVector3 poi;
    camera->GetPointOfInterestPos(poi);
    ExpectNear(poi, BXVector3(0, 5, 0));
}

// A sphere of the near-plane radius from the reference toward the camera;
// a hit moves the camera there.
TEST_F(CameraFollowBoneTest, ObstaclesPushTheCameraInFrontOfTheReference)
{
    U(CameraFollowBone::kArgHandleObstacles, 1);
    struct Case {
        bool namedReference;
        BXVector3 reference;
    };
    GOGameObj* reference = Plain(GAMEOBJ_3DOBJ, kReferenceName);
    Place(reference, BXVector3(0, 0, -8), BXVector3(0, 0, 1));
    // Without a reference object the ray starts one unit ahead of the
    // camera, along its forward axis.
    for (const Case& c : {Case{true, BXVector3(0, 0, -8)}, Case{false, BXVector3(2, 0, 1)}}) {
        U(CameraFollowBone::kArgReferenceName, c.namedReference ? kReferenceName : kNoName);
        Make();
        GOGameObj* carrier = Model(0);
        Place(carrier, BXVector3(2, 0, 0), BXVector3(0, 0, 1));
        Activate();
        Follow(carrier, BaseCameraController::kNoBone);
        mfRayHitFraction = 0.25f;
        UpdateCamera();
        ExpectNear(BXVector3(mLastRay.start), c.reference);
        EXPECT_FLOAT_EQ(mLastRay.radius, mRecord.mfNearPlaneRadius);
        EXPECT_EQ(mLastRay.objectMask, 4u);
        EXPECT_EQ(mLastRay.environmentMask, 2u);
        EXPECT_EQ(mLastRay.ignoredObject, c.namedReference ? reference->GetHandle() : kNoGameObjHandle);
        ExpectNear(PosOf(mCamera), c.reference + (BXVector3(2, 0, 0) - c.reference) * 0.25f);
    }
}

TEST_F(CameraFollowBoneTest, NoObstacleQueryWithoutTheFlag)
{
    Make();
    Activate();
    Follow(Model(0), BaseCameraController::kNoBone);
    mfRayHitFraction = 0.25f;
    UpdateCamera();
    EXPECT_EQ(muiRayQueries, 0u);
}

// --- Advanced ----------------------------------------------------------------

class CameraFollowBoneAdvancedTest : public CameraFollowBoneTest {
protected:
    CameraFollowBoneAdvanced* MakeAdvanced(float fraction)
    {
        NameAnchor();
        U(CameraFollowBoneAdvanced::kArgLookAtBoneName, kLookAtBoneName);
        F(CameraFollowBoneAdvanced::kArgSwitchFraction, fraction);
        auto* camera = Make<CameraFollowBoneAdvanced>("CameraFollowBoneAdvanced");
        Place(mCamera, kTarget, BXVector3(0, 0, 1));
        MoveBone(mAnimated, kLookAtBone, BXVector3(0, 0, 20), BXVector3(0, 0, 1));
        return camera;
    }

    static inline const BXVector3 kSource{0, 0, -8};
    static inline const BXVector3 kTarget{4, 0, 0};
};

TEST_F(CameraFollowBoneAdvancedTest, ArgsGiveTheSwitchFractionAndLookAtBone)
{
    auto* camera = MakeAdvanced(0.5f);
    EXPECT_FLOAT_EQ(camera->GetSwitchFraction(), 0.5f);
    EXPECT_EQ(camera->GetLookAtBone(), kLookAtBone);
}

// Fraction 0: the linear finish from the first frame, starting from the
// view the blend began with.
TEST_F(CameraFollowBoneAdvancedTest, SwitchFractionZeroFinishesLinearlyFromTheStart)
{
    auto* camera = MakeAdvanced(0.0f);
    CamTransition transition = Transition(kSource, BXVector3(1, 0, 0), CAMERA_TRANSITION_NEGOTIATE);
    camera->EnterTransition(&transition);
    EXPECT_EQ(transition.muiTransitionType, CAMERA_TRANSITION_LINEAR);
    const float dt = 0.25f;
    EXPECT_TRUE(camera->UpdateTransition(dt, &transition));
    EXPECT_TRUE(camera->HasSwitched());
    // The rest of the blend (0.75 s) runs from the switch; no curve: u cubed.
    const float u = dt / (1.0f - dt);
    ExpectNear(transition.mOutputPos, kSource + (kTarget - kSource) * (u * u * u));
    ExpectNear(transition.mSourcePos, kSource);
    EXPECT_NEAR(transition.mOutputFront.Length(), 1.0f, kEps);
    EXPECT_GT(transition.mOutputFront.x, 0.9f);
}

// Fraction 1: the glide looks at the look-at bone all the way and ends
// exactly on the camera object.
TEST_F(CameraFollowBoneAdvancedTest, SwitchFractionOneGlidesToTheCameraObject)
{
    auto* camera = MakeAdvanced(1.0f);
    CamTransition transition = Transition(kSource, BXVector3(1, 0, 0), CAMERA_TRANSITION_NEGOTIATE);
    camera->EnterTransition(&transition);
    const float dt = 0.25f;
    int frames = 0;
    bool going = true;
    while (going && frames < 10) {
        going = camera->UpdateTransition(dt, &transition);
        ++frames;
        if (!going)
            break;
        const float u = dt * frames;
        const BXVector3 pos = kSource + (kTarget - kSource) * (u * u * u);
        ExpectNear(transition.mOutputPos, pos);
        BXVector3 look = BXVector3(0, 0, 20) - pos;
        look.Normalize();
        ExpectNear(transition.mOutputFront, look);
        EXPECT_FALSE(camera->HasSwitched());
    }
    EXPECT_EQ(frames, 4);
    ExpectNear(transition.mOutputPos, kTarget);
}

TEST_F(CameraFollowBoneAdvancedTest, StealthTakedownGivesThePlainLinearBlend)
{
    muiStealth = 1;
    auto* camera = MakeAdvanced(1.0f);
    CamTransition transition = Transition(kSource, BXVector3(1, 0, 0), CAMERA_TRANSITION_NEGOTIATE);
    camera->EnterTransition(&transition);
    EXPECT_EQ(Received("Hero", kMsgStealth), 1u);
    EXPECT_TRUE(camera->UpdateTransition(0.5f, &transition));
    ExpectNear(transition.mOutputPos, kSource + (kTarget - kSource) * 0.125f);
    // Turning from the source toward the camera's own axes, not toward the
    // look-at bone.
    EXPECT_NEAR(transition.mOutputFront.y, 0.0f, kEps);
    EXPECT_GT(transition.mOutputFront.x, 0.0f);
    EXPECT_FALSE(camera->HasSwitched());
}

// Message 18 reads the fraction again and looks the look-at bone up on the
// anchor of the moment, before the anchor is let go.
TEST_F(CameraFollowBoneAdvancedTest, RefreshLooksTheLookAtBoneUpAgain)
{
    auto* camera = MakeAdvanced(0.5f);
    Follow(mHero, 2);
    Send(mCamera, CameraMsg::kRefresh, nullptr);
    EXPECT_FLOAT_EQ(camera->GetSwitchFraction(), 0.5f);
    EXPECT_EQ(camera->GetLookAtBone(), BaseCameraController::kNoBone);
    EXPECT_EQ(camera->GetAnchor(), kNoGameObjHandle);
}

} // namespace

} // namespace CameraFollowBoneTest_cpp
