// The fixed camera: still, looking at its anchor, or following it at a
// distance with its orientation kept.
#include <gtest/gtest.h>

#include <cmath>

#include "BoneCameraRig.h"
#include "Gamelogic/Common/Camera/CameraFix.h"

namespace CameraFixTest_cpp {

namespace {

// SetUp leaves the Args without target and bone. A test writes the Args it needs, lets Fix build
// the camera from them, then sends the activation before the first update.
class CameraFixTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        ClearArgs();
        U(BaseCameraController::kArgRegisterProbability, 0);
        U(CameraFix::kArgTargetName, kNoName);
        U(CameraFix::kArgBoneName, kNoName);
    }

    // The mode has to be in the Args before Build creates the camera. The pose is set afterwards
    // but before activation, because the follow mode keeps the orientation it finds when it is
    // activated.
    CameraFix* Fix(uint32_t mode, const BXVector3& pos, const BXVector3& front)
    {
        U(CameraFix::kArgMode, mode);
        auto* camera = Build<CameraFix>("CameraFix");
        mCamera = mObject;
        Place(mCamera, pos, front);
        return camera;
    }

    void Activate() { Send(mCamera, CameraMsg::kActivate, &mRecord); }
    void UpdateCamera(float dt = kDt) { Send(mCamera, CameraMsg::kUpdateActive, &dt); }

    GOGameObj* mCamera = nullptr;
};

TEST_F(CameraFixTest, StillModeWithoutTargetAnchorsOnItselfAndNeverMoves)
{
    auto* camera = Fix(CameraFix::kModeStill, BXVector3(3, 2, 1), BXVector3(1, 0, 0));
    Activate();
    // With no target and the still mode, the camera's own handle is the anchor, not the hero's as
    // in the look-at mode.
    EXPECT_EQ(camera->GetAnchor(), mCamera->GetHandle());
    // The hero is moved between updates to show that neither its position nor its facing reaches a
    // still camera.
    for (const BXVector3& hero : {BXVector3(10, 0, 0), BXVector3(-4, 1, 7)}) {
        PlaceHero(hero, BXVector3(0, 0, -1));
        UpdateCamera();
        ExpectNear(PosOf(mCamera), BXVector3(3, 2, 1));
        ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(1, 0, 0));
    }
}

// A target name of 0 or -1 is no target: the hero is the anchor.
TEST_F(CameraFixTest, LookAtModeTurnsTowardTheAnchorPlusOffset)
{
    struct Case {
        uint32_t targetName;
        BXVector3 hero;
        BXVector3 offset;
        BXVector3 camera;
        BXVector3 front;
    };
    // In the third case the anchor (4, 0, 0) plus the offset (-4, 0, 3) gives (0, 0, 3), so a
    // camera at the origin has to face +z although the hero stands on +x.
    const Case cases[] = {
        {0, BXVector3(5, 0, 0), BXVector3(), BXVector3(), BXVector3(1, 0, 0)},
        {kNoName, BXVector3(0, 0, -5), BXVector3(), BXVector3(), BXVector3(0, 0, -1)},
        {0, BXVector3(4, 0, 0), BXVector3(-4, 0, 3), BXVector3(), BXVector3(0, 0, 1)},
        // Anchor exactly at the camera: looks along +z.
        {kNoName, BXVector3(2, 0, 2), BXVector3(), BXVector3(2, 0, 2), BXVector3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        U(CameraFix::kArgTargetName, c.targetName);
        // The offset is three floats in a row, 4 bytes apart. All three are written in each round,
        // so nothing is left over from the case before.
        F(CameraFix::kArgOffset, c.offset.x);
        F(CameraFix::kArgOffset + 4, c.offset.y);
        F(CameraFix::kArgOffset + 8, c.offset.z);
        PlaceHero(c.hero, BXVector3(0, 0, 1));
        // The starting front -x is none of the expected fronts, so a camera that failed to turn
        // would fail each case.
        auto* camera = Fix(CameraFix::kModeLookAt, c.camera, BXVector3(-1, 0, 0));
        Activate();
        UpdateCamera();
        EXPECT_EQ(camera->GetAnchor(), mHero->GetHandle());
        ExpectNear(AxesOf(mCamera).GetAt(), c.front);
        ExpectNear(AxesOf(mCamera).GetUp(), BXVector3(0, 1, 0));
        ExpectNear(PosOf(mCamera), c.camera);
    }
}

TEST_F(CameraFixTest, WantedUpIsNormalisedWithWorldUpForAZeroVector)
{
    // A zero vector has no direction to normalise and falls back to +y. The vector (3, 0, 4) has
    // length 5 and becomes (0.6, 0, 0.8).
    for (const auto& [given, expected] :
         {std::pair{BXVector3(0, 0, 0), BXVector3(0, 1, 0)}, std::pair{BXVector3(3, 0, 4), BXVector3(0.6f, 0, 0.8f)}}) {
        F(CameraFix::kArgWantedUp, given.x);
        F(CameraFix::kArgWantedUp + 4, given.y);
        F(CameraFix::kArgWantedUp + 8, given.z);
        auto* camera = Fix(CameraFix::kModeLookAt, BXVector3(), BXVector3(0, 0, 1));
        // Nothing has been activated at this point, so the wanted up must already be worked out
        // when the camera is built.
        ExpectNear(camera->GetWantedUp(), expected);
    }
}

// The orientation of activation stays; the camera slides to keep the
// follow distance behind the anchor along its own forward axis.
TEST_F(CameraFixTest, FollowModeKeepsOrientationAndSlidesBehindTheAnchor)
{
    F(CameraFix::kArgFollowDistance, 5.0f);
    F(CameraFix::kArgOffset + 4, 1.0f);
    PlaceHero(BXVector3(0, 0, 0), BXVector3(0, 0, 1));
    Fix(CameraFix::kModeFollow, BXVector3(9, 9, 9), BXVector3(1, 0, 0));
    Activate();
    // The anchor at the origin plus the offset (0, 1, 0), less 5 along the front +x, gives (-5, 1,
    // 0). Activation alone does this, and the starting place (9, 9, 9) plays no part.
    ExpectNear(PosOf(mCamera), BXVector3(-5, 1, 0));
    for (const BXVector3& hero : {BXVector3(3, 0, 2), BXVector3(-1, 2, 6)}) {
        PlaceHero(hero, BXVector3(0, 0, -1));
        UpdateCamera();
        // A hero at (3, 0, 2) puts the camera at (-2, 1, 2). The hero now faces -z, which must not
        // turn the camera or swing it round.
        ExpectNear(PosOf(mCamera), hero + BXVector3(-5, 1, 0));
        ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(1, 0, 0));
    }
}

TEST_F(CameraFixTest, FollowModeStartingFromTheHolderTakesTheViewsOrientation)
{
    F(CameraFix::kArgFollowDistance, 2.0f);
    U(CameraFix::kArgStartFromHolder, 1);
    // A unit vector halfway between +z and +x. Its length has to be 1, since it is also multiplied
    // by the follow distance in the expected position.
    const BXVector3 view =
        BXVector3(0, 0, 1) * (1.0f / std::sqrt(2.0f)) + BXVector3(1, 0, 0) * (1.0f / std::sqrt(2.0f));
    PlaceHolder(view);
    PlaceHero(BXVector3(1, 0, 1), BXVector3(0, 0, 1));
    // The camera's own front is -z, so the final check can only pass if the orientation came from
    // the holder.
    Fix(CameraFix::kModeFollow, BXVector3(), BXVector3(0, 0, -1));
    Activate();
    UpdateCamera();
    ExpectNear(AxesOf(mCamera).GetAt(), view);
    ExpectNear(PosOf(mCamera), BXVector3(1, 0, 1) - view * 2.0f);
}

// Follow collision pulls in along the line from the anchor's head, and
// recovers at the controller's rate for 2.0.
TEST_F(CameraFixTest, FollowModeCollidesWithRateTwo)
{
    F(CameraFix::kArgFollowDistance, 4.0f);
    auto* camera = Fix(CameraFix::kModeFollow, BXVector3(), BXVector3(0, 0, 1));
    Activate();
    // The ray is blocked halfway, and the pull-in is immediate: one update takes the ratio to 0.5.
    mfRayHitFraction = 0.5f;
    UpdateCamera();
    EXPECT_FLOAT_EQ(camera->GetCollisionRatio(), 0.5f);
    EXPECT_EQ(mLastRay.objectMask, 4u);
    EXPECT_EQ(mLastRay.environmentMask, 2u);
    mfRayHitFraction = -1.0f;
    UpdateCamera();
    // Recovery is gradual. One step closes part of the remaining gap of 0.5, namely the gap times
    // 2 times 2 times the time step, rather than jumping back to 1.
    EXPECT_NEAR(camera->GetCollisionRatio(), 0.5f + 0.5f * 2.0f * 2.0f * kDt, kEps);
}

TEST_F(CameraFixTest, CollisionIsOnlyForTheFollowMode)
{
    auto* camera = Fix(CameraFix::kModeLookAt, BXVector3(), BXVector3(0, 0, 1));
    Activate();
    mfRayHitFraction = 0.5f;
    // The end point is passed by reference and may be shortened by a collision, so it is compared
    // afterwards. The query count shows that the ray is not even cast in this mode.
    BXVector3 to(0, 0, 4);
    EXPECT_FALSE(camera->HandlePhysicCollision(kDt, 2.0f, BXVector3(), to));
    ExpectNear(to, BXVector3(0, 0, 4));
    EXPECT_EQ(muiRayQueries, 0u);
}

// The target given by message is both target and anchor, and outlives the
// activation when the Args name none.
TEST_F(CameraFixTest, TargetMessageSetsAnchorAndTarget)
{
    GOGameObj* other = Plain(GAMEOBJ_3DOBJ, 0x1234);
    Place(other, BXVector3(0, 0, 8), BXVector3(0, 0, 1));
    auto* camera = Fix(CameraFix::kModeLookAt, BXVector3(), BXVector3(1, 0, 0));
    GameObjHandle handle = other->GetHandle();
    // The Args still hold kNoName here, so the message is the only source of the target. It is
    // sent before activation, which must not fall back to the hero.
    Send(mCamera, CameraFix::kMsgSetTarget, &handle);
    EXPECT_EQ(camera->GetTarget(), handle);
    EXPECT_EQ(camera->GetAnchor(), handle);
    Activate();
    UpdateCamera();
    EXPECT_EQ(camera->GetAnchor(), handle);
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(0, 0, 1));
}

TEST_F(CameraFixTest, NamedTargetAndBoneAnchorTheCamera)
{
    GOGameObj* target = Model(0x5678);
    // The Args refer to the bone by name while MoveBone poses it by index, so both calls have to
    // use index 3.
    Bone(target, 0xB0E, 3);
    MoveBone(target, 3, BXVector3(0, 6, 6), BXVector3(1, 0, 0));
    U(CameraFix::kArgTargetName, 0x5678);
    U(CameraFix::kArgBoneName, 0xB0E);
    auto* camera = Fix(CameraFix::kModeLookAt, BXVector3(), BXVector3(0, 0, 1));
    Activate();
    UpdateCamera();
    EXPECT_EQ(camera->GetTarget(), target->GetHandle());
    EXPECT_EQ(camera->GetAnchor(), target->GetHandle());
    // The anchor frame is the bone's: right, up, front padded to four
    // floats, then the position.
    float anchor[15] = {};
    // Right takes floats 0 to 3, up 4 to 7, front 8 to 11 and the position 12 to 14. The front
    // therefore starts at 8 and the array needs 15 floats.
    Send(mCamera, CameraMsg::kGetAnchorPosOri, anchor);
    ExpectNear(BXVector3(anchor[8], anchor[9], anchor[10]), BXVector3(1, 0, 0));
}

} // namespace

} // namespace CameraFixTest_cpp
