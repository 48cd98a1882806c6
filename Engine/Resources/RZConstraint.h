// One constraint of a hierarchy's constraint group: the bone it acts on,
// its kind (flag bit 0, 1 or 2) and the values that kind carries.
#pragma once

#include <cstdint>

class RZConstraint {
public:
    static constexpr uint32_t kKindA = 0x1;
    static constexpr uint32_t kKindB = 0x2;
    // A cone: two angles and a further value.
    static constexpr uint32_t kKindCone = 0x4;

    // Values the record does not carry are left as they are.
    RZConstraint() {}

    uint32_t muiNode;
    uint32_t muiFlags;
    uint32_t mauiBlock[4];
    uint32_t mauiValues[3];
};
