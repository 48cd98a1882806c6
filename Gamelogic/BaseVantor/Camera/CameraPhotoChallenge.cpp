/*
 * Moves a camera from wherever the photo lens is to a goal tied to a bone of the hero, and keeps
 * it a minimum distance from the hero. UpdateInfo turns the names it needs into handles and bone
 * indices, and StartGlide records the lens's axes and its offset from the aim bone. UpdateGlide
 * then blends from that record to the anchor bone's current frame and writes the result to the
 * camera object. Entering the active state or receiving kMsgResume starts the glide over, so the
 * bones have to be resolved before either.
 */
#include "Gamelogic/BaseVantor/Camera/CameraPhotoChallenge.h"

#include <algorithm>
#include <cstring>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Camera/CameraBones.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// The glide's ease: a Bezier from 0 to 1 with these control values.
constexpr float kfEaseControl1 = 0.5f;
// Equal to the end value, so the curve's slope is zero at the end and the glide settles instead of
// stopping dead. At w = 0.5 the Bezier gives 0.1875 + 0.375 + 0.125 = 0.6875.
constexpr float kfEaseControl2 = 1.0f;
// How fast the view turns toward the glide's axes.
constexpr float kfOriRate = skfPi;

BXVector3 Blend(const BXVector3& from, const BXVector3& to, float t)
{
    return from + (to - from) * t;
}

} // namespace

BaseObject* GLInstanciateCameraPhotoChallenge(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraPhotoChallenge>(args, first, second);
}

CameraPhotoChallenge::CameraPhotoChallenge(const BaseArgs* args) : BaseCameraController(args, false)
{
    mStartRows = BXMatrix3::sIdentity;
    mOri = BXMatrix3::sIdentity;
}

CameraPhotoChallenge::~CameraPhotoChallenge() = default;

uint32_t CameraPhotoChallenge::ArgWord(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    // A missing record reads as kNoName, just like an unset name, so callers test for one value.
    return args != nullptr ? args->ReadField<uint32_t>(offset, kNoName) : kNoName;
}

float CameraPhotoChallenge::GlideEase(float w)
{
    return MathUtil::DoCubicSmoothing(w, kfEaseControl1, kfEaseControl2, 0.0f, 1.0f);
}

BXVector3 CameraPhotoChallenge::KeepHeroDistance(const BXVector3& position, const BXVector3& reference,
                                                 const BXVector3& at)
{
    const BXVector3 away = position - reference;
    const float distance = away.Length();
    if (distance >= kfMinHeroDistance)
        return position;
    // Right on the reference there is no direction to push along and the division below would blow
    // up, so the at axis, expected to have unit length, gives the direction.
    if (distance < kfMinLength)
        return reference + at * kfMinHeroDistance;
    // At 1.75 from the reference the factor is 3.5 / 1.75 = 2, which puts the camera exactly 3.5
    // away in the same direction.
    return reference + away * (kfMinHeroDistance / distance);
}

void CameraPhotoChallenge::Init()
{
    BaseCameraController::Init();
    UpdateInfo();
}

void CameraPhotoChallenge::UpdateInfo()
{
    BaseCameraController::UpdateInfo();
    const uint32_t lookAt = ArgWord(kArgLookAtName);
    // Without a look-at name the anchor and its bone keep the values they have here, whereas a
    // missing target name clears the target.
    if (lookAt != kNoName) {
        mhAnchor = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, lookAt);
        const uint32_t bone = ArgWord(kArgLookAtBone);
        muiAnchorBone =
            bone != kNoName && mhAnchor != kNoGameObjHandle ? CameraBones::FindIndex(mhAnchor, bone) : kNoBone;
    }
    const uint32_t target = ArgWord(kArgTargetName);
    mhTarget = target != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, target) : kNoGameObjHandle;
    // The bones are named on the hero's model and read on the hero.
    const GameObjHandle model = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kHeroModelName);
    // An index found on the model is used on the hero, so both must number their bones alike.
    muiAimBone = model != kNoGameObjHandle ? CameraBones::FindIndex(model, kAimBoneName) : kNoBone;
    muiGlideAnchorBone = model != kNoGameObjHandle ? CameraBones::FindIndex(model, kAnchorBoneName) : kNoBone;
}

uint32_t CameraPhotoChallenge::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetSidePush:
        // A null payload is consumed too, but leaves the push as it was.
        if (data != nullptr)
            std::memcpy(&mfSidePush, data, sizeof(mfSidePush));
        return 1;
    case kMsgSetForwardPush:
        if (data != nullptr)
            std::memcpy(&mfForwardPush, data, sizeof(mfForwardPush));
        return 1;
    case kMsgHold:
        mbHold = 1;
        mfHoldValue = kfHoldValue;
        return 1;
    case kMsgResume:
        // Unlike EnterActive this keeps mOri and both pushes, so the view turns on from where it
        // is.
        StartGlide();
        return 1;
    default:
        return BaseCameraController::HandleMessage(id, data);
    }
}

void CameraPhotoChallenge::StartGlide()
{
    const BXVector3 aim = CameraBones::GetWorldPos(PlayerData::smPlayerInfo.mhHero, muiAimBone);
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 lens;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &right, &up, &at, &lens);
    mStartRows.SetRow(BXMatrix3::kRightRow, right);
    mStartRows.SetRow(BXMatrix3::kUpRow, up);
    mStartRows.SetRow(BXMatrix3::kAtRow, at);
    // Kept relative to the bone so that the start point follows a moving hero: with the aim bone
    // at 10 and the lens at 12 the offset is 2, and once the bone is at 11 the glide starts from
    // 13.
    mBoneOffset = lens - aim;
    mfElapsed = 0.0f;
    mbHold = 0;
}

void CameraPhotoChallenge::EnterActive()
{
    BaseCameraController::EnterActive();
    StartGlide();
    mOffset = BXVector3();
    mOffsetTarget = BXVector3();
    // The view turns in from the lens's own axes.
    mOri = mStartRows;
    // Pushes received before this point are dropped, so scripts have to send them after the camera
    // is entered.
    mfForwardPush = 0.0f;
    mfSidePush = 0.0f;
}

void CameraPhotoChallenge::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    UpdateGlide(dt);
}

void CameraPhotoChallenge::UpdateGlide(float dt)
{
    mfElapsed += dt;
    // After 0.25 s the argument is 0.5 and after 0.5 s it is 1. The clamp holds it there, and the
    // camera then simply follows the goal.
    const float e = GlideEase(std::clamp(kfGlideRate * mfElapsed, 0.0f, 1.0f));
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const BXVector3 aim = CameraBones::GetWorldPos(hero, muiAimBone);
    BXVector3 anchor;
    BXMatrix3 anchorAxes;
    CameraBones::GetWorldFrame(hero, muiGlideAnchorBone, anchor, anchorAxes);

    const BXVector3 start = aim + mBoneOffset;
    // The forward push runs along the anchor's right row and the side push along its up row. The
    // goal is read anew on each update, so a push that changes takes effect at once.
    const BXVector3 goal = anchor + anchorAxes.GetRow(BXMatrix3::kRightRow) * mfForwardPush +
                           anchorAxes.GetRow(BXMatrix3::kUpRow) * mfSidePush;
    BXMatrix3 glideAxes;
    // Mixing two at or up vectors in general spoils their length and right angle, so the axes are
    // rebuilt from the blend.
    glideAxes.FromAtAndWantedUp(Blend(mStartRows.GetAt(), anchorAxes.GetAt(), e),
                                Blend(mStartRows.GetUp(), anchorAxes.GetUp(), e));
    // Must precede the distance check below, which takes its fallback direction from the new mOri.
    mOri = MathUtil::DoProportionalInterpolationOri(dt, mOri, glideAxes, kfOriRate);
    mOffset = MathUtil::DoProportionalVector3Interpolation(dt, mOffset, mOffsetTarget, kfOffsetRate);

    const uint32_t referenceBone = PlayerData::smPlayerInfo.mauiBoneIndices[kHeroReferenceBoneEntry];
    const BXVector3 position =
        KeepHeroDistance(Blend(start, goal, e) + mOffset, CameraBones::GetWorldPos(hero, referenceBone), mOri.GetAt());
    const BXVector3 up = mOri.GetUp();
    const BXVector3 at = mOri.GetAt();
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &position);
}
