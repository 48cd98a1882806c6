// The collision world's lists: the registered collidables, the collidables
// stepped this frame, and the broad phase that pairs them.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"

class PSBroadPhaseMgr;
class PSCollidable;
class PSManifoldMgr;
class PSNarrowPhaseMgrBC;

class PSCollisionWorldBC {
public:
    static constexpr uint32_t kCollidableListCapacity = 64;
    static constexpr uint32_t kCollidableListGrowth = 32;

    PSCollisionWorldBC() = default;
    virtual ~PSCollisionWorldBC() = default;
    PSCollisionWorldBC(const PSCollisionWorldBC&) = delete;
    PSCollisionWorldBC& operator=(const PSCollisionWorldBC&) = delete;

    unsigned GetRegisteredCount() const { return mRegistered.GetCount(); }
    PSCollidable* GetRegistered(unsigned index) const { return mRegistered[index]; }
    unsigned GetFrameCount() const { return mFrameCollidables.GetCount(); }
    PSCollidable* GetFrameCollidable(unsigned index) const { return mFrameCollidables[index]; }
    PSBroadPhaseMgr* GetBroadPhase() const { return mpBroadPhase; }
    PSManifoldMgr* GetManifoldMgr() const { return mpManifoldMgr; }
    // Takes a collidable destroyed during a frame out of the frame list.
    void RemovePhysicFromCurrentArray(PSCollidable* collidable);

protected:
    BUArray<PSCollidable*> mFrameCollidables{kCollidableListCapacity, kCollidableListGrowth, false};
    BUArray<PSCollidable*> mRegistered{kCollidableListCapacity, kCollidableListGrowth, false};
    // Guards mRegistered.
    BUCriticalSection mWorldLock;
    PSBroadPhaseMgr* mpBroadPhase = nullptr;
    PSNarrowPhaseMgrBC* mpNarrowPhase = nullptr;
    PSManifoldMgr* mpManifoldMgr = nullptr;
};
