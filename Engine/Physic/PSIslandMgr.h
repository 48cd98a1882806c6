// Groups the collidables of a physics step into islands: sets joined by
// contacts and joints, found by union-find. Each island then sleeps or
// stays awake as a whole, and the step's manifolds and joints are sorted by
// island so that the solver takes one island at a time.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "Engine/Physic/PSSortedManifold.h"

class PSCollidable;
class PSCollisionWorldBC;
class PSConstraint;
class PSPair;
class PSRigidBody;

class PSIslandMgr {
public:
    static constexpr unsigned kElementCapacity = 64;
    static constexpr unsigned kElementGrowth = 32;
    static constexpr unsigned kManifoldCapacity = 1024;
    static constexpr unsigned kManifoldGrowth = 256;
    static constexpr unsigned kPairScratchCapacity = 32;
    static constexpr unsigned kPairScratchGrowth = 32;

    // During the unions {size, parent}; once the islands are built
    // {element index, island id}, sorted by island id.
    struct Element {
        uint16_t first;
        uint16_t second;
    };

    PSIslandMgr() = default;
    PSIslandMgr(const PSIslandMgr&) = delete;
    PSIslandMgr& operator=(const PSIslandMgr&) = delete;

    // n singleton sets, element i standing for frame collidable i.
    void ResetElements(unsigned n);
    // Unions over contacts and joints, the island tags, then the elements
    // sorted by island.
    void BuildIslandsStart(PSCollisionWorldBC* world, PSRigidBody* body);
    // Sleep or wake each island, then the step's manifolds and the world's
    // joints sorted by island.
    void BuildIslandsEnd(PSCollisionWorldBC* world, PSRigidBody* body);

    unsigned GetElementCount() const { return muiElementCount; }
    const Element& GetElement(unsigned index) const { return mElements[index]; }
    unsigned GetSortedManifoldCount() const { return mSortedManifolds.GetCount(); }
    PSSortedManifold* GetSortedManifolds() const { return mSortedManifolds.GetItems(); }

    // The root of x's set, halving the path on the way.
    uint16_t Find(uint16_t x);
    // Joins the sets of a and b; the larger set's root goes under the
    // other's, and on equal sizes b's root goes under a's.
    void Unite(uint16_t a, uint16_t b);

protected:
    void FindUnionInPairs(PSCollisionWorldBC* world);
    void FindUnionInContraints(PSCollisionWorldBC* world);
    void FindUnionInSoftBodiesConstraints(PSCollisionWorldBC* world);
    void UpdatePhysicsObjects(PSCollisionWorldBC* world);
    void UpdatePhysicsObjectActivationState(PSCollisionWorldBC* world);
    void FetchSortedManifold(PSCollisionWorldBC* world);

private:
    bool AppendManifold(PSManifold* manifold, uint32_t islandId);
    void AppendOwnManifolds(PSCollidable& collidable, uint16_t tag);
    unsigned GatherOwnPairs(PSCollidable& collidable);
    void AppendPairManifolds(const PSPair& pair, uint32_t islandId);
    void SortElementsByIsland();
    static void SortJointsByIsland(BUArray<PSConstraint*>& joints);
    void SortManifoldsByIsland();
    // The counting sort's bucket of an island id; ids past the elements
    // (no island) share the last one.
    unsigned Bucket(uint32_t islandId) const { return islandId < muiElementCount ? islandId : muiElementCount; }
    // Puts one island (elements first..last of the sorted array) to sleep
    // or keeps it awake.
    void UpdateIsland(PSCollisionWorldBC& world, unsigned first, unsigned last);

    uint16_t muiElementCount = 0;
    // The sorted manifolds written so far while they are fetched.
    unsigned muiManifoldFill = 0;
    // Both keep their room from step to step.
    BUArray<Element> mElements{kElementCapacity, kElementGrowth, false};
    BUArray<PSSortedManifold> mSortedManifolds{kManifoldCapacity, kManifoldGrowth, false};
    // Work areas of the sorts, kept from step to step: where each island's
    // run starts, the sorted copies, and one collidable's pairs in order.
    BUArray<uint32_t> mIslandStarts{kElementCapacity, kElementGrowth, false};
    BUArray<Element> mElementScratch{kElementCapacity, kElementGrowth, false};
    BUArray<PSSortedManifold> mManifoldScratch{kManifoldCapacity, kManifoldGrowth, false};
    BUArray<PSPair*> mPairScratch{kPairScratchCapacity, kPairScratchGrowth, false};
};
