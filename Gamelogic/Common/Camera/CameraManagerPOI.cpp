/*
 * Chooses the point of interest the camera should look at and steers the active camera and the
 * main lens's field of view toward it. Points arrive by message or action and go either into a
 * list or into the single exclusive place, which beats the list. Each update chooses the current
 * point afresh, then releases the camera, waits, or sends the field-of-view request and the pan.
 * muiCurrent links these steps: it is a list index, the exclusive marker or none. Two flags,
 * mbLockReleased and mbPropertiesReleased, remember what is still held, so each release is sent
 * once per hold.
 */
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"

#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr uint32_t kNoHash = 0xFFFFFFFFu;
// Larger than any list index, so GetCurrent's comparison with muiCount turns it into null.
constexpr uint32_t kNoCurrent = 0xFFFFFFFFu;
// Hidden-point ray: the environment collision mask.
constexpr uint32_t kHiddenRayEnvironmentMask = 1;
// Hero state bits that drop a point unless it keeps them.
constexpr uint32_t kHeroStatesDroppingPoints = 0x64;
// Camera-stick input beyond this (0.35 squared) gives the camera back.
constexpr float kStickReleaseThresholdSq = 0.1225f;
// An instant look holds while the point moves less than 5 degrees.
constexpr float kInstantLookMaxAngle = 0.0872665f;
// Equals 180 in the degrees a record uses for its pan speed. It stays in force only for an instant
// look; a held pan replaces it with the point's own speed.
constexpr float kDefaultPanSpeed = skfPi;

uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

BXVector3 ObjectPos(GameObjHandle object)
{
    BXVector3 pos;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return pos;
}

GameObjHandle MainLens()
{
    return PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
}

uint8_t Flag(const BaseArgs& record, size_t field)
{
    return record.ReadField<uint32_t>(field, 0) != 0 ? 1 : 0;
}

} // namespace

CameraManagerPOIDetails CameraManagerPOI::ReadDetails(const BaseArgs& record, GameObjHandle fallback,
                                                      BoneLookup_e lookup)
{
    const uint32_t objectHash = record.ReadField<uint32_t>(kFieldObject, kNoHash);
    const GameObjHandle named =
        objectHash != kNoHash ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectHash) : kNoGameObjHandle;
    CameraManagerPOIDetails details{};
    // The fallback steps in both when the record names no object and when the named one is not
    // found.
    details.mhObject = named != kNoGameObjHandle ? named : fallback;
    const uint32_t boneHash = record.ReadField<uint32_t>(kFieldBone, kNoHash);
    // With BONE_ON_POINT_OBJECT the bone is looked up on whichever object was settled on, fallback
    // included. In the other mode only a named object counts, so a record without one ends up with
    // kNoBone even if it gives a bone.
    const GameObjHandle boneObject = lookup == BONE_ON_POINT_OBJECT ? details.mhObject : named;
    details.muiBone = boneHash != kNoHash && boneObject != kNoGameObjHandle
                          ? GLAPI3dObj::FindBoneIndexFromCRC(boneObject, nullptr, boneHash)
                          : CameraManagerPOIDetails::kNoBone;
    details.mfFov = record.ReadField<float>(kFieldFov, 0.0f) * skfDegToRad;
    details.mfFovBlendIn = record.ReadField<float>(kFieldFovBlendIn, 0.0f);
    details.mfFovBlendOut = record.ReadField<float>(kFieldFovBlendOut, 0.0f);
    details.mfPanSpeed = record.ReadField<float>(kFieldPanSpeed, 0.0f) * skfDegToRad;
    details.mfLockTime = record.ReadField<float>(kFieldLockTime, 0.0f);
    details.mbExclusive = Flag(record, kFieldExclusive);
    const float maxDistance = record.ReadField<float>(kFieldMaxDistance, 0.0f);
    // Kept squared so that IsEligible can compare without a square root: a range of 20 is stored
    // as 400. A record without the field gets 0, which admits only a point exactly at the hero's
    // position.
    details.mfMaxDistanceSq = maxDistance * maxDistance;
    details.mbInstantLook = Flag(record, kFieldInstantLook);
    details.mfVerticalFraming = record.ReadField<float>(kFieldVerticalFraming, 0.0f);
    details.mbAdaptDistanceToFOV = Flag(record, kFieldAdaptDistance);
    const uint32_t curveHash = record.ReadField<uint32_t>(kFieldHeightCurve, kNoHash);
    details.mhHeightCurve = curveHash != kNoHash && gpAPIResource != nullptr
                                ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, curveHash)
                                : kNoResourceHandle;
    details.mbKeepWhileSelector = Flag(record, kFieldKeepWhileSelector);
    details.mbKeepInHeroStates = Flag(record, kFieldKeepInHeroStates);
    return details;
}

void CameraManagerPOI::DeliverToManager(uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic == nullptr)
        return;
    // A direct send runs the handler at once, so it is kept for single-threaded phases outside
    // construction and initialisation; otherwise the message is queued for the current phase. The
    // size is needed only for the queued form.
    const bool mustPost = gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing() ||
                          !gpAPIEngine->IsInSingleThreadedState();
    if (mustPost) {
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    gpAPILogic->SendMessage(CameraManager::smhMyHandle, nullptr, id, const_cast<void*>(data));
}

CameraManagerPOI::CameraManagerPOI() : BaseModule(kStateCount)
{
    SetStateFn(kStateActive, static_cast<StepFn>(&CameraManagerPOI::UpdateActive),
               static_cast<TransitionFn>(&CameraManagerPOI::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Zeroing alone would not empty the exclusive place, because it counts as free only when
    // mhObject equals kNoGameObjHandle.
    mExclusive = CameraManagerPOIDetails{};
    mExclusive.mhObject = kNoGameObjHandle;
    mExclusive.mhHeightCurve = kNoResourceHandle;
    SetNextState(kStateActive, 0);
}

uint32_t CameraManagerPOI::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRegister:
        if (data != nullptr)
            RegisterPOI(*static_cast<const CameraManagerPOIDetails*>(data));
        return 1;
    case kMsgUnregister:
        if (data != nullptr)
            UnregisterPOI(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgSectionReady:
        // The old points are dropped first, and the message still goes on to the base class.
        ResetPOIs();
        return BaseModule::HandleMessageWhenActive(id, data);
    default:
        return BaseModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t CameraManagerPOI::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs& action = *context->mpAction;
    switch (action.muiTypeId) {
    case kActionRegister:
        // The sender is the fallback, so an action that names no object registers the object that
        // sent it.
        RegisterPOI(ReadDetails(action, context->mhSender, BONE_ON_POINT_OBJECT));
        SetNextState(kStateActive, 0);
        return 1;
    case kActionUnregister: {
        const uint32_t hash = action.ReadField<uint32_t>(kActionFieldObject, kNoHash);
        // The sender is used only when no name is given; a name that finds nothing is passed on as
        // the lookup returned it.
        UnregisterPOI(hash != kNoHash ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, hash) : context->mhSender);
        return 1;
    }
    case kActionClear:
        ResetPOIs();
        return 1;
    default:
        return 0;
    }
}

// --- Registry ----------------------------------------------------------------------------

// A point already in the list is updated in place; a new point finds no
// place once the list is full and is dropped.
void CameraManagerPOI::RegisterPOI(const CameraManagerPOIDetails& details)
{
    if (details.mbExclusive != 0) {
        mExclusive = details;
        // Starting the timer at the full lock time lets the first update pass the wait in
        // UpdateActive, so the pan begins at once. The wait takes effect only after ResetLock has
        // put the timer back to 0.
        mfLockTimer = details.mfLockTime;
        SetProperties(details);
        return;
    }
    BU_ASSERT(muiCount <= kMaxPoints, "point-of-interest count out of its list");
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (maPoints[i].mhObject == details.mhObject) {
            // The entry keeps its index, so muiCurrent stays valid if this is the current point.
            maPoints[i] = details;
            return;
        }
    }
    if (muiCount == kMaxPoints)
        return;
    maPoints[muiCount++] = details;
}

void CameraManagerPOI::UnregisterPOI(GameObjHandle object)
{
    const CameraManagerPOIDetails* current = GetCurrent();
    if (current != nullptr && current->mhObject == object) {
        // Has to run while muiCurrent still names the entry, since ClearProperties looks up the
        // current point. The camera lock is not touched here; if the next update finds no other
        // point, it releases it.
        ClearProperties();
        muiCurrent = kNoCurrent;
    }
    if (mExclusive.mhObject != kNoGameObjHandle && mExclusive.mhObject == object) {
        mExclusive.mhObject = kNoGameObjHandle;
        muiCurrent = kNoCurrent;
        // An object that is both exclusive and in the list loses only the exclusive place; its
        // list entry needs a second call.
        return;
    }
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (maPoints[i].mhObject == object) {
            RemoveEntry(i);
            return;
        }
    }
}

// Closes the gap by shifting, which keeps the registration order that decides between equally
// distant points. With four points and muiCurrent at 3, removing index 1 moves entries 2 and 3
// down and muiCurrent becomes 2. The exclusive marker is not an index, so it is left alone.
void CameraManagerPOI::RemoveEntry(uint32_t index)
{
    BU_ASSERT(index < muiCount && muiCount <= kMaxPoints, "point-of-interest index out of its list");
    for (uint32_t i = index + 1; i < muiCount; ++i)
        maPoints[i - 1] = maPoints[i];
    --muiCount;
    // The current entry keeps pointing at the same point.
    if (muiCurrent != kNoCurrent && muiCurrent != kExclusiveCurrent) {
        if (muiCurrent == index)
            muiCurrent = kNoCurrent;
        else if (muiCurrent > index)
            --muiCurrent;
    }
}

void CameraManagerPOI::ResetPOIs()
{
    // Comes first because it still needs the current point. The lock is left to the next update,
    // which finds nothing current and calls ResetLock.
    ClearProperties();
    mExclusive.mhObject = kNoGameObjHandle;
    muiCount = 0;
    muiCurrent = kNoCurrent;
}

// The result points into maPoints or mExclusive. RemoveEntry shifts the list, so a pointer
// obtained before it must not be used afterwards.
const CameraManagerPOIDetails* CameraManagerPOI::GetCurrent() const
{
    if (muiCurrent == kExclusiveCurrent)
        return &mExclusive;
    if (muiCurrent < muiCount)
        return &maPoints[muiCurrent];
    return nullptr;
}

// --- Choice ------------------------------------------------------------------------------

void CameraManagerPOI::EnterActive(uint32_t)
{
    // Both flags start as released, so ResetLock and ClearProperties send nothing until a pan or a
    // property request has actually been made.
    mbLockReleased = 1;
    mbPropertiesReleased = 1;
}

void CameraManagerPOI::UpdateCurrentPOI()
{
    const uint32_t old = muiCurrent;
    muiCurrent = kNoCurrent;
    // An exclusive point skips the range, screen and visibility tests and hides the whole list for
    // as long as it is set.
    if (mExclusive.mhObject != kNoGameObjHandle) {
        muiCurrent = kExclusiveCurrent;
        if (old == kNoCurrent) {
            mbInstantLook = mExclusive.mbInstantLook;
            if (mbInstantLook != 0)
                StartInstantLook();
        }
        return;
    }
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    float bestDistanceSq = FLT_MAX;
    // Each accepted point lowers bestDistanceSq, so the last one accepted is the winner. Squared
    // distances of 25, 9 and 16 accept the first two, refuse the third and leave index 1 current.
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (IsEligible(maPoints[i], hero, bestDistanceSq))
            muiCurrent = i;
    }
    // A point that stays current keeps its running timer and instant-look state; what follows is
    // only for a newly chosen one.
    if (muiCurrent == kNoCurrent || muiCurrent == old)
        return;
    const CameraManagerPOIDetails& point = maPoints[muiCurrent];
    mfLockTimer = point.mfLockTime;
    mbInstantLook = point.mbInstantLook;
    if (mbInstantLook != 0)
        StartInstantLook();
}

// In range, on screen, no nearer than the best so far (equal wins: the
// last of equal points is chosen) and not hidden by the environment.
bool CameraManagerPOI::IsEligible(const CameraManagerPOIDetails& point, const BXVector3& hero,
                                  float& bestDistanceSq) const
{
    const BXVector3 pos = ObjectPos(point.mhObject);
    const float distanceSq = (pos - hero).SquaredLength();
    if (distanceSq > point.mfMaxDistanceSq)
        return false;
    BUVector3 screen;
    gpAPICamera->WorldToScreen(MainLens(), nullptr, pos, GLAPICamera::kWorldToScreenUnclamped, screen);
    // Written as a negated conjunction so that a coordinate that is not a number also fails, as
    // every comparison with it is false.
    if (!(screen.z >= 0.0f && screen.x > 0.0f && screen.x <= 1.0f && screen.y > 0.0f && screen.y <= 1.0f))
        return false;
    // Tested before the ray, so a cast is spent only on a point that could still win.
    if (distanceSq > bestDistanceSq)
        return false;
    const BXVector3 lens = ObjectPos(MainLens());
    PSRayIntersectionIn ray;
    ray.start = lens;
    // Range is measured from the hero, but visibility from the lens, because what matters is
    // whether the camera can see the point. Without the physics interface the point counts as
    // visible.
    ray.rayVector = pos - lens;
    ray.environmentMask = kHiddenRayEnvironmentMask;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(ray, hit) != 0)
        return false;
    // Updated only after the ray test; otherwise a hidden point close by would shut out a visible
    // one farther away.
    bestDistanceSq = distanceSq;
    return true;
}

// Expects muiCurrent and mbInstantLook to be set already. The position is stored before the angle
// is taken, so the reference angle compares the object with where it is right now and comes out at
// practically 0.
void CameraManagerPOI::StartInstantLook()
{
    const CameraManagerPOIDetails* current = GetCurrent();
    if (current == nullptr)
        return;
    mInstantLookPos = ObjectPos(current->mhObject);
    mfInstantLookAngle = GetInstantLookAtAngle();
}

float CameraManagerPOI::GetInstantLookAtAngle() const
{
    const CameraManagerPOIDetails* current = GetCurrent();
    if (mbInstantLook == 0 || current == nullptr)
        return 0.0f;
    // The angle is the one seen from the lens between the stored and the present position. At a
    // distance of 10, a sideways move of 0.8 gives about 4.6 degrees and the look continues, while
    // 0.9 gives about 5.1 and ends it.
    const BXVector3 lens = ObjectPos(MainLens());
    return MathUtil::Get3DVectorAngle(lens - mInstantLookPos, lens - ObjectPos(current->mhObject));
}

// --- Camera and field of view -------------------------------------------------------------

void CameraManagerPOI::SetProperties(const CameraManagerPOIDetails& point)
{
    // Marked as held even when the point has no field of view, so that ClearProperties still runs
    // its release for it.
    mbPropertiesReleased = 0;
    // A field of view of 0 means the point leaves the lens as it is. The request goes to the
    // manager's object, whose property module handles kPropertySet.
    if (point.mfFov > 0.0f) {
        CamPropertySetData request{point.mfFovBlendIn, point.mfFovBlendOut, point.mfFov, 0.0f, FLT_MAX,
                                   CAMPROPERTY_FOV,    kFovPriority,        MainLens()};
        Send(CameraManager::smhMyHandle, CameraMsg::kPropertySet, &request);
    }
    if (point.mbAdaptDistanceToFOV != 0)
        BaseCameraController::smbAdaptDistanceToFOV = 1;
}

void CameraManagerPOI::ClearProperties()
{
    // UpdateActive calls this on each step without a usable point; the flag keeps the messages to
    // one round per hold.
    if (mbPropertiesReleased != 0)
        return;
    mbPropertiesReleased = 1;
    // Names the same property, priority and lens as the request in SetProperties, so it withdraws
    // exactly that one.
    CamPropertySet clear{CAMPROPERTY_FOV, kFovPriority, MainLens()};
    Send(CameraManager::smhMyHandle, CameraMsg::kPropertyClear, &clear);
    Send(CameraManager::GetActiveCamHandle(), CameraMsg::kSetCameraProperties, nullptr);
    const CameraManagerPOIDetails* current = GetCurrent();
    if (current != nullptr && current->mbAdaptDistanceToFOV != 0)
        BaseCameraController::smbAdaptDistanceToFOV = 1;
}

void CameraManagerPOI::ResetLock()
{
    // While the player keeps the stick pushed, the repeated calls end here and do not reset the
    // timer again, so the lock time counts from the moment of release.
    if (mbLockReleased != 0)
        return;
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    uint8_t stopAxes[3] = {1, 1, 1};
    Send(camera, Camera3rd::kMsgStopPanAxes, stopAxes);
    // Undoes the switch-off that SendPan sends together with a held pan.
    uint8_t autoRotation = 1;
    Send(camera, Camera3rd::kMsgEnableAutoRotation, &autoRotation);
    mfLockTimer = 0.0f;
    mbLockReleased = 1;
}

// --- Update ----------------------------------------------------------------------------------

void CameraManagerPOI::UpdateActive(float dt)
{
    UpdateCurrentPOI();
    const CameraManagerPOIDetails* current = GetCurrent();
    if (current == nullptr) {
        ResetLock();
        ClearProperties();
        return;
    }
    // A point whose object is gone lets the camera go once and leaves.
    if (current->mhObject == kNoGameObjHandle || GLAPIGameObj::IsKilled(current->mhObject, nullptr)) {
        // Both releases come before the removal, because ClearProperties still reads the current
        // entry.
        ResetLock();
        ClearProperties();
        if (muiCurrent == kExclusiveCurrent)
            mExclusive.mhObject = kNoGameObjHandle;
        else
            RemoveEntry(muiCurrent);
        muiCurrent = kNoCurrent;
        return;
    }
    const bool selectorDrops = current->mbKeepWhileSelector == 0 && PlayerData::mbIsWebRushSelectorActive;
    const bool heroStateDrops =
        current->mbKeepInHeroStates == 0 && (PlayerData::smuiHeroStateFlags & kHeroStatesDroppingPoints) != 0;
    // The point stays registered and current, only its hold on the camera ends. The timer stands
    // still during this time, so if a pan was held, the full lock time has to pass before the
    // camera is taken again.
    if (selectorDrops || heroStateDrops) {
        ResetLock();
        ClearProperties();
        return;
    }
    mfLockTimer += dt;
    // Once the point has moved too far, SendPan changes from the instant look to a held pan. The
    // instant look does not return until a point is newly chosen.
    if (mbInstantLook != 0 && std::fabs(GetInstantLookAtAngle() - mfInstantLookAngle) >= kInstantLookMaxAngle)
        mbInstantLook = 0;
    // A point without a lock time ignores the stick altogether and pans on each update.
    if (current->mfLockTime > 0.0f) {
        float x = 0.0f;
        float y = 0.0f;
        BaseCameraController::ReadCameraStick(x, y, false);
        if (x != 0.0f || y != 0.0f)
            mbInstantLook = 0;
        // A light touch only ends the instant look. Input of 0.3 and 0.1 gives 0.10 and keeps the
        // lock; 0.3 and 0.2 gives 0.13 and releases it. The field-of-view request stays in force
        // either way.
        if (x * x + y * y > kStickReleaseThresholdSq) {
            ResetLock();
            return;
        }
        // The camera stays with the player until the lock time has passed since the release.
        if (mfLockTimer < current->mfLockTime)
            return;
    }
    SetProperties(*current);
    SendPan();
}

void CameraManagerPOI::SendPan()
{
    const CameraManagerPOIDetails* current = GetCurrent();
    BU_ASSERT(current != nullptr, "pan without a current point");
    CameraPanToPointData pan{};
    pan.mPoint = BXVector3::sInvalid;
    GetPOIPos(pan.mPoint);
    pan.mfPanSpeed = kDefaultPanSpeed;
    pan.mfVerticalFraming = current->mfVerticalFraming;
    pan.muiFlags = 0;
    pan.mhRequester = kNoGameObjHandle;
    pan.mbHold = 0;
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    // An instant look holds nothing: mbHold stays 0 and mbLockReleased is untouched, so on its own
    // it leaves ResetLock nothing to undo.
    if (mbInstantLook != 0) {
        Send(camera, Camera3rd::kMsgPanToPointKeepFlags, &pan);
        return;
    }
    // From here on the camera is held, and ResetLock must later stop the pan and turn automatic
    // rotation back on.
    mbLockReleased = 0;
    pan.mbHold = 1;
    pan.mfPanSpeed = current->mfPanSpeed;
    Send(camera, Camera3rd::kMsgCameraPanToPoint, &pan);
    uint8_t autoRotation = 0;
    Send(camera, Camera3rd::kMsgEnableAutoRotation, &autoRotation);
}

// The object's or its bone's position, raised by the height curve at the
// hero's horizontal distance; out is left alone without a current point.
bool CameraManagerPOI::GetPOIPos(BXVector3& out) const
{
    const CameraManagerPOIDetails* current = GetCurrent();
    if (current == nullptr)
        return false;
    const BXVector3 objectPos = ObjectPos(current->mhObject);
    BXVector3 result = objectPos;
    if (current->muiBone != CameraManagerPOIDetails::kNoBone)
        GLAPI3dObj::BoneGetWorldPos(current->mhObject, nullptr, current->muiBone, nullptr, nullptr, nullptr, &result);
    if (current->mhHeightCurve != kNoResourceHandle && gpAPICurve != nullptr) {
        // The distance is taken from the object's origin even when a bone supplies the position.
        // Offsets of 3 in x and 4 in z read the curve at 5, and the result is added to the height.
        const BXVector3 hero = ObjectPos(PlayerData::smPlayerInfo.mhHero);
        const float dx = objectPos.x - hero.x;
        const float dz = objectPos.z - hero.z;
        result.y += gpAPICurve->GetYFromXAbs(current->mhHeightCurve, std::sqrt(dx * dx + dz * dz));
    }
    out = result;
    return true;
}
