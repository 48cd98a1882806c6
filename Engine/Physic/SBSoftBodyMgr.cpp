/*
 * Creates soft bodies by type, files them in a handle table shared by every manager, and tracks
 * this manager's own handles in a live list. Creation builds the body first, takes a slot and a
 * live entry together under the handle lock, then enters the body in the broad phase. Destruction
 * advances the slot's serial, so handles still held elsewhere stop resolving.
 */
#include "Engine/Physic/SBSoftBodyMgr.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSSoftBody.h"
#include "Engine/Physic/SBCloth.h"
#include "Engine/Physic/SBMesh.h"
#include "Engine/Physic/SBRope.h"

namespace {

// Slot 3 with serial 5 packs to 0x00030005. Serials run from 1 to 0xFFFF, so no issued handle
// equals kNoFreeSlot, not even one for slot 0.
constexpr unsigned kSlotShift = 16;
constexpr uint32_t kSerialMask = 0xFFFFu;
constexpr uint16_t kFirstSoftBodySerial = 1;
constexpr uint16_t kLastSoftBodySerial = 0xFFFF;

constexpr SBSoftBodyMgr::HandleTable InitialTable()
{
    SBSoftBodyMgr::HandleTable table{};
    for (auto& slot : table.slots)
        slot = {kFirstSoftBodySerial, nullptr};
    table.freeCount = SBSoftBodyMgr::kHandleCount;
    table.nextSearch = 0;
    return table;
}

} // namespace

// The initialiser is a constant expression, so the table is ready before any dynamic
// initialisation runs.
SBSoftBodyMgr::HandleTable SBSoftBodyMgr::sHandles = InitialTable();

SBSoftBodyMgr::SBSoftBodyMgr()
{
    GECallTrace::Record("SBSoftBodyMgr::SBSoftBodyMgr");
}

SBSoftBodyMgr::~SBSoftBodyMgr()
{
    GECallTrace::Record("SBSoftBodyMgr::~SBSoftBodyMgr");
    // The loop ends because each destroy shrinks the list, which depends on every live handle
    // still resolving.
    while (mLive.GetCount() != 0)
        DestroySpringSystem(mLive[mLive.GetCount() - 1]);
}

BUCriticalSection& SBSoftBodyMgr::HandleLock()
{
    return gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetWorldLock() : mCS;
}

PSSoftBody* SBSoftBodyMgr::GetSoftBody(SoftBodyHandle handle)
{
    const uint32_t slot = handle >> kSlotShift;
    // kNoSoftBodyHandle fails the range check, since its slot part is 0xFFFF. A free slot whose
    // serial matches still answers null through its body.
    if (slot >= kHandleCount || sHandles.slots[slot].serial != (handle & kSerialMask))
        return nullptr;
    return sHandles.slots[slot].body;
}

PSSoftBody* SBSoftBodyMgr::Build(SBSpringSystemTypes_e type, const void* params, uint32_t flags)
{
    // The record is cast by type alone, so the caller must pass the record that belongs to the
    // type.
    switch (type) {
    case SB_SPRINGSYSTEM_PLAIN:
        return new PSSoftBody(flags, SB_SPRINGSYSTEM_PLAIN);
    case SB_SPRINGSYSTEM_ROPE:
        return params != nullptr ? new SBRope(flags, *static_cast<const SBRopeParams*>(params)) : nullptr;
    case SB_SPRINGSYSTEM_CLOTH:
        return params != nullptr ? new SBCloth(flags, *static_cast<const SBClothParams*>(params)) : nullptr;
    case SB_SPRINGSYSTEM_MESH:
        return params != nullptr ? new SBMesh(flags, *static_cast<const SBMeshParams*>(params)) : nullptr;
    }
    return nullptr;
}

SoftBodyHandle SBSoftBodyMgr::TakeSlot(PSSoftBody* body)
{
    // This check also guarantees that the search below ends, since a free slot must exist.
    if (sHandles.freeCount == 0)
        return kNoFreeSlot;
    unsigned slot = sHandles.nextSearch;
    while (sHandles.slots[slot].body != nullptr)
        slot = (slot + 1) % kHandleCount;
    sHandles.slots[slot].body = body;
    // The mask wraps slot 127 to 0 and needs kHandleCount to stay a power of two.
    sHandles.nextSearch = (slot + 1) & (kHandleCount - 1);
    --sHandles.freeCount;
    return sHandles.slots[slot].serial | (slot << kSlotShift);
}

SoftBodyHandle SBSoftBodyMgr::CreateSpringSystem(SBSpringSystemTypes_e type, const void* params, uint32_t flags)
{
    PSSoftBody* body = Build(type, params, flags);
    if (body == nullptr)
        return kNoSoftBodyHandle;
    SoftBodyHandle handle;
    {
        BUScopedLock lock(HandleLock());
        handle = TakeSlot(body);
        if (handle != kNoFreeSlot && !PSArrayAppend(mLive, handle)) {
            // The append failed, so the slot is given back. Its serial stays as it was because the
            // handle was not handed out.
            const uint32_t slot = handle >> kSlotShift;
            sHandles.slots[slot].body = nullptr;
            ++sHandles.freeCount;
            handle = kNoSoftBodyHandle;
        }
    }
    // A soft body nobody can reach by handle would never be stepped or destroyed.
    if (handle == kNoFreeSlot || handle == kNoSoftBodyHandle) {
        delete body;
        return handle;
    }
    // The box is refreshed first because GetAabb below supplies the bounds that the broad phase
    // registers.
    body->UpdateAabbAndEnvCache();
    PSBroadPhaseMgr* broadPhase = gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetBroadPhase() : nullptr;
    if (broadPhase != nullptr && !body->IsDetached()) {
        BUVector3 min;
        BUVector3 max;
        body->GetAabb(min, max);
        body->SetBroadPhaseHandle(broadPhase->CreateHandle(min, max, body));
    }
    return handle;
}

void SBSoftBodyMgr::DestroySpringSystem(SoftBodyHandle handle)
{
    PSSoftBody* body = GetSoftBody(handle);
    if (body == nullptr)
        return;
    delete body;
    BUScopedLock lock(HandleLock());
    Slot& slot = sHandles.slots[handle >> kSlotShift];
    // The serial after 0xFFFF is 1, which skips the 0 that must not resolve.
    slot.serial = slot.serial == kLastSoftBodySerial ? kFirstSoftBodySerial : static_cast<uint16_t>(slot.serial + 1);
    slot.body = nullptr;
    sHandles.nextSearch = handle >> kSlotShift;
    ++sHandles.freeCount;
    for (unsigned i = 0; i < mLive.GetCount(); ++i) {
        if (mLive[i] == handle) {
            // The last handle fills the gap, so the live list does not keep creation order.
            mLive[i] = mLive[mLive.GetCount() - 1];
            mLive.SetCount(mLive.GetCount() - 1);
            break;
        }
    }
}

void SBSoftBodyMgr::RemoveAllSpringSystemsOfGO(GOGameObj* object)
{
    for (unsigned i = 0; i < mLive.GetCount();) {
        PSSoftBody* body = GetSoftBody(mLive[i]);
        if (body != nullptr && body->GetOwner() == object) {
            DestroySpringSystem(mLive[i]);
            // The index stays put because the destroy moved the last handle into this place, and
            // that one still needs checking.
            continue;
        }
        if (body != nullptr) {
            for (unsigned a = 0; a < body->GetAnchorCount(); ++a) {
                if (body->Anchor(a).object == object) {
                    body->RemoveAnchorPoint(a);
                    break;
                }
            }
        }
        ++i;
    }
}
