#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "OrbitCameraRig.h"

namespace CameraWebRushTest_cpp {

namespace {

void ExpectNear(const BXVector3& a, const BXVector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void ExpectFrame(const BXMatrix3& a, const BXMatrix3& b, float tolerance, const char* what)
{
    for (int row = 0; row < 3; ++row)
        ExpectNear(a.GetRow(row), b.GetRow(row), tolerance, what);
}

// The front is taken by value because it is normalised in place. The wanted up must not be
// parallel to the front, which is why the view looking almost straight down passes +Z instead of
// +Y.
BXMatrix3 ViewFrame(BXVector3 front, const BXVector3& wantedUp)
{
    front.Normalize();
    BXMatrix3 m;
    m.FromAtAndWantedUp(front, wantedUp);
    return m;
}

// The hero's skeleton stand-in: five bones found on the hero's model by
// name, each a scripted world frame; the hero answers its main module type
// with a full word; a camera manager stand-in counts the lens requests.
class CameraWebRushTest : public OrbitCameraRig {
protected:
    struct Bone {
        BXMatrix3 mAxes = BXMatrix3::sIdentity;
        BXVector3 mPos;
    };

    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        sRush = this;
        TestLogicClasses::Add("CameraWebRush", &GLInstanciateCameraWebRush);
        mModel = Plain(GAMEOBJ_3DOBJ, CameraWebRush::kHeroModelName);
        const uint32_t names[] = {CameraWebRush::kBoneAnimatedCamera, CameraWebRush::kBoneReference,
                                  CameraWebRush::kBoneHeroCamera, CameraWebRush::kBoneLookPivot,
                                  CameraWebRush::kBoneUnused};
        // Indices run from 1 to 5, so slot 0 of the bone array belongs to no name and a real bone
        // cannot be confused with the 255 of a failed lookup.
        for (uint32_t i = 0; i < 5; ++i)
            mBoneIndex[names[i]] = i + 1;
        // Bones are reached through the index map, so these lines have to follow the loop that
        // fills it.
        mBones[Index(CameraWebRush::kBoneReference)].mPos = BXVector3(0, 1, 0);
        mBones[Index(CameraWebRush::kBoneLookPivot)].mPos = BXVector3(0, 1.5f, 0);
        mBones[Index(CameraWebRush::kBoneHeroCamera)].mPos = BXVector3(0, 1.6f, 0);
        Animated(BXVector3(1, 2.5f, -3), ViewFrame(BXVector3(-0.2f, -0.3f, 1), BXVector3(0, 1, 0)));

        // The pointer is kept for TearDown and the table copied, so entries that are not replaced
        // below behave as before.
        mPrevious3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        // Answers for the hero model's handle only. A camera that asks about another object gets
        // 255, the same as for an unknown bone name.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle object, GetObjParams*, uint32_t crc) -> uint32_t {
            const auto found = sRush->mBoneIndex.find(crc);
            return object == sRush->mModel->GetHandle() && found != sRush->mBoneIndex.end() ? found->second : 255u;
        };
        // A caller may pass null for an axis or position it does not want, so each output is
        // tested before it is written.
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* pos) {
            const Bone& b = sRush->mBones[bone];
            if (right != nullptr)
                *right = b.mAxes.GetRight();
            if (up != nullptr)
                *up = b.mAxes.GetUp();
            if (at != nullptr)
                *at = b.mAxes.GetAt();
            if (pos != nullptr)
                *pos = b.mPos;
        };
        gpAPI3dObj = &m3dObj;

        mPreviousAnimation = gpAPIAnimation;
        mAnimationFamily.Init();
        // The copy is taken after Init and before the three overrides; copying later would
        // overwrite them.
        mAnimation = *mAnimationFamily.GetAPI();
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 1;
        };
        // Read at call time, so a test can move the cue simply by setting mfCueTime.
        mAnimation.AnimCueGetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) {
            return sRush->mfCueTime;
        };
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) {
            return kNoResourceHandle;
        };
        gpAPIAnimation = &mAnimation;
        mResource.GetResourceType = [](ResourceHandle) -> uint32_t { return 0; };

        // The rig's handler is saved before it is replaced and called at the end of the new one,
        // so the hero still answers the rig's other messages.
        mRigRushHero = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == CameraWebRush::kMsgHeroGetMainModuleType && data != nullptr)
                *static_cast<uint32_t*>(data) = sRush->muiMainModuleType;
            return sRush->mRigRushHero(logic, id, data);
        };
        mManager = Traced("Manager", GAMEOBJ_3DOBJ, 0);
        Logic(mManager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kPropertyClear && data != nullptr) {
                // Only a clear of property 0 at priority 7 is counted; clears with other values
                // pass without a trace.
                const CamPropertySet* clear = static_cast<const CamPropertySet*>(data);
                if (clear->muiProperty == 0 && clear->muiPriority == 7)
                    ++sRush->muiFovClears;
            }
            if (id == CameraMsg::kPropertyRestore)
                ++sRush->muiLensRestores;
            return 1;
        };
        CameraManager::smhMyHandle = mManager->GetHandle();
        // Gives the holder a tilted view, so a camera that copies it on activation can be told
        // from one left with default axes.
        PlaceHolder(BXVector3(0.3f, -0.2f, 1));
        SetHeroPos(BXVector3(0, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1));
    }

    void TearDown() override
    {
        // The tables live inside this fixture, so the globals must stop pointing at them before it
        // is destroyed.
        gpAPI3dObj = mPrevious3dObj;
        gpAPIAnimation = mPreviousAnimation;
        PlayerData::smHeroPos = BXMatrix4();
        CameraManager::smhMyHandle = kNoGameObjHandle;
        sRush = nullptr;
        OrbitCameraRig::TearDown();
    }

    // Uses at(), which throws for an unknown name, where operator[] would quietly add it with
    // index 0.
    uint32_t Index(uint32_t name) { return mBoneIndex.at(name); }

    void Animated(const BXVector3& pos, const BXMatrix3& axes)
    {
        Bone& bone = mBones[Index(CameraWebRush::kBoneAnimatedCamera)];
        bone.mPos = pos;
        bone.mAxes = axes;
    }

    void SetHeroPos(const BXVector3& pos, const BXVector3& up, const BXVector3& front)
    {
        BXMatrix3 axes;
        axes.FromUpAndWantedAt(up, front);
        BXMatrix4 m;
        m.SetRotation(axes);
        m.SetTranslation(pos);
        PlayerData::smHeroPos = m;
    }

    // Builds and activates in one go. A test that has to change something between the two, such as
    // the player's hero handle, does both itself.
    CameraWebRush* MakeRush()
    {
        CameraWebRush* camera = Build<CameraWebRush>("CameraWebRush");
        Send(mObject, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    // Sends the id without a payload. The tests run at least one frame after a request before they
    // look at its effect.
    void Request(uint32_t id) { Send(mObject, id, nullptr); }

    void Move(const BXVector3& target, float rate, uint8_t landing = 0, uint8_t rollMode = 0)
    {
        // The braces zero the record first, so fields not set here do not carry stray values.
        WebRushCamMoveData move{};
        move.mTarget = target;
        move.mfRotationRate = rate;
        move.muiLandingKind = landing;
        move.muiRollMode = rollMode;
        Send(mObject, CameraWebRush::kMsgMoveData, &move);
    }

    // Calls UpdateActive directly so that a test can choose the frame time, including 0, which
    // enters a requested step without letting time pass.
    void Run(CameraWebRush* camera, float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            camera->UpdateActive(dt);
    }

    // Rows are right, up and at, the same order as in OwnAxes, so the two results can be compared
    // row by row.
    BXMatrix3 HolderAxes() const
    {
        BXVector3 right, up, at;
        GLAPIGameObj::GetPos(mHolder->GetHandle(), nullptr, &right, &up, &at, nullptr);
        BXMatrix3 m;
        m.SetRow(0, right);
        m.SetRow(1, up);
        m.SetRow(2, at);
        return m;
    }

    BXVector3 HolderPosition() const { return HolderPos(mHolder); }

    BXMatrix3 OwnAxes() const
    {
        BXVector3 right, up, at;
        GLAPIGameObj::GetPos(mObject->GetHandle(), nullptr, &right, &up, &at, nullptr);
        BXMatrix3 m;
        m.SetRow(0, right);
        m.SetRow(1, up);
        m.SetRow(2, at);
        return m;
    }

    BXVector3 OwnPos() const { return HolderPos(mObject); }

    static inline CameraWebRushTest* sRush = nullptr;
    GOGameObj* mModel = nullptr;
    GOGameObj* mManager = nullptr;
    std::map<uint32_t, uint32_t> mBoneIndex;
    // Indexed by the values in mBoneIndex, not by bone name.
    Bone mBones[8];
    API3dObj m3dObj{};
    API3dObj* mPrevious3dObj = nullptr;
    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation{};
    APIAnimation* mPreviousAnimation = nullptr;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mRigRushHero;
    uint32_t muiMainModuleType = 5;
    float mfCueTime = 0.0f;
    uint32_t muiFovClears = 0;
    uint32_t muiLensRestores = 0;
};

// Decomposing any view into spherical coordinates around a pivot and an
// orientation offset rebuilds it exactly.
TEST_F(CameraWebRushTest, RelativeStartRebuildsTheView)
{
    const BXMatrix3 views[] = {ViewFrame(BXVector3(0.3f, -0.2f, 1), BXVector3(0, 1, 0)),
                               ViewFrame(BXVector3(-1, 0.5f, -0.2f), BXVector3(0.2f, 1, 0)),
                               ViewFrame(BXVector3(0, -1, 0.01f), BXVector3(0, 0, 1))};
    const BXVector3 offsets[] = {BXVector3(1, 2, -4), BXVector3(-3, -1, 0.5f), BXVector3(0.5f, 4, 0.2f)};
    for (const BXMatrix3& view : views) {
        for (const BXVector3& offset : offsets) {
            // The result holds two angles in x and y and the distance in z: the offset (1, 2, -4)
            // has the distance √21, about 4.58.
            const BXVector3 s = CameraWebRush::GetSphericalPos(offset);
            BXMatrix3 inverse = CameraWebRush::CreateLocalOri(s);
            // Inverse changes the matrix in place, so the local frame is created anew wherever the
            // uninverted one is needed.
            inverse.Inverse(1e-6f);
            // The first product is the view relative to the local frame; multiplying by that frame
            // again cancels the inverse and must give the view back.
            const BXMatrix3 rebuilt = (view * inverse) * CameraWebRush::CreateLocalOri(s);
            ExpectFrame(rebuilt, view, 1e-5f, "rebuilt");
            // The local frame looks from the offset back at the pivot.
            ExpectNear(CameraWebRush::CreateLocalOri(s).GetAt(), -CameraWebRush::Direction(s.x, s.y), 1e-5f,
                       "forward");
            ExpectNear(CameraWebRush::Direction(s.x, s.y) * s.z, offset, 1e-4f, "direction");
        }
    }
    // A zero offset has no direction, so only its distance is checked.
    EXPECT_FLOAT_EQ(CameraWebRush::GetSphericalPos(BXVector3()).z, 0.0f);
}

// Every step starts from the view on screen: activation copies the holder's
// view, and the orbit steps entered later reproduce it on a frame that does
// not advance.
TEST_F(CameraWebRushTest, StepsStartFromTheViewOnScreen)
{
    CameraWebRush* camera = MakeRush();
    ExpectFrame(OwnAxes(), HolderAxes(), 1e-6f, "activation");
    ExpectNear(OwnPos(), HolderPosition(), 1e-6f, "activation");
    Run(camera, kDt, 3);
    ExpectFrame(OwnAxes(), HolderAxes(), 1e-6f, "fixe");
    ExpectNear(OwnPos(), HolderPosition(), 1e-6f, "fixe");

    Move(BXVector3(0, 1, 20), skfPi / 4.0f);
    // The two target steps have only their orientation compared; the travel must keep the position
    // as well.
    const struct {
        const char* name;
        uint32_t request;
        bool samePosition;
    } steps[] = {
        {"look target", CameraWebRush::kMsgStepLookTarget, false},
        {"fixe target", CameraWebRush::kMsgStepFixeTarget, false},
        {"travel", CameraWebRush::kMsgStep3drAnimated, true},
    };
    for (const auto& step : steps) {
        // Going back to this step between cases makes each request a real change, entered from the
        // same step.
        Request(CameraWebRush::kMsgStepFixe);
        Run(camera, kDt);
        Request(step.request);
        Run(camera, 0.0f);
        ExpectFrame(OwnAxes(), HolderAxes(), 1e-5f, step.name);
        if (step.samePosition)
            ExpectNear(OwnPos(), HolderPosition(), 1e-5f, step.name);
    }
}

// The snap flag during the animated step shows the animated camera's view
// at once, and the step time goes on from 0.5 s.
TEST_F(CameraWebRushTest, SnapJumpsToTheAnimatedView)
{
    CameraWebRush* camera = MakeRush();
    Request(CameraWebRush::kMsgStepAnimated);
    Run(camera, kDt);
    EXPECT_EQ(camera->GetStep(), WEBRUSHCAMSTEP_ANIMATED);
    const Bone& bone = mBones[Index(CameraWebRush::kBoneAnimatedCamera)];
    // Makes sure the view is still well away from the bone after one frame. Without this, the snap
    // check below could pass with no snap at all.
    EXPECT_GT((OwnPos() - bone.mPos).Length(), 0.5f);
    Request(CameraWebRush::kMsgSnap);
    Run(camera, kDt);
    // On the snap frame the time is exactly 0.5, without the frame's own kDt; the next frame adds
    // it.
    EXPECT_FLOAT_EQ(camera->GetStepTime(), 0.5f);
    ExpectNear(OwnPos(), bone.mPos, 1e-5f, "snapped position");
    ExpectNear(OwnAxes().GetAt(), bone.mAxes.GetAt(), 1e-5f, "snapped forward");
    Run(camera, kDt);
    EXPECT_NEAR(camera->GetStepTime(), 0.5f + kDt, 1e-6f);
    ExpectNear(OwnPos(), bone.mPos, 1e-5f, "after the blend");
}

// A level whose hero model goes by another name: the bones are the player's
// hero's, looked up when the camera is made or, when the hero comes after
// the camera, when it starts; the animated step then shows the hero's
// camera bone, not the world's origin.
TEST_F(CameraWebRushTest, BonesOfThePlayersHeroWhenNoModelHasTheHerosName)
{
    // Only the entry under the model's name is removed. The model itself stays alive, and its
    // handle serves as the player's hero.
    mGameObjMgr->SetObjectHandle(GAMEOBJ_3DOBJ, CameraWebRush::kHeroModelName, kNoGameObjHandle);
    const GameObjHandle hero = mModel->GetHandle();
    const BXVector3 bone = BXVector3(40, 3, 60);
    Animated(bone, ViewFrame(BXVector3(0, 0, 1), BXVector3(0, 1, 0)));
    // The first pass has the hero known while the camera is built. The second clears the handle
    // for the build and sets it just before activation, so the lookup has to succeed then.
    for (const bool heroFirst : {true, false}) {
        PlayerData::smPlayerInfo.mhHero = heroFirst ? hero : kNoGameObjHandle;
        CameraWebRush* camera = Build<CameraWebRush>("CameraWebRush");
        PlayerData::smPlayerInfo.mhHero = hero;
        Send(mObject, CameraMsg::kActivate, &mRecord);
        Request(CameraWebRush::kMsgStepAnimated);
        Run(camera, kDt);
        Request(CameraWebRush::kMsgSnap);
        Run(camera, kDt);
        ExpectNear(OwnPos(), bone, 1e-4f, heroFirst ? "hero before the camera" : "hero after the camera");
    }
}

// Exit work happens once per step change; a request repeating the current
// step does nothing; the animated look-target step hands over to the
// look-target step.
TEST_F(CameraWebRushTest, StepExitsRunOncePerChange)
{
    CameraWebRush* camera = MakeRush();
    Request(CameraWebRush::kMsgStepAnimated);
    Run(camera, kDt, 3);
    EXPECT_EQ(muiFovClears, 0u);
    Request(CameraWebRush::kMsgStepAnimated);
    Run(camera, kDt);
    EXPECT_EQ(muiFovClears, 0u);
    // Four frames have run in this step, about 4 kDt. Had the repeated request restarted it, the
    // time would be near one kDt and fall below the 3.5 kDt limit.
    EXPECT_GT(camera->GetStepTime(), 3.5f * kDt);
    Request(CameraWebRush::kMsgStepAnimatedWithSpeed);
    Run(camera, kDt, 2);
    // Two frames ran after the change but only one clear was sent, so the exit work is not
    // repeated on the second.
    EXPECT_EQ(muiFovClears, 1u);
    Request(CameraWebRush::kMsgStepFixe);
    Run(camera, kDt, 2);
    // Leaving the step with speed sends no clear of this kind, so the count stays at 1.
    EXPECT_EQ(muiFovClears, 1u);

    WebRushCamLookData look{BXVector3(1, 0, 0), BXVector3(), BXMatrix3::sIdentity,
                            AnimTreeHelper(0, mHero->GetHandle())};
    // The look record is enough to start the animated look-target step; no step request goes with
    // it.
    Send(mObject, CameraWebRush::kMsgLookData, &look);
    Run(camera, kDt);
    EXPECT_EQ(camera->GetStep(), WEBRUSHCAMSTEP_ANIMATEDLOOKTARGET);
    // Asks for the fixed step, yet from the animated look-target step the camera moves to the
    // look-target step, and the exit brings the second clear.
    Request(CameraWebRush::kMsgStepFixe);
    Run(camera, kDt);
    EXPECT_EQ(camera->GetStep(), WEBRUSHCAMSTEP_LOOKTARGET);
    EXPECT_EQ(muiFovClears, 2u);
    uint8_t lookTarget = 0;
    Send(mObject, CameraWebRush::kMsgIsLookTargetRequested, &lookTarget);
    EXPECT_EQ(lookTarget, 1u);
}

// No skeletal animation on the look cue (duration 0): the look takes the
// wanted direction and the view stays finite.
TEST_F(CameraWebRushTest, LookCueWithoutAnimationGivesAFiniteView)
{
    CameraWebRush* camera = MakeRush();
    // A cue time above zero with a duration of 0 is the hard case: dividing 0.3 by 0 would give
    // infinity and spoil the position.
    mfCueTime = 0.3f;
    WebRushCamLookData look{BXVector3(2, 0, 0), BXVector3(), BXMatrix3::sIdentity,
                            AnimTreeHelper(0, mHero->GetHandle())};
    Send(mObject, CameraWebRush::kMsgLookData, &look);
    Run(camera, kDt, 5);
    const BXVector3 pos = OwnPos();
    EXPECT_TRUE(std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.z));
    // The direction was sent with length 2, so this also shows that it is normalised.
    ExpectNear(camera->GetLookDirection(), BXVector3(1, 0, 0), 1e-6f, "look");
    ExpectNear(OwnAxes().GetAt(), BXVector3(1, 0, 0), 1e-5f, "forward");
}

// The travel freezes while the hero is in ground movement (the answer is a
// full word); its roll never takes the long way round across ±π; player
// input holds the automatic framing until a step is entered again.
TEST_F(CameraWebRushTest, TravelFreezesOnGroundAndHoldsPlayerControl)
{
    CameraWebRush* camera = MakeRush();
    Move(BXVector3(0, 1, 20), skfPi / 4.0f);
    Request(CameraWebRush::kMsgStep3drAnimated);
    Run(camera, kDt, 2);
    EXPECT_FALSE(camera->IsRollFollowOff());
    muiMainModuleType = CameraWebRush::kMainModuleGround;
    const BXVector3 frozen = OwnPos();
    // The bone moves while the hero is on the ground. If it stayed put, an unchanged view would
    // not prove the freeze.
    Animated(BXVector3(4, 3, 2), ViewFrame(BXVector3(1, 0, 0), BXVector3(0, 1, 0)));
    Run(camera, kDt, 5);
    // A tolerance of 0 demands exactly the same position after five frames.
    ExpectNear(OwnPos(), frozen, 0.0f, "frozen");
    // This value has a low byte of 0, so code reading just one byte of the answer would see 0
    // instead of 0x100.
    muiMainModuleType = 0x100;
    Run(camera, kDt);
    EXPECT_GT((OwnPos() - frozen).Length(), 1e-4f);

    // The animated camera rolls on past half a turn: the view's roll keeps
    // turning the same way.
    float previous = camera->GetRoll();
    for (int step = 0; step <= 40; ++step) {
        // Runs from 2.6 to 6.6 radians in steps of 0.1, passing π at step 6 and a full turn at
        // step 37, the places where a wrapped angle jumps.
        const float angle = 0.1f * static_cast<float>(step) + 2.6f;
        BXMatrix3 axes = ViewFrame(BXVector3(0, 0, 1), BXVector3(0, 1, 0));
        axes.Rotate(BXVector3(0, 0, 1), angle);
        Animated(BXVector3(1, 2.5f, -3), axes);
        // The check after this frame takes the remainder by a full turn, so a roll going from 3.1
        // to -3.1 counts as about 0.08 and not as 6.2.
        Run(camera, kDt);
        // Compared as angles: the roll is kept within one turn.
        EXPECT_LT(std::fabs(std::remainder(camera->GetRoll() - previous, skfTwoPi)), 0.5f) << step;
        previous = camera->GetRoll();
    }

    const float yaw = camera->GetSpherical().x;
    // One frame of full stick turns the yaw by -4 kDt. The stick is released straight after, so
    // the ten frames run below get no input and would show any automatic framing as a change of
    // yaw.
    Stick(1.0f, 0.0f);
    Run(camera, kDt);
    Stick(0.0f, 0.0f);
    EXPECT_TRUE(camera->HasPlayerControl());
    const float turned = camera->GetSpherical().x;
    EXPECT_NEAR(turned - yaw, -4.0f * kDt, 1e-5f);
    Run(camera, kDt, 10);
    EXPECT_FLOAT_EQ(camera->GetSpherical().x, turned);
    // Locking the input ends the player's control as well, without a new step being entered.
    const uint8_t lock = 1;
    Send(mObject, CameraWebRush::kMsgInputLock, const_cast<uint8_t*>(&lock));
    EXPECT_FALSE(camera->HasPlayerControl());
}

TEST_F(CameraWebRushTest, DeclinesBlendsAndInvalidatesThePanRecordOnExit)
{
    CameraWebRush* camera = MakeRush();
    CamTransition transition{};
    transition.muiTransitionType = CAMERA_TRANSITION_LINEAR;
    Send(mObject, CameraMsg::kEnterTransition, &transition);
    // The camera declines by rewriting the type in the sender's own record, so the sender reads
    // the refusal from there; the update message then answers 0.
    EXPECT_EQ(transition.muiTransitionType, CAMERA_TRANSITION_NEGOTIATE);
    EXPECT_EQ(Send(mObject, CameraMsg::kUpdateTransition, &transition), 0u);

    CameraPanToPointData pan{};
    pan.mPoint = BXVector3(3, 4, 5);
    Send(mObject, CameraWebRush::kMsgCameraPanToPoint, &pan);
    ExpectNear(camera->GetLookTarget(), BXVector3(3, 4, 5), 0.0f, "look target");
    Send(mObject, CameraMsg::kDeactivate, nullptr);
    EXPECT_EQ(muiLensRestores, 1u);
    // Starts zeroed, so the infinities checked below can only have been written by the camera's
    // answer.
    CameraPanToPointData answer{};
    Send(mObject, CameraWebRush::kMsgGetPanPoint, &answer);
    // Infinity marks the pan point as no longer valid. It is compared with EXPECT_EQ because
    // infinity minus infinity is NaN, which a tolerance check would reject.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(answer.mPoint.x, inf);
    EXPECT_EQ(answer.mPoint.y, inf);
    EXPECT_EQ(answer.mPoint.z, inf);
}

} // namespace

} // namespace CameraWebRushTest_cpp
