/*
 * Turns collision materials into damaging ones and back through three states. A switch-on leads
 * through the anticipation state to the enabled one, whose entry registers the surfaces; entering
 * the disabled state or destroying the object unregisters them. Both directions walk the record's
 * entries through ForEachSurface and look the materials up anew, so no handle or index is kept
 * between them. mbRegistered ties it together: it stops a second registration or removal, and it
 * is the value saved at a checkpoint.
 */
#include "Gamelogic/BaseGameplay/Objects/DamageSurface.h"

#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceDamage.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kSavedSize = TriggerHelper::kStateRecordSize;

// One surface entry's environment and material, when both are found.
struct Surface {
    EnvironmentHandle environment = GLAPIEnvironment::kNoEnvironment;
    unsigned int material = 0;
};

// The environment is resolved first because the material index is searched for within it. The
// output is written only once both are found, so a false return leaves it untouched.
bool FindSurface(const BaseArgs& entry, Surface& out)
{
    if (gpAPIEnvironment == nullptr || gpAPIPhysic == nullptr)
        return false;
    const uint32_t environmentName =
        entry.ReadField<uint32_t>(DamageSurface::kEnvironmentOffset, TriggerHelper::kNoName);
    const EnvironmentHandle environment = gpAPIEnvironment->FindEnvironmentFromCRC(environmentName);
    if (environment == GLAPIEnvironment::kNoEnvironment)
        return false;
    const uint32_t materialName = entry.ReadField<uint32_t>(DamageSurface::kMaterialOffset, TriggerHelper::kNoName);
    const int32_t material = gpAPIPhysic->ColMaterialFindIndexFromCRC(environment, materialName);
    // The sign has to be tested before the cast: -1 as an unsigned index would become 4294967295
    // and look like a found material.
    if (material < 0)
        return false;
    out.environment = environment;
    out.material = static_cast<unsigned int>(material);
    return true;
}

// Calls visit(entry, surface) for each entry whose environment and material
// are found.
template <typename Visit> void ForEachSurface(const BaseArgs* args, Visit visit)
{
    const unsigned count = TriggerHelper::SubRecordCount(args, DamageSurface::kSurfacesOffset);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = TriggerHelper::SubRecord(args, DamageSurface::kSurfacesOffset, i);
        Surface surface;
        // A true result also means both interfaces exist, which is why the visitors use
        // gpAPIPhysic without a check of their own.
        if (entry != nullptr && FindSurface(*entry, surface))
            visit(*entry, surface);
    }
}

// The first block of the parameter-block resource the entry names.
const ParamDescBlocks::DamageSurfaceDamageArgs* DamageBlock(const BaseArgs& entry)
{
    const uint32_t name = entry.ReadField<uint32_t>(DamageSurface::kDamageOffset, TriggerHelper::kNoName);
    if (name == TriggerHelper::kNoName || gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    // The result points into the resource's own data. Null covers a missing name, resource or
    // block alike, and the caller treats them the same.
    return block != nullptr ? static_cast<const ParamDescBlocks::DamageSurfaceDamageArgs*>(block->GetData()) : nullptr;
}

} // namespace

BaseObject* GLInstanciateDamageSurface(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DamageSurface>(args, first, second);
}

DamageSurface::DamageSurface(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Only anticipation has a step function, since it alone waits on time; the other two states do
    // their work on entry.
    SetStateFn(STATE_ENABLED, nullptr, static_cast<TransitionFn>(&DamageSurface::EnterEnabled), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ANTICIPATION, static_cast<StepFn>(&DamageSurface::UpdateAnticipation),
               static_cast<TransitionFn>(&DamageSurface::EnterAnticipation),
               static_cast<TransitionFn>(&DamageSurface::ExitAnticipation), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DISABLED, nullptr, static_cast<TransitionFn>(&DamageSurface::EnterDisabled), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

DamageSurface::~DamageSurface()
{
    // The damaging flag sits on the environment's material and not on this object, so it has to be
    // taken off here if the object is destroyed while on.
    UnregisterAllSurfaces();
}

void DamageSurface::Init()
{
    BaseLogic::Init();
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, TriggerHelper::kGroupCheckpoint);
}

// On at start when the record asks for it or a checkpoint saved it on.
void DamageSurface::PostInit()
{
    // Null when there is no saved record, which counts as not saved on; any non-zero word counts
    // as on.
    const uint8_t* saved = TriggerHelper::GetCommitted(kSavedSize);
    const BaseArgs* args = GetArgs();
    const bool startOn = args != nullptr && args->ReadField<uint32_t>(kStartEnabledOffset, 0) != 0;
    if (startOn || (saved != nullptr && TriggerHelper::ReadU32(saved) != 0))
        SwitchOn();
    else
        SetNextState(STATE_DISABLED, kExecutingSlot);
}

void DamageSurface::SwitchOn()
{
    // Reverses the deactivation done by EnterDisabled, before the anticipation timer is needed.
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kActivate);
    SetNextState(STATE_ANTICIPATION, kExecutingSlot);
}

uint32_t DamageSurface::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionSwitchOn: {
        // Testing the next state makes a repeated switch-on leave a running anticipation alone
        // instead of restarting its timer. The action still counts as handled.
        const uint32_t next = GetNextState(kExecutingSlot);
        if (next != STATE_ENABLED && next != STATE_ANTICIPATION)
            SwitchOn();
        return 1;
    }
    case kActionSwitchOff:
        if (GetNextState(kExecutingSlot) != STATE_DISABLED)
            SetNextState(STATE_DISABLED, kExecutingSlot);
        return 1;
    default:
        return 0;
    }
}

uint32_t DamageSurface::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgArgsReplaced:
        // Unregistering clears mbRegistered; without that, RegisterAllSurfaces would return at
        // once and the new entries would be ignored. If the surfaces were on, the disabled list
        // fires and then the enabled one.
        UnregisterAllSurfaces();
        RegisterAllSurfaces();
        return 1;
    case DamageSurfaceManager::kMsgObjectDamaged: {
        if (data == nullptr)
            return 1;
        // The message data begins with the victim's handle, and comparing it with the hero's picks
        // which of the two lists fires.
        const GameObjHandle victim = *static_cast<const GameObjHandle*>(data);
        const bool hero = victim == PlayerData::smPlayerInfo.mhHero;
        TriggerHelper::Fire(GetArgs(), hero ? kOnHeroDamagedOffset : kOnOtherDamagedOffset);
        return 1;
    }
    case TriggerHelper::kMsgCheckpointReached:
        Save();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void DamageSurface::Save() const
{
    uint8_t* memory = TriggerHelper::GetMemory(kSavedSize);
    // Saves the registration and not the state, so a checkpoint reached during the first
    // anticipation stores 0.
    if (memory != nullptr)
        TriggerHelper::WriteU32(memory, mbRegistered ? kSavedOn : 0);
}

void DamageSurface::EnterEnabled(uint32_t)
{
    RegisterAllSurfaces();
}

void DamageSurface::EnterAnticipation(uint32_t)
{
    const BaseArgs* args = GetArgs();
    const float time = args != nullptr ? args->ReadField<float>(kAnticipationTimeOffset, 0.0f) : 0.0f;
    // Written as a negation so that a NaN time also skips the wait, like a zero, negative or
    // absent one. The start list does not fire on this path.
    if (!(time > 0.0f)) {
        SetNextState(STATE_ENABLED, kExecutingSlot);
        return;
    }
    TriggerHelper::Fire(args, kOnAnticipationStartOffset);
    mfAnticipationTimer = time;
}

void DamageSurface::UpdateAnticipation(float dt)
{
    // With a time of 0.5 and steps of 0.2 the timer goes 0.3, 0.1, -0.1, so the third step
    // requests the enabled state.
    mfAnticipationTimer -= dt;
    if (mfAnticipationTimer <= 0.0f)
        SetNextState(STATE_ENABLED, kExecutingSlot);
}

void DamageSurface::ExitAnticipation(uint32_t)
{
    TriggerHelper::Fire(GetArgs(), kOnAnticipationEndOffset);
}

void DamageSurface::EnterDisabled(uint32_t)
{
    // Does nothing when the object starts out disabled or is switched off before its first
    // registration, so the disabled list stays silent then.
    UnregisterAllSurfaces();
    GLAPIGameObj::Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
}

// An entry whose environment or material is missing is skipped; one without
// a damage block keeps its material marked but damages nothing.
void DamageSurface::RegisterAllSurfaces()
{
    if (mbRegistered)
        return;
    const BaseArgs* args = GetArgs();
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    ForEachSurface(args, [self](const BaseArgs& entry, const Surface& surface) {
        gpAPIPhysic->ColMaterialAddCollisionFlags(surface.environment, surface.material, kCollisionFlagDamaging);
        gpAPIPhysic->ColMaterialRemoveCollisionFlags(surface.environment, surface.material, kCollisionFlagCleared);
        const ParamDescBlocks::DamageSurfaceDamageArgs* block = DamageBlock(entry);
        if (block == nullptr)
            return;
        // A local that lives only until this visit ends.
        const DamageSurfaceDamage damage(block);
        DamageSurfaceManager::RegisterSurface(self, surface.environment, surface.material, &damage);
    });
    TriggerHelper::Fire(args, kOnEnabledOffset);
    // Set even when no entry could be resolved: it records that the object is on, not that a
    // material was found.
    mbRegistered = true;
}

// The cleared flag is not given back.
void DamageSurface::UnregisterAllSurfaces()
{
    if (!mbRegistered)
        return;
    const BaseArgs* args = GetArgs();
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    ForEachSurface(args, [self](const BaseArgs&, const Surface& surface) {
        gpAPIPhysic->ColMaterialRemoveCollisionFlags(surface.environment, surface.material, kCollisionFlagDamaging);
        DamageSurfaceManager::UnregisterAllSurfaces(self);
    });
    TriggerHelper::Fire(args, kOnDisabledOffset);
    mbRegistered = false;
}
