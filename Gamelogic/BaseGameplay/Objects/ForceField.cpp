/*
 * Switches a barrier on and off through a small state machine whose transitions are paced by
 * material animations. Actions and Reset both go through SwitchOn or SwitchOff, which record
 * whether the change is silent and request a transitional state. That state plays its animation
 * and waits for the end message in HandleMessage, or moves on at once when silent or without an
 * animation. The silent flags outlive the transition, because the final state reads them again to
 * choose its lists. A checkpoint stores the state and Reset restores from it.
 */
#include "Gamelogic/BaseGameplay/Objects/ForceField.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateForceField(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ForceField>(args, first, second);
}

ForceField::ForceField(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    using Self = ForceField;
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_DISABLED, nullptr, static_cast<TransitionFn>(&Self::EnterDisabled), nullptr, nullptr, nullptr,
               nullptr, none);
    SetStateFn(STATE_VISIBLE, nullptr, static_cast<TransitionFn>(&Self::EnterVisible),
               static_cast<TransitionFn>(&Self::ExitVisible), nullptr, nullptr, nullptr, none);
    // The transitional states and STATE_ENABLED share STATE_VISIBLE as parent, which ties the
    // collision cache entry to its enter and exit methods. The field therefore still has its entry
    // while it is fading out.
    SetStateFn(STATE_ENABLING, nullptr, static_cast<TransitionFn>(&Self::EnterEnabling), nullptr, nullptr, nullptr,
               nullptr, STATE_VISIBLE);
    SetStateFn(STATE_ENABLED, nullptr, static_cast<TransitionFn>(&Self::EnterEnabled), nullptr, nullptr, nullptr,
               nullptr, STATE_VISIBLE);
    SetStateFn(STATE_DISABLING, nullptr, static_cast<TransitionFn>(&Self::EnterDisabling), nullptr, nullptr, nullptr,
               nullptr, STATE_VISIBLE);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

void ForceField::Init()
{
    if (GLAPIGameObj::HasPhysic(kSelf, nullptr) && gpAPIPhysic != nullptr) {
        gpAPIPhysic->AddFlags(kSelf, nullptr, kPhysicFlagStatic);
        const unsigned int count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
        for (unsigned int prim = 0; prim < count; ++prim) {
            gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, prim, kPrimFlagCollide);
            gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, prim, kObjColFlags);
            gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, prim, kDisableColFlags);
        }
        gpAPIPhysic->SetMass(kSelf, nullptr, 0.0f);
    }
    // Has to precede PostInit, whose Reset may start a transition that reads the animation
    // handles.
    InitModelParams();
}

void ForceField::InitModelParams()
{
    muiMaterial = GLAPI3dObj::kNoIndex;
    // Set before the early return, so a field without a model block has no animations and passes
    // through its transitional states without waiting.
    mhEnablingAnim = mhEnabledAnim = mhDisablingAnim = kNoMaterialAnimHandle;
    mpModelParams = GameplayObjHelper::FindModelBlock(kModelBlockType);
    if (mpModelParams == nullptr || gpAPI3dObj == nullptr)
        return;
    const BaseArgs& block = *mpModelParams;
    const uint32_t noName = GameplayObjHelper::kNoName;
    // Looked up before the animations, since each animation search below is made within this
    // material.
    muiMaterial =
        gpAPI3dObj->FindMaterialIndexFromCRC(kSelf, nullptr, block.ReadField<uint32_t>(kModelMaterialOffset, noName));
    const auto find = [this, &block, noName](size_t offset) {
        return gpAPI3dObj->FindMaterialAnimHandleFromCRC(kSelf, nullptr, muiMaterial,
                                                         block.ReadField<uint32_t>(offset, noName));
    };
    mhEnablingAnim = find(kModelEnablingOffset);
    mhEnabledAnim = find(kModelEnabledOffset);
    mhDisablingAnim = find(kModelDisablingOffset);
}

void ForceField::PostInit()
{
    GameplayObjHelper::ApplyAutoDeactivationFix();
    Reset();
}

void ForceField::Reset()
{
    const uint8_t* saved = TriggerHelper::GetCommitted(kSaveSize);
    bool on = false;
    if (saved != nullptr) {
        // A field saved halfway through switching on comes back on; one saved while switching off
        // comes back off.
        const uint32_t state = TriggerHelper::ReadU32(saved);
        on = state == STATE_ENABLING || state == STATE_ENABLED;
    } else {
        const BaseArgs* args = GetArgs();
        // Without a saved state the record decides, and without a record the field is off.
        on = args != nullptr && args->ReadField<uint32_t>(kStartEnabledOffset, 0) != 0;
    }
    const uint32_t current = GetCurrentState(kExecutingSlot);
    if (on) {
        // A silent transition is already on its way to STATE_ENABLED and is left alone. One that
        // is playing its animation is requested again as silent, so the restored state does not
        // wait for the animation.
        if (current == STATE_ENABLED || (current == STATE_ENABLING && (mucFlags & kFlagEnablingSilently) != 0))
            return;
        SwitchOn(true);
    } else {
        if (current == STATE_DISABLED || (current == STATE_DISABLING && (mucFlags & kFlagDisablingSilently) != 0))
            return;
        SwitchOff(true);
    }
}

void ForceField::SwitchOn(bool silent)
{
    // Written before the state is requested, because EnterEnabling and later EnterEnabled read it.
    // Each direction has its own bit, so the other one keeps its value.
    mucFlags = silent ? mucFlags | kFlagEnablingSilently : mucFlags & ~kFlagEnablingSilently;
    SetNextState(STATE_ENABLING, kExecutingSlot);
    // EnterDisabled deactivates the object, so switching on has to wake it again.
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
}

void ForceField::SwitchOff(bool silent)
{
    mucFlags = silent ? mucFlags | kFlagDisablingSilently : mucFlags & ~kFlagDisablingSilently;
    SetNextState(STATE_DISABLING, kExecutingSlot);
}

uint32_t ForceField::HandleAction(const ActionContext* context)
{
    const uint32_t current = GetCurrentState(kExecutingSlot);
    switch (TriggerHelper::ActionId(context)) {
    case kActionSwitchOn:
        // A repeated request is accepted but does nothing, so the lists do not fire twice. A
        // request during the opposite transition does turn the field round.
        if (current != STATE_ENABLED && current != STATE_ENABLING)
            SwitchOn(false);
        return 1;
    case kActionSwitchOff:
        if (current != STATE_DISABLED && current != STATE_DISABLING)
            SwitchOff(false);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t ForceField::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgMaterialAnimEnd: {
        const auto* end = static_cast<const ANMaterialAnimEnd_MsgData*>(data);
        // End messages for another object or another material are left unhandled, as they must not
        // advance this field.
        if (end == nullptr || end->mhOwner != GLAPIGameObj::GetGameObj(kSelf, nullptr) ||
            end->muiMaterialIndex != muiMaterial)
            return 0;
        // The handle tells which transition has finished. The looping animation of STATE_ENABLED
        // is played without a report and needs no case here.
        if (end->mhAnim == mhEnablingAnim) {
            SetNextState(STATE_ENABLED, kExecutingSlot);
            return 1;
        }
        if (end->mhAnim == mhDisablingAnim) {
            SetNextState(STATE_DISABLED, kExecutingSlot);
            return 1;
        }
        return 0;
    }
    case TriggerHelper::kMsgCheckpointReached:
        // Stores the state being headed for rather than the current one, as a single u32 that
        // Reset reads back. When no memory is returned nothing is saved, but the message still
        // counts as handled.
        if (uint8_t* memory = TriggerHelper::GetMemory(kSaveSize))
            TriggerHelper::WriteU32(memory, GetNextState(kExecutingSlot));
        return 1;
    case GameplayObjHelper::kMsgPostRespawn:
        GameplayObjHelper::ApplyAutoDeactivationFix();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void ForceField::Fire(size_t offset) const
{
    TriggerHelper::Fire(GetArgs(), offset);
}

void ForceField::PlayMaterialAnim(MaterialAnimHandle anim, uint32_t mode, bool reportEnd)
{
    if (gpAPI3dObj == nullptr)
        return;
    // The target receives the end message. Transitions pass this object, since kMsgMaterialAnimEnd
    // is what moves them on.
    const GameObjHandle target = reportEnd ? GLAPIGameObj::GetGameObj(kSelf, nullptr) : kNoGameObjHandle;
    gpAPI3dObj->MaterialAnimPlay(kSelf, nullptr, muiMaterial, anim, mode, target, nullptr);
}

// Adds the object's collision to the cache shared through SphereMoveOnCol, with all faces. The
// flag keeps it to one entry if the state is entered again, and tells ExitVisible that there is
// one to remove.
void ForceField::EnterVisible(uint32_t)
{
    if ((mucFlags & kFlagInPrimCache) != 0 || !GLAPIGameObj::HasPhysic(kSelf, nullptr))
        return;
    constexpr unsigned int kAllFaces = 0xFFFFFFFFu;
    SphereMoveOnCol::smObjPrimCache.Register(GLAPIGameObj::GetGameObj(kSelf, nullptr), kPrimCacheKind, kAllFaces);
    mucFlags |= kFlagInPrimCache;
}

void ForceField::ExitVisible(uint32_t)
{
    if ((mucFlags & kFlagInPrimCache) == 0 || !GLAPIGameObj::HasPhysic(kSelf, nullptr))
        return;
    SphereMoveOnCol::smObjPrimCache.Unregister(GLAPIGameObj::GetGameObj(kSelf, nullptr));
    mucFlags &= ~kFlagInPrimCache;
}

void ForceField::EnterEnabling(uint32_t)
{
    const bool silent = (mucFlags & kFlagEnablingSilently) != 0;
    // With no animation to wait for, no end message would come, so the next state is requested
    // directly. The enabling list still fires unless the change is silent.
    if (silent || mhEnablingAnim == kNoMaterialAnimHandle)
        SetNextState(STATE_ENABLED, kExecutingSlot);
    else
        PlayMaterialAnim(mhEnablingAnim, kPlayOnceReported, true);
    if (!silent)
        Fire(kOnEnablingOffset);
}

void ForceField::EnterEnabled(uint32_t)
{
    if (mhEnabledAnim != kNoMaterialAnimHandle)
        PlayMaterialAnim(mhEnabledAnim, kPlayLoop, false);
    if ((mucFlags & kFlagEnablingSilently) == 0)
        Fire(kOnEnabledOffset);
    // Fires after a silent restore too, so actions that must match the state rather than the
    // moment of switching belong in this list.
    Fire(kOnEnabledAlwaysOffset);
}

void ForceField::EnterDisabling(uint32_t)
{
    const bool silent = (mucFlags & kFlagDisablingSilently) != 0;
    // Mirrors EnterEnabling: a silent or unanimated switch-off goes directly to STATE_DISABLED,
    // otherwise the end message leads there.
    if (silent || mhDisablingAnim == kNoMaterialAnimHandle)
        SetNextState(STATE_DISABLED, kExecutingSlot);
    else
        PlayMaterialAnim(mhDisablingAnim, kPlayOnceReported, true);
    if (!silent)
        Fire(kOnDisablingOffset);
}

void ForceField::EnterDisabled(uint32_t)
{
    // Waits until the fade-out is over, as SwitchOff itself leaves the object active for its
    // animation.
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
    if ((mucFlags & kFlagDisablingSilently) == 0)
        Fire(kOnDisabledOffset);
    Fire(kOnDisabledAlwaysOffset);
}
