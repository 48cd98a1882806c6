/*
 * Lets actions switch parts of the world: render masks of packages and environments, environment
 * activation, single materials, collision flags and forced unloading. HandleAction picks the case
 * by the action's type id, and each case reads its target from the action record, so none relies
 * on an earlier action. Environments are looked up by name each time; one that isn't found leaves
 * things unchanged, while the action still counts as handled.
 */
#include "Gamelogic/Common/FX/Objects/EnvironmentManager.h"

#include <algorithm>

#include "Engine/GameLogic/GLAPICity.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kEnvironmentManagerNoName = 0xFFFFFFFFu;
constexpr uint32_t kEnvironmentManagerAllFlags = 0xFFFFFFFFu;

EnvironmentHandle EnvironmentManagerFind(const BaseArgs& args, size_t field)
{
    return gpAPIEnvironment->FindEnvironmentFromCRC(args.ReadField<uint32_t>(field, kEnvironmentManagerNoName));
}

// A material index only has meaning within its environment, so the environment is found first; a
// missing one ends the call without touching any material.
void EnvironmentManagerEnableMaterial(const BaseArgs& args, bool enable)
{
    const EnvironmentHandle environment = EnvironmentManagerFind(args, EnvironmentManager::kArgFirst);
    if (environment == GLAPIEnvironment::kNoEnvironment)
        return;
    const uint32_t material = gpAPIEnvironment->FindMaterialIndexFromCRC(
        environment, args.ReadField<uint32_t>(EnvironmentManager::kArgSecond, kEnvironmentManagerNoName));
    if (material != GLAPIEnvironment::kNoIndex)
        gpAPIEnvironment->MaterialSetEnable(environment, material, enable);
}

} // namespace

BaseObject* GLInstanciateEnvironmentManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* manager = GLInstanciate<EnvironmentManager>(args, first, second);
    // It only answers actions: it needs no update.
    if (manager != nullptr)
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
    return manager;
}

EnvironmentManager::EnvironmentManager(const BaseArgs* args) : BaseLogic(0, args) {}

uint32_t EnvironmentManager::CollisionMask(const BaseArgs& args)
{
    // A list shorter than 32 entries leaves the missing bits clear rather
    // than reading past the record.
    const auto& list = GLArgArray<uint32_t>::At(args, kArgFlagList);
    const uint32_t count = std::min(list.GetCount(args), kMaxCollisionFlags);
    uint32_t mask = 0;
    // Entry i sets bit i, whatever its nonzero value: the list 1, 0, 5 gives bits 0 and 2, a mask
    // of 5. The cap on count also keeps the shift below the width of the mask.
    for (uint32_t i = 0; i < count; ++i) {
        if (list.Get(args, i) != 0)
            mask |= 1u << i;
    }
    return mask;
}

void EnvironmentManager::SetCollisionFlags(const BaseArgs& args)
{
    const uint32_t mask = CollisionMask(args);
    const EnvironmentHandle environment = EnvironmentManagerFind(args, kArgFirst);
    if (environment == GLAPIEnvironment::kNoEnvironment)
        return;
    const int32_t material = gpAPIPhysic->ColMaterialFindIndexFromCRC(
        environment, args.ReadField<uint32_t>(kArgSecond, kEnvironmentManagerNoName));
    // This lookup reports a missing material with a negative index, hence the signed type and the
    // test before the cast.
    if (material < 0)
        return;
    const auto index = static_cast<unsigned int>(material);
    // All flags are cleared first, so the mask replaces the old flags instead of adding to them. A
    // mask of 0 therefore leaves the material with none.
    gpAPIPhysic->ColMaterialRemoveCollisionFlags(environment, index, kEnvironmentManagerAllFlags);
    gpAPIPhysic->ColMaterialAddCollisionFlags(environment, index, mask);
}

uint32_t EnvironmentManager::HandleAction(const ActionContext* context)
{
    // Only a call without an action goes to the base class; an unknown action id returns 0 below
    // without asking it.
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const BaseArgs& args = *context->mpAction;
    switch (args.muiTypeId) {
    case kActionShowPackage:
    case kActionHidePackage:
        gpAPIPackage->SetRenderCamMask(args.ReadField<uint32_t>(kArgFirst, 0),
                                       args.muiTypeId == kActionShowPackage ? kShownMask : kHiddenMask);
        return 1;
    case kActionSetEnvironmentMask: {
        const EnvironmentHandle environment = EnvironmentManagerFind(args, kArgFirst);
        if (environment != GLAPIEnvironment::kNoEnvironment)
            gpAPIEnvironment->SetRenderCamMask(environment, args.ReadField<uint32_t>(kArgSecond, 0));
        return 1;
    }
    // Two ids each for on and off end in the same call, with kActivateAll or 0 as the value.
    case kActionActivate:
    case kActionActivateToo:
    case kActionDeactivate:
    case kActionDeactivateToo: {
        const EnvironmentHandle environment = EnvironmentManagerFind(args, kArgFirst);
        const bool on = args.muiTypeId == kActionActivate || args.muiTypeId == kActionActivateToo;
        if (environment != GLAPIEnvironment::kNoEnvironment)
            gpAPIEnvironment->Activate(environment, on ? kActivateAll : 0);
        return 1;
    }
    case kActionEnableMaterial:
    case kActionDisableMaterial:
        EnvironmentManagerEnableMaterial(args, args.muiTypeId == kActionEnableMaterial);
        return 1;
    case kActionCollisionFlags:
        SetCollisionFlags(args);
        return 1;
    case kActionForcedUnload: {
        // The fields are the other way round here: the environment is the second and the switch
        // the first. Any switch value other than kForcedUnloadOn turns forced unloading off.
        const EnvironmentHandle environment = EnvironmentManagerFind(args, kArgSecond);
        if (environment != GLAPIEnvironment::kNoEnvironment)
            gpAPICity->EnableCityEnvForcedUnload(environment,
                                                 args.ReadField<uint32_t>(kArgFirst, 0) == kForcedUnloadOn);
        return 1;
    }
    default:
        return 0;
    }
}
