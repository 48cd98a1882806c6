// Makes and destroys soft bodies and hands out their handles: slot << 16 |
// serial in a table of 128 slots, the serial advanced when a slot is freed
// so a stale handle stops resolving (0 never resolves). The handle table
// and the live list change inside the physics world's lock.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Physic/SBSpringSystemTypes.h"
#include "Engine/Physic/SoftBodyHandle.h"

class GOGameObj;
class PSSoftBody;

class SBSoftBodyMgr {
public:
    static constexpr unsigned kHandleCount = 128;
    static constexpr unsigned kLiveCapacity = 16;
    static constexpr unsigned kLiveGrowth = 8;
    // What CreateSpringSystem answers with every slot taken.
    static constexpr SoftBodyHandle kNoFreeSlot = 0;

    // One slot of the handle table: the serial a handle must carry, and
    // the soft body (null when free).
    struct Slot {
        uint16_t serial;
        PSSoftBody* body;
    };
    struct HandleTable {
        Slot slots[kHandleCount];
        unsigned freeCount;
        unsigned nextSearch;
    };

    SBSoftBodyMgr();
    // Destroys the soft bodies it still has.
    ~SBSoftBodyMgr();
    SBSoftBodyMgr(const SBSoftBodyMgr&) = delete;
    SBSoftBodyMgr& operator=(const SBSoftBodyMgr&) = delete;

    // Builds a soft body of the type from its parameter record (none for
    // plain) and registers it. kNoSoftBodyHandle for an unknown type, a
    // missing record or no memory; kNoFreeSlot when every slot is taken
    // (the soft body is not kept).
    SoftBodyHandle CreateSpringSystem(SBSpringSystemTypes_e type, const void* params, uint32_t flags);
    // Nothing for a handle that does not resolve.
    void DestroySpringSystem(SoftBodyHandle handle);
    // Destroys the object's soft bodies; the others lose their first anchor
    // on the object.
    void RemoveAllSpringSystemsOfGO(GOGameObj* object);
    // The soft body of a live handle, or null.
    static PSSoftBody* GetSoftBody(SoftBodyHandle handle);

    unsigned GetLiveCount() const { return mLive.GetCount(); }
    SoftBodyHandle GetLiveHandle(unsigned index) const { return mLive[index]; }
    static unsigned GetFreeSlotCount() { return sHandles.freeCount; }

private:
    static HandleTable sHandles;

    // The world's lock, or this manager's own without a physics world.
    BUCriticalSection& HandleLock();
    // Under the handle lock: a slot for the body and its handle, or kNoFreeSlot.
    static SoftBodyHandle TakeSlot(PSSoftBody* body);
    static PSSoftBody* Build(SBSpringSystemTypes_e type, const void* params, uint32_t flags);

    BUArray<SoftBodyHandle> mLive{kLiveCapacity, kLiveGrowth, false};
    // Guards the handle table and the live list when there is no physics world.
    BUCriticalSection mCS;
};

extern SBSoftBodyMgr* gpSoftBodyMgrPtr;
