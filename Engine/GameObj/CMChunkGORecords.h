// Type records of game objects, as they follow the common record in an
// object's info chunk: kept as their little-endian bytes and read field by
// field, offsets counted from the start of the type record.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GORecordFields.h"

template <unsigned N>
struct CMChunkGORecord {
    static constexpr unsigned kSize = N;

    uint8_t bytes[N] = {};

    uint32_t U32(unsigned offset) const
    {
        BU_ASSERT(offset + 4 <= N, "field beyond its record");
        return GORecordU32(bytes + offset);
    }

    float F32(unsigned offset) const
    {
        BU_ASSERT(offset + 4 <= N, "field beyond its record");
        return GORecordF32(bytes + offset);
    }

    uint8_t U8(unsigned offset) const
    {
        BU_ASSERT(offset < N, "field beyond its record");
        return bytes[offset];
    }
};

// Flags, near and far planes, field of view, screen (low byte).
struct CMChunkGOCamera : CMChunkGORecord<20> {};
struct CMChunkGOLight : CMChunkGORecord<212> {};
// Flags, height, reverb priority, two words, audio value and distance, point count.
struct CMChunkGOZone : CMChunkGORecord<32> {};
// Flags (bit 0 circular), samples per segment, node count, sphere centre and radius.
struct CMChunkGOSpline : CMChunkGORecord<28> {};
