// The modules of one composite object: up to five, in layer order, all in
// one buffer, with the optional pathfinding block after them, and the number
// of bytes the object keeps across checkpoints (its own activation word and
// what each module's factory row declares).
#pragma once

#include <cstdint>

class CompositeObjectBaseModule;
class PathfindingModule;
class VelocityObstacleAvoidance;

struct CompositeObjectModuleData {
    static constexpr uint32_t kCapacity = 5;
    // The activation word the object saves itself.
    static constexpr uint32_t kOwnSavedBytes = 4;

    uint32_t muiCapacity = kCapacity;
    uint32_t muiCount = 0;
    CompositeObjectBaseModule* mapModules[kCapacity] = {};
    PathfindingModule* mpPathfinding = nullptr;
    VelocityObstacleAvoidance* mpAvoidance = nullptr;
    uint32_t muiSavedBytes = kOwnSavedBytes;
    // The block from AllocUtil (freed as such) and its size.
    uint8_t* mpBuffer = nullptr;
    uint32_t muiBufferSize = 0;
};
