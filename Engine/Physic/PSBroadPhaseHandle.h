// One collidable's entry in the broad phase: its owner and the positions of
// its six end points in the three sorted edge arrays.
#pragma once

#include <cstdint>

class PSCollidable;

struct PSBroadPhaseHandle {
    PSCollidable* client = nullptr;
    // The handle's own index in the table; pairs are keyed by it.
    uint32_t uniqueId = 0;
    // Edge index of the minimum per axis; on a free handle the x entry links
    // to the next free handle.
    uint32_t minEdges[3] = {0, 0, 0};
    uint32_t maxEdges[3] = {0, 0, 0};
};
