/*
 * Keeps input masks in a fixed table whose slot index is the caller's key, and notes the last
 * contextual action removed. A key holds from the add that returned it until its removal or a
 * Reset. After that the next add may hand out the same number, so a kept key can then point at
 * another caller's mask.
 */
#include "Gamelogic/BaseVantor/PC/VantorServicesStandIn.h"

namespace {

constexpr uint32_t kMaxMasks = 16;

struct HeldMask {
    bool mbHeld = false;
    uint32_t muiBits = 0;
};

HeldMask saMasks[kMaxMasks];

} // namespace

uint32_t VantorServicesStandIn::InputMaskAddMask(uint32_t bits, uint32_t)
{
    // The lowest free slot wins: with 0 and 2 held, the next key is 1. A full table yields kNoKey,
    // which the other calls ignore.
    for (uint32_t key = 0; key < kMaxMasks; ++key) {
        if (saMasks[key].mbHeld)
            continue;
        saMasks[key] = {true, bits};
        return key;
    }
    return kNoKey;
}

void VantorServicesStandIn::InputMaskRemoveMask(uint32_t key)
{
    if (key < kMaxMasks)
        saMasks[key] = HeldMask();
}

bool VantorServicesStandIn::IsInputMaskHeld(uint32_t key)
{
    return key < kMaxMasks && saMasks[key].mbHeld;
}

uint32_t VantorServicesStandIn::GetInputMaskBits(uint32_t key)
{
    return key < kMaxMasks ? saMasks[key].muiBits : 0;
}

uint32_t VantorServicesStandIn::GetHeldInputMaskCount()
{
    uint32_t count = 0;
    for (const HeldMask& mask : saMasks)
        count += mask.mbHeld ? 1 : 0;
    return count;
}

void VantorServicesStandIn::RemoveContextualAction(uint32_t action)
{
    smuiLastRemovedAction = action;
}

void VantorServicesStandIn::Reset()
{
    for (HeldMask& mask : saMasks)
        mask = HeldMask();
    smbDizzy = false;
    smbForceDisableTingleFX = false;
    smuiLastRemovedAction = kNoKey;
}
