// Stand-in: the search patrol's walk along a handed-out list of graph nodes, until HumanPatrol follows node lists.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/BaseEnemies/Objects/AlertGraph.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class SearchRouteStandIn {
public:
    static constexpr uint32_t kNoNode = 0xFFFFFFFFu;

    // Takes the route from its first node on; extra ids beyond the list's
    // room are dropped.
    void Restart(const uint32_t* ids, uint32_t count)
    {
        ++muiRestarts;
        mNodes.Clear();
        for (uint32_t i = 0; i < count && !mNodes.IsFull(); ++i)
            mNodes.PushBack(ids[i]);
        muiCurrent = 0;
    }
    // The node being walked to; kNoNode once the route is done or empty.
    uint32_t CurrentNode() const { return muiCurrent < mNodes.GetCount() ? mNodes[muiCurrent] : kNoNode; }
    // The walker reached its node and heads for the next one.
    void Advance()
    {
        BU_ASSERT(muiCurrent <= mNodes.GetCount(), "a route index stays within its nodes");
        if (muiCurrent < mNodes.GetCount())
            ++muiCurrent;
    }

    StaticArray<uint32_t, AlertPathRequest::kMaxNodeIds> mNodes;
    uint32_t muiCurrent = 0;
    uint32_t muiRestarts = 0;
};
