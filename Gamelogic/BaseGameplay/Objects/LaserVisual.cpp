/*
 * Draws a laser in two steps joined by an asynchronous ray. Init looks up the two bones and the
 * length, then requests the single active state. A cast message makes UpdateActive send the ray
 * from the start bone, and the answer comes back through HandleMessage to HandleRayCastResult,
 * which moves the end bone. Both steps use mfLength, because the answer gives the hit as a
 * fraction of it. Messages and actions share the same switch-on and switch-off methods.
 */
#include "Gamelogic/BaseGameplay/Objects/LaserVisual.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

// OwnBone returns either this constant or the result of the engine's lookup, and both go to the
// engine's bone calls unchanged, so the two values must match.
static_assert(LaserVisual::kNoBone == GLAPI3dObj::kNoBone, "the laser's missing bone is the engine's");

BaseObject* GLInstanciateLaserVisual(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<LaserVisual>(args, first, second);
}

LaserVisual::LaserVisual(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    // The step slot stays null: UpdateActive is not run by the state but by kMsgCast, so the
    // sender sets the pace of the rays.
    SetStateFn(kStateActive, nullptr, static_cast<TransitionFn>(&LaserVisual::EnterActive),
               static_cast<TransitionFn>(&LaserVisual::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

uint32_t LaserVisual::OwnBone(size_t nameField) const
{
    const uint32_t name =
        GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(nameField, GameplayObjHelper::kNoName)
                             : GameplayObjHelper::kNoName;
    return name != GameplayObjHelper::kNoName && gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, name) : kNoBone;
}

void LaserVisual::Init()
{
    BaseLogic::Init();
    muiStartBone = OwnBone(kArgStartBoneName);
    muiEndBone = OwnBone(kArgEndBoneName);
    mfLength = GetArgs() != nullptr ? GetArgs()->ReadField<float>(kArgLength, 0.0f) : 0.0f;
    SetNextState(kStateActive, kExecutingSlot);
}

void LaserVisual::EnterActive(uint32_t)
{
    TriggerHelper::Fire(GetArgs(), kArgOnActivate);
}

void LaserVisual::ExitActive(uint32_t)
{
    TriggerHelper::Fire(GetArgs(), kArgOnDeactivate);
}

void LaserVisual::UpdateActive()
{
    if (gpAPIPhysic == nullptr || gpAPI3dObj == nullptr)
        return;
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 start(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiStartBone, nullptr, nullptr, &at, &start);
    PSRayIntersectionIn ray;
    ray.start = start;
    ray.rayVector = BXVector3(at) * mfLength;
    ray.flags = kRayFlags;
    ray.objectMask = kRayObjectMask;
    ray.environmentMask = kRayEnvironmentMask;
    // Leaving the parent out keeps a laser mounted on another object from being stopped by its own
    // carrier.
    ray.ignoredObject = GLAPIGameObj::GetParent(kSelf, nullptr);
    ray.requester = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    gpAPIPhysic->RayIntersectRequest(ray);
}

void LaserVisual::HandleRayCastResult(const PSRayIntersectionOut& result)
{
    if (gpAPI3dObj == nullptr)
        return;
    // With a length of 8 and a fraction of 0.25 the beam ends 2 units out; without a hit it takes
    // the full 8.
    const float distance =
        result.result != PSRayIntersectionOut::kResultNone ? mfLength * result.fraction : mfLength;
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 start(0.0f, 0.0f, 0.0f);
    // The bone is read again because the object may have moved since the request; the beam follows
    // the present pose, with the distance from the earlier ray.
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiStartBone, nullptr, nullptr, &at, &start);
    const BXVector3 end = BXVector3(start) + BXVector3(at) * distance;
    gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, muiEndBone, nullptr, nullptr, &end);
}

void LaserVisual::SwitchOn()
{
    SetNextState(kStateActive, kExecutingSlot);
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
}

void LaserVisual::SwitchOff() const
{
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
}

uint32_t LaserVisual::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRayResult:
        if (data == nullptr)
            return 0;
        HandleRayCastResult(*static_cast<const PSRayIntersectionOut*>(data));
        return 1;
    case kMsgCast:
        UpdateActive();
        return 1;
    case kMsgSetLength:
        if (data == nullptr)
            return 0;
        // The payload must hold at least four bytes; copying them puts no alignment demand on the
        // pointer.
        std::memcpy(&mfLength, data, sizeof(mfLength));
        return 1;
    case kMsgSwitchOn:
        SwitchOn();
        return 1;
    case kMsgSwitchOff:
        SwitchOff();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t LaserVisual::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionSwitchOn:
        SwitchOn();
        return 1;
    case kActionSwitchOff:
        SwitchOff();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
