// Stand-in: the collision model of a body, until collision models land. It
// holds the primitives (not owned), the bounding radius and the combined
// filter words, and runs the pair test of two models into one manifold.
#pragma once

#include <cstdint>

class PSManifold;
class PSObjColPrim;

class PSColModelBC {
public:
    PSColModelBC() = default;
    PSColModelBC(const PSColModelBC&) = delete;
    PSColModelBC& operator=(const PSColModelBC&) = delete;

    // Takes the primitives (not owned) and combines their filter words.
    void SetPrimitives(PSObjColPrim** prims, unsigned count);
    unsigned GetCount() const { return muiPrimCount; }
    // Null beyond the count.
    PSObjColPrim* GetPrim(unsigned index) const { return index < muiPrimCount ? mppPrims[index] : nullptr; }

    // Every enabled primitive of this model against every enabled primitive
    // of the other whose collision masks meet and whose group masks do not.
    void CheckRBObjCol(PSColModelBC& other, PSManifold* manifold);

    static constexpr float kDefaultBoundRadius = 0.5f;

    float boundRadius = kDefaultBoundRadius;
    // Union of the collision masks; intersection of the group masks.
    uint32_t anyObjColMask = 0;
    uint32_t commonExcludeBits = ~0u;

private:
    PSObjColPrim** mppPrims = nullptr;
    unsigned muiPrimCount = 0;
};
