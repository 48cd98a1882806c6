// Reads a movie for the demultiplexer, packet by packet: from a file through
// the streaming road into a ring of slots, or from a loaded binary-data
// resource. A looping reader starts again at 0 at the end of the data.
#pragma once

#include <cstdint>

#include "mw/mo/demux.h"

class MVMovieBuffers;
class RZBinaryData;
class STIOStream;

class MvMovieFsReader {
public:
    static constexpr uint32_t kFlagLoop = 0x1;
    static constexpr uint32_t kFlagResource = 0x2;
    static constexpr uint32_t kDefaultPacketSize = 4096;
    static constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;
    // Read, read the first block ahead, and the file may be missing: a
    // missing movie fails its start instead of stopping the program.
    static constexpr uint32_t kOpenFlags = 0x111;

    MvMovieFsReader(bool loop, RZBinaryData* resource);
    ~MvMovieFsReader();
    MvMovieFsReader(const MvMovieFsReader&) = delete;
    MvMovieFsReader& operator=(const MvMovieFsReader&) = delete;

    // Starts opening the file (asynchronously); false when no stream can be made.
    bool Open(const char* path);
    void UpdateStreaming();
    bool IsAllBuffersFilled() const;
    // The file is missing or unreadable, or memory ran short.
    bool HasFailed() const { return mbFailed; }
    void Close();

    // The table the demultiplexer calls, with the reader as the cookie.
    static const mw::mo::demux::Callbacks& GetCallbacks();

    void SetPacketSize(uint32_t size) { muiPacketSize = size; }
    uint32_t GetPacketSize() const { return muiPacketSize; }
    bool GetPacketPointer(const uint8_t*& data);
    void PacketBytesRead(uint32_t bytes) { muiPosition += bytes; }
    uint32_t GetSize() const { return muiSize; }
    uint32_t GetPosition() const { return muiPosition; }
    bool SetPosition(uint32_t position);
    bool IsEndOfData() const;

private:
    void UpdateFromFile();
    bool ReservePacketBuffer(uint32_t bytes, uint32_t kept);
    bool FillPacket(uint32_t bytes);
    void ClearWindow() { muiWindowStart = muiWindowEnd = 0; }

    uint32_t muiFlags;
    STIOStream* mpStream = nullptr;
    MVMovieBuffers* mpRing = nullptr;
    uint32_t muiPacketSize = kDefaultPacketSize;
    uint32_t muiPosition = 0;
    uint32_t muiSize = kUnknownSize;
    uint32_t muiPacketCapacity = 0;
    uint8_t* mpPacket = nullptr;
    uint32_t muiWindowStart = 0;
    uint32_t muiWindowEnd = 0;
    RZBinaryData* mpResource;
    const uint8_t* mpResourceData = nullptr;
    bool mbFailed = false;
};
