/*
 * Films the hero and a second object, the subject, from the side of the line between them. The
 * question whether the camera may register already chooses the zoom axis, the direction from the
 * hero to the camera; activation reuses it, and each update turns it, adjusts the distance until
 * both objects fit, and writes the new view. A zero mZoom means that no axis is chosen, so it
 * links the query, the activation and the exit. The focus points and radii are refreshed along the
 * way and shared by the framing and the sweep.
 */
#include "Gamelogic/Common/Camera/CameraDuoFocus.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// Collision masks of the zoom sweep: objects and environment.
constexpr uint32_t kSweepObjectMask = 4;
constexpr uint32_t kSweepEnvironmentMask = 2;

bool IsZero(const BXVector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

BaseObject* GLInstanciateCameraDuoFocus(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraDuoFocus>(args, first, second);
}

CameraDuoFocus::CameraDuoFocus(const BaseArgs* args)
    : BaseCameraController(args, true), mRight(0.0f, 0.0f, 0.0f), mUp(0.0f, 0.0f, 0.0f), mForward(0.0f, 0.0f, 0.0f),
      mPos(0.0f, 0.0f, 0.0f), mZoom(0.0f, 0.0f, 0.0f), mTrackAxis(0.0f, 0.0f, 0.0f), mHeroFocus(0.0f, 0.0f, 0.0f),
      mSubjectFocus(0.0f, 0.0f, 0.0f)
{}

CameraDuoFocus::~CameraDuoFocus() = default;

GameObjHandle CameraDuoFocus::Hero() const
{
    return PlayerData::smPlayerInfo.mhHero;
}

// A subject already known, for example one set by message, is kept. If the hero does not answer,
// the handle stays empty.
void CameraDuoFocus::AskHeroForSubject()
{
    if (mhSubject != kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    GameObjHandle subject = mhSubject;
    gpAPILogic->SendMessage(Hero(), nullptr, kMsgHeroGetSubject, &subject);
    mhSubject = subject;
}

uint32_t CameraDuoFocus::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case CameraMsg::kMayRegister: {
        // The query does real work: it finds the subject and fixes the axis that EnterActive will
        // use. The answer is no while mZoom is zero, as when both sides are blocked.
        AskHeroForSubject();
        BXVector3 f(0.0f, 0.0f, 0.0f);
        if (GetEstimatedFocusVector(f))
            ComputeZoomTrackUnitVector(f);
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = IsZero(mZoom) ? 0 : 1;
        return 1;
    }
    case kMsgSetSubject:
        if (data != nullptr)
            mhSubject = *static_cast<const GameObjHandle*>(data);
        return 1;
    default:
        return BaseCameraController::HandleMessage(id, data);
    }
}

void CameraDuoFocus::UpdateInfo()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mfScreenFraction = args->ReadField<float>(kArgScreenFraction, 0.0f);
    mfMinDistance = args->ReadField<float>(kArgMinDistance, 0.0f);
    mfMaxDistance = args->ReadField<float>(kArgMaxDistance, 0.0f);
    mfLookAtFraction = args->ReadField<float>(kArgLookAtFraction, 0.0f);
    mfHeroRadiusFactor = args->ReadField<float>(kArgHeroRadiusFactor, 0.0f);
    // Angles and angular speeds are given in degrees and kept in radians, so 90 becomes 1.5708.
    mfPitchSpeed = args->ReadField<float>(kArgPitchSpeed, 0.0f) * skfDegToRad;
    mfInitialPitch = args->ReadField<float>(kArgInitialPitch, 0.0f) * skfDegToRad;
    mfYawSpeed = args->ReadField<float>(kArgYawSpeed, 0.0f) * skfDegToRad;
    mfInitialYaw = args->ReadField<float>(kArgInitialYaw, 0.0f) * skfDegToRad;
    mfTrackSpeed = args->ReadField<float>(kArgTrackSpeed, 0.0f);
    mfInitialTrackOffset = args->ReadField<float>(kArgTrackOffset, 0.0f);
    muiUnused = args->ReadField<uint32_t>(kArgUnused, 0);
    mfZoomInGain = args->ReadField<float>(kArgZoomInGain, 0.0f);
    mfZoomOutGain = args->ReadField<float>(kArgZoomOutGain, 0.0f);
}

// Refreshes both focus points as a side effect and returns the full vector from hero to subject,
// not a unit one. On false, the vector and the focus points keep their old values.
bool CameraDuoFocus::GetFocusVector(BXVector3& f)
{
    if (mhSubject == kNoGameObjHandle)
        return false;
    // A killed subject is forgotten, so that AskHeroForSubject can fetch another one at the next
    // query or activation.
    if (GLAPIGameObj::IsKilled(mhSubject, nullptr)) {
        mhSubject = kNoGameObjHandle;
        return false;
    }
    BUVector3 p(0.0f, 0.0f, 0.0f), q(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr) {
        gpAPI3dObj->BoneGetWorldPos(Hero(), nullptr, muiHeroBone, nullptr, nullptr, nullptr, &p);
        gpAPI3dObj->BoneGetWorldPos(mhSubject, nullptr, muiSubjectBone, nullptr, nullptr, nullptr, &q);
    }
    mHeroFocus = BXVector3(p);
    mSubjectFocus = BXVector3(q);
    f = mSubjectFocus - mHeroFocus;
    return true;
}

bool CameraDuoFocus::GetEstimatedFocusVector(BXVector3& f)
{
    if (gpAPI3dObj != nullptr) {
        BUVector3 centre;
        gpAPI3dObj->GetBSphere(Hero(), nullptr, &centre, &mfHeroRadius);
        if (mhSubject != kNoGameObjHandle)
            gpAPI3dObj->GetBSphere(mhSubject, nullptr, &centre, &mfSubjectRadius);
    }
    if (gpAPILogic != nullptr) {
        uint32_t bone = kNoBoneAnswer;
        gpAPILogic->SendMessage(Hero(), nullptr, CameraMsg::kHeroGetCameraBone, &bone);
        if (bone != kNoBoneAnswer)
            muiHeroBone = bone;
        if (mhSubject != kNoGameObjHandle) {
            // The marker is set again, or the hero's answer would pass for the subject's when the
            // subject gives none. Without an answer the earlier bone stays.
            bone = kNoBoneAnswer;
            gpAPILogic->SendMessage(mhSubject, nullptr, CameraMsg::kHeroGetCameraBone, &bone);
            if (bone != kNoBoneAnswer)
                muiSubjectBone = bone;
        }
    }
    if (!GetFocusVector(f))
        return false;
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(mhSubject, nullptr, velocity);
    // Looks one second ahead: a subject 4 units away that moves off at 2 units per second counts
    // as 6. Only the choice of the axis uses this; UpdateActive works with the present vector.
    f = f + BXVector3(velocity);
    return true;
}

void CameraDuoFocus::ComputeZoomTrackUnitVector(const BXVector3& f)
{
    BUVector3 holder;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, nullptr, &holder);
    BXVector3 c = BXVector3(holder) - mHeroFocus;
    c.y = 0.0f;
    // The sign tells on which side of the hero-subject line the present view lies, and multiplying
    // by it makes the axis point to that side. With f = (0, 0, 2) and c = (3, 0, 0), n is 6 and
    // the axis becomes +X, where the camera already is. If c points straight along f there is no
    // side, and 1 picks a fixed one.
    const float n = MathUtil::Get3DVectorAngle(c, f) != 0.0f ? f.z * c.x - f.x * c.z : 1.0f;
    mfSide = n > 0.0f ? -1.0f : 1.0f;
    mZoom = BXVector3(n * f.z, 0.0f, -n * f.x);
    if (mZoom.Length() <= kMinLength)
        mZoom = BXVector3::sUnitZ;
    else
        mZoom.Normalize();
    // A result below the minimum means something stands too close on this side, so the opposite
    // one is tried. With both blocked, the zero axis makes kMayRegister answer no.
    if (GetAvailableDistance(mfMinDistance) < mfMinDistance) {
        mZoom = -mZoom;
        mfSide = -mfSide;
        if (GetAvailableDistance(mfMinDistance) < mfMinDistance) {
            mZoom = BXVector3(0.0f, 0.0f, 0.0f);
            return;
        }
    }
    // The order matters: the track axis is taken after the yaw but while the zoom axis is still
    // level, so it is level and of unit length, and the pitch then turns about it. mfSide mirrors
    // the angles, so the same data works from either side.
    mZoom.Rotate(BXVector3::sUnitY, mfInitialYaw * mfSide);
    mTrackAxis = mfSide > 0.0f ? (BXVector3::sUnitY ^ mZoom) : (mZoom ^ BXVector3::sUnitY);
    mZoom.Rotate(mTrackAxis, mfInitialPitch * mfSide);
    mfTrackOffset = mfInitialTrackOffset;
}

// Sweeps a sphere from the hero's focus point over the maximum distance. With a maximum of 10 and
// a hit at 0.3, 3 units are free, and a wanted 5 returns 3. This may be less than the minimum,
// which is how ComputeZoomTrackUnitVector detects a blocked side.
float CameraDuoFocus::GetAvailableDistance(float wanted)
{
    float m = mfMaxDistance;
    PSRayIntersectionIn query;
    query.start = mHeroFocus;
    query.rayVector = mZoom * m;
    query.radius = kSweepRadius;
    query.objectMask = kSweepObjectMask;
    query.environmentMask = kSweepEnvironmentMask;
    query.ignoredObject = Hero();
    PSRayIntersectionOut result;
    if (gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(query, result) != 0)
        m *= result.fraction;
    if (wanted > m)
        return m;
    return std::max(wanted, mfMinDistance);
}

float CameraDuoFocus::FramingValue(const BXVector3& v, float radius, const BXVector3& forward, const BXVector3& up,
                                   const BXVector3& right, float fov, float aspect, float screenFraction)
{
    const float depth = std::fabs(v * forward);
    if (depth <= kMinDepth)
        return -1.0f;
    // Half the height of the usable screen part at this depth. With a depth of 10, a field of view
    // of 90 degrees and a fraction of 0.8 it is 8, so an object 3 units up with radius 1 scores 4
    // / 8 = 0.5. A score of 1 touches the edge, more is outside, and -1 means not measurable.
    const float half = 0.5f * screenFraction * 2.0f * depth * std::tan(fov * 0.5f);
    if (half <= kMinDepth || half * aspect <= kMinDepth)
        return -1.0f;
    return std::max((std::fabs(v * up) + radius) / half, (std::fabs(v * right) + radius) / (half * aspect));
}

float CameraDuoFocus::GetMinimalFramingFactor() const
{
    const GameObjHandle lens = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    const float fov = gpAPICamera != nullptr ? gpAPICamera->GetFOVAngle(lens, nullptr) : 0.0f;
    const float aspect = gpAPICamera != nullptr ? gpAPICamera->GetAspectRatio(lens, nullptr) : 0.0f;
    const float hero = FramingValue(mHeroFocus - mPos, mfHeroRadius * mfHeroRadiusFactor, mForward, mUp, mRight, fov,
                                    aspect, mfScreenFraction);
    const float subject =
        FramingValue(mSubjectFocus - mPos, mfSubjectRadius, mForward, mUp, mRight, fov, aspect, mfScreenFraction);
    // The object that fits worse decides. Without the camera interface the field of view is 0,
    // both scores are -1 and the distance is kept.
    const float k = std::max(hero, subject);
    // Neither subject measurable: keep the distance.
    return k < 0.0f ? 1.0f : k;
}

float CameraDuoFocus::NextZoomDistance(float d, float k, float zoomInGain, float zoomOutGain)
{
    // With a distance of 10, a factor of 1.2 and a zoom-out gain of 0.5 gives 11, while 0.8 and a
    // zoom-in gain of 0.25 gives 9.5. The gain applies once per call, without the frame time.
    const float g = k - 1.0f;
    return d * (1.0f + g * (g >= 0.0f ? zoomOutGain : zoomInGain));
}

void CameraDuoFocus::EnterActive()
{
    // Covers an activation that no successful query came before.
    if (IsZero(mZoom)) {
        AskHeroForSubject();
        BXVector3 f(0.0f, 0.0f, 0.0f);
        if (GetEstimatedFocusVector(f))
            ComputeZoomTrackUnitVector(f);
    }
    mfDistance = mfMinDistance;
    // The first update measures the framing from mPos and these axes, so they start as the view on
    // screen.
    BUVector3 right, up, front, pos;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &right, &up, &front, &pos);
    mRight = BXVector3(right);
    mUp = BXVector3(up);
    mForward = BXVector3(front);
    mPos = BXVector3(pos);
    // Still no axis: backing away along the present view keeps the later steps off a zero vector.
    if (IsZero(mZoom))
        mZoom = -mForward;
}

void CameraDuoFocus::UpdateActive(float dt)
{
    BaseCameraController::UpdateActive(dt);
    BXVector3 f;
    // Without a subject the camera object stays where the last update put it.
    if (!GetFocusVector(f))
        return;
    if (mfPitchSpeed != 0.0f)
        mZoom.Rotate(mTrackAxis, mfPitchSpeed * mfSide * dt);
    if (mfYawSpeed != 0.0f)
        mZoom.Rotate(BXVector3::sUnitY, mfYawSpeed * mfSide * dt);
    mfTrackOffset += mfTrackSpeed * dt;
    // The factor is measured on the previous view, as mPos and the axes are replaced further down.
    // The sweep then limits the distance, so obstacles win over framing.
    mfDistance =
        GetAvailableDistance(NextZoomDistance(mfDistance, GetMinimalFramingFactor(), mfZoomInGain, mfZoomOutGain));
    const BXVector3 c = mHeroFocus + mZoom * mfDistance + mTrackAxis * mfTrackOffset;
    // A fraction of 0 looks at the hero, 0.5 at the middle and 1 at the subject.
    const BXVector3 look = mHeroFocus + f * mfLookAtFraction;
    mPointOfInterestBase = look;
    BXVector3 forward = look - c;
    if (forward.Length() <= kMinLength)
        forward = BXVector3::sUnitZ;
    else
        forward.Normalize();
    mForward = forward;
    mRight = BXVector3::sUnitY ^ forward;
    mUp = forward ^ mRight;
    mPos = c;
    const BUVector3 up = mUp;
    const BUVector3 at = mForward;
    const BUVector3 pos = mPos;
    GLAPIGameObj::SetPosAt(mhSelf, nullptr, &up, &at, &pos);
}

void CameraDuoFocus::ExitActive()
{
    // Dropping the subject and the axis makes the next query or activation choose both afresh.
    mhSubject = kNoGameObjHandle;
    mfHeroRadius = 0.0f;
    mfSubjectRadius = 0.0f;
    mfDistance = 0.0f;
    mZoom = BXVector3(0.0f, 0.0f, 0.0f);
    muiHeroBone = 0;
    muiSubjectBone = 0;
    BaseCameraController::ExitActive();
}
