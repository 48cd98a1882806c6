// The rigid body of one ragdoll primitive of a primitive group, from its
// own pool. It knows its place in the group and in the group's primitive
// tree, carries its member flags and its own environment cache (a sub-cache
// of the group's), and counts the transform refreshes asked of it.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSRigidBody.h"

class PSPrimGroup;

class PSRigidBodyPrim : public PSRigidBody {
    BU_DECLARE_POOL(PSRigidBodyPrim, 16)

public:
    // Member flags. Blocked: the segment from the parent crosses the
    // environment (set on the whole subtree); no contacts with bodies that
    // impose their depth.
    static constexpr uint16_t kMemberFlagBlocked = 0x1;
    // Excluded by game code (on a subtree): no environment rays, no part in
    // the group's bounding sphere.
    static constexpr uint16_t kMemberFlagExcluded = 0x2;
    static constexpr unsigned kChildListGrowth = 2;

    PSRigidBodyPrim() : PSRigidBody(kKindGroupPrim) {}

    void UpdateTransform() { ++muiTransformUpdateCount; }
    // Hangs child under this primitive in the group's tree.
    void AddChild(PSRigidBodyPrim* child);
    unsigned GetChildCount() const { return mChildren.GetCount(); }
    PSRigidBodyPrim* GetChild(unsigned index) const { return mChildren[index]; }
    PSRigidBodyPrim* GetParent() const { return mpParent; }
    // The world position of the first collision primitive's shape: where
    // the group's rays start and end. The body's position without one.
    BUVector3 GetRayPoint() const;
    // The environment mask of the first collision primitive; 0 without one.
    uint32_t GetRayEnvMask() const;
    // A ray searching the requester's cache searches the group's (refilled
    // first when asked); none outside a group.
    PSColPrimCache* GetRayColPrimCache(bool refill) override;

    // The group the primitive belongs to, set when it joins.
    PSPrimGroup* mpGroup = nullptr;
    uint16_t muiGroupIndex = 0;
    uint16_t muiMemberFlags = 0;
    unsigned muiTransformUpdateCount = 0;
    PSColPrimCache mSubCache;

private:
    PSRigidBodyPrim* mpParent = nullptr;
    BUArray<PSRigidBodyPrim*> mChildren{0, kChildListGrowth, false};
};
