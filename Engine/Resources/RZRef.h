// One package record that lists a resource: owned by the package's
// reference record, linked into the resource's list of package references.
#pragma once

#include <cstdint>

class RZResource;

struct RZRef {
    RZResource* mpResource = nullptr;
    uint32_t muiPackage = 0;
    // Position of the resource's discardable data in that package's file.
    uint32_t muiOffset = 0;
    RZRef* mpNext = nullptr;
};
