// The resources of one package: per resource type, one reference per record
// of the package's libraries, and the resources it uses without carrying
// them (its used lists).
#pragma once

#include <cstdint>

#include "Engine/Resources/CMResourceTypes.h"

class RZResource;
struct RZRef;
struct RZResourceDiscardableWithOffset;

struct RZPackageRez {
    RZRef* mapEntries[CM_RESOURCE_COUNT] = {};
    uint32_t mauiEntryCount[CM_RESOURCE_COUNT] = {};
    uint32_t mauiEntryCapacity[CM_RESOURCE_COUNT] = {};
    uint32_t mauiUsedCount[CM_RESOURCE_COUNT] = {};
    // Null where a listed name was not found; each found resource holds one reference.
    RZResource** mapUsed[CM_RESOURCE_COUNT] = {};
    // 1 once the loads of the used resources were requested.
    uint8_t mucUsedRequested = 0;
    uint32_t muiDiscardableCount = 0;
    RZResourceDiscardableWithOffset* mpDiscardable = nullptr;
};
