#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

// A node of HeightMapHelper::GetShortWay's search window, as its cost
// callback sees it.
struct localNode {
    // In the open heap.
    uint8_t open = 0;
    // The node it is reached from; null while never reached.
    localNode* parent = nullptr;
    // Steps from the start.
    uint32_t depth = 0;
    // Cost so far, estimate to the goal, and their sum.
    float g = 0.0f;
    float h = 0.0f;
    float f = 0.0f;
    // Highest terrain under the node's footprint.
    float terrainTop = 0.0f;
    // Cell of the node.
    int32_t column = 0;
    int32_t row = 0;
    BXVector3 position;
    // Place in the open heap, -1 while not in it.
    int32_t heapIndex = -1;
};
