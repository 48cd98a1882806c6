/*
 * Replaces the held payload with the bytes from the stream's position to the chunk's end.
 */
#include "Engine/Graphics/GROctreeChunkData.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Loading/LDChunk.h"

bool GROctreeChunkData::Read(LDChunk& chunk, BUStream& stream)
{
    delete[] mpBytes;
    mpBytes = nullptr;
    muiSize = 0;
    const unsigned long long position = stream.GetPos();
    // Past the end, the unsigned subtraction below would wrap to a huge size.
    if (position > chunk.GetEnd())
        return false;
    const uint32_t size = uint32_t(chunk.GetEnd() - position);
    if (size == 0)
        return true;
    mpBytes = new (std::nothrow) uint8_t[size];
    if (mpBytes == nullptr || stream.Read(mpBytes, size) != size)
        return false;
    // Set only after a full read, so after a short one Has refuses any field of a byte or more.
    muiSize = size;
    return true;
}
