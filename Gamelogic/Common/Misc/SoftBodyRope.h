#pragma once

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/SoftBodyHandle.h"

class PositionHelper;
struct SBRopeParams;
struct SBSpringSystemParams;

// Owns one rope spring system of the soft-body engine and anchors its
// particles to objects, bones or fixed points.
class SoftBodyRope {
public:
    SoftBodyRope() = default;
    virtual ~SoftBodyRope();
    SoftBodyRope(const SoftBodyRope&) = delete;
    SoftBodyRope& operator=(const SoftBodyRope&) = delete;

    // Makes the rope (a rope made before is destroyed first), applies the
    // settings when given and sets its collision filters to exactly the
    // flags given.
    void Create(SBRopeParams& rope, unsigned int count, SBSpringSystemParams* params, unsigned int envFlags,
                unsigned int objFlags);
    // Anchors a particle to an object or one of its bones (255: none).
    void AttachTo(GameObjHandle object, unsigned int bone, unsigned int particle, unsigned int mode);
    // Anchors a particle where the helper says: to its object and bone, or,
    // when it follows no object, to its world position now.
    void AttachTo(PositionHelper& where, unsigned int particle, unsigned int mode);

    SoftBodyHandle GetHandle() const { return mhSoftBody; }

private:
    void Destroy();

    SoftBodyHandle mhSoftBody = kNoSoftBodyHandle;
};
