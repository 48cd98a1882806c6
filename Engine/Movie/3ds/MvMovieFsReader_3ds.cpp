/*
 * Serves movie bytes to a demultiplexer through a callback table, from a streamed file or straight
 * from resource memory. Open starts the file, then repeated UpdateStreaming calls learn the size,
 * build the ring and keep it filled; until the size is known, GetPacketPointer and SetPosition
 * return false. GetPacketPointer hands out the bytes at the current position and PacketBytesRead
 * then moves that position on. File bytes are gathered in one packet buffer, and a window records
 * which file range it holds, so that overlapping packets can reuse them. Errors set mbFailed,
 * after which no more packets are given out.
 */
#include "Engine/Movie/3ds/MvMovieFsReader.h"

#include <cstring>
#include <new>

#include "Engine/Movie/3ds/GEMobiclipMalloc.h"
#include "Engine/Movie/3ds/MVMovieBuffers.h"
#include "Engine/Resources/RZBinaryData.h"
#include "Engine/Streaming/STFile.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgr.h"

namespace {

// A packet must fit the ring with room to spare.
constexpr uint32_t kMaxPacketSize = 2 * MVMovieBuffers::kSlotSize;
constexpr uint32_t kCachePriority = 100;

// The cookie must be the MvMovieFsReader pointer itself, as the cast from void* checks nothing.
MvMovieFsReader& Reader(void* cookie)
{
    return *static_cast<MvMovieFsReader*>(cookie);
}

// Entries are matched to the Callbacks members by position, so their order must follow that
// struct.
const mw::mo::demux::Callbacks skCallbacks = {
    [](void* cookie, uint32_t size) { Reader(cookie).SetPacketSize(size); },
    [](void* cookie) { return Reader(cookie).GetPacketSize(); },
    [](void* cookie, const uint8_t*& data) { return Reader(cookie).GetPacketPointer(data); },
    [](void* cookie, uint32_t bytes) { Reader(cookie).PacketBytesRead(bytes); },
    [](void* cookie) { return Reader(cookie).GetSize(); },
    [](void* cookie) { return Reader(cookie).GetPosition(); },
    [](void* cookie, uint32_t position) { return Reader(cookie).SetPosition(position); },
    [](void* cookie) { return Reader(cookie).IsEndOfData(); },
};

} // namespace

const mw::mo::demux::Callbacks& MvMovieFsReader::GetCallbacks()
{
    return skCallbacks;
}

MvMovieFsReader::MvMovieFsReader(bool loop, RZBinaryData* resource)
    : muiFlags((loop ? kFlagLoop : 0) | (resource != nullptr ? kFlagResource : 0)), mpResource(resource)
{}

MvMovieFsReader::~MvMovieFsReader()
{
    Close();
}

bool MvMovieFsReader::Open(const char* path)
{
    if (gpStreamMgrPtr == nullptr) {
        mbFailed = true;
        return false;
    }
    // A second Open reuses the stream; nothrow turns a memory shortage into mbFailed.
    if (mpStream == nullptr)
        mpStream = new (std::nothrow) STIOStream(STIOStream::PRIORITY_40, 1);
    if (mpStream == nullptr || !mpStream->OpenStream(path, kOpenFlags, false, 0, kCachePriority, nullptr, 0, 0)) {
        mbFailed = true;
        return false;
    }
    return true;
}

void MvMovieFsReader::UpdateStreaming()
{
    if (muiFlags & kFlagResource) {
        // The size is known once the resource's data is in memory.
        if (muiSize == kUnknownSize && mpResource->GetData() != nullptr) {
            mpResourceData = static_cast<const uint8_t*>(mpResource->GetData());
            muiSize = mpResource->GetSize();
        }
        return;
    }
    UpdateFromFile();
}

void MvMovieFsReader::UpdateFromFile()
{
    if (mpStream == nullptr || mbFailed)
        return;
    if (mpRing == nullptr) {
        STFile* file = mpStream->GetFile();
        if (file == nullptr || file->GetError() != STIOERROR_NONE) {
            mbFailed = true;
            return;
        }
        // Opening is still under way; the next update looks again.
        if (!file->IsOpened())
            return;
        const uint64_t size = file->GetSize();
        // Positions are 32-bit and 0xFFFFFFFF means unknown, so the largest size accepted is
        // 0xFFFFFFFE.
        if (size >= kUnknownSize) {
            mbFailed = true;
            return;
        }
        muiSize = static_cast<uint32_t>(size);
        mpRing = new (std::nothrow) MVMovieBuffers(mpStream, (muiFlags & kFlagLoop) != 0, size);
        if (mpRing == nullptr) {
            mbFailed = true;
            return;
        }
    }
    mpRing->UpdateBuffers();
    if (mpRing->GetFlags() & STStreamRingBuffer::FLAG_STREAM_FAILED)
        mbFailed = true;
}

bool MvMovieFsReader::IsAllBuffersFilled() const
{
    if (muiFlags & kFlagResource)
        return muiSize != kUnknownSize;
    // Empty data has nothing to wait for, so it counts as filled even before a ring exists.
    if (muiSize == 0)
        return true;
    if (mpRing == nullptr || !mpStream->IsOperationCompleted())
        return false;
    if (mpRing->GetFlags() & STStreamRingBuffer::FLAG_END)
        return true;
    return muiPosition < muiSize && mpRing->IsDataReadyFor(muiPosition, 1, STStreamRingBuffer::kAnyKey);
}

// For a file, the pointer holds until the next call or Close, since the packet buffer may be
// overwritten or replaced. False also covers data that has not arrived yet, which IsEndOfData
// tells from the end.
bool MvMovieFsReader::GetPacketPointer(const uint8_t*& data)
{
    if (muiSize == kUnknownSize || mbFailed)
        return false;
    if (muiPosition >= muiSize) {
        if (!(muiFlags & kFlagLoop) || muiSize == 0)
            return false;
        muiPosition = 0;
        ClearWindow();
    }
    if (muiFlags & kFlagResource) {
        data = mpResourceData + muiPosition;
        return true;
    }
    const uint32_t left = muiSize - muiPosition;
    // The last packet is cut to what is left: with size 10000, packet size 4096 and position 8192
    // it has 1808 bytes.
    const uint32_t bytes = muiPacketSize < left ? muiPacketSize : left;
    if (bytes > kMaxPacketSize) {
        mbFailed = true;
        return false;
    }
    if (!FillPacket(bytes))
        return false;
    data = mpPacket;
    return true;
}

// The part of the last window at or after the position is kept; the rest
// comes from the ring once it is all there.
bool MvMovieFsReader::FillPacket(uint32_t bytes)
{
    uint32_t kept = 0;
    // With a window of 0 to 4096 and the position at 1000, 3096 bytes are kept and a 4096-byte
    // packet needs 1000 more from file offset 4096.
    if (muiPosition >= muiWindowStart && muiPosition < muiWindowEnd)
        kept = muiWindowEnd - muiPosition;
    if (kept > bytes)
        kept = bytes;
    // This test must come before ReservePacketBuffer, which shifts the kept bytes to the front:
    // giving up after the shift would leave the window describing the wrong bytes.
    if (kept < bytes &&
        (mpRing == nullptr || !mpRing->IsDataReadyFor(muiPosition + kept, bytes - kept, STStreamRingBuffer::kAnyKey)))
        return false;
    if (!ReservePacketBuffer(bytes, kept))
        return false;
    uint32_t held = kept;
    while (held < bytes) {
        const uint32_t got = mpRing->GetData(muiPosition + held, bytes - held, mpPacket + held);
        if (got == 0)
            break;
        held += got;
    }
    // Set even when the ring gave too little, so the window matches the buffer and a retry keeps
    // what was held.
    muiWindowStart = muiPosition;
    muiWindowEnd = muiPosition + held;
    return held == bytes;
}

// Room for bytes, with the kept bytes of the window at the start.
bool MvMovieFsReader::ReservePacketBuffer(uint32_t bytes, uint32_t kept)
{
    const uint8_t* keptData = kept != 0 ? mpPacket + (muiPosition - muiWindowStart) : nullptr;
    if (bytes <= muiPacketCapacity) {
        // Source and target can overlap in the same buffer, hence memmove.
        if (kept != 0)
            std::memmove(mpPacket, keptData, kept);
        return true;
    }
    uint8_t* packet = static_cast<uint8_t*>(GEMobiclipMalloc(bytes));
    if (packet == nullptr) {
        mbFailed = true;
        return false;
    }
    if (kept != 0)
        std::memcpy(packet, keptData, kept);
    // Freed only after the copy, because keptData points into the old buffer.
    GEMobiclipFree(mpPacket);
    mpPacket = packet;
    muiPacketCapacity = bytes;
    return true;
}

bool MvMovieFsReader::SetPosition(uint32_t position)
{
    // A position equal to the size is accepted; it puts a reader without looping at its end.
    if (muiSize == kUnknownSize || position > muiSize)
        return false;
    muiPosition = position;
    ClearWindow();
    return true;
}

bool MvMovieFsReader::IsEndOfData() const
{
    // GetPacketPointer gives nothing more after a failure, so it counts as the end even when
    // looping.
    if (mbFailed)
        return true;
    return !(muiFlags & kFlagLoop) && muiPosition == muiSize;
}

void MvMovieFsReader::Close()
{
    GEMobiclipFree(mpPacket);
    mpPacket = nullptr;
    muiPacketCapacity = 0;
    // The ring was built on the stream, so it goes before the stream does.
    delete mpRing;
    mpRing = nullptr;
    if (mpStream != nullptr) {
        mpStream->Close();
        delete mpStream;
        mpStream = nullptr;
    }
    muiPosition = 0;
    muiSize = kUnknownSize;
    ClearWindow();
    mpResourceData = nullptr;
}
