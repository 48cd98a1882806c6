// A contact manifold between two bodies for the tests: both bodies at the
// origin unless moved, the threshold chosen by the test.
#pragma once

#include <memory>

#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSRigidBody.h"
#include "PSShapeTestSupport.h"

namespace PSManifoldTestSupport {

// The manager of the physics manager the shape pools come with.
inline PSManifoldMgr& ManifoldMgr()
{
    return *PSShapeTestSupport::InitPools().GetManifoldMgr();
}

struct ManifoldRig {
    explicit ManifoldRig(float threshold)
    {
        manifold = ManifoldMgr().GetNewManifold(&body0, &body1);
        manifold->SetContactBreakingThreshold(threshold);
    }
    ~ManifoldRig() { ManifoldMgr().ReleaseManifold(manifold); }
    ManifoldRig(const ManifoldRig&) = delete;
    ManifoldRig& operator=(const ManifoldRig&) = delete;

    uint32_t Count() const { return manifold->GetNumContacts(); }
    const PSManifoldPoint& Point(uint32_t i) const { return manifold->GetContactPoint(i); }

    PSRigidBody body0{PSRigidBody::kKindGameObjBody};
    PSRigidBody body1{PSRigidBody::kKindGameObjBody};
    PSManifold* manifold = nullptr;
};

} // namespace PSManifoldTestSupport
