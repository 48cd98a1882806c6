// Stand-in: a collision map as the physics world and the contact manifolds
// see it, until collision maps land: the environment it belongs to, the box
// of its octree's root node, its link in the world's map list and its leaf
// in the world's map tree.
#pragma once

#include "BaseUtils/Math/BUDbvtNode.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GEHashValueTypesStandIn.h"

class PSCollisionMap {
public:
    static constexpr EnvironmentHandle kNoEnvironment = 0xFFFFFFFFu;

    EnvironmentHandle GetEnvironmentHandle() const { return mhEnvironment; }
    void SetEnvironmentHandle(EnvironmentHandle handle) { mhEnvironment = handle; }

    // The octree root: centre and half size on each axis.
    const BUVector3& GetRootCentre() const { return mRootCentre; }
    const BUVector3& GetRootHalfSize() const { return mRootHalfSize; }
    void SetRootBox(const BUVector3& centre, const BUVector3& halfSize)
    {
        mRootCentre = centre;
        mRootHalfSize = halfSize;
    }

    PSCollisionMap* GetNext() const { return mpNext; }
    void SetNext(PSCollisionMap* next) { mpNext = next; }
    // Null while the map is not in the world.
    BUDbvtNode<PSCollisionMap>* GetLeaf() const { return mpLeaf; }
    void SetLeaf(BUDbvtNode<PSCollisionMap>* leaf) { mpLeaf = leaf; }

private:
    EnvironmentHandle mhEnvironment = kNoEnvironment;
    BUVector3 mRootCentre{0.0f, 0.0f, 0.0f};
    BUVector3 mRootHalfSize{0.0f, 0.0f, 0.0f};
    PSCollisionMap* mpNext = nullptr;
    BUDbvtNode<PSCollisionMap>* mpLeaf = nullptr;
};
