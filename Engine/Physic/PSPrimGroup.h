// Stand-in: the ragdoll primitives of a game object, until primitive groups
// land. The group owns its primitives.
#pragma once

#include <vector>

#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

class PSPrimGroup : public PSCollidable {
public:
    PSPrimGroup() : PSCollidable(kKindPrimGroup) { }
    ~PSPrimGroup() override { DeletePrims(); }

    // Takes ownership of the primitive.
    void AddPrim(PSRigidBodyPrim* prim) { mPrims.push_back(prim); }
    void DeletePrims();
    PSRigidBodyPrim* GetPrim(unsigned int index) const { return index < mPrims.size() ? mPrims[index] : nullptr; }
    unsigned int GetCount() const { return static_cast<unsigned int>(mPrims.size()); }

private:
    std::vector<PSRigidBodyPrim*> mPrims;
};
