/*
 * Decodes little-endian values by building each read on ReadInt32 and passing the advanced pointer
 * along. The caller must guarantee that enough bytes remain.
 */
#include "Gamelogic/Main/Util/DataStream.h"

#include <cstring>

const unsigned char* DataStream::ReadInt32(const unsigned char* p, unsigned int& out)
{
    // The cast keeps a top byte of 0x80 or more out of the int sign bit.
    out = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned int>(p[3]) << 24);
    return p + 4;
}

const unsigned char* DataStream::ReadFloat(const unsigned char* p, float& out)
{
    unsigned int bits;
    p = ReadInt32(p, bits);
    std::memcpy(&out, &bits, sizeof(out));
    return p;
}

const unsigned char* DataStream::ReadVector2(const unsigned char* p, BXVector2& out)
{
    p = ReadFloat(p, out.x);
    return ReadFloat(p, out.y);
}

const unsigned char* DataStream::ReadVector(const unsigned char* p, BXVector3& out)
{
    p = ReadFloat(p, out.x);
    p = ReadFloat(p, out.y);
    return ReadFloat(p, out.z);
}
