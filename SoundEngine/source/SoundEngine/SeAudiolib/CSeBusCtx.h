// How an instance and the lower engine reach the bus that mixes them: its
// effects, and whether it is an environmental bus. No bus is a plain mix.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeBus;
struct SeFXDesc;

namespace SE {

class CSeBusCtx {
public:
    CSeBusCtx() = default;
    explicit CSeBusCtx(CSeBus* bus) : m_pBus(bus) {}

    bool IsEnvironmental() const;
    // The effect of the slot: the bus's own; on an environmental bus the
    // share set of the environment in slot 0 (nothing in the others),
    // never bypassed. out owns a reference on what it names.
    void GetFX(SeUniqueID envID, uint32_t slot, SeFXDesc& out) const;

    CSeBus* m_pBus = nullptr;
};

} // namespace SE
