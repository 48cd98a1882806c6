// One environment (cube) map: its identifier, its texture and the link of
// its hash bucket. The graphics manager's active maps come from the class
// pool; a zone's cube-map table keeps its own entries with the name hash
// its texture is found by.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class RZResource;

struct GRCubeMapInfos {
    BU_DECLARE_POOL(GRCubeMapInfos, 16)

public:
    // flags: kept by ClearActiveEnvMap(false).
    static constexpr uint16_t kFlagPersistent = 0x1;

    uint16_t id = 0;
    uint16_t flags = 0;
    uint32_t textureCrc = 0;
    // One reference is held while set.
    RZResource* texture = nullptr;
    GRCubeMapInfos* next = nullptr;
};
