/*
 * Steers a third-person camera by preparing the inputs of the base class step and reporting a
 * result back to the hero. UpdateActive sets the order: point-of-interest offset and wanted
 * distance first, then the base step, then the blend value read from the pitch. UpdateInfo has to
 * run before that, because it looks up the curves and saves the configured offset and distance
 * that later steps start from. Missing curves, bones or engine interfaces lead to fallback values
 * instead of stopping the update.
 */
#include "Gamelogic/Common/Camera/Camera3rdCrawlCeiling.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Preset for the bone query; finding it unchanged afterwards means the hero gave no bone.
constexpr uint32_t kNoBoneAnswer = 0xFFFFFFFF;
// A level lens direction shorter than this (squared) counts as none.
constexpr float kLevelEpsilon = 1e-12f;
constexpr float kRadToDeg = 57.2957764f;

void SendToHero(uint32_t id, void* data)
{
    if (gpAPILogic != nullptr && PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data);
}

ResourceHandle FindCurve(uint32_t name)
{
    // A missing resource interface yields the empty handle, which CurveAt turns into its fallback.
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, name) : kNoResourceHandle;
}

// The curve's y at x; fallback without the curve.
float CurveAt(ResourceHandle curve, float x, float fallback)
{
    return curve != kNoResourceHandle && gpAPICurve != nullptr ? gpAPICurve->GetYFromXAbs(curve, x) : fallback;
}

} // namespace

BaseObject* GLInstanciateCamera3rdCrawlCeiling(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Camera3rdCrawlCeiling>(args, first, second);
}

Camera3rdCrawlCeiling::Camera3rdCrawlCeiling(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_ORBIT;
    muiPreferredOutgoingTransition = CAMERA_TRANSITION_ORBIT;
}

Camera3rdCrawlCeiling::~Camera3rdCrawlCeiling() = default;

uint32_t Camera3rdCrawlCeiling::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgIsMoving) {
        // A message without data counts as standing still.
        mbMoving = data != nullptr ? *static_cast<const uint8_t*>(data) : 0;
        return 1;
    }
    return Camera3rd::HandleMessage(id, data);
}

void Camera3rdCrawlCeiling::UpdateInfo()
{
    Camera3rd::UpdateInfo();
    mhPitchCurve = FindCurve(kPitchCurveName);
    mhYawCurve = FindCurve(kYawCurveName);
    // Saved after the base class has run, because UpdateAnchorOffset overwrites mPoiOffset on each
    // active step. Adding to the live value instead would make the offset grow from step to step.
    mSavedPoiOffset = mPoiOffset;
    // CheckForCorner returns to this distance when its probe finds no wall.
    mfSavedDistance = mDistance.mfCurrent;
}

void Camera3rdCrawlCeiling::SendPitchBlend(float value) const
{
    SendToHero(kMsgHeroPitchBlend, &value);
}

void Camera3rdCrawlCeiling::UpdateActive(float dt)
{
    UpdateAnchorOffset(dt);
    CheckForCorner();
    Camera3rd::UpdateActive(dt);
    // Sent after the base step so that the value matches the pitch just computed. Without the
    // curve it is 0.
    SendPitchBlend(CurveAt(mhPitchCurve, GetPitchPercentage(), 0.0f));
}

// Replaces the controller's: the hero's blend value goes back to 0.
void Camera3rdCrawlCeiling::UpdateActiveOut(float)
{
    SendPitchBlend(0.0f);
}

void Camera3rdCrawlCeiling::ExitActive()
{
    // Leaving the state also resets the hero's blend, so it does not depend on UpdateActiveOut
    // having run.
    SendPitchBlend(0.0f);
    Camera3rd::ExitActive();
}

// The point of interest rides with the hero's camera bone, measured in the
// upright anchor frame.
void Camera3rdCrawlCeiling::UpdateAnchorOffset(float)
{
    // If the preset survives, d stays zero and the offset falls back to the saved height with no
    // forward part.
    uint32_t bone = kNoBoneAnswer;
    SendToHero(kMsgHeroGetCameraBone, &bone);
    BXVector3 d;
    if (bone != kNoBoneAnswer && gpAPI3dObj != nullptr) {
        BUVector3 bonePos;
        gpAPI3dObj->BoneGetWorldPos(mhAnchor, nullptr, bone, nullptr, nullptr, nullptr, &bonePos);
        BXVector3 anchorPos;
        GLAPIGameObj::GetPos(mhAnchor, nullptr, nullptr, nullptr, nullptr, &anchorPos);
        d = BXVector3(bonePos) - anchorPos;
    }
    mPoiOffset.x = mSavedPoiOffset.x;
    // The product is a dot product, giving the bone's displacement along the frame's up. A bone
    // 0.3 below the anchor with a saved height of 1.0 gives 0.7. The sideways displacement is
    // dropped.
    mPoiOffset.y = d * mAnchorFrame.GetUp() + mSavedPoiOffset.y;
    // The saved forward offset is left out here because UpdatePOIOffset applies it along the view
    // instead.
    mPoiOffset.z = d * mAnchorFrame.GetAt();
}

// Standing still the distance holds; moving, a wall ahead closes it in.
void Camera3rdCrawlCeiling::CheckForCorner()
{
    if (mbMoving == 0) {
        // Stops a change under way: a camera moving in toward 1.6 that has reached 1.9 when the
        // hero halts stays at 1.9.
        mDistance.mfWanted = mDistance.mfCurrent;
        return;
    }
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    PSRayIntersectionIn query;
    // The height is measured along the hero's own up, not the world's, so the start follows
    // however he is turned.
    query.start = hero.GetTranslation() + hero.GetRow(BXMatrix3::kUpRow) * kCornerProbeHeight;
    // The vector holds both direction and reach: a wall 1.8 ahead is found, one 2.5 ahead is not.
    query.rayVector = hero.GetRow(BXMatrix3::kAtRow) * kCornerProbeLength;
    query.radius = 0.0f;
    query.objectMask = 0;
    query.environmentMask = kCornerProbeEnvironmentMask;
    // The ray starts close to the hero, so he has to be left out or he could block it himself.
    query.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    query.requester = mhSelf;
    PSRayIntersectionOut result;
    // Without physics the probe counts as a miss and the saved distance applies.
    const bool hit = gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(query, result) != 0;
    mDistance.mfSpeed = kCornerSpeed;
    mDistance.mfWanted = hit ? kCornerDistance : mfSavedDistance;
}

void Camera3rdCrawlCeiling::ManageUpReference()
{
    const BXVector3 forward = mAnchorFrame.GetAt();
    const BXVector3& unitY = BXVector3::sUnitY;
    // A forward equal to world up has no level part to build a heading from, so the negated up
    // replaces it. A hero tipped back from facing +Z has forward +Y and up -Z, and the negated up
    // gives +Z again.
    const bool alongY = forward.x == unitY.x && forward.y == unitY.y && forward.z == unitY.z;
    mAnchorFrame.FromUpAndWantedAt(unitY, alongY ? -mAnchorFrame.GetUp() : forward);
}

// The point of interest is pulled back along the level view by the forward
// offset, so it does not run ahead of the hero as the view turns.
void Camera3rdCrawlCeiling::UpdatePOIOffset()
{
    // The base class computes the offset first; the pull-back below is applied to its result.
    Camera3rd::UpdatePOIOffset();
    BXVector3 up, at;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT], nullptr, nullptr, &up, &at,
                         nullptr);
    // Dropping the height leaves the level heading of the view. Looking straight down leaves
    // almost nothing to normalize, so the level part of the lens up gives the heading instead.
    BXVector3 h(at.x, 0.0f, at.z);
    if (h.SquaredLength() > kLevelEpsilon)
        h.Normalize();
    else
        h = BXVector3(up.x, 0.0f, up.z);
    // With a saved forward offset of 0.5 and a view along +Z, the point moves by -0.5 on Z.
    mPointOfInterestOffset = mPointOfInterestOffset - h * mSavedPoiOffset.z;
}

bool Camera3rdCrawlCeiling::ComputeRefVectorForAutoRotationX(BXVector3& out)
{
    if ((muiFlags & kFlagAutoYawWhileMoving) && mbMoving == 0)
        return false;
    out = mAnchorFrame.GetAt();
    return true;
}

bool Camera3rdCrawlCeiling::ClampAngleY()
{
    BXVector3 lensAt;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT], nullptr, nullptr, nullptr,
                         &lensAt, nullptr);
    // The absolute value makes the limit the same whether the view is turned left or right of the
    // hero's facing.
    const float a =
        std::fabs(MathUtil::Get2DVectorAngle(mAnchorFrame.GetAt(), lensAt, mAnchorFrame.GetUp())) * kRadToDeg;
    // The curve scales the limit: a lower pitch of -1.0 with a curve value of 0.4 allows -0.4.
    // Without the curve the factor 1 keeps the full range.
    const float lower = mfLowerPitch * CurveAt(mhYawCurve, a, 1.0f);
    // The lower limit is applied last, so it wins if the two limits ever cross.
    const float clamped = std::max(std::min(mfPitch, mfUpperPitch), lower);
    if (clamped == mfPitch)
        return false;
    mfPitch = clamped;
    // Clears the speed so that the pitch does not keep pushing against the limit. The true result
    // reports that the pitch was changed.
    mfPitchSpeed = 0.0f;
    return true;
}
