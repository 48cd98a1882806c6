/*
 * Keeps a marker object on the ground below a target object. An activate message stores the
 * target's handle and asks for the active state, whose step casts a ray down from the target,
 * moves the marker to the contact point and resizes it. A deactivate or level respawn message, or
 * a target that is unset or killed, leads to the hide state. mbHidden mirrors the render camera
 * mask, so the step touches the mask only when visibility has to change.
 */
#include "Gamelogic/BaseGameplay/FX/FXTargetting.h"

#include <algorithm>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateFXTargetting(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXTargetting>(args, first, second);
}

FXTargetting::FXTargetting(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_HIDE, nullptr, static_cast<TransitionFn>(&FXTargetting::EnterHide), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FXTargetting::UpdateActive),
               static_cast<TransitionFn>(&FXTargetting::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

void FXTargetting::Init()
{
    mbHidden = true;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, GlobalLevelController::kGroupLevelRespawn);
}

void FXTargetting::PostInit()
{
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
    SetNextState(STATE_HIDE, 0);
}

uint32_t FXTargetting::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case TriggerHelper::kMsgActivate:
        // Without a payload there is no target to take, so the old target and state stay as they
        // are.
        if (data == nullptr)
            break;
        mhTarget = *static_cast<const GameObjHandle*>(data);
        // The target may have changed while the marker is already active, so the size is brought
        // up to date at once.
        if (GetCurrentState(0) == STATE_ACTIVE)
            AdjustScale();
        SetNextState(STATE_ACTIVE, 0);
        break;
    case TriggerHelper::kMsgDeActivate:
    case GlobalLevelController::kMsgLevelRespawn:
        SetNextState(STATE_HIDE, 0);
        break;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

void FXTargetting::SetHidden(bool hidden)
{
    mbHidden = hidden;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->SetRenderCamMask(kSelf, nullptr, hidden ? kRenderNoCamera : kRenderAllCameras);
}

void FXTargetting::EnterHide(uint32_t)
{
    SetHidden(true);
}

void FXTargetting::EnterActive(uint32_t)
{
    AdjustScale();
}

void FXTargetting::AdjustScale()
{
    BUVector3 centre;
    float radius = 0.0f;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->GetBSphere(mhTarget, nullptr, &centre, &radius);
    // A radius of 0.2 gives 0.5, 2.0 stays 2.0 and 9.0 gives 4.0. Without the 3D API the radius
    // stays 0 and the size becomes kMinSize.
    mfSize = std::clamp(radius, kMinSize, kMaxSize);
    GLAPIGameObj::Scale(kSelf, nullptr, BUVector3(mfSize, mfSize, mfSize));
}

BXVector3 FXTargetting::TargetPoint() const
{
    // The target may write a bone index through the pointer while it handles the message. If it
    // leaves kNoBone there, the centre of its bounding sphere is used instead.
    uint32_t bone = kNoBone;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhTarget, nullptr, kMsgGetTargetBone, &bone);
    BUVector3 point;
    if (gpAPI3dObj == nullptr)
        return BXVector3(point);
    if (bone != kNoBone) {
        gpAPI3dObj->BoneGetWorldPos(mhTarget, nullptr, bone, nullptr, nullptr, nullptr, &point);
        return BXVector3(point);
    }
    float radius = 0.0f;
    gpAPI3dObj->GetBSphere(mhTarget, nullptr, &point, &radius);
    return BXVector3(point);
}

void FXTargetting::UpdateActive(float)
{
    if (mhTarget == kNoGameObjHandle || GLAPIGameObj::IsKilled(mhTarget, nullptr)) {
        SetNextState(STATE_HIDE, 0);
        return;
    }
    PSRayIntersectionIn ray;
    ray.start = TargetPoint();
    // Direction and reach in one vector: from a height of 10 the ray ends at 6, and ground below
    // that is not found.
    ray.rayVector = BUVector3(0.0f, -kGroundSearch, 0.0f);
    ray.flags = kRayFlags;
    ray.environmentMask = kRayEnvironmentMask;
    // The ray starts within the target, so the target itself must not count as the ground.
    ray.ignoredObject = mhTarget;
    PSRayIntersectionOut hit;
    const bool found = gpAPIPhysic != nullptr && gpAPIPhysic->RayIntersect(ray, hit) != 0;
    if (!found) {
        // The state stays active, so the marker comes back by itself once a later ray finds
        // ground.
        if (!mbHidden)
            SetHidden(true);
        return;
    }
    // Position and size are set before the marker is shown, so it does not appear at its old place
    // first.
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &hit.point);
    AdjustScale();
    if (mbHidden) {
        mbHidden = false;
        AdjustScale();
        SetHidden(false);
    }
}
