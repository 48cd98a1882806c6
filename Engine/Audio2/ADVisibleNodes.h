// The propagation nodes an audio object sees from where it is, with the map
// (by its place in the occlusion manager's list) each belongs to; kept in
// order of the nodes' distance along the graph to one listener.
#pragma once

#include <cstdint>
#include <vector>

struct ADPropagationNode;

struct ADVisiblePropagationNodes {
    uint32_t muiMap = 0;
    ADPropagationNode* mpNode = nullptr;
};

struct ADVisibleNodes {
    static constexpr uint32_t kNoListener = 0xFFFFFFFFu;
    static constexpr size_t kInitialCapacity = 32;

    ADVisibleNodes() { mNodes.reserve(kInitialCapacity); }
    bool IsEmpty() const { return mNodes.empty(); }
    void Clear() { mNodes.clear(); }

    std::vector<ADVisiblePropagationNodes> mNodes;
    uint32_t muiListener = kNoListener;
};
