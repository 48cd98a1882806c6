// Stand-in: a group of stand-alone collision primitives of a game object,
// until physics lands. The group owns its primitives.
#pragma once

#include <vector>

#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSObjColPrim.h"

class PSPrimGroup : public PSCollidable {
public:
    PSPrimGroup() = default;
    ~PSPrimGroup() override { DeletePrims(); }

    // Takes ownership of the primitive.
    void AddPrim(PSObjColPrim* prim) { mPrims.push_back(prim); }
    void DeletePrims();
    PSObjColPrim* GetPrim(unsigned int index) const { return index < mPrims.size() ? mPrims[index] : nullptr; }
    unsigned int GetCount() const { return static_cast<unsigned int>(mPrims.size()); }

private:
    std::vector<PSObjColPrim*> mPrims;
};
