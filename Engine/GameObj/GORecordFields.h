// Little-endian fields of the game-object records, read from a record
// already in memory.
#pragma once

#include <cstdint>
#include <cstring>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"

inline uint32_t GORecordU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline uint16_t GORecordU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline float GORecordF32(const uint8_t* p)
{
    const uint32_t bits = GORecordU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline BUVector3 GORecordVector3(const uint8_t* p)
{
    return BUVector3(GORecordF32(p), GORecordF32(p + 4), GORecordF32(p + 8));
}

// Bytes of a stored curve.
constexpr uint32_t kGORecordCurveSize = 36;

// A curve as stored; its tag word is replaced by the curve tag.
inline void GORecordCurve(const uint8_t* p, UpdateFrequencyCurve& curve)
{
    curve.tag = UpdateFrequencyCurve::kTag;
    curve.size = GORecordU32(p + 4);
    curve.nearDistance = GORecordF32(p + 8);
    curve.nearDelay = GORecordF32(p + 12);
    curve.middleDistance = GORecordF32(p + 16);
    curve.middleDelay = GORecordF32(p + 20);
    curve.farDistance = GORecordF32(p + 24);
    curve.farDelay = GORecordF32(p + 28);
    curve.cutOffDistance = GORecordF32(p + 32);
}
