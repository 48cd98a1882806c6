// Stand-in: the media index, until it lands. It records the media each
// bank brings (the DIDX entries that lie inside the DATA payload) and the
// preparations asked of it.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeUsageSlot;

namespace SeMediaIndexStandIn {

SERESULT LoadMedia(const uint8_t* data, CSeUsageSlot* slot);
SERESULT PrepareMedia(CSeUsageSlot* slot, uint32_t dataSize);

} // namespace SeMediaIndexStandIn
