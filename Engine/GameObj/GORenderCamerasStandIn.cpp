/*
 * Holds camera positions and fields of view in a fixed array that is written and read by slot,
 * without a lock.
 */
#include "Engine/GameObj/GORenderCamerasStandIn.h"

namespace {

struct Slot {
    bool used;
    BUVector3 position;
    float fieldOfView;
};

Slot gSlots[GORenderCamerasStandIn::kSlotCount] = {};

} // namespace

void GORenderCamerasStandIn::SetCamera(unsigned slot, const BUVector3& position, float fieldOfView)
{
    if (slot < kSlotCount)
        gSlots[slot] = Slot{true, position, fieldOfView};
}

void GORenderCamerasStandIn::ClearAll()
{
    // Only the used marks are reset; the old values stay but can no longer be read.
    for (Slot& slot : gSlots)
        slot.used = false;
}

bool GORenderCamerasStandIn::GetCamera(unsigned slot, BUVector3& position, float& fieldOfView)
{
    // On failure the caller's outputs are left untouched.
    if (slot >= kSlotCount || !gSlots[slot].used)
        return false;
    position = gSlots[slot].position;
    fieldOfView = gSlots[slot].fieldOfView;
    return true;
}
