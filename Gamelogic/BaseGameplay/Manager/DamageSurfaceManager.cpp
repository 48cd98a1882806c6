/*
 * Turns contacts between objects and registered surfaces into damage over time that the DoT
 * manager runs. Registrations reach the manager as messages through smhMgrHandle, while
 * ApplySurfaceDamage works on the shared static tables directly. The first contact claims a slot
 * and starts the damage, later ones only refill the slot's leave time, and Update counts that down
 * and sends the removal. Slots name their surface by index, so a surface row may be freed only
 * after the slots pointing at it. Init must run first, as it empties the tables and publishes the
 * handle.
 */
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"

#include <limits>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// A damaging surface's damage over time lasts until its contacts stop.
constexpr float kfUntilRemoved = std::numeric_limits<float>::max();
constexpr uint8_t kPlayEffect = 1;

bool OnMainThread()
{
    // A null query function counts as being on the main thread, so the message is then sent
    // directly.
    return gpAPILogic->IsRunningOnMainThread == nullptr || gpAPILogic->IsRunningOnMainThread();
}

// Sent on the main thread, posted from any other.
void SendToDoTManager(uint32_t id, void* data, uint32_t size)
{
    if (OnMainThread())
        gpAPILogic->SendMessage(DoTManager::smhMyHandle, nullptr, id, data);
    else
        gpAPILogic->PostMessage(DoTManager::smhMyHandle, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

BaseObject* GLInstanciateDamageSurfaceManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DamageSurfaceManager>(args, first, second);
}

DamageSurfaceManager::DamageSurfaceManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_RUN, static_cast<StepFn>(&DamageSurfaceManager::Update), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

// The tables go with the level that filled them; a successor already set up
// keeps its own.
DamageSurfaceManager::~DamageSurfaceManager()
{
    // mhSelf is still unset if Init never ran, and such a manager must leave the shared tables
    // alone.
    if (mhSelf == kNoGameObjHandle || smhMgrHandle != mhSelf)
        return;
    ClearTables();
    smhMgrHandle = kNoGameObjHandle;
}

// The tables are static: rows another level's manager left under owners of
// that level are dropped.
void DamageSurfaceManager::Init()
{
    ClearTables();
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMgrHandle = mhSelf;
    SetNextState(STATE_RUN, 0);
}

void DamageSurfaceManager::ClearTables()
{
    // Rows are only reset here; unlike RemoveDamage, this sends the DoT manager nothing.
    for (DamageSurfaceData& surface : smpSurfaces)
        surface = DamageSurfaceData();
    for (DamagedObjectData& damaged : smpDamagedObjects)
        damaged = DamagedObjectData();
}

void DamageSurfaceManager::RegisterSurface(GameObjHandle owner, EnvironmentHandle environment, unsigned int surfaceId,
                                           const DamageSurfaceDamage* damage)
{
    if (damage == nullptr)
        return;
    // The settings go into the message by value, so it holds no pointer to the caller's block.
    Registration_MsgData registration{owner, surfaceId, environment, *damage};
    ManagerMessaging::SendOrPost(smhMgrHandle, kMsgRegister, &registration, sizeof(registration), false);
}

void DamageSurfaceManager::UnregisterAllSurfaces(GameObjHandle owner)
{
    ManagerMessaging::SendOrPost(smhMgrHandle, kMsgUnregisterAll, &owner, sizeof(owner), false);
}

void DamageSurfaceManager::Register(const Registration_MsgData& registration)
{
    // A surface keeps its first owner: any slot already holding it ends the search.
    DamageSurfaceData* free = nullptr;
    for (DamageSurfaceData& surface : smpSurfaces) {
        if (surface.mhOwner == kNoGameObjHandle) {
            // The free slot is only remembered, because a match may follow a gap: with slot 0 free
            // and the surface in slot 1, filling slot 0 at once would store the surface twice.
            if (free == nullptr)
                free = &surface;
            continue;
        }
        if (surface.muiSurfaceId == registration.muiSurfaceId && surface.mhEnvironment == registration.mhEnvironment)
            return;
    }
    // With all five slots taken the registration is dropped, and HandleMessage still answers 1.
    if (free == nullptr)
        return;
    free->mhOwner = registration.mhOwner;
    free->muiSurfaceId = registration.muiSurfaceId;
    free->mhEnvironment = registration.mhEnvironment;
    free->mDamage = registration.mDamage;
}

void DamageSurfaceManager::ApplySurfaceDamage(GameObjHandle object, EnvironmentHandle environment,
                                              unsigned int surfaceId, BXVector3& contactPoint)
{
    DamagedObjectData* free = nullptr;
    for (DamagedObjectData& damaged : smpDamagedObjects) {
        if (damaged.mhObject == kNoGameObjHandle) {
            if (free == nullptr)
                free = &damaged;
            continue;
        }
        BU_ASSERT(damaged.muiSurfaceIndex < kMaxSurfaces, "damaged object names no surface slot");
        const DamageSurfaceData& surface = smpSurfaces[damaged.muiSurfaceIndex];
        // The key is object plus surface, so an object touching two surfaces takes two of the five
        // slots.
        if (damaged.mhObject == object && surface.mhEnvironment == environment && surface.muiSurfaceId == surfaceId) {
            // A repeated contact restarts the countdown instead of adding a second damage entry.
            damaged.mfLeaveTime = surface.mDamage.mfLeaveDelay;
            return;
        }
    }
    // When the table is full this contact has no effect; a later one tries again.
    if (free == nullptr)
        return;
    uint32_t index = 0;
    // The owner test keeps free rows out: they hold environment 0 and id 0, which a contact with
    // those values would otherwise match.
    while (index < kMaxSurfaces &&
           !(smpSurfaces[index].mhOwner != kNoGameObjHandle && smpSurfaces[index].mhEnvironment == environment &&
             smpSurfaces[index].muiSurfaceId == surfaceId))
        ++index;
    if (index == kMaxSurfaces)
        return;
    const DamageSurfaceData& surface = smpSurfaces[index];

    // Update switches the manager off once no slot is in use, so it must be switched on again or
    // the leave time would not count down.
    GLAPIGameObj::Activate(smhMgrHandle, nullptr, GLAPIGameObj::kActivateOn);
    free->mhObject = object;
    free->muiSurfaceIndex = index;

    DoTDataIn dot;
    surface.mDamage.mDamage.CopyTo(dot.mHit);
    // Only the low 8 bits are kept, so the default code 0xFFFFFFFF goes out as 0xFF.
    dot.mHit.code = surface.mDamage.muiCode & kHitCodeMask;
    dot.mHit.flags = kHitFlags;
    dot.mHit.attacker = smhMgrHandle;
    dot.mHit.source = smhMgrHandle;
    dot.mHit.origin = contactPoint;
    dot.mfInterval = surface.mDamage.mfTickInterval;
    dot.mfRemaining = kfUntilRemoved;
    dot.mhTarget = object;
    // The hit names the manager as attacker, but the entry's source is the surface's owner,
    // because RemoveDamage asks for removal by target and owner.
    dot.mhSource = surface.mhOwner;
    // A surface with a shorter interval still keeps its slot and still tells its owner below.
    if (dot.mfInterval > kfMinTickInterval)
        SendToDoTManager(DoTManager::kMsgAdd, &dot, sizeof(dot));

    if (surface.mhOwner != kNoGameObjHandle && !gpAPIGameObj->IsKilled(surface.mhOwner, nullptr)) {
        GameObjHandle damagedObject = object;
        gpAPILogic->SendMessage(surface.mhOwner, nullptr, kMsgObjectDamaged, &damagedObject);
    }
    free->mfLeaveTime = surface.mDamage.mfLeaveDelay;
}

void DamageSurfaceManager::RemoveDamage(DamagedObjectData& damaged)
{
    BU_ASSERT(damaged.muiSurfaceIndex < kMaxSurfaces, "damaged object names no surface slot");
    // The owner is read from the surface row, so this must run before that row is reset.
    DoTManager::RemoveTarget_MsgData removal{damaged.mhObject, smpSurfaces[damaged.muiSurfaceIndex].mhOwner};
    SendToDoTManager(DoTManager::kMsgRemoveTargetSource, &removal, sizeof(removal));
    damaged = DamagedObjectData();
}

void DamageSurfaceManager::Update(float dt)
{
    bool anyInUse = false;
    for (DamagedObjectData& damaged : smpDamagedObjects) {
        if (damaged.mhObject == kNoGameObjHandle)
            continue;
        // Also set for a slot released in this pass, so the manager switches off one update after
        // the last release.
        anyInUse = true;
        // The time is tested before it is reduced. With a delay of 0.05 and steps of 0.03 it goes
        // to 0.02, then to -0.01, and the third update removes the entry.
        if (gpAPIGameObj->IsKilled(damaged.mhObject, nullptr) || !gpAPIGameObj->IsActive(damaged.mhObject, nullptr) ||
            damaged.mfLeaveTime <= 0.0f) {
            RemoveDamage(damaged);
            continue;
        }
        damaged.mfLeaveTime -= dt;
    }
    if (!anyInUse)
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOffUnregister);
}

void DamageSurfaceManager::UnregisterOwner(GameObjHandle owner)
{
    for (uint32_t index = 0; index < kMaxSurfaces; ++index) {
        DamageSurfaceData& surface = smpSurfaces[index];
        // Passing the manager's own handle skips the owner comparison and so clears every
        // registered surface.
        if (surface.mhOwner == kNoGameObjHandle || (owner != smhMgrHandle && surface.mhOwner != owner))
            continue;
        // Damage is ended first, while the row still names its owner; a slot left behind would
        // point at a free or reused row.
        for (DamagedObjectData& damaged : smpDamagedObjects)
            if (damaged.mhObject != kNoGameObjHandle && damaged.muiSurfaceIndex == index)
                RemoveDamage(damaged);
        surface = DamageSurfaceData();
    }
}

void DamageSurfaceManager::StartEffect(const StartEffect_MsgData& effect)
{
    if (effect.muiPlay != kPlayEffect)
        return;
    // Parented to the object at the position, posted to this manager.
    const GameObjHandle source = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_EMITTER, effect.muiEffectId);
    AnimEventFXUtil::StartFxEventParentAtBoneThreadSafe(effect.mhObject, nullptr, source, AnimEventFXUtil::kNoBone,
                                                        nullptr, nullptr, nullptr, &effect.mPosition, false, false);
}

uint32_t DamageSurfaceManager::HandleMessage(uint32_t id, void* data)
{
    // The cases below dereference the payload, so a message without one goes to the base class.
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgRegister:
        Register(*static_cast<const Registration_MsgData*>(data));
        return 1;
    case kMsgUnregisterAll:
        UnregisterOwner(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgStartEffect:
        StartEffect(*static_cast<const StartEffect_MsgData*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
