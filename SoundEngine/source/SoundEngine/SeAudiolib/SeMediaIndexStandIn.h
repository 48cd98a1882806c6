// Stand-in: media preparation, until it lands. It records the
// preparations asked of it.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeUsageSlot;

namespace SeMediaIndexStandIn {

SERESULT PrepareMedia(CSeUsageSlot* slot, uint32_t dataSize);

} // namespace SeMediaIndexStandIn
