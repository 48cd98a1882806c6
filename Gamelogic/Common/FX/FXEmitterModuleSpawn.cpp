/*
 * Keeps one object copy in step with each slot of an emission's particle ring. InitWithParamBlock
 * flags the emissions for user updates and makes the carried copy. Each update message is posted
 * back to the emitter itself, checked again on arrival and passed to
 * UpdateEmissionsSpawnedObjects, which builds the copies on first use and hands over to
 * UpdateObjectsPositions. The lists are indexed by emission, then by particle slot. The module
 * owns these copies and the carried one, and kills them on re-initialisation and destruction.
 */
#include "Gamelogic/Common/FX/FXEmitterModuleSpawn.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

FXEmitterModuleSpawn::FXEmitterModuleSpawn() : FXEmitterModule(STATE_COUNT) {}

FXEmitterModuleSpawn::~FXEmitterModuleSpawn()
{
    ReleaseObjects();
}

// The carried copy and every particle's copy go with the lists.
void FXEmitterModuleSpawn::ReleaseObjects()
{
    if (mhCarried != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhCarried, nullptr);
    mhCarried = kNoGameObjHandle;
    for (EmissionSpawnedObjects& list : maSpawned) {
        for (uint32_t j = 0; list.mphObjects != nullptr && j < list.muiCount; ++j)
            GLAPIGameObj::Kill(list.mphObjects[j], nullptr);
        AllocUtil::MemFree(list.mphObjects, kListTag);
        // Back to a null list with count zero, so the next update of this emission builds a fresh
        // one.
        list = EmissionSpawnedObjects{};
    }
}

void FXEmitterModuleSpawn::InitWithParamBlock(BaseObject* owner, const BaseArgs& args)
{
    mpArgs = &args;
    if (gpAPIEmitter != nullptr) {
        const uint32_t count = gpAPIEmitter->GetEmissionCount(kSelf, nullptr);
        for (uint32_t i = 0; i < count; ++i) {
            EmissionParams params;
            gpAPIEmitter->GetEmissionParams(kSelf, nullptr, i, params);
            // The record is read, extended by one bit and written back whole, so the emission's
            // other settings survive.
            params.flags |= kEmissionFlagUserUpdate;
            gpAPIEmitter->SetEmissionParams(kSelf, nullptr, i, params);
        }
    }
    // Old copies go before new ones are made: MakeCarried overwrites mhCarried, and a handle still
    // held there would be lost with its object alive. MakeCarried also reads mpArgs unchecked, so
    // that is assigned first.
    ReleaseObjects();
    MakeCarried();
    RegisterEmitterModuleOwner(owner);
}

void FXEmitterModuleSpawn::MakeCarried()
{
    const uint32_t name = mpArgs->ReadField<uint32_t>(kArgCarried, kNone);
    if (name == kNone)
        return;
    mhCarried = GLAPIGameObj::Copy(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name), nullptr, nullptr, 0);
    if (mhCarried == kNoGameObjHandle)
        return;
    // The copy takes over the emitter's present active state, whatever the source object's was.
    GLAPIGameObj::Activate(mhCarried, nullptr, GLAPIGameObj::IsActive(kSelf, nullptr) ? 1 : 0);
    if (mpArgs->ReadField<uint32_t>(kArgCarriedAsChild, 0) != 0) {
        GLAPIGameObj::AddChild(kSelf, nullptr, mhCarried, nullptr);
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(mhCarried, nullptr, nullptr, nullptr, &origin);
        return;
    }
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    // Without the child link the copy takes the emitter's place once; nothing in this class moves
    // it afterwards.
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, &at, &position);
    GLAPIGameObj::SetPos(mhCarried, nullptr, &up, &at, &position);
}

void FXEmitterModuleSpawn::Start()
{
    if (gpAPILogic != nullptr && mhCarried != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhCarried, nullptr, kMsgObjectOn, nullptr);
}

void FXEmitterModuleSpawn::Stop()
{
    // The carried object may have been killed elsewhere since it was made, so that is tested
    // before messaging it.
    if (gpAPILogic != nullptr && mhCarried != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mhCarried, nullptr))
        gpAPILogic->SendMessage(mhCarried, nullptr, kMsgObjectOff, nullptr);
}

uint32_t FXEmitterModuleSpawn::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == EMITTER_MSG_POST_UPDATE) {
        // The size covers the message struct alone. The particles it points to are not copied,
        // which is why the arriving message is validated again.
        if (data != nullptr && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgSpawnUpdate, data, sizeof(EmitterUserUpdate_MsgData),
                                    ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    if (id == kMsgSpawnUpdate) {
        auto* update = static_cast<EmitterUserUpdate_MsgData*>(data);
        if (update != nullptr && UpdateStillValid(*update))
            UpdateEmissionsSpawnedObjects(update);
        return 1;
    }
    return FXEmitterModule::HandleMessageWhenActive(id, data);
}

// The posted copy points into the emission's ring: the ring is gone once
// the emitter is switched off, and replaced when its capacity changes.
bool FXEmitterModuleSpawn::UpdateStillValid(const EmitterUserUpdate_MsgData& update) const
{
    if (update.index >= kListCount || !GLAPIGameObj::IsActive(kSelf, nullptr) || gpAPIEmitter == nullptr)
        return false;
    EmissionParams params;
    if (!gpAPIEmitter->GetEmissionParams(kSelf, nullptr, update.index, params))
        return false;
    // Posted with capacity 32 while the emission now holds 64: the pointer belongs to the former
    // ring, so the update is dropped.
    return params.capacity == update.capacity;
}

void FXEmitterModuleSpawn::UpdateEmissionsSpawnedObjects(EmitterUserUpdate_MsgData* update)
{
    if (mpArgs == nullptr || update->index >= kListCount)
        return;
    if (update->index >= GLArgArray<uint32_t>::At(*mpArgs, kArgTemplates).GetCount(*mpArgs))
        return;
    const uint32_t name = GLArgArray<uint32_t>::At(*mpArgs, kArgTemplates).Get(*mpArgs, update->index, kNone);
    if (name == kNone)
        return;
    EmissionSpawnedObjects& list = maSpawned[update->index];
    // Copies are made at the first update, when the capacity is known: a ring of 32 gives 32
    // copies. Later updates reuse the list at that size, even if the capacity differs.
    if (list.mphObjects == nullptr && update->capacity != 0) {
        list.mphObjects = static_cast<GameObjHandle*>(
            AllocUtil::MemAlloc(update->capacity * sizeof(GameObjHandle), kListTag, MEMALLOCTYPE_OBJECT));
        BU_ASSERT(list.mphObjects != nullptr, "no memory for the spawned objects");
        list.muiCount = update->capacity;
        const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
        for (uint32_t j = 0; j < list.muiCount; ++j)
            list.mphObjects[j] = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    }
    UpdateObjectsPositions(update);
}

void FXEmitterModuleSpawn::UpdateObjectsPositions(EmitterUserUpdate_MsgData* update)
{
    if (update->index >= kListCount || update->particles == nullptr)
        return;
    const EmissionSpawnedObjects& list = maSpawned[update->index];
    if (list.mphObjects == nullptr)
        return;
    EmissionParams params;
    if (gpAPIEmitter != nullptr)
        gpAPIEmitter->GetEmissionParams(kSelf, nullptr, update->index, params);
    const bool local = (params.flags & kEmissionFlagLocal) != 0;
    const bool orient = mpArgs != nullptr && mpArgs->ReadField<uint32_t>(kArgOrient, 0) != 0;
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 origin(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &origin);
    // A list made for a smaller ring never indexes past its end.
    const uint32_t count = std::min(list.muiCount, update->capacity);
    for (uint32_t j = 0; j < count; ++j) {
        const GameObjHandle object = list.mphObjects[j];
        if (object == kNoGameObjHandle)
            continue;
        const APIParticleData& particle = update->particles[j];
        // An age of exactly zero counts as not alive, like a free slot.
        const bool alive = particle.age != 0.0f && particle.age != APIParticleData::kFree;
        // Only a change of state switches the object and sends a message, so a living particle
        // does not repeat the "on" message at each update. The activation comes before the message
        // in both directions.
        if (alive != GLAPIGameObj::IsActive(object, nullptr)) {
            GLAPIGameObj::Activate(object, nullptr, alive ? 1 : 0);
            if (gpAPILogic != nullptr)
                gpAPILogic->SendMessage(object, nullptr, alive ? kMsgObjectOn : kMsgObjectOff, nullptr);
        }
        if (!alive)
            continue;
        const BUVector3& p = particle.position;
        // Local particles go through the emitter's axes: with origin (10, 0, 0) and right (0, 0,
        // 1), p = (2, 0, 0) lands at (10, 0, 2). Other positions are used as they are.
        const BUVector3 position = local ? origin + right * p.x + up * p.y + at * p.z : p;
        if (!orient) {
            GLAPIGameObj::SetPos(object, nullptr, nullptr, nullptr, &position);
            continue;
        }
        // Half axis A serves as up and B ^ A as the at axis; neither is normalised here.
        const BUVector3 objectUp = particle.halfAxisA;
        const BUVector3 objectAt = particle.halfAxisB ^ particle.halfAxisA;
        GLAPIGameObj::SetPos(object, nullptr, &objectUp, &objectAt, &position);
    }
}
