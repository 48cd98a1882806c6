// Stand-in: see STAudioStreamingStandIn.h.
#include "Engine/Streaming/STAudioStreamingStandIn.h"

// Does nothing, whatever the key, so a call changes no state.
void STAudioStreamingStandIn::CancelAllStreamingFromIndirectStreamCRC(uint32_t) {}
