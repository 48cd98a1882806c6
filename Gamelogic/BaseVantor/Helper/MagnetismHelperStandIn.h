// Stand-in: the hero's air magnetism toward perches and ledges, until its
// own work lands. Holds room for its targets and does nothing.
#pragma once

#include <cstdint>

class MagnetismHelperStandIn {
public:
    explicit MagnetismHelperStandIn(uint32_t capacity) : muiCapacity(capacity) {}
    void ClearTargets() {}
    uint32_t GetCapacity() const { return muiCapacity; }

private:
    uint32_t muiCapacity;
};
