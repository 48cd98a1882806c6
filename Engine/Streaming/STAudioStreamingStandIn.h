// Stand-in: the audio manager's CancelAllStreamingFromIndirectStreamCRC,
// until the audio layer has indirect streams. The ring buffers of streamed
// audio call it when they are cleared; there is no streaming to cancel yet.
#pragma once

#include <cstdint>

class STAudioStreamingStandIn {
public:
    static void CancelAllStreamingFromIndirectStreamCRC(uint32_t key);
};
