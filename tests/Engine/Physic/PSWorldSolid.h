// A game object with a one-primitive body registered with a physics world,
// for whole-step tests: the primitive follows the body when told to.
#pragma once

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSShape.h"
#include "PSColModelFixture.h"

class PSWorldSolid {
public:
    // at is the position; the owner's rotation rows are left as given by
    // rotation (identity when null). A mass of 0 makes the body static.
    PSWorldSolid(GOGameObj* owner, PSPhysicMgr& world, const romwriter::ColVolume& volume, const BUVector3& at,
                 float mass, const BUVector3& inertiaDiagonal, const BUMatrix* rotation = nullptr)
        : mWorld(world), mModel({volume})
    {
        if (rotation != nullptr)
            owner->localMatrix = *rotation;
        else
            owner->localMatrix.SetIdentity();
        owner->localMatrix.SetRow(3, at);
        owner->UpdateFrame();
        mModel.model.boundRadius = Shape()->boundingRadius;
        body.SetOwner(owner);
        body.mpColModel = &mModel.model;
        body.SetMass(mass);
        if (mass > 0.0f) {
            body.mInvLocalInertia.SetIdentity();
            body.mInvLocalInertia.m[0][0] = 1.0f / inertiaDiagonal.x;
            body.mInvLocalInertia.m[1][1] = 1.0f / inertiaDiagonal.y;
            body.mInvLocalInertia.m[2][2] = 1.0f / inertiaDiagonal.z;
            body.muiPhysicFlags |= PSRigidBody::kPhysicRotationalInertia;
        }
        body.OverrideActivationState(PSBody::kStateActive);
        world.Register(&body, true);
        Follow();
    }
    ~PSWorldSolid() { mWorld.Unregister(&body); }
    PSWorldSolid(const PSWorldSolid&) = delete;
    PSWorldSolid& operator=(const PSWorldSolid&) = delete;

    // The primitive goes where the body went.
    void Follow() { Shape()->PrecalcData(nullptr, nullptr, body.mWorld, false); }
    BUVector3 Position() const { return body.mWorld.GetRow(3); }

    PSRigidBodyGO body;

private:
    PSShape* Shape() { return mModel.Prim(0).shape; }

    PSPhysicMgr& mWorld;
    PSColModelFixture::BuiltModel mModel;
};
