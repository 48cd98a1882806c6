// The photo challenge's camera: its glide from the photo lens to the hero's
// anchor bone, the pushes along the anchor's axes, the distance it keeps
// from the hero and a fresh glide on the script's resume.
#include <gtest/gtest.h>

#include "../../Common/Camera/BoneCameraRig.h"
#include "Gamelogic/BaseVantor/Camera/CameraPhotoChallenge.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"

namespace CameraPhotoChallengeTest_cpp {

namespace {

using Cam = CameraPhotoChallenge;

// Distinct made-up names and bone indices, so a lookup that returns the wrong object or bone fails
// the comparison.
constexpr uint32_t kTargetName = 0x7A6E7001;
constexpr uint32_t kLookAtName = 0x7A6E7002;
constexpr uint32_t kLookAtBoneName = 0x7A6E7003;
constexpr uint32_t kLookAtBone = 6;
constexpr uint32_t kAimBone = 2;
constexpr uint32_t kAnchorBone = 5;
constexpr uint32_t kReferenceBone = 9;
constexpr float kLoose = 1e-4f;

class CameraPhotoChallengeTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        ClearArgs();
        // By default there is no point of interest. A test that wants one overwrites both
        // arguments before it calls Build.
        U(Cam::kArgLookAtName, Cam::kNoName);
        U(Cam::kArgLookAtBone, Cam::kNoName);
        U(Cam::kArgTargetName, kTargetName);
        mTarget = Model(kTargetName);
        // The bones are named on the hero's model and moved on the hero.
        mModel = Model(Cam::kHeroModelName);
        Bone(mModel, Cam::kAimBoneName, kAimBone);
        Bone(mModel, Cam::kAnchorBoneName, kAnchorBone);
        // The bone table is static player data that outlives the test, so the old entry is kept
        // here and written back in TearDown.
        mSavedReference = PlayerData::smPlayerInfo.mauiBoneIndices[Cam::kHeroReferenceBoneEntry];
        PlayerData::smPlayerInfo.mauiBoneIndices[Cam::kHeroReferenceBoneEntry] = kReferenceBone;
        MoveBone(mHero, kAimBone, BXVector3(0, 1.5f, 0), BXVector3(0, 0, 1));
        MoveBone(mHero, kAnchorBone, kAnchorPos, BXVector3(1, 0, 0));
        // Far behind the lens and the anchor, about 14.7 units from the lens, so the distance rule
        // stays out of the way unless a test moves this bone closer.
        MoveBone(mHero, kReferenceBone, BXVector3(0, 1, -20), BXVector3(0, 0, 1));
        Place(mHolder, kLensPos, BXVector3(0, 0, 1));
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo.mauiBoneIndices[Cam::kHeroReferenceBoneEntry] = mSavedReference;
        BoneCameraRig::TearDown();
    }

    // Build leaves the new object in mObject. It is copied to mCamera, which the later messages
    // and position checks use, and then activated with the rig's record.
    Cam* Enter()
    {
        Cam* camera = Build<Cam>("CameraPhotoChallenge");
        mCamera = mObject;
        Send(mCamera, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    // Calls the active update directly, so a test picks the exact time step. A step of zero shows
    // the start of a glide without advancing it.
    void Step(Cam* camera, float dt) { camera->UpdateActive(dt); }

    void Push(uint32_t id, float value) { EXPECT_EQ(Send(mCamera, id, &value), 1u); }

    const BXVector3 kLensPos{4, 3, -6};
    const BXVector3 kAnchorPos{1, 2, 8};
    GOGameObj* mTarget = nullptr;
    GOGameObj* mModel = nullptr;
    GOGameObj* mCamera = nullptr;
    uint8_t mSavedReference = kPlayerNoBone;
};

TEST_F(CameraPhotoChallengeTest, TheEaseRunsFromZeroToOneThroughItsMidValue)
{
    // The expected values fit 1.5w - 0.5w^3: at w = 0.5 that is 0.75 - 0.0625 = 0.6875. The curve
    // leaves zero quickly and is flat at one, so the glide slows as it arrives.
    const struct {
        float w;
        float e;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 0.3671875f}, {0.5f, 0.6875f}, {0.75f, 0.9140625f}, {1.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(Cam::GlideEase(c.w), c.e, 1e-6f) << c.w;
}

// The handles and bone indices are expected straight after Build, with no activation sent.
TEST_F(CameraPhotoChallengeTest, UpdateInfoFindsTheTargetThePointOfInterestAndTheHerosBones)
{
    U(Cam::kArgLookAtName, kLookAtName);
    U(Cam::kArgLookAtBone, kLookAtBoneName);
    GOGameObj* lookAt = Model(kLookAtName);
    Bone(lookAt, kLookAtBoneName, kLookAtBone);
    Cam* camera = Build<Cam>("CameraPhotoChallenge");
    EXPECT_EQ(camera->GetTarget(), mTarget->GetHandle());
    EXPECT_EQ(camera->GetAnchor(), lookAt->GetHandle());
    EXPECT_EQ(camera->GetAimBone(), kAimBone);
    EXPECT_EQ(camera->GetAnchorBone(), kAnchorBone);
}

TEST_F(CameraPhotoChallengeTest, GlidesFromTheLensToTheAnchorInHalfASecond)
{
    Cam* camera = Enter();
    // The glide starts at the lens: the aim bone plus the lens's offset.
    Step(camera, 0.0f);
    ExpectNear(PosOf(mCamera), kLensPos);
    // Half of the half-second glide gives w = 0.5 and an ease of 0.6875. From (4, 3, -6) towards
    // (1, 2, 8) that is (1.9375, 2.3125, 3.625).
    Step(camera, 0.25f);
    ExpectNear(PosOf(mCamera), kLensPos + (kAnchorPos - kLensPos) * 0.6875f, kLoose);
    Step(camera, 0.25f);
    ExpectNear(PosOf(mCamera), kAnchorPos, kLoose);
    // The view turns to the anchor's axes and stays there.
    for (int i = 0; i < 90; ++i)
        Step(camera, kDt);
    ExpectNear(PosOf(mCamera), kAnchorPos, kLoose);
    // The direction gets a wider tolerance than the position because the view turns over many
    // frames, while the glide lands exactly on its end.
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(1, 0, 0), 1e-2f);
}

TEST_F(CameraPhotoChallengeTest, PushesMoveTheGoalAlongTheAnchorsFirstAndSecondAxes)
{
    Cam* camera = Enter();
    Push(Cam::kMsgSetForwardPush, 2.0f);
    Push(Cam::kMsgSetSidePush, 0.5f);
    EXPECT_FLOAT_EQ(camera->GetForwardPush(), 2.0f);
    EXPECT_FLOAT_EQ(camera->GetSidePush(), 0.5f);
    // One second is longer than the whole glide, so the camera stands on the pushed goal itself.
    Step(camera, 1.0f);
    BXMatrix3 anchor;
    anchor.FromAtAndWantedUp(BXVector3(1, 0, 0), BXVector3(0, 1, 0));
    // The forward push runs along the matrix's right vector and the side push along its up vector.
    // Swapping the two would fail here, as the pushes differ in size.
    ExpectNear(PosOf(mCamera), kAnchorPos + anchor.GetRight() * 2.0f + anchor.GetUp() * 0.5f, kLoose);
}

TEST_F(CameraPhotoChallengeTest, ACameraTooNearTheHeroIsPushedOutOnItsFirstUpdate)
{
    // The reference bone sits one unit along +x from the lens, well inside the minimum distance.
    // The camera must move out along -x, the side it is already on.
    const BXVector3 reference = kLensPos + BXVector3(1, 0, 0);
    MoveBone(mHero, kReferenceBone, reference, BXVector3(0, 0, 1));
    Cam* camera = Enter();
    Step(camera, 0.0f);
    const BXVector3 pos = PosOf(mCamera);
    EXPECT_NEAR((pos - reference).Length(), Cam::kfMinHeroDistance, kLoose);
    ExpectNear(pos, reference + BXVector3(-Cam::kfMinHeroDistance, 0, 0), kLoose);
}

TEST_F(CameraPhotoChallengeTest, TheDistanceRuleKeepsFarCamerasAndSendsOneOnTheHeroAlongItsAxis)
{
    const BXVector3 reference(1, 1, 1);
    const BXVector3 at(0, 0, 1);
    // The minimum here works out at 3.5. Points 4 and exactly 3.5 away stay put, and one 2 away
    // moves out along its own line, from y 3 to 4.5. A camera on the reference has no direction of
    // its own, so the given axis is used: z 1 + 3.5 = 4.5.
    ExpectNear(Cam::KeepHeroDistance(BXVector3(1, 1, 5), reference, at), BXVector3(1, 1, 5));
    ExpectNear(Cam::KeepHeroDistance(BXVector3(1, 1, 4.5f), reference, at), BXVector3(1, 1, 4.5f));
    ExpectNear(Cam::KeepHeroDistance(BXVector3(1, 3, 1), reference, at), BXVector3(1, 4.5f, 1));
    ExpectNear(Cam::KeepHeroDistance(reference, reference, at), BXVector3(1, 1, 4.5f));
}

TEST_F(CameraPhotoChallengeTest, ResumeStartsAFreshGlideFromWhereTheLensIsAndHoldIsRecorded)
{
    Cam* camera = Enter();
    EXPECT_EQ(Send(mCamera, Cam::kMsgHold, nullptr), 1u);
    EXPECT_TRUE(camera->IsHeld());
    EXPECT_FLOAT_EQ(camera->GetHoldValue(), Cam::kfHoldValue);
    // Holding is only recorded. The glide still runs on to the anchor.
    Step(camera, 1.0f);
    ExpectNear(PosOf(mCamera), kAnchorPos, kLoose);

    const BXVector3 lens(-3, 4, 2);
    // The lens moves while the camera rests on the anchor, so a resume that reused the first start
    // point would show up as the wrong position.
    Place(mHolder, lens, BXVector3(0, 0, 1));
    EXPECT_EQ(Send(mCamera, Cam::kMsgResume, nullptr), 1u);
    EXPECT_FALSE(camera->IsHeld());
    EXPECT_FLOAT_EQ(camera->GetElapsed(), 0.0f);
    // With the elapsed time back at zero, a zero step must place the camera on the new lens
    // position, not leave it at the anchor.
    Step(camera, 0.0f);
    ExpectNear(PosOf(mCamera), lens, kLoose);
}

} // namespace

} // namespace CameraPhotoChallengeTest_cpp
