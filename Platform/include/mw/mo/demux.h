// The movie demultiplexer: reads a movie through the reader callbacks of
// its owner, packet by packet, and keeps each stream's frames until they
// are popped. A file that is not a host movie plays as a short black
// placeholder (a 400 x 240 video stream and a timeline) of the host's
// placeholder length; a host movie with a bad header or a bad frame ends
// where the bad data starts.
#pragma once

#include <cstdint>

#include "mw/mo/allocator.h"

namespace mw::mo::demux {

// The reader as the demultiplexer sees it; every call gets the cookie.
struct Callbacks {
    void (*setPacketSize)(void* cookie, uint32_t size);
    uint32_t (*getPacketSize)(void* cookie);
    // Data at the current position, at least min(packet size, bytes left);
    // false when it is not there yet or the end is reached.
    bool (*getPacketPointer)(void* cookie, const uint8_t*& data);
    void (*packetBytesRead)(void* cookie, uint32_t bytes);
    uint32_t (*getSize)(void* cookie);
    uint32_t (*getPosition)(void* cookie);
    bool (*setPosition)(void* cookie, uint32_t position);
    bool (*isEndOfData)(void* cookie);
};

enum Result : int {
    kResultOk = 0,
    kResultNotReady = 1, // the reader has not got the data yet: try again later
    kResultEnd = 17,     // end of the data (or of the usable data)
};

struct StreamInfo {
    uint8_t type = 0; // mw::mo::file::StreamType
    uint8_t codec = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sampleRate = 0;
    uint32_t channelCount = 0;
};

struct Demuxer;

bool Initialize(AllocFn alloc, FreeFn free);
void Finalize();

// Null when the library is not initialised or memory is short.
Demuxer* Create(const Callbacks* callbacks, void* cookie);
void Release(Demuxer* demuxer);

// Reads one packet (a header or one frame); a Result.
int ReadPacket(Demuxer* demuxer);
// 0 until the stream table has been read.
uint32_t GetStreamCount(const Demuxer* demuxer);
bool GetStreamInfo(const Demuxer* demuxer, uint32_t stream, StreamInfo& info);
uint32_t GetFrameCount(const Demuxer* demuxer, uint32_t stream);
// The oldest frame of the stream; false when there is none.
bool GetOldestFrame(const Demuxer* demuxer, uint32_t stream, const void*& data, uint32_t& size, uint64_t& timestampUs);
void PopFrame(Demuxer* demuxer, uint32_t stream);

} // namespace mw::mo::demux
