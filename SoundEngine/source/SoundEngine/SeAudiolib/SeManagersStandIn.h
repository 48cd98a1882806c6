// Stand-in: the stream manager's presence, until it lands.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"

// The stream manager, as far as the start-up needs it: whether it exists.
namespace SEStreamMgrStandIn {
void Create();
void Destroy();
bool IsCreated();
} // namespace SEStreamMgrStandIn
