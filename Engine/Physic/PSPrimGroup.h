// Stand-in: the ragdoll primitives of a game object, until primitive groups
// land. The group owns its primitives; each knows its index in the group and
// shares the group's owner. The collidable answers for its members.
#pragma once

#include <vector>

#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

class PSPrimGroup : public PSCollidable {
public:
    PSPrimGroup() : PSCollidable(kKindPrimGroup) {}
    ~PSPrimGroup() override { DeletePrims(); }

    // Takes ownership of the primitive.
    void AddPrim(PSRigidBodyPrim* prim);
    void DeletePrims();
    PSRigidBodyPrim* GetPrim(unsigned int index) const { return index < mPrims.size() ? mPrims[index] : nullptr; }
    unsigned int GetCount() const { return static_cast<unsigned int>(mPrims.size()); }

    void SetOwner(GOGameObj* owner) override;
    void SendEntityFlagsToRigidBody() override;
    void SetIslandTag(uint16_t tag) override;
    void PrepareForWorld(PSRigidBody* envBody, bool precompute) override;
    void ReleaseEnvManifolds() override;
    PSRigidBody* GetRigidBody(unsigned index) override { return GetPrim(index); }
    // Active while one member is.
    bool IsActive() const override;
    uint32_t GetCollisionFlagsObj() const override;
    uint32_t GetDisableCollisionFlags() const override;

private:
    std::vector<PSRigidBodyPrim*> mPrims;
};
