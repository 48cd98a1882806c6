// Makes and releases every contact manifold and keeps the live ones in a
// list, newest first. Lock order: the manager's lock, then a pool's own.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Package/EnvironmentHandle.h"

class PSManifold;
class PSRigidBody;

class PSManifoldMgr {
public:
    // The breaking threshold is this share of the smaller bounding radius...
    static constexpr float kThresholdRadiusFactor = 0.1f;
    // ...and never more than this.
    static constexpr float kMaxBreakingThreshold = 10.0f;

    // Sets up the pools of manifolds and points.
    PSManifoldMgr();
    ~PSManifoldMgr();
    PSManifoldMgr(const PSManifoldMgr&) = delete;
    PSManifoldMgr& operator=(const PSManifoldMgr&) = delete;

    // The caller holds GetLock(). Null when the pool has no room.
    PSManifold* GetNewManifold(PSRigidBody* body0, PSRigidBody* body1);
    void ReleaseManifold(PSManifold* manifold);
    // The caller holds GetLock().
    void ReleaseManifoldNoCS(PSManifold* manifold);
    // Drops, from the environment manifolds, the points on the collision map's surfaces.
    void RemoveContactPointsEnvRef(EnvironmentHandle environment);
    // The object-wide number of a body's primitive: a group primitive's come
    // after the primitives of its owner's own body.
    static uint32_t GetPrimitiveId(const PSRigidBody* body, uint32_t index);

    BUCriticalSection& GetLock() { return mCS; }
    uint32_t GetCount() const { return muiCount; }
    PSManifold* GetHead() const { return mpHead; }

private:
    // Guards the list of live manifolds and its count.
    BUCriticalSection mCS;
    PSManifold* mpHead = nullptr;
    PSManifold* mpTail = nullptr;
    uint32_t muiCount = 0;
};
